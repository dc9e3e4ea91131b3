#pragma once
// The print actions of the letter editor: print preview, print (with the print dialog), quick
// print and page set-up. Every page they print carries the shared header and footer.
#include "lettereditor/actions/URVActions.h"
#include "platform/richtext/RVPrint.h"
#include "platform/rvpack/RVHeaderFooter.h"

#include <memory>

class TForm;

enum TrvPaperMarginsUnits { rvpmuMillimeters, rvpmuInches };

class TrvCustomPrintAction : public TrvAction {
  RP_DECLARE_CLASS(TrvCustomPrintAction)
public:
  explicit TrvCustomPrintAction(TComponent* owner);
  // The document has items and a printer is installed.
  void RefreshEnabled(TObject* target) override;

  // The print routine every print action ends in, usable on its own: formats the editor's
  // pages with the header and footer and prints them (into the PDF file pdfPath when it is not
  // empty). The number of pages printed; 0 when the document has none (a beep, nothing else);
  // -1 when printing failed (error says why).
  int PrintEditor(TCustomRVEdit* editor, const AnsiString& title, int copies, bool collate,
                  const std::string& pdfPath, AnsiString& error);

protected:
  // Runs work with the action's print component (the panel's, else the first owned by the
  // editor's owner, else a temporary one) while the header and footer painter is installed.
  void WithPrint(TCustomRVEdit* editor, const std::function<void(TRVPrint&)>& work);
  // Formats the pages and hands the soft page breaks to the editor; 0 pages beep.
  int PreparePages(TRVPrint& print, TCustomRVEdit* editor);
};

class TrvActionPrint : public TrvCustomPrintAction {
  RP_DECLARE_CLASS(TrvActionPrint)
public:
  explicit TrvActionPrint(TComponent* owner);
  AnsiString Title;
  void PerformOnTarget(TObject* target) override;
};

class TrvActionQuickPrint : public TrvCustomPrintAction {
  RP_DECLARE_CLASS(TrvActionQuickPrint)
public:
  explicit TrvActionQuickPrint(TComponent* owner);
  AnsiString Title;
  void PerformOnTarget(TObject* target) override;
};

class TrvActionPageSetup : public TrvCustomAction {
  RP_DECLARE_CLASS(TrvActionPageSetup)
public:
  explicit TrvActionPageSetup(TComponent* owner);
  TrvPaperMarginsUnits MarginsUnits = rvpmuMillimeters;
  TNotifyEvent OnChange;
  TNotifyEvent OnExChange;
  TNotifyEvent OnExProp;
  bool Execute() override;
  bool Update() override;
  // Shows the form; True when it closed with OK and its values were applied.
  bool RunDialog();
};

class TrvActionPrintPreview : public TrvCustomPrintAction {
  RP_DECLARE_CLASS(TrvActionPrintPreview)
public:
  explicit TrvActionPrintPreview(TComponent* owner);
  TrvActionPrint* ActionPrint() const { return actionPrint_; }
  void SetActionPrint(TrvActionPrint* value);
  TrvActionPageSetup* ActionPageSetup() const { return actionPageSetup_; }
  void SetActionPageSetup(TrvActionPageSetup* value);
  bool Maximized = false;
  void PerformOnTarget(TObject* target) override;
  void Notification(TComponent* component, TOperation operation) override;

private:
  TrvActionPrint* actionPrint_ = nullptr;
  TrvActionPageSetup* actionPageSetup_ = nullptr;
};

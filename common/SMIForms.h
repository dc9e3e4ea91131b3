#pragma once
// Unit SMIForms: what the import shows, on the GUI side. The status window that follows a run
// (status text, progress bar, a small animation, six counters, a cancel button that becomes
// "&OK" at the end), the parameter dialog asked before a run, and TSMIFormsUserInterface, the
// import's user interface (TSMIUserInterface of SMIBase) built on them: result and error boxes,
// the wait cursor, the forms LOOKUP reads from and the application title of specification
// files. The plug-in installs it at load (InstallImportForms); until then the import is silent.
#include "import/SMIBase.h"
#include "platform/ui/Forms.h"

#include <array>
#include <vector>

class TButton;
class TLabel;
class TPanel;
class TProgressBar;
class TTimer;

// The status window's animation: a sheet travelling from one folder to the other while it runs.
class TSMIAnimation : public TGraphicControl {
  RP_DECLARE_CLASS(TSMIAnimation)
public:
  explicit TSMIAnimation(TComponent* owner);
  bool Active() const;
  void SetActive(bool value);
  // The step the sheet has reached (0 .. FrameCount-1).
  int Frame() const { return frame_; }
  static constexpr int FrameCount = 16;

protected:
  void Paint() override;

private:
  void Step(TObject* sender);
  TTimer* timer_;
  int frame_ = 0;
};

// The status window of one run. Its layout follows the import's Options: without
// soExtendedStatistic the counter panel is hidden and the window is 88 pixels high; without
// soUseAnimatedControl the animation is hidden and everything below it moves up by its height.
class TSMIStatusForm : public TForm {
  RP_DECLARE_CLASS(TSMIStatusForm)
public:
  TSMIStatusForm(TComponent* owner, const TDataImportBaseComponent& import);

  // The progress range 0..Max; the bar shows only for a range other than 0..0.
  void SetRange(int max);
  // Status text, position and counters; processes the pending messages.
  void ShowProgress(const AnsiString& status, int position, const TSMIStatistic& statistic);
  // The result text and the final counters; the button reads "&OK" from now on.
  void ShowResult(const AnsiString& resultText, const TSMIStatistic& statistic);
  // Processes messages until the button is pressed (or the window is closed).
  void WaitForButton();
  // True once the button was pressed while the run went on.
  bool Canceled() const { return canceled_; }

  TSMIAnimation* Animation;
  TLabel* StatusLabel;
  TProgressBar* ProgressBar;
  TPanel* CounterPanel;
  // "Bearbeitet:", "Fehler:", "Hinzugefügt:", "Aktualisiert:", "Gelöscht:", "Überspringen" and
  // their values.
  std::array<TLabel*, 6> CounterCaptions;
  std::array<TLabel*, 6> CounterValues;
  TButton* Button;

private:
  void ButtonClick(TObject* sender);
  void ShowCounters(const TSMIStatistic& statistic);
  bool canceled_ = false;
  bool finished_ = false;
  bool confirmed_ = false;
};

// The parameter dialog: one row per asked parameter (its Caption right-aligned, an editor of
// its ParameterEditor kind holding its current value, its Description as hint), "&OK" and
// "&Abbrechen" below. Raises, while it is built, the conversion error of a check-box value that
// is no Boolean.
class TSMIParameterDialog : public TForm {
  RP_DECLARE_CLASS(TSMIParameterDialog)
public:
  TSMIParameterDialog(TComponent* owner, const std::vector<TSMIParameter*>& asked);
  // After OK: every editor's result becomes its parameter's value as text. An editor left empty
  // gives no value (Null). Raises the list's index error for a list or combo box without a
  // chosen item.
  void TakeValues();
  // The editor of the asked parameter at index (named "Editor1", "Editor2", ...).
  TControl* Editor(size_t index) const { return editors_.at(index); }
  TButton* OKButton;
  TButton* CancelButton;

private:
  std::vector<TSMIParameter*> asked_;
  std::vector<TControl*> editors_;
};

// The import's user interface on the application's forms and boxes.
class TSMIFormsUserInterface : public TSMIUserInterface {
public:
  std::unique_ptr<TSMIStatusWindow> OpenStatusWindow(TDataImportBaseComponent& import) override;
  bool AskParameters(TDataImportBaseComponent& import,
                     const std::vector<TSMIParameter*>& asked) override;
  // The result of a run in the HTML message box (the text shown as it is, line breaks kept).
  void ShowInformation(const AnsiString& text) override;
  // An error message box.
  void ShowError(const AnsiString& text) override;
  void SetWaitCursor(bool busy) override;
  // The form of that name among the screen's forms (letter case ignored).
  TComponent* FindForm(const AnsiString& name) override;
  AnsiString ApplicationTitle() override;
};

// Makes the import show its windows through TSMIFormsUserInterface (the plug-in does at load),
// and takes it back to the silent default.
void InstallImportForms();
void UninstallImportForms();

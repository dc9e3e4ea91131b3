#pragma once
// The script setup dialog ("Ausdruck"): the editor in which a user writes an article's price
// script, tests it on the current request, runs it statement by statement, sees what it would
// write back, and stores or loads it as a template file.
//
// The form works on the request list of its engine (FExpression->RequestList, set by the caller
// before the form shows); accepting writes the edited script into it under "EXPRESSION".
// Templates are request lists saved as text (".TXT") in the engine's TemplateFolder; the
// demonstration templates beside the plug-in ("DEMOS\") seed an empty template folder.
#include "platform/rtl/Strings.h"
#include "platform/ui/Forms.h"

class TExpressionBase;
class TStrings;
class TFlatButton;
class TSplitterX;
class TSBHTM;
class TScrollBox;
class TPanel;
class TLabel;
class TEdit;
class TfsScript;
class TScriptMemo;
class THTMListBox;

// The link tags around a help item's name in the help list.
inline const AnsiString kHelpLink = "<A href=\"1\">";
inline const AnsiString kHelpLinkEnd = "<A href=\"1\"></A>";

// The text of the help item clicked last, without its link tags.
AnsiString& HelpItemText();

class TExpressionSetup : public TForm {
  RP_DECLARE_CLASS(TExpressionSetup)
public:
  // A form derived from this one passes runCreate = false and calls DoCreate() at the end of its
  // own constructor, so that FormCreate meets its CreateScriptEngine.
  explicit TExpressionSetup(TComponent* owner, bool runCreate = true);
  ~TExpressionSetup() override;

  // A run, a file dialog or the workbook choice is in progress.
  bool FBusy = false;
  // A single step waits for the next click.
  bool FStepWait = false;
  // Made by CreateScriptEngine when the form is created; owned by the form.
  TExpressionBase* FExpression = nullptr;

  // The engine's request list, on which the dialog works.
  TStrings* RequestList() const;
  void SetRequestList(TStrings* list);

  // The top bar.
  TPanel* PTop = nullptr;
  TFlatButton* RunBtn = nullptr;
  TFlatButton* RunStep = nullptr;
  TFlatButton* FUndo = nullptr;
  TFlatButton* FRedo = nullptr;
  TLabel* LFile = nullptr;
  TFlatButton* Fload = nullptr;
  TFlatButton* FloadLink = nullptr;
  TFlatButton* FSave = nullptr;
  // The editor, the right panel with the output pane and the help list.
  TScriptMemo* Memo = nullptr;
  TSplitterX* SplitterX1 = nullptr;
  TPanel* PR = nullptr;
  TScrollBox* ResultBox = nullptr;
  TSBHTM* HLRESULT = nullptr;
  TSplitterX* SplitterX2 = nullptr;
  THTMListBox* HTMListBox1 = nullptr;
  // The bottom bar.
  TPanel* PBottom = nullptr;
  TFlatButton* FSearchBack = nullptr;
  TFlatButton* FSearchNext = nullptr;
  TEdit* gsSearchText = nullptr;
  TFlatButton* FlatButton2 = nullptr; // "Abbrechen"
  TFlatButton* FlatButton1 = nullptr; // "Übernehmen"

  // The editor's text as the script sees it: every line ends with CR LF.
  AnsiString MemoText() const;
  void SetMemoText(const AnsiString& text);
  // The output pane's HTML text.
  AnsiString OutputText() const;

  virtual void SetEditState(bool keepEditable);
  virtual void SearchMemo(bool backwards);
  virtual void ShowScriptOutput(const AnsiString& value, int index);
  virtual TExpressionBase* CreateScriptEngine();

  // Sets the twelve lines of the default header when the editor holds nothing but blanks.
  void InsertDefaultScriptHeader();
  // The folder of the demonstration templates (created when missing).
  static AnsiString DemoFolder();

  void FormCreate(TObject* sender);
  void FormShow(TObject* sender);
  void FormDeactivate(TObject* sender);
  void FormCloseQuery(TObject* sender, bool& canClose);
  void FlatButton1Click(TObject* sender);
  void FlatButton2Click(TObject* sender);
  void RunBtnClick(TObject* sender);
  void StepLineHandler(TfsScript* sender, const AnsiString& unitName, const AnsiString& position);
  void FloadDemosBeforeClick(TObject* sender, bool& clicked);
  void FloadClick(TObject* sender);
  void FSaveClick(TObject* sender);
  void HTMListBox1AnchorClick(TObject* sender, int index, const AnsiString& href);
  void HTMListBox1DblClick(TObject* sender);
  void FUndoClick(TObject* sender);
  void SearchClick(TObject* sender);
  void gsSearchTextChange(TObject* sender);
  // The completion proposals: the engine's declarations.
  void MemoProposals(TObject* sender, const AnsiString& expression, TStrings* proposals);

private:
  void FillHelpList();
  void WaitForStep();
  int wheelFilter_ = -1;
};

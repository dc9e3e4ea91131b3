#pragma once
// The source editor of the script dialogs: a code editor (over the layer's native bridge, like
// the memo) with line numbers, highlighting for one of the four script syntaxes, search,
// keyword auto-correction, completion proposals opened by "." (filled by the owner from the
// script engine's declarations), a running-line mark and its own context menu.
//
// The text is 8-bit (Windows-1252) with CR LF line ends; every position counts characters of
// that text, so a position the engine reports as "line:col" maps onto it directly.
#include "platform/rtl/StringLists.h"
#include "platform/ui/Controls.h"

#include <memory>

class TPopupMenu;
class TMenuItem;
class QsciDocument;

enum class TScriptSyntax { Pascal, Cpp, JScript, Basic };

// The syntax of a script language name ("PascalScript", "C++Script", "JScript", "BasicScript",
// any letter case); unknown names give Pascal, the engine's default language.
TScriptSyntax ScriptSyntaxOfLanguage(const AnsiString& language);
// The keywords of a syntax in their usual spelling ("begin", "ElseIf", ...).
const std::vector<AnsiString>& ScriptKeywords(TScriptSyntax syntax);
// Whether keywords and names of the syntax ignore letter case.
bool ScriptSyntaxIgnoresCase(TScriptSyntax syntax);

// Asked for the completion proposals: Expression is the dotted designator before a typed "."
// ("Memo.Lines" for "Memo.Lines."), empty when the proposals for a name being typed are asked
// (Ctrl+Space). The handler adds the names to Proposals.
using TScriptProposalsEvent =
    TEvent<void(TObject* Sender, const AnsiString& Expression, TStrings* Proposals)>;

class TScriptMemo : public TWinControl {
  RP_DECLARE_CLASS(TScriptMemo)
public:
  explicit TScriptMemo(TComponent* owner);
  ~TScriptMemo() override;

  // Text (inherited Text/SetText) and lines; the lines have no empty line after a final break.
  TStrings* Lines() const { return lines_.get(); }
  void SetLines(TStrings* value);

  int SelStart();
  void SetSelStart(int value);
  int SelLength();
  void SetSelLength(int value);
  AnsiString SelText();
  // Replaces the selection (an undoable edit), leaving the caret after the new text.
  void SetSelText(const AnsiString& value);
  // The caret as column (X) and line (Y), both from 0.
  TPoint CaretPos();
  void SetCaretPos(TPoint value);
  // The character position of a line and column counted from 1, as the script engine reports
  // them in "line:col"; clamped into the text (a column beyond its line's end gives the end).
  int PositionOfLineCol(int line, int column);
  // Selects the one character at that line and column (from 1) and scrolls it into view.
  void SelectCharAt(int line, int column);

  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);
  bool Modified();

  void Undo();
  void Redo();
  bool CanUndo();
  bool CanRedo();
  void CutToClipboard();
  void CopyToClipboard();
  void PasteFromClipboard();
  void SelectAll();

  // Searches from the caret, forward or backward, ignoring letter case; the text found is
  // selected. False (the selection unchanged) when the text does not occur there.
  bool SearchText(const AnsiString& text, bool backwards);

  // The line marked as running (from 1), 0 when none.
  int RunningLine() const { return runningLine_; }
  void SetRunningLine(int line);

  TScriptSyntax Syntax() const { return syntax_; }
  void SetSyntax(TScriptSyntax value);
  // Keywords typed in another letter case get their usual spelling when the word ends
  // (syntaxes that ignore case only).
  bool AutoCorrect() const { return autoCorrect_; }

  // Opens the proposal list for the designator before the caret: after a "." the members of
  // what stands before it, else the names that begin with the word being typed. False when
  // there is nothing to propose.
  bool ShowProposals();
  bool ProposalsShowing();
  // The entries of the list showing (empty when none), in the list's order.
  std::vector<AnsiString> ProposalItems() const { return proposalItems_; }

  // The context menu the control brings ("Ausschneiden", "Kopieren", "Einfügen", "-", "Alles
  // markieren"); it is the PopupMenu unless another one is assigned.
  TPopupMenu* EditMenu() const { return editMenu_; }

  TNotifyEvent OnChange;
  TScriptProposalsEvent OnProposals;

  void Dispatch(TMessage& message) override;

protected:
  virtual void Change() { OnChange(this); }
  QWidget* CreateWindowWidget(QWidget* parentWidget) override;
  void CreateWnd() override;
  void DestroyWnd() override;

private:
  friend class ScriptMemoBridge;
  friend class TScriptMemoLines;
  class ScriptMemoBridge* Editor();
  void ApplySyntax();
  void CharAdded(int ch);
  void CorrectWordBefore(long bytePosition);
  void MenuPopup(TObject* sender);

  std::unique_ptr<TStrings> lines_;
  // The text and undo history while no window shows them (between window lives).
  std::unique_ptr<QsciDocument> document_;
  TPopupMenu* editMenu_ = nullptr;
  TMenuItem* cutItem_ = nullptr;
  TMenuItem* copyItem_ = nullptr;
  TMenuItem* pasteItem_ = nullptr;
  bool readOnly_ = false;
  bool autoCorrect_ = true;
  int runningLine_ = 0;
  TScriptSyntax syntax_ = TScriptSyntax::Pascal;
  std::vector<AnsiString> proposalItems_;
};

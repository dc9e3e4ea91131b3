#pragma once
// The rich-text editor: the viewer with a caret and the keyboard (typing, Enter, Backspace,
// Delete, the arrow, Home/End and page keys, Shift selection, Ctrl+A/Z/Y and the clipboard
// keys), read-only mode, the modified flag and the change notifications.
#include "platform/richtext/RVSearch.h"
#include "platform/richtext/RVView.h"
#include "platform/rtl/ScopeGuard.h"

#include <string>

class QMimeData;
class TRVTableInplaceEdit;
class TRVEdit;
class TRVLiveSpelling;

// Puts the editor's selection on the clipboard in the formats its Options name (rvoAutoCopy...):
// the document format, text, and the picture when the selection is one picture.
void CopySelectionToClipboard(TRVEdit& editor);

class TRVEdit : public TRVView {
  RP_DECLARE_CLASS(TRVEdit)
public:
  explicit TRVEdit(TComponent* owner);
  ~TRVEdit() override;

  bool ReadOnly() const { return RVData().ReadOnly(); }
  void SetReadOnly(bool value) { RVData().SetReadOnly(value); }
  // Set by every change of the document; cleared by the program (and by loading).
  bool Modified() const { return RVData().Modified(); }
  void SetModified(bool value) { RVData().SetModified(value); }

  // --- editing at the caret; each is one undo step (or part of the open undo group) and is
  // ignored while read-only. Text replaces the selection; CR LF, CR or LF start a paragraph.
  void InsertText(const AnsiString& text);
  void InsertTextW(const WideString& text);
  // A new paragraph (the style after it follows NextStyleNo).
  void InsertParagraph();
  // The picture resizer sees the graphic first; the graphic stays the caller's.
  void InsertPicture(const AnsiString& name, TGraphic* graphic, TRVVAlign vAlign = rvvaBaseline);
  void InsertBreak(const TRVBreakData& breakData = {});
  void InsertPageBreak();
  void RemoveCurrentPageBreak();
  TRVTableItemInfo* InsertTable(int rows, int cols);
  bool InsertRVFFromStream(TStream& stream) {
    bool ok = false;
    Edit([&] { ok = RVData().InsertRVFFromStream(stream); });
    return ok;
  }
  void DeleteSelection();
  void ApplyTextStyle(int styleNo);
  void ApplyParaStyle(int paraNo);
  void ApplyStyleConversion(int userData);
  void ApplyParaStyleConversion(int userData);
  // The list operations on the selected paragraphs (see TRVDocument), each one undo step.
  void ApplyListStyle(int listNo, int level, int startFrom, bool useStart);
  void RemoveLists();
  void ChangeListLevels(int delta);
  void InsertTaggedText(const WideString& text, int styleNo, const AnsiString& tag) {
    Edit([&] { RVData().InsertTaggedText(text, styleNo, tag); });
  }
  int CurTextStyleNo() const { return RVData().CurTextStyleNo(); }
  int CurParaStyleNo() const { return RVData().CurParaStyleNo(); }
  // The style of the next typed text (the selection keeps its styles), and the paragraph style
  // of the caret's paragraphs.
  void SetCurTextStyleNo(int styleNo);
  // Letter case across the selected items: whether they hold lower-case and upper-case letters,
  // and the change: 0 all lower case, 1 all upper case, 2 lower case with each word's first
  // letter upper case. One undo step.
  void GetSelectionCase(bool& hasLower, bool& hasUpper) const;
  void ChangeCase(int mode);

  void Undo();
  void Redo();
  bool CanUndo() const { return RVData().CanUndo(); }
  bool CanRedo() const { return RVData().CanRedo(); }
  void ClearUndo() { RVData().ClearUndo(); }
  void BeginUndoGroup(TRVUndoType type) { RVData().BeginUndoGroup(type); }
  void SetUndoGroupMode(bool on) { RVData().SetUndoGroupMode(on); }
  // One undo step for every change made while the returned guard lives.
  [[nodiscard]] auto UndoGroupScope(TRVUndoType type) {
    BeginUndoGroup(type);
    SetUndoGroupMode(true);
    return TScopeGuard([this] { SetUndoGroupMode(false); });
  }

  // The clipboard: the selection in our format (with its plain text); pasting prefers it.
  void CopyDef();
  void CutDef();
  void PasteText();
  // The clipboard's picture (bitmap) or metafile at the caret.
  void PastePicture();
  void PasteMetafile();
  bool CanPaste() const;
  void Paste();

  // --- search (RVSearch.cpp)
  // Selects the next occurrence of text from the caret (downwards from the selection's end,
  // upwards from its start; a match in a table cell puts the caret into that cell), within
  // `limit` as FindTextInDocument bounds it. False, with nothing moved, when there is none.
  bool SearchText(const WideString& text, TRVSearchOptions options, int limit = -1);
  // The occurrence SearchText would select, without selecting it.
  TRVSearchMatch FindText(const WideString& text, TRVSearchOptions options, int limit = -1) const;
  // Selects from anchor to position (document positions) and scrolls the caret into view.
  void SelectPositions(int anchor, int position);
  // The item-modification bracket: the changes made to an item (a table's commands) between the
  // two calls reach the screen and the change notifications at the end, as an edit of the
  // editor does. data carries what the end compares with.
  void BeginItemModify(int itemNo, int& data);
  void EndItemModify(int itemNo, int data);
  // Whether the document changed since BeginItemModify gave data.
  bool ChangedSince(int data) const;

  // The cell editor while the caret stands in a table cell (nullptr elsewhere), and the editor
  // that holds the document (this one, or the one a cell editor belongs to).
  TRVTableInplaceEdit* InplaceEditor() const;
  virtual TRVEdit* TopLevelEditor() { return this; }

  // The document changed through the editor.
  TNotifyEvent OnChange;
  // The current text style (paragraph style) changed: the caret moved into other text, or the
  // style of the next typed text was chosen.
  TNotifyEvent OnCurTextStyleChanged;
  TNotifyEvent OnCurParaStyleChanged;
  // Live spelling asks whether a word is misspelled (the editor only raises it).
  TEvent<void(TObject* Sender, const AnsiString& AWord, int StyleNo, bool& Misspelled)>
      OnSpellingCheck;
  // How live spelling, the walk of a spelling check and the misspelling at the caret find a
  // paragraph's words. Unassigned, a word is a run of text between the Delimiters; a spell
  // checker with rules of its own gives, for the paragraph's text (objects as U+FFFC), each
  // word's place, the text OnSpellingCheck is asked about (it may carry more than the word, such
  // as an abbreviation's dot) and whether it is marked without asking (a repeated word).
  struct TSpellingWord {
    int Offset = 0;
    int Length = 0;
    AnsiString Text;
    bool Repeated = false;
  };
  TEvent<void(TObject* Sender, const WideString& Paragraph, std::vector<TSpellingWord>& Words)>
      OnSpellingWords;
  // The caret moved (also when a change moved it).
  TNotifyEvent OnCaretMove;
  // Style conversion callbacks (Sender, StyleNo, UserData, AppliedToText, var NewStyleNo) and
  // (Sender, ParaNo, UserData, var NewParaNo): the editor is the sender.
  TEvent<void(TObject*, int, int, bool, int&)> OnStyleConversion;
  TEvent<void(TObject*, int, int, int&)> OnParaStyleConversion;

  void Dispatch(TMessage& message) override;

  // --- drag and drop (RVDragDrop.cpp). A drop brings what AcceptDragDropFormats names: the
  // document format, RTF, text, a picture, a link's address, files (pictures, documents in our
  // format or RTF, text files). The selection can be dragged out, or moved within the editor,
  // unless rvoDisallowDrag.
  bool CanAcceptDrop(const QMimeData& data) const;
  // The drop at a client point; move takes the dragged selection of this editor away (one undo
  // step with the insertion). False when nothing was taken.
  bool DropData(const QMimeData& data, int x, int y, bool move);
  // RTF at the caret (replacing the selection), its styles merged into the sheet; one undo step.
  bool InsertRTF(const std::string& rtf);

  // --- live spelling (RVLiveSpell.cpp). While OnSpellingCheck is assigned the editor checks its
  // paragraphs in the background, a few milliseconds at a time so that typing never waits, and
  // draws a wavy line under each misspelt word; a changed paragraph is checked again, the word
  // being typed once the caret leaves it. A cell editor answers for the editor of its table.
  void StartLiveSpelling();
  void ClearLiveSpellingResults();
  // The word counts as right again wherever it is marked (after "ignore all" or "add").
  void LiveSpellingValidateWord(const AnsiString& word);
  // The misspelt word at the caret (the caret inside it or at either end) and its text style;
  // selectIt selects it.
  bool GetCurrentMisspelling(bool selectIt, AnsiString& word, int& styleNo);
  // Checks what is left at once.
  void CompleteLiveSpelling();
  bool LiveSpellingDone();
  // The marked words in document order: (document position, length).
  std::vector<std::pair<int, int>> LiveSpellingMarks();
  // For a check that walks the document: the first word starting at or after a document position
  // (its position and length, and the text the check is asked about, see OnSpellingWords) and
  // the word before it in its paragraph (with OnSpellingWords, only a word it repeats); false at
  // the end.
  bool FindWordFrom(int from, int& position, int& length, AnsiString& word, AnsiString& previous);

protected:
  TRVEdit(TComponent* owner, TRVDocument* shared);
  void Paint(TCanvas* canvas) override;
  void KeyDown(std::uint16_t& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void CaretMoved() override;
  void CreateWnd() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  // Runs a change of the document and, when it changed anything, the notifications after it.
  virtual bool Edit(const std::function<void()>& change);

private:
  friend class TRVTableInplaceEdit;
  friend class TRVLiveSpelling;
  TRVLiveSpelling& LiveSpelling();
  TRVLiveSpelling* liveSpelling_ = nullptr; // owned as a component, made on first need
  // Raises the current-style events when the caret's styles differ from the last ones seen.
  void CheckCurrentStyles();
  int lastTextStyle_ = -1;
  int lastParaStyle_ = -1;
  void MoveCaret(int operation, bool extend, int count = 1);
  void MovePage(bool down, bool extend);
  // Tab (Shift+Tab) inside a table cell: the caret goes to the start of the next (previous) cell
  // of the innermost table; Tab in the last cell adds a row first. False outside tables.
  bool MoveToNextCell(bool back);
  void UpdateCaret();
  bool caretCreated_ = false;
  TRVTableInplaceEdit* inplace_ = nullptr; // owned as a component, made on first need
  // A left press inside the selection: a drag once the mouse moves far enough, else a click.
  bool dragPending_ = false;
  int dragX_ = 0, dragY_ = 0;
  void StartDrag();
};

// The editor of a table cell: a hidden child of the editor that holds the table, on the same
// document, whose edits work at the caret inside the cell and are carried out (undo step,
// repaint, notifications) by that editor.
class TRVTableInplaceEdit : public TRVEdit {
  RP_DECLARE_CLASS(TRVTableInplaceEdit)
public:
  explicit TRVTableInplaceEdit(TRVEdit* editor);
  TRVEdit* TopLevelEditor() override { return editor_->TopLevelEditor(); }
  // The cell that holds the caret: the items, caret, selection and insertion calls of this
  // editor answer for it.
  TCustomRVData& Cell() const { return RVData().CaretData(); }
  TCustomRVData& ItemData() const override { return Cell(); }
  // The cell editor is never shown: the cell's keys arrive through the editor that holds the
  // table, with the caret in the cell. Focusing the cell editor focuses that editor.
  bool CanFocus() override { return editor_->CanFocus(); }
  void SetFocus() override { editor_->SetFocus(); }

protected:
  bool Edit(const std::function<void()>& change) override { return editor_->Edit(change); }
  // Keys sent to the cell editor's own window move the caret as that editor would.
  void KeyDown(std::uint16_t& key, TShiftState shift) override { editor_->KeyDown(key, shift); }
  void KeyPress(char& key) override { editor_->KeyPress(key); }

private:
  TRVEdit* editor_;
};

#pragma once
// The rich-text editor: the viewer with a caret and the keyboard (typing, Enter, Backspace,
// Delete, the arrow, Home/End and page keys, Shift selection, Ctrl+A/Z/Y and the clipboard
// keys), read-only mode, the modified flag and the change notifications.
#include "platform/richtext/RVView.h"

class TRVEdit : public TRVView {
  RP_DECLARE_CLASS(TRVEdit)
public:
  explicit TRVEdit(TComponent* owner);
  ~TRVEdit() override;

  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value) { readOnly_ = value; }
  // Set by every change of the document through the editor; cleared by the program.
  bool Modified() const { return modified_; }
  void SetModified(bool value) { modified_ = value; }

  // Replaces the selection (if any) by text at the caret (1252 text; CR LF, CR or LF start a
  // new paragraph). Ignored while read-only.
  void InsertText(const AnsiString& text);
  void DeleteSelection();
  void Undo();
  void Redo();
  bool CanUndo() const;
  bool CanRedo() const;
  void CopyDef();
  void CutDef();
  void PasteText();

  // The document changed through the editor.
  TNotifyEvent OnChange;
  // The caret moved (also when a change moved it).
  TNotifyEvent OnCaretMove;

  void Dispatch(TMessage& message) override;

protected:
  void KeyDown(std::uint16_t& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void CaretMoved() override;
  // Every edit runs inside this: read-only check, one undo step, then the notifications.
  // Returns False when nothing may change.
  bool Edit(const std::function<void()>& change);

private:
  // The notifications after any change: modified, scroll range, caret, OnChange.
  void AfterEdit();
  void MoveCaret(int operation, bool extend, int count = 1);
  void MovePage(bool down, bool extend);
  void UpdateCaret();
  bool readOnly_ = false;
  bool modified_ = false;
  bool caretCreated_ = false;
};

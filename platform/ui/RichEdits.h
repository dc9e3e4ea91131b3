#pragma once
// The rich edit over Qt's rich text edit: paragraphs of formatted text, the selection's and the
// default character attributes, paragraph attributes, and files in the rich text format (or as
// plain text with PlainText). Positions count a paragraph break as one character, as the
// platform's rich edit does.
#include "platform/rtl/StringLists.h"
#include "platform/ui/Controls.h"
#include "platform/ui/StdCtrls.h"

#include <memory>

class TCustomRichEdit;
class QTextDocument;
class QTextCursor;
class QTextCharFormat;
class QTextBlockFormat;

enum TAttributeType { atSelected, atDefaultText };
enum TNumberingStyle { nsNone, nsBullet };
inline constexpr TEnumNames<TNumberingStyle> kNumberingStyleNames{"TNumberingStyle",
                                                                  "nsNone, nsBullet"};

// The character attributes of the selection (or of what is typed next) or the default ones.
class TTextAttributes : public TPersistent {
  RP_DECLARE_CLASS(TTextAttributes)
public:
  TTextAttributes(TCustomRichEdit* owner, TAttributeType type);
  TColor Color() const;
  void SetColor(TColor value);
  AnsiString Name() const;
  void SetName(const AnsiString& value);
  // Points; Height is the platform's pixel height (negative: character height).
  int Size() const;
  void SetSize(int value);
  int Height() const;
  void SetHeight(int value);
  TFontStyles Style() const;
  void SetStyle(TFontStyles value);
  TFontPitch Pitch() const;
  void SetPitch(TFontPitch value);
  void Assign(TPersistent* source) override;

private:
  void Merge(const QTextCharFormat& change);
  TCustomRichEdit* owner_;
  TAttributeType type_;
};

// The attributes of the paragraphs the selection touches. Indents are in points: FirstIndent
// is the first line's, LeftIndent the further lines' offset from it.
class TParaAttributes : public TPersistent {
  RP_DECLARE_CLASS(TParaAttributes)
public:
  explicit TParaAttributes(TCustomRichEdit* owner) : owner_(owner) {}
  TAlignment Alignment() const;
  void SetAlignment(TAlignment value);
  int FirstIndent() const;
  void SetFirstIndent(int value);
  int LeftIndent() const;
  void SetLeftIndent(int value);
  int RightIndent() const;
  void SetRightIndent(int value);
  TNumberingStyle Numbering() const;
  void SetNumbering(TNumberingStyle value);
  void Assign(TPersistent* source) override;

private:
  void MergeBlock(const QTextBlockFormat& change);
  TCustomRichEdit* owner_;
};

class TCustomRichEdit : public TWinControl {
  RP_DECLARE_CLASS(TCustomRichEdit)
public:
  explicit TCustomRichEdit(TComponent* owner);
  ~TCustomRichEdit() override;

  // The paragraphs; changing one keeps the formatting of the others. LoadFromFile and
  // SaveToFile read and write the rich text format unless PlainText.
  TStrings* Lines() const;
  void SetLines(TStrings* value);
  int SelStart();
  void SetSelStart(int value);
  int SelLength();
  void SetSelLength(int value);
  AnsiString SelText();
  void SetSelText(const AnsiString& value);
  void SelectAll();
  TTextAttributes* SelAttributes() const { return selAttributes_.get(); }
  TTextAttributes* DefAttributes() const { return defAttributes_.get(); }
  TParaAttributes* Paragraph() const { return paragraph_.get(); }
  bool PlainText() const { return plainText_; }
  void SetPlainText(bool value) { plainText_ = value; }
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool value);
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle value);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int value) { maxLength_ = value; }
  bool WantReturns() const { return wantReturns_; }
  void SetWantReturns(bool value) { wantReturns_ = value; }
  bool WantTabs() const { return wantTabs_; }
  void SetWantTabs(bool value) { wantTabs_ = value; }
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool value) { hideSelection_ = value; }

  TNotifyEvent OnChange;
  TNotifyEvent OnSelectionChange;

  void Dispatch(TMessage& message) override;

protected:
  virtual void Change() { OnChange(this); }
  virtual void SelectionChange() { OnSelectionChange(this); }
  QWidget* CreateWindowWidget(QWidget* parentWidget) override;
  void CreateWnd() override;
  void DestroyWnd() override;

private:
  friend class TTextAttributes;
  friend class TParaAttributes;
  friend class RichEditBridge;
  friend class TRichEditStrings;
  // The text lives in the control's document, which the window shows while it exists; the
  // selection is the window's or, without one, the control's own cursor.
  QTextDocument* Document() const { return document_.get(); }
  QTextCursor Cursor() const;
  void SetCursor(const QTextCursor& cursor);

  std::unique_ptr<QTextDocument> document_;
  std::unique_ptr<QTextCursor> cursor_;
  std::unique_ptr<TStrings> lines_;
  std::unique_ptr<TTextAttributes> selAttributes_;
  std::unique_ptr<TTextAttributes> defAttributes_;
  std::unique_ptr<TParaAttributes> paragraph_;
  bool plainText_ = false;
  bool wordWrap_ = true;
  TScrollStyle scrollBars_ = ssBoth;
  bool readOnly_ = false;
  int maxLength_ = 0;
  bool wantReturns_ = true;
  bool wantTabs_ = false;
  bool hideSelection_ = true;
};

class TRichEdit : public TCustomRichEdit {
  RP_DECLARE_CLASS(TRichEdit)
public:
  explicit TRichEdit(TComponent* owner);
};

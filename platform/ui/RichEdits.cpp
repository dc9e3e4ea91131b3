// The rich edit over Qt's rich text edit.
#include "platform/ui/RichEdits.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/NativeBridge.h"
#include "platform/ui/Published.h"
#include "platform/ui/QtBridge.h"

#include <QtGui/QTextBlock>
#include <QtGui/QTextDocumentFragment>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtGui/QTextList>
#include <QtWidgets/QTextEdit>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

namespace {

// Points <-> the document's pixels (96 per inch).
double PointsToPixels(int points) {
  // Converts at 96 pixels per inch, so 12 points become 16 pixels and 9 points become 12.
  return points * 96.0 / 72.0;
}
int PixelsToPoints(double pixels) {
  // Rounds half away from zero. 16 pixels give 12 points, and 10 pixels (7.5 points) give 8.
  return static_cast<int>(std::lround(pixels * 72.0 / 96.0));
}

} // namespace

// The rich text format of the files (at the end of this file).
AnsiString DocumentToRtf(const QTextDocument& document);
// False when the bytes are no rich text; the document is left as it was then.
bool RtfToDocument(const AnsiString& rtf, QTextDocument& document);

// ---------------------------------------------------------------------------------------------
// The native edit

class RichEditBridge final : public ui_bridge::ScrollAreaBridge<QTextEdit> {
public:
  // Turns the widget's signals into the control's messages. A text change becomes CN_COMMAND
  // carrying EN_CHANGE, and a caret or selection move becomes CN_NOTIFY. Neither is sent while
  // syncing is above zero.
  RichEditBridge(TCustomRichEdit* control, QWidget* parent)
      : ScrollAreaBridge<QTextEdit>(control, parent) {
    setFrameShape(QFrame::NoFrame);
    setAcceptRichText(true);
    setTabChangesFocus(false);
    // Dispatch turns this into Change(). CreateWnd raises syncing around its setup, so nothing the
    // widget signals during that setup reaches OnChange.
    QObject::connect(this, &QTextEdit::textChanged, [this] {
      if (Control() != nullptr && syncing == 0)
        Control()->Perform(CN_COMMAND, MakeWParam(0, EN_CHANGE), 0);
    });
    // Both signals can fire for one move. SelectionMoved drops the repeat by comparing position
    // and anchor with the last ones seen.
    QObject::connect(this, &QTextEdit::selectionChanged, [this] { SelectionMoved(); });
    QObject::connect(this, &QTextEdit::cursorPositionChanged, [this] { SelectionMoved(); });
  }
  bool NativeMessage(TMessage& m) override;
  TCustomRichEdit* Edit() const { return static_cast<TCustomRichEdit*>(Control()); }
  // Typed text goes in at the caret unless read-only or beyond MaxLength.
  void Type(const QString& text) {
    if (isReadOnly() || Edit() == nullptr) return;
    const int max = Edit()->MaxLength();
    if (max > 0 && !textCursor().hasSelection() &&
        document()->characterCount() - 1 + text.size() > max)
      return;
    textCursor().insertText(text);
    ensureCursorVisible();
  }
  // A counter, not a flag, so nested set-up sections balance. Any value above zero silences both
  // EN_CHANGE and CN_NOTIFY.
  int syncing = 0;

private:
  // The last position and anchor are updated even while syncing, so a move made during set-up is
  // not reported later as new.
  void SelectionMoved() {
    const QTextCursor cursor = textCursor();
    if (cursor.position() == lastPosition_ && cursor.anchor() == lastAnchor_) return;
    lastPosition_ = cursor.position();
    lastAnchor_ = cursor.anchor();
    if (Control() != nullptr && syncing == 0)
      Control()->Perform(CN_NOTIFY, 0, 0); // the selection changed
  }
  int lastPosition_ = 0;
  int lastAnchor_ = 0;
};

// Keyboard text goes first to TextKeyMessage. The wants lambda answers for VK_RETURN with
// WantReturns and for every other key with WantTabs. Typed text goes through Type, so read-only
// and MaxLength apply.
bool RichEditBridge::NativeMessage(TMessage& m) {
  auto wants = [this](int key) {
    return Edit() != nullptr && (key == VK_RETURN ? Edit()->WantReturns() : Edit()->WantTabs());
  };
  if (TextKeyMessage(m, wants, [this](const QString& text) { Type(text); })) return true;
  switch (m.Msg) {
  case WM_MOUSEWHEEL:
    Wheel(m);
    return true;
  case WM_CUT:
    cut();
    return true;
  case WM_COPY:
    copy();
    return true;
  case WM_PASTE:
    paste();
    return true;
  // Claimed as handled; this method draws nothing itself.
  case WM_PAINT:
    return true;
  default:
    // Every other message goes to the shared mouse handling, which decides whether it is handled.
    return MouseMessage(m);
  }
}

// ---------------------------------------------------------------------------------------------
// Lines: the paragraphs. A last empty paragraph (after the last line break) is no line.

class TRichEditStrings final : public TStrings {
public:
  explicit TRichEditStrings(TCustomRichEdit* edit) : edit_(edit) {}
  // Valid indices run from 0 to GetCount()-1, so the empty block after a last line break cannot be
  // read.
  AnsiString Get(int index) const override {
    Check(index, GetCount() - 1);
    return ui_bridge::FromQString(Document()->findBlockByNumber(index).text());
  }
  // "a\nb\n" holds the blocks "a", "b" and "", so the count is 2. An empty document has one empty
  // block and counts 0.
  int GetCount() const override {
    QTextDocument* document = Document();
    const int blocks = document->blockCount();
    return document->lastBlock().text().isEmpty() ? blocks - 1 : blocks;
  }
  void Clear() override { Document()->clear(); }
  // When the line has a following block, the selection runs from its start to the next block's
  // start, so the text and its break go together.
  void Delete(int index) override {
    Check(index, GetCount() - 1);
    QTextBlock block = Document()->findBlockByNumber(index);
    QTextCursor cursor(block);
    if (block.next().isValid()) {
      cursor.setPosition(block.next().position(), QTextCursor::KeepAnchor);
    } else {
      // The last paragraph takes the break before it along.
      cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
      // Setting the position without KeepAnchor moves the anchor back onto the separator before
      // the block. For "a\nb", deleting index 1 selects positions 1 to 3 and leaves "a". With no
      // previous block, only the text is removed.
      if (block.previous().isValid()) cursor.setPosition(block.position() - 1);
      cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();
  }
  // Check gets count as the last index, so index == count appends. Otherwise the text is typed at
  // the start of the old block and the block is split after it. For lines "a","b", Insert(1,"x")
  // gives "xb" and then "x","b".
  void Insert(int index, const AnsiString& s) override {
    const int count = GetCount();
    Check(index, count);
    QTextDocument* document = Document();
    const QString text = ui_bridge::ToQString(s);
    if (index < count) {
      QTextCursor cursor(document->findBlockByNumber(index));
      cursor.insertText(text);
      cursor.insertBlock();
      return;
    }
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    // An empty last block (an empty document or a trailing break) takes the text, and a new block
    // keeps the trailing break. Otherwise a break comes first and none follows. "a" becomes
    // "a\nb"; "a\n" becomes "a\nb\n".
    if (document->lastBlock().text().isEmpty()) {
      cursor.insertText(text);
      cursor.insertBlock();
    } else {
      cursor.insertBlock();
      cursor.insertText(text);
    }
  }
  // Selects only the block's text (length - 1 leaves out its separator), so the paragraph and its
  // neighbours stay as they are.
  void Put(int index, const AnsiString& s) override {
    Check(index, GetCount() - 1);
    QTextBlock block = Document()->findBlockByNumber(index);
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    cursor.insertText(ui_bridge::ToQString(s));
  }
  // Every line ends in CR LF. A last line without a break gets one added: "a\nb" gives
  // "a\r\nb\r\n". "a\n" already ends in a break, and its count 1 differs from its 2 blocks, so
  // nothing is added.
  AnsiString GetTextStr() const override {
    QString text = Document()->toPlainText();
    text.replace(QChar('\n'), QStringLiteral("\r\n"));
    AnsiString result = ui_bridge::FromQString(text);
    if (!result.empty() && GetCount() == Document()->blockCount()) result += "\r\n";
    return result;
  }
  void SetTextStr(const AnsiString& value) override { edit_->SetText(value); }
  // Reads from the stream's current position to its end. Unless PlainText is set, the bytes are
  // tried as rich text first. Bytes that do not start as rich text are loaded as plain text.
  void LoadFromStream(TStream& stream) override {
    AnsiString bytes(static_cast<std::size_t>(stream.Size() - stream.Position()), '\0');
    if (!bytes.empty()) stream.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    if (!edit_->PlainText() && RtfToDocument(bytes, *Document())) return;
    SetTextStr(bytes);
  }
  // PlainText saves the CR LF text; otherwise the document is written as rich text. Nothing is
  // written for an empty result.
  void SaveToStream(TStream& stream) const override {
    const AnsiString bytes = edit_->PlainText() ? GetTextStr() : DocumentToRtf(*Document());
    if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  }

private:
  QTextDocument* Document() const { return edit_->Document(); }
  // Raises SListIndexError with the index when it is outside 0..last. Callers pick last: count - 1
  // to read or replace, count to insert.
  static void Check(int index, int last) {
    if (index < 0 || index > last) Error(SListIndexError(), index);
  }
  // Not owned. The edit holds this object in lines_ and so outlives it.
  TCustomRichEdit* edit_;
};

// ---------------------------------------------------------------------------------------------
// Character attributes

namespace {

// The font name as the program gave it; the family drawn is the installed one it maps to.
constexpr int PlatformFontName = QTextFormat::UserProperty + 1;

// Runs the name through a TFont and ToQFont to get the installed families. The given name is
// stored beside them.
void SetFontName(QTextCharFormat& format, const AnsiString& name) {
  TFont font;
  font.SetName(name);
  format.setFontFamilies(ui_graphics::ToQFont(font).families());
  format.setProperty(PlatformFontName, ui_bridge::ToQString(name));
}

// The stored program name wins, then the first font family, then fallback.
QString FontName(const QTextCharFormat& format, const QString& fallback) {
  if (format.hasProperty(PlatformFontName)) return format.stringProperty(PlatformFontName);
  const QStringList families = format.fontFamilies().toStringList();
  return families.isEmpty() ? fallback : families.front();
}

} // namespace

// Publishes the attributes with their getters and setters. The trailing argument gives a type name
// or a table of value names.
RP_IMPLEMENT_CLASS(TTextAttributes, TPersistent) {
  c.Property("Color", &TTextAttributes::Color, &TTextAttributes::SetColor, "TColor");
  c.Property("Height", &TTextAttributes::Height, &TTextAttributes::SetHeight);
  c.Property("Name", &TTextAttributes::Name, &TTextAttributes::SetName, "TFontName");
  c.Property("Pitch", &TTextAttributes::Pitch, &TTextAttributes::SetPitch, kFontPitchNames);
  c.Property("Size", &TTextAttributes::Size, &TTextAttributes::SetSize);
  c.Property("Style", &TTextAttributes::Style, &TTextAttributes::SetStyle, kFontStylesNames);
}

TTextAttributes::TTextAttributes(TCustomRichEdit* owner, TAttributeType type)
    : owner_(owner), type_(type) {}

// The default attributes are the control's font; the selection's come from the text, with the
// font where the text has no format of its own.

void TTextAttributes::Merge(const QTextCharFormat& change) {
  QTextCursor cursor = owner_->Cursor();
  cursor.mergeCharFormat(change);
  owner_->SetCursor(cursor);
}

// Packs the colour with red in the low byte: pure red (255,0,0) gives 0x0000FF. Text with no
// colour of its own reports the control's font colour.
TColor TTextAttributes::Color() const {
  const QTextCharFormat format = owner_->Cursor().charFormat();
  if (type_ == atDefaultText || !format.hasProperty(QTextFormat::ForegroundBrush))
    return owner_->Font()->Color();
  const QColor c = format.foreground().color();
  return static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

// Default attributes write through to the control's font. Selected attributes change only the
// selected text, or the text typed next.
void TTextAttributes::SetColor(TColor value) {
  if (type_ == atDefaultText) return owner_->Font()->SetColor(value);
  QTextCharFormat change;
  change.setForeground(ui_graphics::ToQColor(value));
  Merge(change);
}

AnsiString TTextAttributes::Name() const {
  if (type_ == atDefaultText) return owner_->Font()->Name();
  return ui_bridge::FromQString(
      FontName(owner_->Cursor().charFormat(), ui_bridge::ToQString(owner_->Font()->Name())));
}

void TTextAttributes::SetName(const AnsiString& value) {
  if (type_ == atDefaultText) return owner_->Font()->SetName(value);
  QTextCharFormat change;
  SetFontName(change, value);
  Merge(change);
}

int TTextAttributes::Size() const {
  const double points = owner_->Cursor().charFormat().fontPointSize();
  if (type_ == atDefaultText || points <= 0) return owner_->Font()->Size();
  return static_cast<int>(std::lround(points));
}

// Zero and negative sizes are ignored for both kinds of attributes.
void TTextAttributes::SetSize(int value) {
  if (value <= 0) return;
  if (type_ == atDefaultText) return owner_->Font()->SetSize(value);
  QTextCharFormat change;
  change.setFontPointSize(value);
  Merge(change);
}

// Reported as a negative pixel height at 96 per inch: size 12 gives -16.
int TTextAttributes::Height() const {
  return -MulDiv(Size(), 96, 72);
}

// Either sign is accepted. -16 and 16 both give size 12.
void TTextAttributes::SetHeight(int value) {
  SetSize(MulDiv(std::abs(value), 72, 96));
}

// Each style bit comes from the format when the format carries that property, and otherwise from
// the control's font. Bold means a weight of at least QFont::Bold.
TFontStyles TTextAttributes::Style() const {
  const TFontStyles font = owner_->Font()->Style();
  if (type_ == atDefaultText) return font;
  const QTextCharFormat format = owner_->Cursor().charFormat();
  auto flag = [&](QTextFormat::Property property, bool value, TFontStyle style) {
    return format.hasProperty(property) ? value : font.Contains(style);
  };
  TFontStyles style;
  if (flag(QTextFormat::FontWeight, format.fontWeight() >= QFont::Bold, fsBold))
    style.Include(fsBold);
  if (flag(QTextFormat::FontItalic, format.fontItalic(), fsItalic)) style.Include(fsItalic);
  if (flag(QTextFormat::FontUnderline, format.fontUnderline(), fsUnderline))
    style.Include(fsUnderline);
  if (flag(QTextFormat::FontStrikeOut, format.fontStrikeOut(), fsStrikeOut))
    style.Include(fsStrikeOut);
  return style;
}

// All four style properties are written, so a style left out of value is switched off explicitly,
// not inherited.
void TTextAttributes::SetStyle(TFontStyles value) {
  if (type_ == atDefaultText) return owner_->Font()->SetStyle(value);
  QTextCharFormat change;
  change.setFontWeight(value.Contains(fsBold) ? QFont::Bold : QFont::Normal);
  change.setFontItalic(value.Contains(fsItalic));
  change.setFontUnderline(value.Contains(fsUnderline));
  change.setFontStrikeOut(value.Contains(fsStrikeOut));
  Merge(change);
}

TFontPitch TTextAttributes::Pitch() const {
  const QTextCharFormat format = owner_->Cursor().charFormat();
  if (type_ == atDefaultText || !format.hasProperty(QTextFormat::FontFixedPitch))
    return owner_->Font()->Pitch();
  return format.fontFixedPitch() ? fpFixed : fpVariable;
}

void TTextAttributes::SetPitch(TFontPitch value) {
  if (type_ == atDefaultText) return owner_->Font()->SetPitch(value);
  QTextCharFormat change;
  change.setFontFixedPitch(value == fpFixed);
  Merge(change);
}

// Copies name, size, style and colour from another TTextAttributes or a TFont. Any other source
// goes to TPersistent::Assign.
void TTextAttributes::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TTextAttributes*>(source)) {
    SetName(other->Name());
    SetSize(other->Size());
    SetStyle(other->Style());
    SetColor(other->Color());
    return;
  }
  if (auto* font = dynamic_cast<TFont*>(source)) {
    SetName(font->Name());
    SetSize(font->Size());
    SetStyle(font->Style());
    SetColor(font->Color());
    return;
  }
  TPersistent::Assign(source);
}

// ---------------------------------------------------------------------------------------------
// Paragraph attributes

namespace {} // namespace

// Publishes the paragraph attributes. Alignment and Numbering carry tables of value names.
RP_IMPLEMENT_CLASS(TParaAttributes, TPersistent) {
  c.Property("Alignment", &TParaAttributes::Alignment, &TParaAttributes::SetAlignment,
             kAlignmentNames);
  c.Property("FirstIndent", &TParaAttributes::FirstIndent, &TParaAttributes::SetFirstIndent);
  c.Property("LeftIndent", &TParaAttributes::LeftIndent, &TParaAttributes::SetLeftIndent);
  c.Property("Numbering", &TParaAttributes::Numbering, &TParaAttributes::SetNumbering,
             kNumberingStyleNames);
  c.Property("RightIndent", &TParaAttributes::RightIndent, &TParaAttributes::SetRightIndent);
}

// Right is tested before centre. Any other alignment, justified included, reports taLeftJustify.
TAlignment TParaAttributes::Alignment() const {
  const Qt::Alignment a = owner_->Cursor().blockFormat().alignment();
  return (a & Qt::AlignRight) ? taRightJustify : (a & Qt::AlignHCenter) ? taCenter : taLeftJustify;
}

void TParaAttributes::SetAlignment(TAlignment value) {
  QTextBlockFormat change;
  change.setAlignment(value == taRightJustify ? Qt::AlignRight
                      : value == taCenter     ? Qt::AlignHCenter
                                              : Qt::AlignLeft);
  MergeBlock(change);
}

// Qt's left margin holds every line, and textIndent moves the first line. The first line therefore
// starts at leftMargin + textIndent.
int TParaAttributes::FirstIndent() const {
  const QTextBlockFormat f = owner_->Cursor().blockFormat();
  return PixelsToPoints(f.leftMargin() + f.textIndent());
}

// LeftIndent is the offset of further lines from the first line, stored as a negative textIndent.
int TParaAttributes::LeftIndent() const {
  return PixelsToPoints(-owner_->Cursor().blockFormat().textIndent());
}

// With FirstIndent 10 and LeftIndent 20 (points), leftMargin becomes 30 pt (40 px) and textIndent
// -20 pt (-26.67 px). The first line starts at 10 pt and later lines at 30 pt.
void TParaAttributes::SetFirstIndent(int value) {
  // Further lines keep their offset from the first.
  const int left = LeftIndent();
  QTextBlockFormat change;
  change.setLeftMargin(PointsToPixels(value + left));
  change.setTextIndent(-PointsToPixels(left));
  MergeBlock(change);
}

// Reads the current first indent before writing, so the first line stays where it was and only the
// later lines move.
void TParaAttributes::SetLeftIndent(int value) {
  const int first = FirstIndent();
  QTextBlockFormat change;
  change.setLeftMargin(PointsToPixels(first + value));
  change.setTextIndent(-PointsToPixels(value));
  MergeBlock(change);
}

int TParaAttributes::RightIndent() const {
  return PixelsToPoints(owner_->Cursor().blockFormat().rightMargin());
}

void TParaAttributes::SetRightIndent(int value) {
  QTextBlockFormat change;
  change.setRightMargin(PointsToPixels(value));
  MergeBlock(change);
}

// Any list counts as bullets. Numbered lists also report nsBullet.
TNumberingStyle TParaAttributes::Numbering() const {
  return owner_->Cursor().currentList() != nullptr ? nsBullet : nsNone;
}

void TParaAttributes::MergeBlock(const QTextBlockFormat& change) {
  QTextCursor cursor = owner_->Cursor();
  cursor.mergeBlockFormat(change);
  owner_->SetCursor(cursor);
}

// nsBullet creates a disc list only when the cursor is not in a list yet. nsNone takes every block
// from the selection start up to its end out of the list and sets the indent level of the selected
// paragraphs to 0.
void TParaAttributes::SetNumbering(TNumberingStyle value) {
  QTextCursor cursor = owner_->Cursor();
  QTextList* list = cursor.currentList();
  if (value == nsBullet && list == nullptr) {
    cursor.createList(QTextListFormat::ListDisc);
  } else if (value == nsNone && list != nullptr) {
    for (QTextBlock block = owner_->Document()->findBlock(cursor.selectionStart());
         block.isValid() && block.position() <= cursor.selectionEnd(); block = block.next())
      list->remove(block);
    QTextBlockFormat plain = cursor.blockFormat();
    plain.setIndent(0);
    cursor.setBlockFormat(plain);
  }
  owner_->SetCursor(cursor);
}

// FirstIndent must be set before LeftIndent. SetLeftIndent reads the first indent just written, so
// the pair comes out as in the source.
void TParaAttributes::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TParaAttributes*>(source)) {
    SetAlignment(other->Alignment());
    SetFirstIndent(other->FirstIndent());
    SetLeftIndent(other->LeftIndent());
    SetRightIndent(other->RightIndent());
    SetNumbering(other->Numbering());
    return;
  }
  TPersistent::Assign(source);
}

// ---------------------------------------------------------------------------------------------
// The control

RP_IMPLEMENT_CLASS(TCustomRichEdit, TWinControl) {}

// The document and a cursor over it exist without any window, so text and selection can be set
// before a handle exists. cursor_ needs document_ to be built before it.
TCustomRichEdit::TCustomRichEdit(TComponent* owner)
    : TWinControl(owner), document_(std::make_unique<QTextDocument>()),
      cursor_(std::make_unique<QTextCursor>(document_.get())),
      lines_(std::make_unique<TRichEditStrings>(this)),
      selAttributes_(std::make_unique<TTextAttributes>(this, atSelected)),
      defAttributes_(std::make_unique<TTextAttributes>(this, atDefaultText)),
      paragraph_(std::make_unique<TParaAttributes>(this)) {
  SetBounds(0, 0, 185, 89);
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
  SetBorderStyle(bsSingle);
  // Unformatted text takes the control's font. CM_FONTCHANGED refreshes it later.
  document_->setDefaultFont(ui_graphics::ToQFont(*Font()));
}

// Members are destroyed after this body. Destroying the window here means the widget never
// outlives the document it shows.
TCustomRichEdit::~TCustomRichEdit() {
  // The window goes first: it shows the document.
  DestroyHandle();
}

// Returns a copy. Callers change it and hand it to SetCursor, which goes to the widget when a
// window exists and to cursor_ otherwise.
QTextCursor TCustomRichEdit::Cursor() const {
  if (auto* editor = static_cast<RichEditBridge*>(Widget())) return editor->textCursor();
  return *cursor_;
}

void TCustomRichEdit::SetCursor(const QTextCursor& cursor) {
  if (auto* editor = static_cast<RichEditBridge*>(Widget()))
    editor->setTextCursor(cursor);
  else
    *cursor_ = cursor;
}

// Copies the widget's cursor into cursor_, so CreateWnd can restore the selection on a recreated
// window.
void TCustomRichEdit::DestroyWnd() {
  // The selection outlives the window.
  if (auto* editor = static_cast<RichEditBridge*>(Widget())) *cursor_ = editor->textCursor();
}

QWidget* TCustomRichEdit::CreateWindowWidget(QWidget* parentWidget) {
  return new RichEditBridge(this, parentWidget);
}

// Pushes the control's state into the widget. syncing is raised for the duration, so the widget's
// signals here send no EN_CHANGE or selection notice. The document is attached only when the
// widget shows another one, and the saved cursor is restored with it.
void TCustomRichEdit::CreateWnd() {
  auto* editor = static_cast<RichEditBridge*>(Widget());
  ++editor->syncing;
  if (editor->document() != document_.get()) {
    editor->setDocument(document_.get());
    editor->setTextCursor(*cursor_);
  }
  editor->setReadOnly(readOnly_);
  editor->setLineWrapMode(wordWrap_ ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
  const bool vertical = scrollBars_ == ssVertical || scrollBars_ == ssBoth;
  const bool horizontal = scrollBars_ == ssHorizontal || scrollBars_ == ssBoth;
  editor->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  // A horizontal scroll bar shows only without word wrap, since wrapped lines never overflow the
  // width.
  editor->setHorizontalScrollBarPolicy(horizontal && !wordWrap_ ? Qt::ScrollBarAsNeeded
                                                                : Qt::ScrollBarAlwaysOff);
  // The border's non-client insets become content margins, so the text stays clear of the frame.
  const TRect insets = NonClientInsets();
  editor->setContentsMargins(insets.Left, insets.Top, insets.Right, insets.Bottom);
  document_->setDefaultFont(ui_graphics::ToQFont(*Font()));
  QPalette palette = editor->palette();
  palette.setColor(QPalette::Base, ui_graphics::ToQColor(Color()));
  palette.setColor(QPalette::Text, ui_graphics::ToQColor(Font()->Color()));
  palette.setColor(QPalette::Highlight, ui_graphics::ToQColor(clHighlight));
  palette.setColor(QPalette::HighlightedText, ui_graphics::ToQColor(clHighlightText));
  editor->setPalette(palette);
  --editor->syncing;
}

TStrings* TCustomRichEdit::Lines() const {
  return lines_.get();
}

// Assign copies the given lines; the edit keeps its own TStrings.
void TCustomRichEdit::SetLines(TStrings* value) {
  lines_->Assign(value);
}

int TCustomRichEdit::SelStart() {
  return Cursor().selectionStart();
}

// Clamped to 0..characterCount-1, the last caret position: "abc" has a count of 4, so at most 3.
// Any selection collapses to the caret.
void TCustomRichEdit::SetSelStart(int value) {
  QTextCursor cursor = Cursor();
  cursor.setPosition(std::clamp(value, 0, document_->characterCount() - 1));
  SetCursor(cursor);
}

int TCustomRichEdit::SelLength() {
  const QTextCursor cursor = Cursor();
  return cursor.selectionEnd() - cursor.selectionStart();
}

// Keeps the selection start and puts the caret at start + value, so a negative length selects
// backward. From start 2, value -5 clamps to 0 and selects 0..2.
void TCustomRichEdit::SetSelLength(int value) {
  QTextCursor cursor = Cursor();
  const int start = cursor.selectionStart();
  cursor.setPosition(start);
  cursor.setPosition(std::clamp(start + value, 0, document_->characterCount() - 1),
                     QTextCursor::KeepAnchor);
  SetCursor(cursor);
}

// selectedText separates paragraphs with U+2029, which is turned into CR LF here.
AnsiString TCustomRichEdit::SelText() {
  QString text = Cursor().selectedText();
  text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  return ui_bridge::FromQString(text);
}

// CR LF becomes "\n", which insertText turns into a new paragraph. The text replaces the
// selection, and the caret ends after it.
void TCustomRichEdit::SetSelText(const AnsiString& value) {
  QString text = ui_bridge::ToQString(value);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QTextCursor cursor = Cursor();
  cursor.insertText(text);
  SetCursor(cursor);
}

void TCustomRichEdit::SelectAll() {
  QTextCursor cursor = Cursor();
  cursor.select(QTextCursor::Document);
  SetCursor(cursor);
}

void TCustomRichEdit::Clear() {
  document_->clear();
}

bool TCustomRichEdit::Modified() {
  return document_->isModified();
}

void TCustomRichEdit::SetModified(bool value) {
  document_->setModified(value);
}

void TCustomRichEdit::SetWordWrap(bool value) {
  SetWindowProperty(wordWrap_, value);
}

void TCustomRichEdit::SetScrollBars(TScrollStyle value) {
  SetWindowProperty(scrollBars_, value);
}

void TCustomRichEdit::SetReadOnly(bool value) {
  SetWindowProperty(readOnly_, value);
}

// CN_COMMAND and CN_NOTIFY come from RichEditBridge's signal handlers. Font and colour changes run
// the base handling first, so the default font is taken from the already updated Font().
void TCustomRichEdit::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case CN_COMMAND:
    if (m.WParamHi() == EN_CHANGE) Change();
    return;
  case CN_NOTIFY:
    SelectionChange();
    return;
  case CM_FONTCHANGED:
  case CM_COLORCHANGED:
    TWinControl::Dispatch(m);
    document_->setDefaultFont(ui_graphics::ToQFont(*Font()));
    ReapplyWindow();
    return;
  // WM_GETTEXT and WM_GETTEXTLENGTH read the document directly, so they work with or without a
  // window. The length counts the bytes of the CR LF text.
  case WM_GETTEXT:
  case WM_GETTEXTLENGTH: {
    // The text in CR LF terms, with or without a window.
    QString text = document_->toPlainText();
    text.replace(QChar('\n'), QStringLiteral("\r\n"));
    const AnsiString value = ui_bridge::FromQString(text);
    if (m.Msg == WM_GETTEXTLENGTH) {
      m.Result = static_cast<LRESULT>(value.size());
      return;
    }
    auto* buffer = reinterpret_cast<char*>(m.LParam);
    const std::size_t size = m.WParam;
    // WParam is the buffer size, including the terminator. For size 4 and "hello", "hel" is copied
    // and terminated, and the result is 3. A null buffer or size 0 writes nothing and returns 0.
    const std::size_t n = buffer == nullptr || size == 0 ? 0 : std::min(size - 1, value.size());
    if (buffer != nullptr && size != 0) {
      std::memcpy(buffer, value.data(), n);
      buffer[n] = '\0';
    }
    m.Result = static_cast<LRESULT>(n);
    return;
  }
  case WM_SETTEXT: {
    const char* value = reinterpret_cast<const char*>(m.LParam);
    QString text = ui_bridge::ToQString(value != nullptr ? AnsiString(value) : AnsiString());
    // CR LF is replaced before a lone CR. In the other order each CR LF would become two breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
    // setPlainText drops all character and paragraph formats. The stored cursor is moved back to
    // the start of the new text.
    document_->setPlainText(text);
    *cursor_ = QTextCursor(document_.get());
    m.Result = 1;
    return;
  }
  default:
    TWinControl::Dispatch(m);
    return;
  }
}

// Publishes the control's common properties, then the rich edit's own properties and its two
// notify events.
RP_IMPLEMENT_CLASS(TRichEdit, TCustomRichEdit) {
  ui_published::Control(c);
  c.Property("HideSelection", &TRichEdit::HideSelection, &TRichEdit::SetHideSelection);
  c.Property("Lines", &TRichEdit::Lines, &TRichEdit::SetLines);
  c.Property("MaxLength", &TRichEdit::MaxLength, &TRichEdit::SetMaxLength);
  c.Property("PlainText", &TRichEdit::PlainText, &TRichEdit::SetPlainText);
  c.Property("ReadOnly", &TRichEdit::ReadOnly, &TRichEdit::SetReadOnly);
  c.Property("ScrollBars", &TRichEdit::ScrollBars, &TRichEdit::SetScrollBars, kScrollStyleNames);
  c.Property("WantReturns", &TRichEdit::WantReturns, &TRichEdit::SetWantReturns);
  c.Property("WantTabs", &TRichEdit::WantTabs, &TRichEdit::SetWantTabs);
  c.Property("WordWrap", &TRichEdit::WordWrap, &TRichEdit::SetWordWrap);
  c.template Event<void(TObject*)>("OnChange", "TNotifyEvent", &TRichEdit::OnChange);
  c.template Event<void(TObject*)>("OnSelectionChange", "TNotifyEvent",
                                   &TRichEdit::OnSelectionChange);
}

TRichEdit::TRichEdit(TComponent* owner) : TCustomRichEdit(owner) {}

// ---------------------------------------------------------------------------------------------
// The rich text format: what the edit's documents hold (fonts, sizes, colours, bold, italic,
// underline, strike-out, alignment, indents, bullets, tabs and line breaks) in 1252 text.

namespace {

// Writes 1252 bytes. U+2028 becomes \line and a tab becomes \tab. Backslash and braces get a
// backslash in front. Bytes outside 32..126 become \' and two lowercase hex digits: byte 233 gives
// \'e9.
void AppendEscaped(AnsiString& out, const QString& text) {
  const AnsiString bytes = ui_bridge::FromQString(text);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    const QChar q = text[static_cast<int>(i)];
    if (q == QChar::LineSeparator) {
      out += "\\line ";
    } else if (c == '\t') {
      out += "\\tab ";
    } else if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 32 || c > 126) {
      static const char digits[] = "0123456789abcdef";
      out += "\\'";
      out += digits[c >> 4];
      out += digits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
}

// 1440 twips per inch over 96 pixels per inch is 15 twips a pixel, so 40 pixels give 600 twips.
int Twips(double pixels) {
  return static_cast<int>(std::lround(pixels * 15.0)); // 1440 per inch, 96 pixels per inch
}

} // namespace

// Font 0 is the document's default family, or Arial when that is empty. Other fonts and colours
// are added as the fragments use them. The body is built first, because both tables are complete
// only after the last fragment.
AnsiString DocumentToRtf(const QTextDocument& document) {
  QStringList fonts{document.defaultFont().family()};
  if (document.defaultFont().family().isEmpty()) fonts.front() = QStringLiteral("Arial");
  std::vector<QRgb> colours;
  auto fontIndex = [&](const QTextCharFormat& f) {
    const QString name = FontName(f, fonts.front());
    if (!fonts.contains(name)) fonts << name;
    return static_cast<int>(fonts.indexOf(name));
  };
  // Colour table entry 0 is left for the automatic colour. Text without its own colour writes
  // \cf0, and the first colour found becomes 1.
  auto colourIndex = [&](const QTextCharFormat& f) {
    if (!f.hasProperty(QTextFormat::ForegroundBrush)) return 0;
    const QRgb rgb = f.foreground().color().rgb();
    auto at = std::find(colours.begin(), colours.end(), rgb);
    if (at == colours.end()) at = colours.insert(colours.end(), rgb);
    return static_cast<int>(at - colours.begin()) + 1;
  };
  const int defaultSize = static_cast<int>(std::lround(document.defaultFont().pointSizeF()));
  AnsiString body;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    const QTextBlockFormat bf = block.blockFormat();
    // \pard resets every paragraph property, so each paragraph states its alignment and its
    // indents in twips. \fi may be negative.
    body += "\\pard";
    const Qt::Alignment a = bf.alignment();
    body += (a & Qt::AlignRight)     ? "\\qr"
            : (a & Qt::AlignHCenter) ? "\\qc"
            : (a & Qt::AlignJustify) ? "\\qj"
                                     : "\\ql";
    body += "\\fi" + IntToStr(Twips(bf.textIndent())) + "\\li" + IntToStr(Twips(bf.leftMargin())) +
            "\\ri" + IntToStr(Twips(bf.rightMargin()));
    // List paragraphs get fixed bullet text and a pn group carrying pnlvlblt. RtfReader turns that
    // word back into a disc list.
    if (block.textList() != nullptr)
      body += "{\\pntext \\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\'b7}}";
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QTextCharFormat f = fragment.charFormat();
      const double points = f.fontPointSize() > 0 ? f.fontPointSize() : defaultSize;
      // \plain resets the character state, so each fragment states all of it. Size is in half
      // points: 12 points give \fs24. Fragments without a size use the rounded default size. The
      // trailing space ends the last control word before the text.
      body += "\\plain\\f" + IntToStr(fontIndex(f)) + "\\fs" +
              IntToStr(static_cast<int>(std::lround(points * 2))) + "\\cf" +
              IntToStr(colourIndex(f));
      if (f.fontWeight() >= QFont::Bold) body += "\\b";
      if (f.fontItalic()) body += "\\i";
      if (f.fontUnderline()) body += "\\ul";
      if (f.fontStrikeOut()) body += "\\strike";
      body += ' ';
      AppendEscaped(body, fragment.text());
    }
    // \par goes only between paragraphs. Reading the result back therefore adds no empty paragraph
    // at the end.
    if (block.next().isValid()) body += "\\par\r\n";
  }
  AnsiString out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
  for (int i = 0; i < fonts.size(); ++i) {
    out += "{\\f" + IntToStr(i) + "\\fnil ";
    AppendEscaped(out, fonts[i]);
    out += ";}";
  }
  out += "}\r\n{\\colortbl ;";
  for (QRgb rgb : colours)
    out += "\\red" + IntToStr(qRed(rgb)) + "\\green" + IntToStr(qGreen(rgb)) + "\\blue" +
           IntToStr(qBlue(rgb)) + ";";
  out += "}\r\n\\uc1" + body + "\r\n}\r\n";
  return out;
}

namespace {

// Reads rich text into a document, group by group. Unknown control words are skipped and
// destinations that hold no text (pictures, style sheets, information) are left out whole.
class RtfReader {
public:
  // Keeps references. Both the rich text and the document must outlive the reader.
  RtfReader(const AnsiString& rtf, QTextDocument& document)
      : rtf_(rtf), document_(document), cursor_(&document) {}

  // Clears the document, then walks the bytes with a stack of group states. The root state is
  // pushed first. '{' copies the current state, so formatting is inherited, and '}' restores the
  // outer one. Reading stops once a '}' empties the stack, and anything after it is ignored. Raw
  // CR and LF are not text.
  void Read() {
    document_.clear();
    cursor_ = QTextCursor(&document_);
    states_.push_back(State{});
    while (pos_ < rtf_.size()) {
      const char c = rtf_[pos_++];
      if (c == '{') {
        // Deep nesting is refused instead of growing without end.
        if (states_.size() > 512) throw EReadError("Die RTF-Datei ist zu tief verschachtelt");
        states_.push_back(states_.back());
        states_.back().Ignorable = false;
      } else if (c == '}') {
        EndGroup();
        if (states_.empty()) break;
      } else if (c == '\\') {
        ControlWord();
      } else if (c == '\r' || c == '\n') {
        continue;
      } else {
        Text(QChar(static_cast<char16_t>(static_cast<unsigned char>(c))));
      }
    }
    // The last paragraph has no \par, so its collected format is applied here.
    FinishParagraph();
  }

private:
  // Where a group's text and control words go: into the document, nowhere, into the font or colour
  // table, or into bullet detection.
  enum class Dest { Text, Skip, FontTable, ColourTable, Bullet };
  struct State {
    Dest Destination = Dest::Text;
    bool Ignorable = false;
    bool Bold = false, Italic = false, Underline = false, Strike = false;
    int Font = 0, HalfPoints = 0, Colour = 0, SkipChars = 1;
  };

  State& Top() { return states_.back(); }

  // A font table entry closed by '}' without its ';' is still stored.
  void EndGroup() {
    if (Top().Destination == Dest::FontTable && !fontName_.isEmpty()) {
      fonts_[fontNumber_] = fontName_.trimmed();
      fontName_.clear();
    }
    states_.pop_back();
  }

  // Entered just after the backslash. A non-letter is a control symbol: a hex escape, the
  // ignorable-destination mark, a non-breaking space or an escaped backslash or brace. Every other
  // symbol is dropped.
  void ControlWord() {
    if (pos_ >= rtf_.size()) return;
    const char c = rtf_[pos_];
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      ++pos_;
      if (c == '\'') {
        // Two hex digits; a broken escape is dropped.
        int value = 0, digits = 0;
        while (digits < 2 && pos_ < rtf_.size() &&
               std::isxdigit(static_cast<unsigned char>(rtf_[pos_]))) {
          const char h = static_cast<char>(std::tolower(static_cast<unsigned char>(rtf_[pos_++])));
          value = value * 16 + (h <= '9' ? h - '0' : h - 'a' + 10);
          ++digits;
        }
        // A complete escape goes through the 1252 conversion. Fewer than two hex digits drop the
        // escape and the digits read.
        if (digits == 2) Text(ui_bridge::ToQString(AnsiString(1, static_cast<char>(value)))[0]);
      } else if (c == '*') {
        Top().Ignorable = true;
      } else if (c == '~') {
        Text(QChar(0xA0));
      } else if (c == '\\' || c == '{' || c == '}') {
        Text(QChar(c));
      }
      return;
    }
    // The word is the run of letters, then an optional '-' and digits. The value is capped at 2^30
    // so it fits an int. One space after it is a delimiter and is consumed: "\fs24 Hello" gives
    // word fs, value 24, then text "Hello".
    std::size_t start = pos_;
    while (pos_ < rtf_.size() && std::isalpha(static_cast<unsigned char>(rtf_[pos_])))
      ++pos_;
    const AnsiString word = rtf_.substr(start, pos_ - start);
    bool hasValue = false;
    long long value = 0;
    bool negative = false;
    if (pos_ < rtf_.size() && rtf_[pos_] == '-') {
      negative = true;
      ++pos_;
    }
    while (pos_ < rtf_.size() && std::isdigit(static_cast<unsigned char>(rtf_[pos_]))) {
      hasValue = true;
      value = std::min<long long>(value * 10 + (rtf_[pos_] - '0'), 1 << 30);
      ++pos_;
    }
    if (negative) value = -value;
    if (pos_ < rtf_.size() && rtf_[pos_] == ' ') ++pos_;
    Word(word, hasValue, static_cast<int>(value));
  }

  // Destination words change only the current group's state, so the outer destination comes back
  // at the group's '}'. In a \* group, any word not handled before the ignorable check turns the
  // group to Skip.
  void Word(const AnsiString& word, bool hasValue, int value) {
    State& s = Top();
    if (word == "fonttbl") {
      s.Destination = Dest::FontTable;
    } else if (word == "colortbl") {
      s.Destination = Dest::ColourTable;
    } else if (word == "pn" || word == "pnlvlblt") {
      if (word == "pnlvlblt") bullet_ = true;
      s.Destination = Dest::Bullet;
    } else if (word == "pntext" || word == "stylesheet" || word == "info" || word == "pict" ||
               word == "object" || word == "header" || word == "footer" || word == "listtable" ||
               word == "listoverridetable" || word == "themedata" || word == "xmlnstbl" ||
               (s.Ignorable && s.Destination == Dest::Text)) {
      s.Destination = Dest::Skip;
    }
    // In the font table only \f numbers matter. The names arrive as text up to ';'.
    if (s.Destination == Dest::FontTable) {
      if (word == "f") fontNumber_ = value;
      return;
    }
    // Components collect into colour_ until a ';' stores it.
    if (s.Destination == Dest::ColourTable) {
      if (word == "red") colour_.setRed(std::clamp(value, 0, 255));
      if (word == "green") colour_.setGreen(std::clamp(value, 0, 255));
      if (word == "blue") colour_.setBlue(std::clamp(value, 0, 255));
      return;
    }
    if (s.Destination != Dest::Text) return;
    // A word without a value, or with a non-zero one, switches on: \b and \b1 set bold, \b0 clears
    // it.
    const bool on = !hasValue || value != 0;
    // Paragraph properties build up in block_ and apply when the paragraph ends, here or at the
    // end of Read.
    if (word == "par") {
      FinishParagraph();
      cursor_.insertBlock();
    } else if (word == "pard") {
      // Also clears the bullet, so only a pnlvlblt after \pard makes this paragraph a list item.
      block_ = QTextBlockFormat();
      bullet_ = false;
    } else if (word == "plain") {
      s.Bold = s.Italic = s.Underline = s.Strike = false;
      s.Font = s.HalfPoints = s.Colour = 0;
    } else if (word == "line") {
      Text(QChar::LineSeparator);
    } else if (word == "tab") {
      Text(QChar('\t'));
    } else if (word == "b") {
      s.Bold = on;
    } else if (word == "i") {
      s.Italic = on;
    } else if (word == "ul") {
      s.Underline = on;
    } else if (word == "ulnone") {
      s.Underline = false;
    } else if (word == "strike") {
      s.Strike = on;
    } else if (word == "f") {
      s.Font = value;
    } else if (word == "fs") {
      // Clamped to 2..3276 half points, that is 1 to 1638 points.
      s.HalfPoints = std::clamp(value, 2, 3276);
    } else if (word == "cf") {
      s.Colour = value;
    } else if (word == "ql" || word == "qr" || word == "qc" || word == "qj") {
      block_.setAlignment(word == "qr"   ? Qt::AlignRight
                          : word == "qc" ? Qt::AlignHCenter
                          : word == "qj" ? Qt::AlignJustify
                                         : Qt::AlignLeft);
    } else if (word == "fi") {
      // Twips to pixels, divided by 15: \li600 gives 40 pixels. Only the first-line indent may be
      // negative; the left and right margins are clamped to 0 and above.
      block_.setTextIndent(value / 15.0);
    } else if (word == "li") {
      block_.setLeftMargin(std::max(0, value) / 15.0);
    } else if (word == "ri") {
      block_.setRightMargin(std::max(0, value) / 15.0);
    } else if (word == "uc") {
      s.SkipChars = std::clamp(value, 0, 8);
    } else if (word == "u") {
      Text(QChar(static_cast<char16_t>(value < 0 ? value + 65536 : value)));
      // The replacement characters for readers without Unicode follow: skipped.
      for (int i = 0; i < s.SkipChars && pos_ < rtf_.size(); ++i) {
        if (rtf_[pos_] == '\\' && pos_ + 1 < rtf_.size() && rtf_[pos_ + 1] == '\'')
          pos_ += 4;
        else if (rtf_[pos_] != '{' && rtf_[pos_] != '}')
          ++pos_;
      }
    }
  }

  // In the font table characters build a name until ';'. In the colour table only ';' matters, and
  // the first ';' right after \colortbl stores entry 0, the automatic colour. In text, each
  // character is inserted with a format built in full from the group state.
  void Text(QChar c) {
    State& s = Top();
    if (s.Destination == Dest::FontTable) {
      if (c == ';') {
        fonts_[fontNumber_] = fontName_.trimmed();
        fontName_.clear();
      } else {
        fontName_ += c;
      }
      return;
    }
    if (s.Destination == Dest::ColourTable) {
      if (c == ';') {
        colours_.push_back(colour_);
        colour_ = QColor(0, 0, 0);
      }
      return;
    }
    if (s.Destination != Dest::Text) return;
    QTextCharFormat f;
    f.setFontWeight(s.Bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(s.Italic);
    f.setFontUnderline(s.Underline);
    f.setFontStrikeOut(s.Strike);
    // Unknown or empty font numbers leave the font unset, so the document's default font is used.
    if (auto font = fonts_.find(s.Font); font != fonts_.end() && !font->second.isEmpty())
      SetFontName(f, ui_bridge::FromQString(font->second));
    if (s.HalfPoints > 0) f.setFontPointSize(s.HalfPoints / 2.0);
    // Colour 0 of the table is the automatic one.
    if (s.Colour > 0 && static_cast<std::size_t>(s.Colour) < colours_.size())
      f.setForeground(colours_[static_cast<std::size_t>(s.Colour)]);
    cursor_.insertText(QString(c), f);
  }

  // Applies the collected paragraph format to the current block. A pending bullet makes the block
  // a disc list only when it is not in one yet.
  void FinishParagraph() {
    cursor_.setBlockFormat(block_);
    if (bullet_ && cursor_.currentList() == nullptr) cursor_.createList(QTextListFormat::ListDisc);
  }

  const AnsiString& rtf_;
  QTextDocument& document_;
  QTextCursor cursor_;
  std::size_t pos_ = 0;
  // One state per open group. The back is the innermost group.
  std::vector<State> states_;
  // Font numbers from the table, mapped to their trimmed names.
  std::map<int, QString> fonts_;
  int fontNumber_ = 0;
  QString fontName_;
  std::vector<QColor> colours_; // entry 0 is the automatic colour
  // The colour table entry being collected. Each ';' resets it to black.
  QColor colour_{0, 0, 0};
  // The format of the paragraph being read. \pard resets it, and the end of the paragraph applies
  // it.
  QTextBlockFormat block_;
  bool bullet_ = false;
};

} // namespace

// Only the first five bytes decide whether this is rich text. Any other input returns false with
// the document untouched.
bool RtfToDocument(const AnsiString& rtf, QTextDocument& document) {
  if (rtf.compare(0, 5, "{\\rtf") != 0) return false;
  // Read aside first: a file that fails leaves the edit's text as it was.
  QTextDocument read;
  // Copies the target's default font, so text without a font or size reads as it will show.
  read.setDefaultFont(document.defaultFont());
  RtfReader(rtf, read).Read();
  document.clear();
  // Only reached when reading succeeded. The content is copied in and the document is marked
  // unmodified, since a fresh load counts as unchanged.
  QTextCursor(&document).insertFragment(QTextDocumentFragment(&read));
  document.setModified(false);
  return true;
}

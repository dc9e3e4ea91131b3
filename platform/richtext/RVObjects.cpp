/*
 * Changes objects, tagged text and the background of a rich-text document through Qt character
 * formats and the document's undo stack. Object setters read an item's format, throw EConvertError
 * when its object type is not the expected one, clamp the new value with rv_limits and write it
 * back with SetObjectFormat. The background lives outside the QTextDocument, so SetBackground
 * pushes a BackgroundStep onto the document's undo stack that stores the old or new values and
 * reformats the view. The picture helpers convert between a TGraphic and its class name plus
 * bytes.
 */
#include "platform/richtext/RVObjects.h"

#include "platform/richtext/RVGraphics.h"
#include "platform/richtext/RVLimits.h"
#include "platform/richtext/RVView.h"
#include "platform/ui/QtBridge.h"

#include <QtGui/QAbstractUndoItem>
#include <QtGui/QTextDocument>

#include <algorithm>

QTextCharFormat::VerticalAlignment LayoutVAlign(TRVVAlign value) {
  switch (value) {
  case rvvaMiddle:
  case rvvaAbsMiddle:
    return QTextCharFormat::AlignMiddle;
  case rvvaAbsTop:
    return QTextCharFormat::AlignTop;
  case rvvaAbsBottom:
    return QTextCharFormat::AlignBottom;
  case rvvaBaseline:
    break;
  }
  // An object's bottom on the baseline is Qt's normal placing.
  return QTextCharFormat::AlignNormal;
}

void SetObjectVAlign(QTextCharFormat& format, TRVVAlign value) {
  // The own value is kept beside Qt's, since two values both map to AlignMiddle and the Qt
  // alignment alone could not give them back.
  format.setProperty(RVProp::VAlign, static_cast<int>(value));
  format.setVerticalAlignment(LayoutVAlign(value));
}

// --- items

void TCustomRVData::SetBreakInfo(int itemNo, const TRVBreakData& breakData) {
  QTextCharFormat format = ObjectFormat(itemNo);
  if (format.objectType() != RVObject::Break) throw EConvertError("The item is no break");
  const int width = rv_limits::ClampExtent(breakData.Width);
  const int oldWidth = format.intProperty(RVProp::BreakWidth);
  // Only a widening is passed to CheckGrowth, before the format changes.
  if (width > oldWidth) owner_->CheckGrowth(double(width - oldWidth));
  format.setProperty(RVProp::BreakWidth, width);
  format.setProperty(RVProp::BreakStyle, static_cast<int>(breakData.Style));
  format.setProperty(RVProp::BreakColor, breakData.Color);
  SetObjectFormat(itemNo, format);
}

void TCustomRVData::SetPictureHot(int itemNo, bool hot) {
  QTextCharFormat format = ObjectFormat(itemNo);
  if (format.objectType() != RVObject::Picture) throw EConvertError("The item is no picture");
  const int kind = hot ? rvsHotPicture : rvsPicture;
  // An unchanged kind writes nothing.
  if (format.intProperty(RVProp::ItemKind) == kind) return;
  format.setProperty(RVProp::ItemKind, kind);
  SetObjectFormat(itemNo, format);
}

int TCustomRVData::GetItemSpacing(int itemNo) const {
  QTextCharFormat format = ObjectFormat(itemNo);
  if (format.objectType() != RVObject::Picture) throw EConvertError("The item is no picture");
  return format.intProperty(RVProp::PictureSpacing);
}

void TCustomRVData::SetItemSpacing(int itemNo, int spacing) {
  ObjectFormat(itemNo);
  SetPictureSpacing(ItemAt(itemNo), spacing);
}

void TCustomRVData::SetPictureSpacing(const Item& item, int spacing) {
  QTextCharFormat format = TextFormatOf(item);
  if (format.objectType() != RVObject::Picture) throw EConvertError("The item is no picture");
  spacing = rv_limits::ClampExtent(spacing);
  const int old = format.intProperty(RVProp::PictureSpacing);
  if (spacing == old) return;
  // A larger spacing passes twice its increase to CheckGrowth.
  if (spacing > old) owner_->CheckGrowth(2.0 * (spacing - old));
  format.setProperty(RVProp::PictureSpacing, spacing);
  SetObjectFormat(item, format);
}

// --- text

void TRVDocument::InsertTaggedText(const WideString& text, int styleNo, const AnsiString& tag) {
  if (readOnly_) return;
  WideString line = text;
  for (char16_t& ch : line)
    if (ch == u'\r' || ch == u'\n') ch = u' ';
  // A missing sheet or unknown style falls back to style 0.
  if (style_ == nullptr || styleNo < 0 || styleNo >= style_->TextStyleCount()) styleNo = 0;
  Edit([&] {
    SetTypingStyle(styleNo);
    InsertTextW(line);
    if (line.empty()) return;
    QTextCursor item(doc_.get());
    // Relies on InsertTextW leaving cursor_ just after the inserted text: 5 characters ending at
    // 120 span 115 to 120.
    item.setPosition(cursor_.position() - static_cast<int>(line.size()));
    item.setPosition(cursor_.position(), QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setProperty(RVProp::Tag, ui_bridge::ToQString(tag));
    // Merging adds the tag and keeps the text style set above.
    item.mergeCharFormat(format);
    ItemsChanged();
  });
}

// --- background

TRVBackground GetBackground(const TRVDocument& document) {
  TRVBackground b;
  b.Color = document.Color();
  b.Picture = document.BackgroundPicture();
  b.Style = document.BackgroundStyle();
  b.LeftMargin = document.LeftMargin;
  b.TopMargin = document.TopMargin;
  b.RightMargin = document.RightMargin;
  b.BottomMargin = document.BottomMargin;
  return b;
}

namespace {

void Store(TRVDocument& document, const TRVBackground& b) {
  document.SetColor(b.Color);
  document.BackgroundPicture() = b.Picture;
  document.SetBackgroundStyle(b.Style);
  document.LeftMargin = b.LeftMargin;
  document.TopMargin = b.TopMargin;
  document.RightMargin = b.RightMargin;
  document.BottomMargin = b.BottomMargin;
}

// The background lives beside the QTextDocument; this step in its undo stack carries it, so one
// undo takes back a background change together with whatever was grouped with it. The view owns
// the document and with it the undo stack, so the step never outlives the view.
class BackgroundStep : public QAbstractUndoItem {
public:
  BackgroundStep(TRVView& view, TRVBackground before, TRVBackground after)
      : view_(view), before_(std::move(before)), after_(std::move(after)) {}
  void undo() override { Show(before_); }
  void redo() override { Show(after_); }

private:
  void Show(const TRVBackground& b) {
    Store(view_.RVData(), b);
    view_.Format();
  }
  TRVView& view_;
  TRVBackground before_, after_;
};

} // namespace

void SetBackground(TRVView& view, const TRVBackground& background) {
  TRVDocument& document = view.RVData();
  if (document.ReadOnly()) return;
  TRVBackground b = background;
  b.Style = std::clamp(b.Style, static_cast<int>(bsNoBitmap), static_cast<int>(bsBottomRight));
  b.LeftMargin = rv_limits::ClampExtent(b.LeftMargin);
  b.TopMargin = rv_limits::ClampExtent(b.TopMargin);
  b.RightMargin = rv_limits::ClampExtent(b.RightMargin);
  b.BottomMargin = rv_limits::ClampExtent(b.BottomMargin);
  // Empty bytes become a default picture, so every empty picture compares equal to the stored one.
  if (b.Picture.Bytes.isEmpty()) b.Picture = TRVPictureData{};
  const TRVBackground before = GetBackground(document);
  // An unchanged background adds no undo step and leaves the modified flag alone.
  if (before == b) return;
  Store(document, b);
  // appendUndoItem does not run redo and the document takes ownership of the step, so the values
  // are stored first.
  document.TextDocument()->appendUndoItem(new BackgroundStep(view, before, b));
  document.SetModified(true);
  view.Format();
}

TRVPictureData PictureDataOfGraphic(TGraphic* graphic) {
  // graphic is dereferenced and must not be null; GraphicOfPictureData turns these bytes back into
  // a graphic.
  const std::string bytes = GraphicBytes(graphic);
  TRVPictureData picture;
  picture.ClassName = graphic->ClassName();
  picture.Bytes = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
  return picture;
}

std::unique_ptr<TGraphic> GraphicOfPictureData(const TRVPictureData& picture) {
  return GraphicFromBytes(
      std::string(picture.Bytes.constData(), static_cast<std::size_t>(picture.Bytes.size())));
}

// Our document format ("RVF Format" to the user), plain text files and the clipboard's private
// type. The format is described in README.md beside this file; keep the two in step.
#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVPictures.h"
#include "platform/richtext/RVScratch_p.h"
#include "platform/richtext/RVLimits.h"
#include "platform/richtext/RVTable.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/QtBridge.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

using ui_bridge::FromQString;
using ui_bridge::ToQString;

namespace {

// Read rejects a file whose "format" differs from this name, or whose version is below 1 or above
// this number.
constexpr const char* kFormatName = "rvf-document";
constexpr int kFormatVersion = 1;
using rv_limits::ERVLimitError;
using rv_limits::kMaxFontSize;
using rv_limits::kMaxLength;

struct FormatError : Exception {
  using Exception::Exception;
};

// An absent key gives the fallback, while a present key of another JSON type throws. The range
// test comes before the casts, so the conversion to long long never sees a value beyond it. The
// value must then be whole: 12 passes, while 12.5 and 3e9 throw.
int Int(const QJsonObject& o, const char* key, int fallback) {
  QJsonValue v = o.value(QLatin1String(key));
  if (v.isUndefined()) return fallback;
  if (!v.isDouble()) throw FormatError(std::string("\"") + key + "\" is no number");
  double d = v.toDouble();
  if (d < -2147483648.0 || d > 2147483647.0 || d != static_cast<double>(static_cast<long long>(d)))
    throw FormatError(std::string("\"") + key + "\" is out of range");
  return static_cast<int>(d);
}

// Like Int, but the value must also lie within lo..hi, ends included. The fallback itself passes
// through the same test.
int Ranged(const QJsonObject& o, const char* key, int fallback, int lo, int hi) {
  int v = Int(o, key, fallback);
  if (v < lo || v > hi) throw FormatError(std::string("\"") + key + "\" is out of range");
  return v;
}

// Length allows signed values within plus or minus kMaxLength. Extent allows only 0 to kMaxLength,
// and is used for widths, heights and margins.
int Length(const QJsonObject& o, const char* key, int fallback) {
  return Ranged(o, key, fallback, -kMaxLength, kMaxLength);
}
int Extent(const QJsonObject& o, const char* key, int fallback) {
  return Ranged(o, key, fallback, 0, kMaxLength);
}

bool Bool(const QJsonObject& o, const char* key, bool fallback) {
  QJsonValue v = o.value(QLatin1String(key));
  if (v.isUndefined()) return fallback;
  if (!v.isBool()) throw FormatError(std::string("\"") + key + "\" is no Boolean");
  return v.toBool();
}

QString Str(const QJsonObject& o, const char* key, const QString& fallback = {}) {
  QJsonValue v = o.value(QLatin1String(key));
  if (v.isUndefined()) return fallback;
  if (!v.isString()) throw FormatError(std::string("\"") + key + "\" is no text");
  return v.toString();
}

QJsonArray Arr(const QJsonObject& o, const char* key) {
  QJsonValue v = o.value(QLatin1String(key));
  if (v.isUndefined()) return {};
  if (!v.isArray()) throw FormatError(std::string("\"") + key + "\" is no list");
  return v.toArray();
}

QJsonObject Obj(const QJsonValue& v, const char* what) {
  if (!v.isObject()) throw FormatError(std::string(what) + " is no object");
  return v.toObject();
}

// An absent key reads as empty text, which decodes to no bytes. Any character outside base64
// throws instead of being skipped.
QByteArray Bytes(const QJsonObject& o, const char* key) {
  QString text = Str(o, key);
  auto result =
      QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!result) throw FormatError(std::string("\"") + key + "\" is no base64 data");
  return *result;
}

// count is the number of allowed values, so bidi with count 3 accepts 0, 1 and 2. The fallback
// goes through the same range test.
template <class E> E Enum(const QJsonObject& o, const char* key, E fallback, int count) {
  int v = Int(o, key, fallback);
  if (v < 0 || v >= count) throw FormatError(std::string("\"") + key + "\" is out of range");
  return static_cast<E>(v);
}

// The bits travel as one JSON number read through Int, so only values from 0 to 2147483647 load.
// The fallback is the given set's own bits.
template <class S> S Set(const QJsonObject& o, const char* key, S fallback) {
  int v = Int(o, key, static_cast<int>(fallback.Bits()));
  if (v < 0) throw FormatError(std::string("\"") + key + "\" is out of range");
  return S::FromBits(static_cast<std::uint64_t>(v));
}

// A number of a table or cell kept under a property id, with its range.
struct NumberKey {
  const char* name;
  int id;
  int lo = std::numeric_limits<int>::min();
  int hi = std::numeric_limits<int>::max();
  // Read is called only when the key is present, so the fallback of 0 is never used and lo..hi
  // bound what the file gives.
  int Read(const QJsonObject& o) const { return Ranged(o, name, 0, lo, hi); }
};

// A rectangle is written as [left, top, right, bottom], the order RectFromJson reads back.
QJsonArray RectToJson(const TRect& r) {
  return {r.Left, r.Top, r.Right, r.Bottom};
}
TRect RectFromJson(const QJsonObject& o, const char* key) {
  QJsonArray a = Arr(o, key);
  // An absent or empty list gives an empty rectangle. Otherwise the list must hold exactly four
  // numbers, each within plus or minus kMaxLength.
  if (a.isEmpty()) return {};
  if (a.size() != 4) throw FormatError(std::string("\"") + key + "\" needs four numbers");
  for (const QJsonValue& v : a)
    if (!v.isDouble()) throw FormatError(std::string("\"") + key + "\" needs four numbers");
  for (const QJsonValue& v : a)
    if (std::abs(v.toDouble()) > kMaxLength)
      throw FormatError(std::string("\"") + key + "\" is out of range");
  return {a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt()};
}

// --- Styles ---------------------------------------------------------------------------------

QJsonObject FontToJson(const TFontInfo& style) {
  // The values written are those WithinLimits returns for the style, not the stored ones.
  const TFontInfo f = WithinLimits(style);
  return QJsonObject{{"name", ToQString(f.FontName)},
                     {"size", f.Size},
                     {"charset", f.Charset},
                     {"style", static_cast<int>(f.Style.Bits())},
                     {"styleEx", static_cast<int>(f.StyleEx.Bits())},
                     {"vshift", f.VShift},
                     {"color", f.Color},
                     {"backColor", f.BackColor},
                     {"hoverColor", f.HoverColor},
                     {"hoverBackColor", f.HoverBackColor},
                     {"scale", f.CharScale},
                     {"spacing", f.CharSpacing},
                     {"bidi", f.BiDiMode},
                     {"protection", static_cast<int>(f.Protection.Bits())},
                     {"jump", f.Jump},
                     {"jumpCursor", f.JumpCursor},
                     {"next", f.NextStyleNo},
                     {"unicode", f.Unicode},
                     {"styleName", ToQString(f.StyleName)}};
}

// Starts from a default TFontInfo, so each absent key keeps its default. The size is bounded by
// plus or minus kMaxFontSize, and the scale must not be negative.
TFontInfo FontFromJson(const QJsonObject& o) {
  TFontInfo f;
  f.FontName = FromQString(Str(o, "name", ToQString(f.FontName)));
  f.Size = Ranged(o, "size", f.Size, -kMaxFontSize, kMaxFontSize);
  f.Charset = Int(o, "charset", f.Charset);
  f.Style = Set(o, "style", f.Style);
  f.StyleEx = Set(o, "styleEx", f.StyleEx);
  f.VShift = Length(o, "vshift", f.VShift);
  f.Color = Int(o, "color", f.Color);
  f.BackColor = Int(o, "backColor", f.BackColor);
  f.HoverColor = Int(o, "hoverColor", f.HoverColor);
  f.HoverBackColor = Int(o, "hoverBackColor", f.HoverBackColor);
  f.CharScale = Extent(o, "scale", f.CharScale);
  f.CharSpacing = Length(o, "spacing", f.CharSpacing);
  f.BiDiMode = Enum(o, "bidi", f.BiDiMode, 3);
  f.Protection = Set(o, "protection", f.Protection);
  f.Jump = Bool(o, "jump", f.Jump);
  f.JumpCursor = Int(o, "jumpCursor", f.JumpCursor);
  f.NextStyleNo = Int(o, "next", f.NextStyleNo);
  f.Unicode = Bool(o, "unicode", f.Unicode);
  f.StyleName = FromQString(Str(o, "styleName", ToQString(f.StyleName)));
  return f;
}

QJsonObject ParaToJson(const TParaInfo& style) {
  const TParaInfo p = WithinLimits(style);
  // A visible side i sets bit i. All four sides give 15, the value ParaFromJson assumes when
  // "visible" is absent.
  int visible = 0;
  for (int i = 0; i < 4; ++i)
    if (p.Border.VisibleBorders[i]) visible |= 1 << i;
  QJsonArray tabs;
  for (const TRVTabInfo& t : p.Tabs)
    tabs.append(
        QJsonObject{{"pos", t.Position}, {"align", t.Align}, {"leader", ToQString(t.Leader)}});
  return QJsonObject{
      {"align", p.Alignment},
      {"first", p.FirstIndent},
      {"left", p.LeftIndent},
      {"right", p.RightIndent},
      {"before", p.SpaceBefore},
      {"after", p.SpaceAfter},
      {"lineSpacing", p.LineSpacing},
      {"lineSpacingType", p.LineSpacingType},
      {"options", static_cast<int>(p.Options.Bits())},
      {"border", QJsonObject{{"style", p.Border.Style},
                             {"width", p.Border.Width},
                             {"internalWidth", p.Border.InternalWidth},
                             {"color", p.Border.Color},
                             {"offsets", RectToJson(p.Border.BorderOffsets)},
                             {"visible", visible}}},
      {"background", QJsonObject{{"color", p.Background.Color},
                                 {"offsets", RectToJson(p.Background.BorderOffsets)}}},
      {"tabs", tabs},
      {"bidi", p.BiDiMode},
      {"next", p.NextParaNo},
      {"styleName", ToQString(p.StyleName)}};
}

TParaInfo ParaFromJson(const QJsonObject& o) {
  TParaInfo p;
  p.Alignment = Enum(o, "align", p.Alignment, 4);
  p.FirstIndent = Length(o, "first", p.FirstIndent);
  p.LeftIndent = Length(o, "left", p.LeftIndent);
  p.RightIndent = Length(o, "right", p.RightIndent);
  p.SpaceBefore = Length(o, "before", p.SpaceBefore);
  p.SpaceAfter = Length(o, "after", p.SpaceAfter);
  p.LineSpacing = Length(o, "lineSpacing", p.LineSpacing);
  p.LineSpacingType = Enum(o, "lineSpacingType", p.LineSpacingType, 4);
  p.Options = Set(o, "options", p.Options);
  // Without a "border" key the default border stays. When the key is present it must hold an
  // object.
  if (o.contains("border")) {
    QJsonObject b = Obj(o.value("border"), "\"border\"");
    p.Border.Style = Enum(b, "style", p.Border.Style, 6);
    p.Border.Width = Length(b, "width", p.Border.Width);
    p.Border.InternalWidth = Length(b, "internalWidth", p.Border.InternalWidth);
    p.Border.Color = Int(b, "color", p.Border.Color);
    p.Border.BorderOffsets = RectFromJson(b, "offsets");
    int visible = Int(b, "visible", 15);
    for (int i = 0; i < 4; ++i)
      p.Border.VisibleBorders[i] = (visible >> i) & 1;
  }
  if (o.contains("background")) {
    QJsonObject b = Obj(o.value("background"), "\"background\"");
    p.Background.Color = Int(b, "color", p.Background.Color);
    p.Background.BorderOffsets = RectFromJson(b, "offsets");
  }
  for (const QJsonValue& v : Arr(o, "tabs")) {
    QJsonObject t = Obj(v, "a tab");
    // A tab without "pos" sits at 0, and one without "align" is left-aligned.
    p.Tabs.push_back(
        {Length(t, "pos", 0), Enum(t, "align", rvtaLeft, 3), FromQString(Str(t, "leader"))});
  }
  p.BiDiMode = Enum(o, "bidi", p.BiDiMode, 3);
  p.NextParaNo = Int(o, "next", p.NextParaNo);
  p.StyleName = FromQString(Str(o, "styleName", ToQString(p.StyleName)));
  return p;
}

QJsonObject ListToJson(const TRVListInfo& style) {
  const TRVListInfo l = WithinLimits(style);
  QJsonArray levels;
  for (const TRVListLevel& v : l.Levels)
    levels.append(QJsonObject{{"type", v.ListType},
                              {"format", ToQString(v.FormatString)},
                              {"left", v.LeftIndent},
                              {"first", v.FirstIndent},
                              {"marker", v.MarkerIndent},
                              {"start", v.StartFrom},
                              {"font", FontToJson(v.Font)}});
  return QJsonObject{{"styleName", ToQString(l.StyleName)},
                     {"oneLevelPreview", l.OneLevelPreview},
                     {"levels", levels}};
}

TRVListInfo ListFromJson(const QJsonObject& o) {
  TRVListInfo l;
  l.StyleName = FromQString(Str(o, "styleName", ToQString(l.StyleName)));
  // An absent flag gives false, whatever a new TRVListInfo holds.
  l.OneLevelPreview = Bool(o, "oneLevelPreview", false);
  for (const QJsonValue& v : Arr(o, "levels")) {
    QJsonObject lo = Obj(v, "a list level");
    TRVListLevel level;
    // The accepted list types run from 0 through rvlstUnicodeBullet.
    level.ListType = Enum(lo, "type", level.ListType, rvlstUnicodeBullet + 1);
    level.FormatString = FromQString(Str(lo, "format", ToQString(level.FormatString)));
    level.LeftIndent = Length(lo, "left", level.LeftIndent);
    level.FirstIndent = Length(lo, "first", level.FirstIndent);
    level.MarkerIndent = Length(lo, "marker", level.MarkerIndent);
    level.StartFrom = Int(lo, "start", level.StartFrom);
    // A level without "font" keeps the default font of a new TRVListLevel.
    if (lo.contains("font")) level.Font = FontFromJson(Obj(lo.value("font"), "\"font\""));
    l.Levels.push_back(level);
  }
  return l;
}

QJsonObject PictureToJson(const TRVPictureData& p, bool withBytes) {
  QJsonObject o{{"class", ToQString(p.ClassName)},
                {"width", rv_limits::ClampExtent(p.Width)},
                {"height", rv_limits::ClampExtent(p.Height)}};
  // Without bytes no "data" key is written. PictureFromJson then reads empty text, and the picture
  // loads with no bytes.
  if (withBytes) o.insert("data", QString::fromLatin1(p.Bytes.toBase64()));
  return o;
}

TRVPictureData PictureFromJson(const QJsonObject& o) {
  TRVPictureData p;
  p.ClassName = FromQString(Str(o, "class"));
  p.Width = Extent(o, "width", 0);
  p.Height = Extent(o, "height", 0);
  p.Bytes = Bytes(o, "data");
  if (p.Width < 0 || p.Height < 0) throw FormatError("a picture size is negative");
  return p;
}

} // namespace

// =============================================================================================
// Reading and writing the item tree.

class RVFormatIO {
public:
  // What the tables of one file may still make, and the extra properties of its items. The file
  // is read as one edit (Qt scans the frames of the whole document again at the end of an edit
  // that added a table, which made tables next to each other quadratic), and within that edit
  // Qt's frame tree does not hold the tables appended yet: a container cannot tell its items
  // from those of the tables nested in it until the edit is over. So the properties wait, named
  // by their container and item number.
  struct Budget {
    // These budgets are counted down as tables are read, and going below zero throws
    // ERVLimitError.
    long long cells = rv_limits::kMaxDocumentCells;
    long long tables = rv_limits::kMaxTables;
    struct Extra {
      TCustomRVData* data;
      int itemNo;
      QVariantMap props;
    };
    std::vector<Extra> extras;
  };

  // Each section is written only when options name it, but "items" is always written. Text styles
  // and list styles travel together under rvfoSaveTextStyles, and Read loads list styles only
  // alongside text styles.
  static QJsonObject Write(TRVDocument& doc, TRVFOptions options) {
    QJsonObject root{{"format", kFormatName}, {"version", kFormatVersion}};
    const TRVStyle& style = *doc.Style();
    if (options.Contains(rvfoSaveTextStyles)) {
      QJsonArray fonts;
      for (int i = 0; i < style.TextStyleCount(); ++i)
        fonts.append(FontToJson(style.TextStyles(i)));
      root.insert("textStyles", fonts);
      QJsonArray lists;
      for (int i = 0; i < style.ListStyleCount(); ++i)
        lists.append(ListToJson(style.ListStyles(i)));
      root.insert("listStyles", lists);
    }
    if (options.Contains(rvfoSaveParaStyles)) {
      QJsonArray paras;
      for (int i = 0; i < style.ParaStyleCount(); ++i)
        paras.append(ParaToJson(style.ParaStyles(i)));
      root.insert("paraStyles", paras);
    }
    if (options.Contains(rvfoSaveDocProperties)) {
      QJsonArray props;
      for (const AnsiString& p : doc.DocProperties())
        props.append(ToQString(p));
      root.insert("properties", props);
    }
    if (options.Contains(rvfoSaveBack)) {
      QJsonObject back{{"color", doc.Color()}, {"style", doc.BackgroundStyle()}};
      // A background picture is written only when it has a class name. It always carries its
      // bytes, whatever rvfoSavePicturesBody says.
      if (!doc.BackgroundPicture().ClassName.empty())
        back.insert("picture", PictureToJson(doc.BackgroundPicture(), true));
      root.insert("background", back);
    }
    if (options.Contains(rvfoSaveLayout))
      root.insert("layout", QJsonObject{{"left", rv_limits::ClampExtent(doc.LeftMargin)},
                                        {"top", rv_limits::ClampExtent(doc.TopMargin)},
                                        {"right", rv_limits::ClampExtent(doc.RightMargin)},
                                        {"bottom", rv_limits::ClampExtent(doc.BottomMargin)},
                                        {"minWidth", rv_limits::ClampExtent(doc.MinTextWidth)},
                                        {"maxWidth", rv_limits::ClampExtent(doc.MaxTextWidth)},
                                        {"bidi", doc.BiDiMode}});
    root.insert("items", WriteItems(doc, options));
    return root;
  }

  static QJsonArray WriteItems(const TCustomRVData& d, TRVFOptions options) {
    QJsonArray items;
    const auto& index = d.Items();
    const TRVStyle& sheet = *d.owner_->Style();
    // Numbers that the sheet lost since show as its first style, and are written so.
    auto known = [](int n, int count) { return n >= 0 && n < count ? n : 0; };
    for (int i = 0; i < static_cast<int>(index.size()); ++i) {
      int kind = index[static_cast<std::size_t>(i)].Kind;
      // A non-negative kind is a text style number and is mapped through known. A negative kind
      // names the item type and is kept. With five text styles, kind 7 is written as 0.
      if (kind >= 0) kind = known(kind, sheet.TextStyleCount());
      QJsonObject o{{"kind", kind}};
      // "para" is written only at a paragraph start, and its presence is what makes ReadItems
      // start a new paragraph.
      if (d.IsParaStart(i)) {
        o.insert("para", known(d.GetItemPara(i), sheet.ParaStyleCount()));
        if (d.PageBreaksBeforeItems(i)) o.insert("pageBreak", true);
      }
      AnsiString tag = d.GetItemTag(i);
      if (!tag.empty()) o.insert("tag", ToQString(tag));
      QVariantMap extra = d.GetItemExtraProperties(i);
      if (!extra.isEmpty()) o.insert("extra", QJsonObject::fromVariantMap(extra));
      switch (kind) {
      case rvsListMarker: {
        int listNo, level, start;
        d.GetListMarkerInfo(i, listNo, level, start);
        o.insert("list", known(listNo, sheet.ListStyleCount()));
        o.insert("level", level);
        o.insert("start", start);
        break;
      }
      case rvsPicture:
      case rvsHotPicture:
        o.insert("name", ToQString(d.GetItemName(i)));
        o.insert("valign", d.GetItemVAlign(i));
        o.insert("picture",
                 PictureToJson(d.GetPictureInfo(i), options.Contains(rvfoSavePicturesBody)));
        // Zero spacing is left out, and ReadItems reads an absent spacing as 0.
        if (const int spacing = d.GetItemSpacing(i); spacing != 0) o.insert("spacing", spacing);
        break;
      case rvsBreak: {
        TRVBreakData b = d.GetBreakInfo(i);
        o.insert("width", rv_limits::ClampExtent(b.Width));
        o.insert("breakStyle", b.Style);
        o.insert("color", b.Color);
        break;
      }
      case rvsComponent: {
        TRVControlData c = d.GetControlInfo(i);
        o.insert("name", ToQString(d.GetItemName(i)));
        o.insert("valign", d.GetItemVAlign(i));
        o.insert("class", ToQString(c.ClassName));
        o.insert("width", rv_limits::ClampExtent(c.Width));
        o.insert("height", rv_limits::ClampExtent(c.Height));
        // The control's bytes are written only with rvfoSaveControlsBody. When they are absent,
        // ReadItems loads empty bytes.
        if (options.Contains(rvfoSaveControlsBody))
          o.insert("data", QString::fromLatin1(c.Bytes.toBase64()));
        break;
      }
      case rvsTable:
        o.insert("table", WriteTable(*d.GetTable(i), options));
        break;
      default:
        // Every other kind, the text style numbers included, is written as its text.
        o.insert("text", QString::fromStdU16String(d.GetItemTextW(i)));
        break;
      }
      items.append(o);
    }
    return items;
  }

  static QJsonObject WriteTable(TRVTableItemInfo& t, TRVFOptions options) {
    // The heading row count is written clamped to 0..RowCount, the range ReadTable accepts for it.
    QJsonObject o{{"rows", t.RowCount()},
                  {"cols", t.ColCount()},
                  {"color", t.Color()},
                  {"borderWidth", t.BorderWidth()},
                  {"borderColor", t.BorderColor()},
                  {"borderLightColor", t.BorderLightColor()},
                  {"borderStyle", t.BorderStyle()},
                  {"borderHSpacing", t.BorderHSpacing()},
                  {"borderVSpacing", t.BorderVSpacing()},
                  {"cellBorderWidth", t.CellBorderWidth()},
                  {"cellBorderColor", t.CellBorderColor()},
                  {"cellBorderLightColor", t.CellBorderLightColor()},
                  {"cellBorderStyle", t.CellBorderStyle()},
                  {"cellHSpacing", t.CellHSpacing()},
                  {"cellVSpacing", t.CellVSpacing()},
                  {"cellPadding", t.CellPadding()},
                  {"bestWidth", t.BestWidth()},
                  {"headingRows", std::clamp(t.HeadingRowCount(), 0, t.RowCount())},
                  {"options", static_cast<int>(t.Options().Bits())},
                  {"printOptions", static_cast<int>(t.PrintOptions().Bits())},
                  {"vRuleWidth", t.VRuleWidth()},
                  {"vRuleColor", t.VRuleColor()},
                  {"hRuleWidth", t.HRuleWidth()},
                  {"hRuleColor", t.HRuleColor()},
                  {"vOutermostRule", t.VOutermostRule()},
                  {"hOutermostRule", t.HOutermostRule()}};
    // A cell's span as the grid has it: after rows or columns went in or out around merged cells,
    // Qt's grid can give a cell places beyond the span it reports, and the file must list what
    // the grid holds.
    std::map<std::pair<int, int>, std::pair<int, int>> last;
    // For every grid place, cellAt gives the covering cell, and that cell's entry keeps the
    // largest row and column it reaches. A cell at (0, 0) merged over 2x2 is met at (0,0), (0,1),
    // (1,0) and (1,1). It ends with (1, 1), so its span is 2 by 2.
    for (int r = 0; r < t.RowCount(); ++r)
      for (int c = 0; c < t.ColCount(); ++c) {
        const QTextTableCell q = t.QtTable()->cellAt(r, c);
        // try_emplace seeds an entry with the first place seen. Because the walk goes row by row
        // from the top left, that is the cell's own top-left place.
        auto& [row, col] = last.try_emplace({q.row(), q.column()}, r, c).first->second;
        row = std::max(row, r);
        col = std::max(col, c);
      }
    QJsonArray cells;
    for (int r = 0; r < t.RowCount(); ++r)
      for (int c = 0; c < t.ColCount(); ++c) {
        TRVTableCellData* cell = t.Cells(r, c);
        // A place under a merged cell has no cell of its own and is skipped. Each listed cell's
        // own place was met above, so at() finds it.
        if (!cell) continue;
        const auto [lastRow, lastCol] = last.at({r, c});
        int visible = 0;
        // Same bit layout as paragraph borders: a visible side s sets bit s.
        for (int s = 0; s < 4; ++s)
          if (cell->VisibleBorders(static_cast<TRVBorderSide>(s))) visible |= 1 << s;
        cells.append(QJsonObject{{"row", r},
                                 {"col", c},
                                 {"rowSpan", lastRow - r + 1},
                                 {"colSpan", lastCol - c + 1},
                                 {"color", cell->Color()},
                                 {"valign", cell->VAlign()},
                                 {"visibleBorders", visible},
                                 {"borderColor", cell->BorderColor()},
                                 {"borderLightColor", cell->BorderLightColor()},
                                 {"bestWidth", cell->BestWidth()},
                                 {"bestHeight", cell->BestHeight()},
                                 {"items", WriteItems(*cell, options)}});
      }
    o.insert("cells", cells);
    return o;
  }

  // Reads root into doc (an empty document whose sheet is `style`). loadStyles: the file's
  // styles replace the sheet's.
  static void Read(const QJsonObject& root, TRVDocument& doc, TRVStyle& style, bool loadStyles,
                   TRVFOptions options) {
    // The checks run in order: format name, version, styles, then items. A FormatError or limit
    // error stops the read with doc partly filled; the callers here read into a detached document
    // and keep it only on success.
    if (Str(root, "format") != QLatin1String(kFormatName))
      throw FormatError("not a document of this format");
    int version = Int(root, "version", 0);
    if (version < 1 || version > kFormatVersion)
      throw FormatError("unsupported format version " + std::to_string(version));
    if (loadStyles) {
      if (root.contains("textStyles")) {
        QJsonArray fonts = Arr(root, "textStyles");
        // A present but empty list throws, so the sheet always keeps at least one text style.
        if (fonts.isEmpty()) throw FormatError("a sheet needs one text style");
        std::vector<TFontInfo> list;
        for (const QJsonValue& v : fonts)
          list.push_back(FontFromJson(Obj(v, "a text style")));
        // After the reset, the file's first style overwrites entry 0 and the rest are appended.
        // The style numbers in the file therefore map one to one onto the sheet.
        style.ResetTextStyles();
        style.TextStyles(0) = list[0];
        for (std::size_t i = 1; i < list.size(); ++i)
          style.AddTextStyle(list[i]);
        // List styles are replaced whenever text styles are. If the file has no "listStyles", the
        // sheet is left with none.
        style.ClearListStyles();
        for (const QJsonValue& v : Arr(root, "listStyles"))
          style.AddListStyle(ListFromJson(Obj(v, "a list style")));
      }
      if (root.contains("paraStyles")) {
        QJsonArray paras = Arr(root, "paraStyles");
        if (paras.isEmpty()) throw FormatError("a sheet needs one paragraph style");
        std::vector<TParaInfo> list;
        for (const QJsonValue& v : paras)
          list.push_back(ParaFromJson(Obj(v, "a paragraph style")));
        style.ResetParaStyles();
        style.ParaStyles(0) = list[0];
        for (std::size_t i = 1; i < list.size(); ++i)
          style.AddParaStyle(list[i]);
      }
    }
    if (options.Contains(rvfoLoadDocProperties) && root.contains("properties")) {
      doc.DocProperties().clear();
      for (const QJsonValue& v : Arr(root, "properties")) {
        if (!v.isString()) throw FormatError("a document property is no text");
        doc.DocProperties().push_back(FromQString(v.toString()));
      }
    }
    if (options.Contains(rvfoLoadBack) && root.contains("background")) {
      QJsonObject back = Obj(root.value("background"), "\"background\"");
      doc.SetColor(Int(back, "color", clNone));
      // Background styles 0 through 8 are accepted.
      doc.SetBackgroundStyle(Enum(back, "style", 0, 9));
      // A background without "picture" clears the document's picture.
      doc.BackgroundPicture() = back.contains("picture")
                                    ? PictureFromJson(Obj(back.value("picture"), "\"picture\""))
                                    : TRVPictureData{};
    }
    if (options.Contains(rvfoLoadLayout) && root.contains("layout")) {
      QJsonObject l = Obj(root.value("layout"), "\"layout\"");
      doc.LeftMargin = Extent(l, "left", doc.LeftMargin);
      doc.TopMargin = Extent(l, "top", doc.TopMargin);
      doc.RightMargin = Extent(l, "right", doc.RightMargin);
      doc.BottomMargin = Extent(l, "bottom", doc.BottomMargin);
      doc.MinTextWidth = Extent(l, "minWidth", doc.MinTextWidth);
      doc.MaxTextWidth = Extent(l, "maxWidth", doc.MaxTextWidth);
      doc.BiDiMode = Enum(l, "bidi", doc.BiDiMode, 3);
    }
    doc.SetStyle(&style);
    Budget budget;
    {
      // All items are read inside one scratch edit. That edit closes at the end of this block,
      // before the extra properties go in (see Budget).
      RVScratchEdit edit(doc);
      ReadItems(Arr(root, "items"), doc, style, options, 0, budget);
    }
    // Each container's items found in one index first: adding the properties moves no item but
    // drops the indexes.
    std::vector<std::pair<TCustomRVData::Item, const Budget::Extra*>> targets;
    for (const Budget::Extra& e : budget.extras)
      if (e.itemNo < e.data->ItemCount()) targets.emplace_back(e.data->ItemAt(e.itemNo), &e);
    RVScratchEdit edit(doc);
    for (const auto& [item, extra] : targets)
      extra->data->AddExtraProperties(item, extra->props);
  }

  static void ReadItems(const QJsonArray& items, TCustomRVData& d, const TRVStyle& style,
                        TRVFOptions options, int depth, Budget& budget) {
    // A style number outside the sheet throws, unless rvfoConvUnknownStylesToZero maps it to style
    // 0.
    auto checkStyle = [&](int n, int count, const char* what) {
      if (n >= 0 && n < count) return n;
      if (options.Contains(rvfoConvUnknownStylesToZero)) return 0;
      throw FormatError(std::string("unknown ") + what + " style " + std::to_string(n));
    };
    // itemCount counts the JSON entries of this container, and it names the item that an entry's
    // extra properties belong to.
    int itemCount = 0;
    for (const QJsonValue& value : items) {
      QJsonObject o = Obj(value, "an item");
      int kind = Int(o, "kind", 0);
      // A "para" key starts a new paragraph with that style. Without it, para is -1 and the item
      // continues the current paragraph.
      bool paraStart = o.contains("para");
      int para =
          paraStart ? checkStyle(Int(o, "para", 0), style.ParaStyleCount(), "paragraph") : -1;
      AnsiString tag = FromQString(Str(o, "tag"));
      QTextTable* table = nullptr;
      if (o.contains("extra"))
        budget.extras.push_back({&d, itemCount, Obj(o.value("extra"), "\"extra\"").toVariantMap()});
      if (kind >= 0) {
        kind = checkStyle(kind, style.TextStyleCount(), "text");
        d.AddNLW(Str(o, "text").toStdU16String(), kind, para, tag);
      } else {
        switch (kind) {
        case rvsListMarker: {
          int list = checkStyle(Int(o, "list", 0), style.ListStyleCount(), "list");
          // The list number, level and start go on the paragraph that the following items append
          // to. A marker without "para" uses paragraph style 0.
          QTextCursor c = d.ParagraphForAppend(para < 0 ? 0 : para);
          QTextBlockFormat bf;
          bf.setProperty(RVProp::ListNo, list);
          // Levels outside 0 to 8 are clamped rather than rejected. An absent start reads as -1.
          bf.setProperty(RVProp::ListLevel, std::clamp(Int(o, "level", 0), 0, 8));
          bf.setProperty(RVProp::ListStartFrom, Int(o, "start", -1));
          // The paragraph exists before its text: an empty block is no placeholder here.
          bf.setProperty(RVProp::Placeholder, false);
          c.mergeBlockFormat(bf);
          d.owner_->ApplyListLook(c);
          d.owner_->ItemsChanged();
          break;
        }
        case rvsPicture:
        case rvsHotPicture: {
          TRVPictureData p = PictureFromJson(Obj(o.value("picture"), "\"picture\""));
          auto valign = Enum(o, "valign", rvvaBaseline, rvvaAbsMiddle + 1);
          // Spacing must not be negative, and 0 means none, so nothing is set for it.
          const int spacing = Extent(o, "spacing", 0);
          if (kind == rvsPicture)
            d.AddPictureEx(FromQString(Str(o, "name")), p, para, valign, tag);
          else
            d.AddHotPicture(FromQString(Str(o, "name")), p, para, valign, tag);
          if (spacing != 0) {
            // The picture is the container's last character (asking for the last item would
            // index the whole container again for each picture).
            const int at = d.LastPosition() - 1;
            d.SetPictureSpacing({kind, at, 1, false, nullptr}, spacing);
          }
          break;
        }
        case rvsBreak:
          // Where editing left it: in its own paragraph or beside other items.
          d.AppendBreak({Extent(o, "width", 1), Enum(o, "breakStyle", rvbsLine, rvbs3d + 1),
                         Int(o, "color", clNone)},
                        tag, para);
          break;
        case rvsComponent: {
          TRVControlData c;
          c.ClassName = FromQString(Str(o, "class"));
          c.Width = Extent(o, "width", 0);
          c.Height = Extent(o, "height", 0);
          c.Bytes = Bytes(o, "data");
          d.AddControlEx(FromQString(Str(o, "name")), c, para,
                         Enum(o, "valign", rvvaBaseline, rvvaAbsMiddle + 1), tag);
          break;
        }
        case rvsTable: {
          // depth counts the tables around these items, and the cells of this table are read at
          // depth + 1. Reaching kMaxTableDepth throws a limit error rather than a format error.
          if (depth >= rv_limits::kMaxTableDepth) throw ERVLimitError(rv_limits::TooDeepMessage());
          table = ReadTable(Obj(o.value("table"), "\"table\""), d, para < 0 ? 0 : para, tag, style,
                            options, depth + 1, budget);
          break;
        }
        default:
          throw FormatError("unknown item kind " + std::to_string(kind));
        }
      }
      // A page break is honoured only on an item that starts a paragraph. For a table it goes on
      // the table's format; otherwise it goes on the block at the container's end, the one just
      // appended.
      if (paraStart && o.value("pageBreak").toBool()) {
        if (table != nullptr) {
          QTextTableFormat tf = table->format();
          tf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
          table->setFormat(tf);
        } else {
          QTextCursor c = d.EndCursor();
          QTextBlockFormat bf;
          bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
          c.mergeBlockFormat(bf);
        }
        d.owner_->ItemsChanged();
      }
      ++itemCount;
    }
  }

  static QTextTable* ReadTable(const QJsonObject& o, TCustomRVData& d, int para,
                               const AnsiString& tag, const TRVStyle& style, TRVFOptions options,
                               int depth, Budget& budget) {
    int rows = Int(o, "rows", 0), cols = Int(o, "cols", 0);
    if (rows < 1 || cols < 1) throw FormatError("a table needs at least one cell");
    // Checked before Qt builds anything: merged cells make grid places that the file does not
    // pay for in bytes.
    if (static_cast<long long>(rows) * cols > rv_limits::kMaxTableCells)
      throw ERVLimitError(rv_limits::TooManyTableCellsMessage());
    // Each table costs one from the file's table budget and rows times cols from its cell budget,
    // whatever the merges. A 100 by 100 table takes 10000 cells.
    if (--budget.tables < 0) throw ERVLimitError(rv_limits::TooManyTablesMessage());
    budget.cells -= static_cast<long long>(rows) * cols;
    if (budget.cells < 0) throw ERVLimitError(rv_limits::TooManyDocumentCellsMessage());
    QTextTableFormat tf;
    // Only properties present in the file are set, each range-checked. headingRows is checked
    // against this table's own row count.
    const NumberKey props[] = {
        {"color", RVProp::TableColor},
        {"borderWidth", RVProp::TableBorderWidth, 0, kMaxLength},
        {"borderColor", RVProp::TableBorderColor},
        {"borderLightColor", RVProp::TableBorderLightColor},
        {"borderStyle", RVProp::TableBorderStyle, 0, rvtbLoweredColor},
        {"borderHSpacing", RVProp::TableBorderHSpacing, 0, kMaxLength},
        {"borderVSpacing", RVProp::TableBorderVSpacing, 0, kMaxLength},
        {"cellBorderWidth", RVProp::TableCellBorderWidth, 0, kMaxLength},
        {"cellBorderColor", RVProp::TableCellBorderColor},
        {"cellBorderLightColor", RVProp::TableCellBorderLightColor},
        {"cellBorderStyle", RVProp::TableCellBorderStyle, 0, rvtbLoweredColor},
        {"cellHSpacing", RVProp::TableCellHSpacing, 0, kMaxLength},
        {"cellVSpacing", RVProp::TableCellVSpacing, 0, kMaxLength},
        {"cellPadding", RVProp::TableCellPadding, 0, kMaxLength},
        {"bestWidth", RVProp::TableBestWidth, -kMaxLength, kMaxLength},
        {"headingRows", RVProp::TableHeadingRowCount, 0, rows},
        {"options", RVProp::TableOptions},
        {"printOptions", RVProp::TablePrintOptions},
        {"vRuleWidth", RVProp::TableVRuleWidth, 0, kMaxLength},
        {"vRuleColor", RVProp::TableVRuleColor},
        {"hRuleWidth", RVProp::TableHRuleWidth, 0, kMaxLength},
        {"hRuleColor", RVProp::TableHRuleColor}};
    for (const NumberKey& key : props)
      if (o.contains(QLatin1String(key.name))) tf.setProperty(key.id, key.Read(o));
    // The rules came after the first files: a file without them has none.
    if (o.contains(QLatin1String("vOutermostRule")))
      tf.setProperty(RVProp::TableVOutermostRule, Bool(o, "vOutermostRule", false) ? 1 : 0);
    if (o.contains(QLatin1String("hOutermostRule")))
      tf.setProperty(RVProp::TableHOutermostRule, Bool(o, "hOutermostRule", false) ? 1 : 0);
    if (!tag.empty()) tf.setProperty(RVProp::Tag, ToQString(tag));
    QJsonArray cells = Arr(o, "cells");
    // The writer lists every cell that no merged cell covers, so the listed cells cover the grid
    // once.
    std::vector<char> covered(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
    // Each cell must lie inside the grid, with spans of at least 1. In a 3x3 table, a cell at row
    // 2 with rowSpan 2 throws, because 2 > 3 - 2.
    for (const QJsonValue& v : cells) {
      QJsonObject c = Obj(v, "a cell");
      int r = Int(c, "row", -1), col = Int(c, "col", -1);
      int rs = Int(c, "rowSpan", 1), cs = Int(c, "colSpan", 1);
      if (r < 0 || r >= rows || col < 0 || col >= cols || rs < 1 || cs < 1 || rs > rows - r ||
          cs > cols - col)
        throw FormatError("a cell lies outside its table");
      for (int y = r; y < r + rs; ++y)
        for (int x = col; x < col + cs; ++x) {
          char& slot = covered[static_cast<std::size_t>(y) * static_cast<std::size_t>(cols) +
                               static_cast<std::size_t>(x)];
          // A place claimed twice throws: a 2x2 cell at (0, 0) and a cell listed at (1, 1)
          // overlap.
          if (slot) throw FormatError("two cells overlap");
          slot = 1;
        }
    }
    // A place claimed by no cell also throws, so the listed cells cover the grid exactly once.
    if (std::find(covered.begin(), covered.end(), 0) != covered.end())
      throw FormatError("a table has cells that are not listed");
    TRVTableItemInfo* t = d.AppendTable(rows, cols, para);
    QTextTable* qt = t->QtTable();
    // Merges first, so that every cell named below exists.
    for (const QJsonValue& v : cells) {
      // Every cell passed the checks above, so the plain toObject and the fallbacks here only meet
      // values already validated.
      QJsonObject c = v.toObject();
      int rs = Int(c, "rowSpan", 1), cs = Int(c, "colSpan", 1);
      if (rs > 1 || cs > 1) qt->mergeCells(Int(c, "row", 0), Int(c, "col", 0), rs, cs);
    }
    QTextTableFormat shown = qt->format();
    // The file's properties are laid over the format Qt gave the new table, so any property the
    // file does not name keeps Qt's value.
    for (const auto& [id, value] : tf.properties().asKeyValueRange())
      shown.setProperty(id, value);
    qt->setFormat(shown);
    for (const QJsonValue& v : cells) {
      QJsonObject c = Obj(v, "a cell");
      TRVTableCellData* cell = t->Cells(Int(c, "row", 0), Int(c, "col", 0));
      if (!cell) throw FormatError("a cell lies under a merged cell");
      QTextTableCell qc = cell->QtCell();
      QTextTableCellFormat cf = qc.format().toTableCellFormat();
      const NumberKey cellProps[] = {
          {"color", RVProp::CellColor},
          {"valign", RVProp::CellVAlign, 0, rvcVDefault},
          {"visibleBorders", RVProp::CellVisibleBorders, 0, 15},
          {"borderColor", RVProp::CellBorderColor},
          {"borderLightColor", RVProp::CellBorderLightColor},
          {"bestWidth", RVProp::CellBestWidth, -kMaxLength, kMaxLength},
          {"bestHeight", RVProp::CellBestHeight, -kMaxLength, kMaxLength}};
      for (const NumberKey& key : cellProps)
        if (c.contains(QLatin1String(key.name))) cf.setProperty(key.id, key.Read(c));
      qc.setFormat(cf);
      // The cell's initial content is removed before its items are read. The depth passed on is
      // that of the table itself.
      cell->Clear();
      ReadItems(Arr(c, "items"), *cell, style, options, depth, budget);
    }
    // ApplyLook runs once, after every cell has its format and items.
    t->ApplyLook();
    return qt;
  }

public:
  // The plain text of a container: paragraphs end with CR LF, a break is a line of dashes,
  // table cells are separated by tabs and rows by CR LF. Counted once with a sink that only adds
  // up lengths, then written into a string of that size: a long letter is never copied while
  // it grows.
  static QString PlainText(const TCustomRVData& d, int lineWidth, bool finalLineEnd) {
    LengthSink count;
    WalkText(d, lineWidth, count);
    TextSink text{QString(), *d.Document()};
    // Two more characters are reserved for the final CR LF.
    text.out.reserve(count.length + (finalLineEnd ? 2 : 0));
    WalkText(d, lineWidth, text);
    if (finalLineEnd) text.Chars(u"\r\n");
    return std::move(text.out);
  }

private:
  // Counts exactly what TextSink would append, character for character, so the reserve in
  // PlainText matches the final size.
  struct LengthSink {
    qsizetype length = 0;
    void Chars(QStringView s) { length += s.size(); }
    void Fill(int n, QChar) { length += n; }
    void Text(const TCustomRVData::Item& item) { length += item.Length; }
  };

  struct TextSink {
    QString out;
    const QTextDocument& doc;
    // Items of one paragraph follow each other: its text is taken from Qt once.
    QTextBlock block{};
    QString blockText{};
    void Chars(QStringView s) { out.append(s); }
    void Fill(int n, QChar c) { out.append(QString(n, c)); }
    // The cached block is reused while items fall inside it. It is looked up again when an item
    // lies outside it, as at the next paragraph.
    void Text(const TCustomRVData::Item& item) {
      if (!block.isValid() || item.Start < block.position() ||
          item.Start >= block.position() + block.length()) {
        block = doc.findBlock(item.Start);
        blockText = block.text();
      }
      out.append(QStringView(blockText).mid(item.Start - block.position(), item.Length));
    }
  };

  template <class Sink> static void WalkText(const TCustomRVData& d, int lineWidth, Sink& sink) {
    const int count = d.ItemCount();
    for (int i = 0; i < count; ++i) {
      const TCustomRVData::Item& item = d.ItemAt(i);
      // The first item of a container starts no line, so a cell's text begins without CR LF. Every
      // later paragraph start adds one.
      if (item.ParaStart && i > 0) sink.Chars(u"\r\n");
      if (item.Kind >= 0) {
        // Empty text items add nothing. Pictures, list markers and controls add nothing either,
        // since no branch handles them.
        if (item.Length > 0) sink.Text(item);
      } else if (item.Kind == rvsBreak) {
        // A break becomes lineWidth dashes, with at least one: a lineWidth of 0 still gives "-".
        sink.Fill(std::max(lineWidth, 1), u'-');
      } else if (item.Kind == rvsTable) {
        TRVTableItemInfo* t = d.GetTable(i);
        for (int r = 0; r < t->RowCount(); ++r) {
          if (r > 0) sink.Chars(u"\r\n");
          bool firstCell = true;
          for (int c = 0; c < t->ColCount(); ++c)
            if (TRVTableCellData* cell = t->Cells(r, c)) {
              if (!firstCell) sink.Chars(u"\t");
              firstCell = false;
              WalkText(*cell, lineWidth, sink);
            }
        }
      }
    }
  }
};

// =============================================================================================
// TRVDocument: files, streams, bytes

QByteArray TRVDocument::SaveRVFToBytes(bool selectionOnly) {
  // The selection is copied into a detached document with the same sheet and options, and that
  // copy is written. Without a selection the whole document is written.
  if (selectionOnly && cursor_.hasSelection()) {
    TRVDocument part(style_, Detached{});
    part.RVFOptions = RVFOptions;
    QTextCursor c(part.doc_.get());
    // The copy's first paragraph takes the format of the paragraph where the selection starts. A
    // selection that begins mid-paragraph therefore keeps that paragraph's style.
    QTextBlockFormat first = ComposeBlockFormat(
        doc_->findBlock(cursor_.selectionStart()).blockFormat(), CurParaStyleNo());
    first.clearProperty(RVProp::Placeholder);
    c.setBlockFormat(first);
    c.insertFragment(cursor_.selection());
    part.ItemsChanged();
    return QJsonDocument(RVFormatIO::Write(part, RVFOptions)).toJson(QJsonDocument::Compact);
  }
  return QJsonDocument(RVFormatIO::Write(*this, RVFOptions)).toJson(QJsonDocument::Compact);
}

namespace {

bool ParseObject(const QByteArray& bytes, QJsonObject& root, AnsiString& error) {
  QJsonParseError parseError;
  QJsonDocument json = QJsonDocument::fromJson(bytes, &parseError);
  // Text that is not JSON, and JSON whose top level is not an object, both fail with a message
  // starting "damaged document:".
  if (json.isNull() || !json.isObject()) {
    error = json.isNull() ? "damaged document: " + FromQString(parseError.errorString())
                          : AnsiString("damaged document: no object");
    return false;
  }
  root = json.object();
  return true;
}

} // namespace

bool TRVDocument::LoadRVFFromBytes(const QByteArray& bytes) {
  lastError_.clear();
  QJsonObject root;
  if (!ParseObject(bytes, root, lastError_)) return false;
  // The file is read into a detached document on a copy of the sheet. That document is seeded with
  // this one's properties, background and layout, so sections the file lacks or the options skip
  // keep their current values. A failed read leaves this document as it was.
  TRVStyle sheet(nullptr);
  sheet.AssignStyles(*style_);
  TRVDocument loaded(&sheet, Detached{});
  loaded.docProperties_ = docProperties_;
  loaded.color_ = color_;
  loaded.background_ = background_;
  loaded.backgroundStyle_ = backgroundStyle_;
  loaded.LeftMargin = LeftMargin, loaded.TopMargin = TopMargin;
  loaded.RightMargin = RightMargin, loaded.BottomMargin = BottomMargin;
  loaded.MinTextWidth = MinTextWidth, loaded.MaxTextWidth = MaxTextWidth;
  loaded.BiDiMode = BiDiMode;
  try {
    // Styles are loaded unless RVFTextStylesReadMode is rvf_sIgnore, and that one setting covers
    // paragraph styles here too.
    RVFormatIO::Read(root, loaded, sheet, RVFTextStylesReadMode != rvf_sIgnore, RVFOptions);
  } catch (const ERVLimitError& e) {
    // Limit errors are caught before other Exceptions and keep their own message. Every other
    // Exception gets the "damaged document:" prefix.
    lastError_ = e.what();
    return false;
  } catch (const Exception& e) {
    lastError_ = AnsiString("damaged document: ") + e.what();
    return false;
  }
  // Only after a complete read does TakeContent bring the content and the sheet in.
  RVScratchIO::TakeContent(*this, loaded, sheet);
  return true;
}

bool TRVDocument::InsertRVFFromBytes(const QByteArray& bytes) {
  lastError_.clear();
  // A read-only document refuses the insertion and leaves lastError_ empty.
  if (readOnly_) return false;
  QJsonObject root;
  if (!ParseObject(bytes, root, lastError_)) return false;
  TRVStyle sheet(nullptr);
  sheet.AssignStyles(*style_);
  TRVDocument part(&sheet, Detached{});
  // Insertion keeps the document's own properties, background and layout.
  TRVFOptions options =
      RVFOptions - TRVFOptions{rvfoLoadBack, rvfoLoadDocProperties, rvfoLoadLayout};
  bool merge = RVFTextStylesReadMode != rvf_sIgnore;
  try {
    RVFormatIO::Read(root, part, sheet, merge, options);
    // The part's tables go where the caret is, its height adds to ours.
    CheckNewTable(cursor_, 0, 0, part.TableNesting(), part.TableCellCount(), part.TableCount());
    CheckGrowth(part.EstimatedHeight());
    if (cursor_.block().length() - 1 + part.LongestParagraph() > rv_limits::kMaxParagraphLength)
      throw ERVLimitError(rv_limits::TooLongParagraphMessage());
  } catch (const ERVLimitError& e) {
    lastError_ = e.what();
    return false;
  } catch (const Exception& e) {
    lastError_ = AnsiString("damaged document: ") + e.what();
    return false;
  }
  // Without merging, the part keeps the style numbers of the sheet it was read against, which is a
  // copy of ours.
  if (merge) {
    // Merging: every style of the inserted document becomes an equal style of ours.
    std::vector<int> textMap, paraMap, listMap;
    // Each style of the part's sheet maps to an equal style of ours, found or added, and each map
    // is indexed by the part's style number.
    for (int i = 0; i < sheet.TextStyleCount(); ++i)
      textMap.push_back(style_->FindOrAddTextStyle(sheet.TextStyles(i)));
    for (int i = 0; i < sheet.ParaStyleCount(); ++i)
      paraMap.push_back(RVFParaStylesReadMode == rvf_sIgnore && i < style_->ParaStyleCount()
                            ? i
                            : style_->FindOrAddParaStyle(sheet.ParaStyles(i)));
    for (int i = 0; i < sheet.ListStyleCount(); ++i)
      listMap.push_back(style_->FindOrAddListStyle(sheet.ListStyles(i)));
    part.RenumberStyles(textMap, paraMap, listMap);
  }
  // The part then points at our sheet, and its formats are refreshed from it before its whole text
  // is taken as one fragment.
  part.style_ = style_;
  part.RefreshFormats();
  QTextCursor all(part.doc_.get());
  all.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  QTextDocumentFragment fragment = all.selection();
  // Removing the selection, making a real paragraph and inserting the fragment all run inside one
  // Edit, as one change of the document.
  Edit([&] {
    if (cursor_.hasSelection()) cursor_.removeSelectedText();
    MakeRealParagraph(cursor_);
    cursor_.insertFragment(fragment);
  });
  // The pictures came with the text: they stay while the text (or its undo) may show them.
  pictures_->Sweep(/*dropUnused=*/false);
  return true;
}

bool TRVDocument::ReadFile(const AnsiString& fileName, QByteArray& bytes) {
  try {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    // Reads the whole file at once. Any Exception, whether from opening or reading, becomes
    // lastError_ and false.
    bytes.resize(static_cast<qsizetype>(stream.Size()));
    stream.ReadBuffer(bytes.data(), bytes.size());
    return true;
  } catch (const Exception& e) {
    lastError_ = e.what();
    return false;
  }
}

bool TRVDocument::WriteFile(const AnsiString& fileName, const QByteArray& bytes) {
  // Never write in place: a save that fails midway must leave the previous letter whole.
  if (WriteWholeFile(fileName, bytes.constData(), static_cast<std::size_t>(bytes.size())))
    return true;
  // The message is SFCreateError's text with the file name filled in.
  lastError_ = FormatErrorText(SFCreateError(), {fileName});
  return false;
}

bool TRVDocument::LoadRVF(const AnsiString& fileName) {
  QByteArray bytes;
  return ReadFile(fileName, bytes) && LoadRVFFromBytes(bytes);
}

bool TRVDocument::SaveRVF(const AnsiString& fileName, bool selectionOnly) {
  return WriteFile(fileName, SaveRVFToBytes(selectionOnly));
}

namespace {

bool ReadRest(TStream& stream, QByteArray& bytes, AnsiString& error) {
  try {
    // Reads from the stream's current position to its end. A position at or past the end gives no
    // bytes.
    std::int64_t size = stream.Size() - stream.Position();
    bytes.resize(static_cast<qsizetype>(std::max<std::int64_t>(size, 0)));
    stream.ReadBuffer(bytes.data(), bytes.size());
    return true;
  } catch (const Exception& e) {
    error = e.what();
    return false;
  }
}

} // namespace

bool TRVDocument::LoadRVFFromStream(TStream& stream) {
  QByteArray bytes;
  return ReadRest(stream, bytes, lastError_) && LoadRVFFromBytes(bytes);
}

bool TRVDocument::InsertRVFFromStream(TStream& stream) {
  QByteArray bytes;
  return ReadRest(stream, bytes, lastError_) && InsertRVFFromBytes(bytes);
}

bool TRVDocument::SaveRVFToStream(TStream& stream, bool selectionOnly) {
  QByteArray bytes = SaveRVFToBytes(selectionOnly);
  try {
    stream.WriteBuffer(bytes.constData(), bytes.size());
    return true;
  } catch (const Exception& e) {
    lastError_ = e.what();
    return false;
  }
}

// =============================================================================================
// Plain text

WideString TRVDocument::DocumentTextW(int lineWidth) const {
  // A document with items ends with CR LF, while an empty one gives empty text.
  return RVFormatIO::PlainText(*this, lineWidth, ItemCount() > 0).toStdU16String();
}

bool TRVDocument::SaveText(const AnsiString& fileName, int lineWidth) {
  const QString text = RVFormatIO::PlainText(*this, lineWidth, ItemCount() > 0);
  // The text is converted through WideToAnsi before writing, whereas SaveTextW keeps it as UTF-16.
  const AnsiString ansi = WideToAnsi(std::u16string_view(
      reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
  return WriteFile(fileName, QByteArray(ansi.data(), static_cast<qsizetype>(ansi.size())));
}

bool TRVDocument::SaveTextW(const AnsiString& fileName, int lineWidth) {
  const QString text = RVFormatIO::PlainText(*this, lineWidth, ItemCount() > 0);
  // Little-endian UTF-16 after the byte-order mark FF FE: "A" is written as FF FE 41 00.
  QByteArray bytes(2 + 2 * text.size(), Qt::Uninitialized);
  char* out = bytes.data();
  *out++ = '\xFF';
  *out++ = '\xFE';
  for (QChar c : text) {
    *out++ = static_cast<char>(c.unicode() & 0xFF);
    *out++ = static_cast<char>(c.unicode() >> 8);
  }
  return WriteFile(fileName, bytes);
}

bool TRVDocument::TakeText(const WideString& text, int styleNo, int paraNo) {
  // The text is cut to what KeepableText keeps. If TextFits refuses it, the call returns false
  // with the document untouched.
  const WideString kept = rv_limits::KeepableText(text);
  if (!TextFits(kept, styleNo, paraNo)) return false;
  Clear();
  AddTextNLW(kept, styleNo, paraNo, paraNo);
  // Loaded text starts with no undo history and is not marked modified.
  ForgetHistory();
  doc_->setModified(false);
  return true;
}

namespace {

bool DecodeUtf16(const QByteArray& bytes, WideString& text, AnsiString& error) {
  // Two bytes make one character, so an odd length cannot be decoded and is refused.
  if (bytes.size() % 2 != 0) {
    error = "a Unicode text file has an odd length";
    return false;
  }
  text.clear();
  text.reserve(static_cast<std::size_t>(bytes.size() / 2));
  // Each pair is read low byte first, so 41 00 gives "A".
  for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         static_cast<unsigned char>(bytes[i + 1]) << 8));
  // A leading U+FEFF, which is the mark FF FE, is dropped: FF FE 41 00 reads as "A".
  if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
  return true;
}

bool IsUtf8WithNonAscii(std::string_view bytes) {
  // Pure ASCII reads the same in either encoding. It is reported as not UTF-8, so it takes the
  // ANSI path.
  if (std::all_of(bytes.begin(), bytes.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return false;
  // Qt's decoder takes overlong forms, surrogates and code points beyond U+10FFFF as errors.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString ignored = decoder.decode(QByteArrayView(bytes.data(), bytes.size()));
  return !decoder.hasError();
}

} // namespace

TRVTextEncoding DetectTextEncoding(std::string_view bytes) {
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  // Byte-order marks decide first: EF BB BF gives UTF-8, and FF FE gives UTF-16.
  if (bytes.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF)
    return TRVTextEncoding::Utf8;
  if (bytes.size() >= 2 && at(0) == 0xFF && at(1) == 0xFE) return TRVTextEncoding::Utf16;
  if (bytes.size() >= 2 && bytes.size() % 2 == 0) {
    // The first characters tell: Latin text in UTF-16 has a zero in most high halves.
    const std::size_t pairs = std::min<std::size_t>(bytes.size() / 2, 4096);
    std::size_t zeros = 0;
    for (std::size_t i = 0; i < pairs; ++i)
      if (bytes[2 * i + 1] == '\0' && bytes[2 * i] != '\0') ++zeros;
    // Text of odd length, or with half or fewer such pairs, goes on to the UTF-8 test.
    if (zeros * 2 > pairs) return TRVTextEncoding::Utf16;
  }
  return IsUtf8WithNonAscii(bytes) ? TRVTextEncoding::Utf8 : TRVTextEncoding::Ansi;
}

bool TRVDocument::LoadText(const AnsiString& fileName, int styleNo, int paraNo) {
  QByteArray bytes;
  if (!ReadFile(fileName, bytes)) return false;
  // LoadText decodes every byte through AnsiToWide, with no detection.
  return TakeText(
      AnsiToWide(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))),
      styleNo, paraNo);
}

bool TRVDocument::LoadTextW(const AnsiString& fileName, int styleNo, int paraNo) {
  QByteArray bytes;
  WideString text;
  return ReadFile(fileName, bytes) && DecodeUtf16(bytes, text, lastError_) &&
         TakeText(text, styleNo, paraNo);
}

bool TRVDocument::LoadTextAuto(const AnsiString& fileName, int styleNo, int paraNo,
                               TRVTextEncoding* found) {
  QByteArray bytes;
  if (!ReadFile(fileName, bytes)) return false;
  const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  const TRVTextEncoding encoding = DetectTextEncoding(view);
  // found is set before decoding, even when decoding or TakeText then fails.
  if (found != nullptr) *found = encoding;
  WideString text;
  switch (encoding) {
  case TRVTextEncoding::Utf16:
    // UTF-16 of odd length fails here with DecodeUtf16's message.
    if (!DecodeUtf16(bytes, text, lastError_)) return false;
    break;
  case TRVTextEncoding::Utf8: {
    const QString decoded = QString::fromUtf8(bytes);
    text = decoded.toStdU16String();
    // A UTF-8 byte-order mark decodes to U+FEFF and is dropped.
    if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
    break;
  }
  case TRVTextEncoding::Ansi:
    text = AnsiToWide(view);
    break;
  }
  return TakeText(text, styleNo, paraNo);
}

// =============================================================================================
// Clipboard

std::unique_ptr<QMimeData> TRVDocument::SelectionToMimeData() {
  auto data = std::make_unique<QMimeData>();
  // With no selection, the returned data holds no formats.
  if (!cursor_.hasSelection()) return data;
  // Our format goes in together with the selection's plain text, so programs that do not read our
  // format can still paste the text.
  data->setData(QString::fromLatin1(RVFMimeType), SaveRVFToBytes(true));
  data->setText(QString::fromStdU16String(GetSelTextW()));
  return data;
}

bool TRVDocument::CanPasteRVF(const QMimeData& data) const {
  return data.hasFormat(QString::fromLatin1(RVFMimeType));
}

bool TRVDocument::PasteRVF(const QMimeData& data) {
  // Data without our type is refused before any parsing, and lastError_ is left as it was.
  if (!CanPasteRVF(data)) return false;
  return InsertRVFFromBytes(data.data(QString::fromLatin1(RVFMimeType)));
}

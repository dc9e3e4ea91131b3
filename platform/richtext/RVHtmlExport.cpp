/*
 * Writes a rich-text document as one UTF-8 HTML page and, through SaveHTML, writes its pictures as
 * files beside it. HtmlWriter walks the item list of the document, and recursively of each table
 * cell, in one pass. It appends to body_ while tracking the open paragraph element, the stack of
 * open lists and the picture names already handed out. Write then puts the page head and style
 * sheet around that body. The parameters choose one of three forms: style classes in a sheet,
 * inline CSS, or plain element attributes. Picture bytes are collected with their names, and
 * SaveHTML writes them to files before it writes the page.
 */
#include "platform/richtext/RVHtmlExport.h"

#include "platform/richtext/RVGraphics.h"
#include "platform/richtext/RVTable.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/HtmlText.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Graphics.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <map>
#include <unordered_set>
#include <cstdio>

namespace {

std::string Utf8(const WideString& text) {
  return WideToUtf8(text);
}

std::string Utf8(const AnsiString& text) {
  return AnsiToUtf8(text);
}

// Text for element content and attribute values alike; the rest goes out as UTF-8 (the page
// declares it).
std::string Escape(const std::string& utf8) {
  return EscapeHtml(utf8, true);
}

// Blanks that a browser would fold: every blank after another one, and one at the start or end
// of a paragraph's text, becomes a non-breaking one.
std::string EscapeRun(const std::string& utf8, bool paraStart, bool paraEnd) {
  // Escaping runs first, so entities contain no blanks and only literal spaces are examined. "a
  // b" becomes "a &nbsp;b", and " x" at a paragraph start becomes "&nbsp;x".
  std::string escaped = Escape(utf8);
  std::string out;
  out.reserve(escaped.size());
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    const bool blank = escaped[i] == ' ';
    const bool fold = blank && ((i == 0 && paraStart) || (i > 0 && escaped[i - 1] == ' ') ||
                                (i + 1 == escaped.size() && paraEnd));
    out += fold ? std::string("&nbsp;") : std::string(1, escaped[i]);
  }
  return out;
}

std::string ColorText(TColor color) {
  // The low byte of ColorToRGB's value is printed first as red, so 0x0000FF gives "#ff0000" and
  // 0xFF0000 gives "#0000ff". The buffer fits "#", six digits and the terminator.
  const auto rgb = static_cast<std::uint32_t>(ColorToRGB(color));
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", rgb & 0xFF, (rgb >> 8) & 0xFF,
                (rgb >> 16) & 0xFF);
  return buffer;
}

std::string Px(int pixels) {
  return std::to_string(pixels) + "px";
}

// The file extension a picture class is written with; bitmaps and classes a browser does not
// show are written as PNG.
struct PictureFile {
  const char* Extension;
  QByteArray Bytes;
};

bool PictureForPage(const TRVPictureData& picture, PictureFile& file) {
  // A picture without bytes is left out of the page.
  if (picture.Bytes.isEmpty()) return false;
  // By the bytes, not the class: a class that does not match them must not name the file.
  const TGraphicClass format = GraphicClassOfBytes(picture.Bytes.toStdString());
  // Bytes of no known signature keep what the class says.
  const AnsiString formatName = format != nullptr ? format->ClassName() : picture.ClassName;
  // PNG, JPEG and GIF bytes are passed through unchanged with their extension. Anything else is
  // decoded and re-saved as PNG, and a picture that fails either step is left out.
  if (formatName == "TPngImage") {
    file = {".png", picture.Bytes};
    return true;
  }
  if (formatName == "TJPEGImage") {
    file = {".jpg", picture.Bytes};
    return true;
  }
  if (formatName == "TGIFImage") {
    file = {".gif", picture.Bytes};
    return true;
  }
  QImage image;
  if (!image.loadFromData(picture.Bytes)) return false;
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return false;
  file = {".png", png};
  return true;
}

class HtmlWriter {
public:
  HtmlWriter(const TRVDocument& document, const TRVHtmlSaveParams& params,
             std::vector<TRVHtmlPicture>* pictures,
             const std::function<bool(const std::string&)>& taken)
      : doc_(document), style_(*document.Style()), params_(params), pictures_(pictures),
        taken_(taken), prefix_(SafeImagePrefix(params.ImagePrefix)), css_(params.Css),
        classes_(params.Css && !params.Options.Contains(rvsoInlineCSS)),
        nonTextCss_(params.Css && params.Options.Contains(rvsoForceNonTextCSS)) {}

  std::string Write() {
    std::string out = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n";
    out += "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n";
    out += "<title>" + Escape(Utf8(params_.Title)) + "</title>\n";
    if (classes_) WriteStyleSheet(out);
    out += "</head>\n<body";
    // The background colour goes out as CSS when any CSS form is chosen, otherwise as bgcolor. The
    // body is built completely before it is appended after the opening body tag.
    if (doc_.Color() != clNone) {
      if (css_)
        out += " style=\"background-color:" + ColorText(doc_.Color()) + "\"";
      else
        out += " bgcolor=\"" + ColorText(doc_.Color()) + "\"";
    }
    out += ">\n";
    // WriteContainer takes non-const data, hence the cast.
    WriteContainer(const_cast<TRVDocument&>(doc_));
    out += body_;
    out += "</body>\n</html>\n";
    return out;
  }

private:
  // ---- styles ----
  std::string TextCss(const TFontInfo& f) const {
    // Weight, style and text-decoration are always written, including their normal values, so a
    // class or span sets them outright rather than inheriting them.
    std::string s = "font-family:'" + Escape(Utf8(f.FontName)) + "';";
    s += "font-size:" + std::to_string(f.Size) + "pt;";
    s += f.Style.Contains(fsBold) ? "font-weight:bold;" : "font-weight:normal;";
    s += f.Style.Contains(fsItalic) ? "font-style:italic;" : "font-style:normal;";
    std::string decoration;
    if (f.Style.Contains(fsUnderline)) decoration += " underline";
    if (f.Style.Contains(fsStrikeOut)) decoration += " line-through";
    if (f.StyleEx.Contains(rvfsOverline)) decoration += " overline";
    s += "text-decoration:" + (decoration.empty() ? std::string(" none") : decoration) + ";";
    if (f.StyleEx.Contains(rvfsAllCaps)) s += "text-transform:uppercase;";
    if (f.Color != clNone) s += "color:" + ColorText(f.Color) + ";";
    if (f.BackColor != clNone) s += "background-color:" + ColorText(f.BackColor) + ";";
    // Only the sign of VShift is used, choosing super or sub; its size is not written.
    if (f.VShift > 0) s += "vertical-align:super;";
    if (f.VShift < 0) s += "vertical-align:sub;";
    if (f.CharSpacing != 0) s += "letter-spacing:" + Px(f.CharSpacing) + ";";
    return s;
  }

  std::string ParaCss(const TParaInfo& p) const {
    static const char* const kAlign[] = {"left", "right", "center", "justify"};
    std::string s = "text-align:";
    // Alignments outside 0..3 are clamped to the nearest name. The margin shorthand order is top,
    // right, bottom, left, that is SpaceBefore, RightIndent, SpaceAfter and LeftIndent, for
    // example "margin:6px 0px 12px 20px".
    s += kAlign[std::clamp(static_cast<int>(p.Alignment), 0, 3)];
    s += ";text-indent:" + Px(p.FirstIndent) + ";margin:" + Px(p.SpaceBefore) + " " +
         Px(p.RightIndent) + " " + Px(p.SpaceAfter) + " " + Px(p.LeftIndent) + ";";
    // Only percent spacing other than 100 is written; other spacing types are left out.
    if (p.LineSpacingType == rvlsPercent && p.LineSpacing != 100)
      s += "line-height:" + std::to_string(p.LineSpacing) + "%;";
    if (p.Background.Color != clNone)
      s += "background-color:" + ColorText(p.Background.Color) + ";";
    if (p.Border.Style != rvbNone) {
      static const char* const kSides[] = {"left", "top", "right", "bottom"};
      // Borders narrower than 1 are written 1px wide. The four VisibleBorders flags are read in
      // the order left, top, right, bottom.
      const std::string line = Px(std::max(1, p.Border.Width)) + " " +
                               (p.Border.Style == rvbDouble ? "double " : "solid ") +
                               ColorText(p.Border.Color) + ";";
      for (int side = 0; side < 4; ++side)
        if (p.Border.VisibleBorders[side]) s += std::string("border-") + kSides[side] + ":" + line;
    }
    return s;
  }

  void WriteStyleSheet(std::string& out) const {
    out += "<style type=\"text/css\">\n";
    // Resets the default margins of paragraphs and list items, so only each rule's own margins
    // apply.
    out += "p,li { margin:0; }\n";
    // The class names rvts<n> and rvps<n> are the style indexes that WriteText and
    // WriteParaAttributes put into class attributes.
    for (int i = 0; i < style_.TextStyleCount(); ++i)
      out += ".rvts" + std::to_string(i) + " { " + TextCss(style_.TextStyles(i)) + " }\n";
    for (int i = 0; i < style_.ParaStyleCount(); ++i)
      out += ".rvps" + std::to_string(i) + " { " + ParaCss(style_.ParaStyles(i)) + " }\n";
    out += "</style>\n";
  }

  const TFontInfo& Font(int styleNo) const {
    // Out-of-range style numbers fall back to the nearest existing style, so -1 maps to style 0.
    return style_.TextStyles(std::clamp(styleNo, 0, style_.TextStyleCount() - 1));
  }
  int ParaNo(int paraNo) const { return std::clamp(paraNo, 0, style_.ParaStyleCount() - 1); }

  // ---- paragraphs and lists ----
  // An item stays open until the next item of its list, so that a deeper list nests inside it.
  struct OpenList {
    int List;
    int Level;
    bool Ordered;
    // Set by EndParagraph when an li's text ends. The </li> is written later, by the next item of
    // the same list or by CloseLists.
    bool ItemOpen = false;
  };

  void CloseLists(std::size_t keep) {
    // Pops lists until keep entries remain, closing an open item before its list. CloseLists(0)
    // closes all lists.
    while (lists_.size() > keep) {
      if (lists_.back().ItemOpen) body_ += "</li>\n";
      body_ += lists_.back().Ordered ? "</ol>\n" : "</ul>\n";
      lists_.pop_back();
    }
  }

  // Only the numbered kinds have their own CSS names; every other type is written as disc.
  static const char* ListStyleType(TRVListType type) {
    switch (type) {
    case rvlstUpperAlpha:
      return "upper-alpha";
    case rvlstLowerAlpha:
      return "lower-alpha";
    case rvlstUpperRoman:
      return "upper-roman";
    case rvlstLowerRoman:
      return "lower-roman";
    case rvlstDecimal:
      return "decimal";
    default:
      return "disc";
    }
  }

  // Opens the paragraph's element: a list item inside the lists it belongs to, or a paragraph.
  void StartParagraph(TCustomRVData& data, int itemNo) {
    const int paraNo = ParaNo(data.GetItemPara(itemNo));
    std::string extra;
    // A page break before the item becomes extra inline style on the paragraph or list item.
    if (data.PageBreaksBeforeItems(itemNo)) extra = "page-break-before:always;";
    if (data.GetItemStyle(itemNo) == rvsListMarker) {
      int list = 0, level = 0, start = -1;
      data.GetListMarkerInfo(itemNo, list, level, start);
      // A marker whose list number is outside the list styles falls through to a plain paragraph.
      if (list >= 0 && list < style_.ListStyleCount()) {
        const TRVListInfo& info = style_.ListStyles(list);
        // The level is clamped to the list's levels, and a list without levels uses level 0.
        level = std::clamp(level, 0, std::max(0, static_cast<int>(info.Levels.size()) - 1));
        // Closes lists deeper than this marker, and a list at the same level that belongs to
        // another list style. Markers at levels 0, 1, 0 of one list give <ol><li>A
        // <ol><li>B</li></ol></li><li>C: the inner list nests in the outer item, which is still
        // open.
        while (!lists_.empty() && (lists_.back().Level > level ||
                                   (lists_.back().Level == level && lists_.back().List != list)))
          CloseLists(lists_.size() - 1);
        if (lists_.empty() || lists_.back().Level < level) {
          const TRVListType type = info.Levels.empty()
                                       ? rvlstBullet
                                       : info.Levels[static_cast<std::size_t>(level)].ListType;
          // Bullet, picture and image-list markers make an unordered list, and every other type
          // makes an ordered one. Without CSS, only "1" or "disc" can be expressed.
          const bool ordered =
              type != rvlstBullet && type != rvlstPicture && type != rvlstImageList;
          body_ += ordered ? "<ol" : "<ul";
          body_ += css_ ? std::string(" style=\"list-style-type:") + ListStyleType(type) + "\""
                        : std::string(" type=\"") + (ordered ? "1" : "disc") + "\"";
          body_ += ">\n";
          lists_.push_back({list, level, ordered});
        } else if (lists_.back().ItemOpen) {
          body_ += "</li>\n";
          lists_.back().ItemOpen = false;
        }
        body_ += "<li";
        // A start number from the marker is written as the item's value, so numbering restarts
        // there.
        if (start >= 0) body_ += " value=\"" + std::to_string(start) + "\"";
        WriteParaAttributes(paraNo, extra);
        body_ += ">";
        paraTag_ = "li";
        return;
      }
    }
    // Any paragraph that is not a valid list marker closes all open lists.
    CloseLists(0);
    body_ += "<p";
    WriteParaAttributes(paraNo, extra);
    body_ += ">";
    paraTag_ = "p";
  }

  void WriteParaAttributes(int paraNo, const std::string& extra) {
    const TParaInfo& p = style_.ParaStyles(paraNo);
    // With classes, the paragraph style lives in the sheet and only the page break goes inline.
    // With inline CSS, the full ParaCss is written plus the break. Otherwise the plain form below
    // is used.
    if (classes_) {
      body_ += " class=\"rvps" + std::to_string(paraNo) + "\"";
      if (!extra.empty()) body_ += " style=\"" + extra + "\"";
      return;
    }
    if (css_) {
      body_ += " style=\"" + ParaCss(p) + extra + "\"";
      return;
    }
    static const char* const kAlign[] = {"left", "right", "center", "justify"};
    if (p.Alignment != rvaLeft)
      body_ +=
          std::string(" align=\"") + kAlign[std::clamp(static_cast<int>(p.Alignment), 0, 3)] + "\"";
    // Indents and page breaks have no element attribute: the simple form writes them inline.
    std::string inline_ = extra;
    if (p.LeftIndent != 0) inline_ += "margin-left:" + Px(p.LeftIndent) + ";";
    if (p.RightIndent != 0) inline_ += "margin-right:" + Px(p.RightIndent) + ";";
    if (p.FirstIndent != 0) inline_ += "text-indent:" + Px(p.FirstIndent) + ";";
    if (!inline_.empty()) body_ += " style=\"" + inline_ + "\"";
  }

  // ---- items ----
  std::string LinkStart(TCustomRVData& data, int itemNo) {
    AnsiString target = data.GetItemTag(itemNo), extras;
    // The item's tag is the default target; the program's WriteHyperlink handler may change it and
    // add extras. linkId_ counts every link item passed to the handler, including those left
    // without a target, so the ids follow item order.
    if (params_.WriteHyperlink) params_.WriteHyperlink(linkId_, data, itemNo, target, extras);
    ++linkId_;
    // An empty target writes no anchor, and the caller then writes no </a> either.
    if (target.empty()) return {};
    std::string a = "<a href=\"" + Escape(Utf8(target)) + "\"";
    // Extra attributes come from the program's handler; they stay inside the tag.
    std::string more = Utf8(extras);
    more.erase(
        std::remove_if(more.begin(), more.end(), [](char c) { return c == '<' || c == '>'; }),
        more.end());
    if (!more.empty()) a += " " + more;
    return a + ">";
  }

  void WriteText(TCustomRVData& data, int itemNo, bool paraStart, bool paraEnd) {
    const int styleNo = data.GetItemStyle(itemNo);
    const TFontInfo& f = Font(styleNo);
    const WideString text = data.GetItemTextW(itemNo);
    // Empty text writes nothing, not even its link or span, and does not use a link id.
    if (text.empty()) return;
    std::string open, close;
    // Only jump styles get an anchor, and it wraps the span or font: <a><span>text</span></a>.
    if (f.Jump) {
      open = LinkStart(data, itemNo);
      if (!open.empty()) close = "</a>";
    }
    if (classes_) {
      open += "<span class=\"rvts" +
              std::to_string(std::clamp(styleNo, 0, style_.TextStyleCount() - 1)) + "\">";
      close = "</span>" + close;
    } else if (css_) {
      open += "<span style=\"" + TextCss(f) + "\">";
      close = "</span>" + close;
    } else {
      // Plain form: a font element with an HTML size of 1..7, then b, i, u, s, sup and sub nested
      // in that order. tail gathers the closing tags in reverse, so bold italic gives <font
      // ...><b><i>text</i></b></font>.
      std::string font = "<font face=\"" + Escape(Utf8(f.FontName)) + "\" size=\"" +
                         std::to_string(SimpleFontSize(f.Size)) + "\"";
      if (f.Color != clNone) font += " color=\"" + ColorText(f.Color) + "\"";
      if (f.BackColor != clNone)
        font += " style=\"background-color:" + ColorText(f.BackColor) + "\"";
      open += font + ">";
      std::string tail = "</font>";
      auto tag = [&](bool on, const char* name) {
        if (!on) return;
        open += std::string("<") + name + ">";
        tail = std::string("</") + name + ">" + tail;
      };
      tag(f.Style.Contains(fsBold), "b");
      tag(f.Style.Contains(fsItalic), "i");
      tag(f.Style.Contains(fsUnderline), "u");
      tag(f.Style.Contains(fsStrikeOut), "s");
      tag(f.VShift > 0, "sup");
      tag(f.VShift < 0, "sub");
      close = tail + close;
    }
    body_ += open + EscapeRun(Utf8(text), paraStart, paraEnd) + close;
  }

  static int SimpleFontSize(int points) {
    // The size is 1 plus the index of the first limit not exceeded: 8pt gives 1, 11pt gives 3,
    // 24pt gives 6, and anything over 24pt gives 7.
    static const int kLimits[] = {8, 10, 12, 14, 18, 24};
    for (int i = 0; i < 6; ++i)
      if (points <= kLimits[i]) return i + 1;
    return 7;
  }

  std::string PictureName(const char* extension) {
    for (;;) {
      // Numbers count up across the whole page, and skipped numbers are not reused. With prefix
      // "letter.files/img" and img1.png taken, the first picture gets img2.png.
      const std::string name = prefix_ + std::to_string(++pictureNo_) + extension;
      if (used_.count(name) > 0) continue;
      // A name is skipped when this page has already used it. Unless rvsoOverrideImages is set, it
      // is also skipped when taken_ reports it in use; an empty taken_ is never asked.
      if (!params_.Options.Contains(rvsoOverrideImages) && taken_ && taken_(name)) continue;
      used_.insert(name);
      return name;
    }
  }

  void WritePicture(TCustomRVData& data, int itemNo, bool hot) {
    const TRVPictureData picture = data.GetPictureInfo(itemNo);
    PictureFile file;
    // A picture that PictureForPage rejects writes nothing and uses no number.
    if (!PictureForPage(picture, file)) return;
    const std::string name = PictureName(file.Extension);
    // pictures_ may be null when the caller only wants the page text.
    if (pictures_ != nullptr) pictures_->push_back({name, file.Bytes});
    std::string close;
    // A hot picture is wrapped in a link only when its target is not empty; its border is removed
    // either way.
    if (hot) {
      const std::string a = LinkStart(data, itemNo);
      if (!a.empty()) {
        body_ += a;
        close = "</a>";
      }
    }
    body_ +=
        "<img src=\"" + Escape(name) + "\" alt=\"" + Escape(Utf8(data.GetItemName(itemNo))) + "\"";
    // Item spacing becomes a margin in the CSS form, or equal hspace and vspace in the plain form.
    // Sizes of zero or less are not written.
    const int spacing = data.GetItemSpacing(itemNo);
    if (nonTextCss_) {
      std::string s;
      if (picture.Width > 0) s += "width:" + Px(picture.Width) + ";";
      if (picture.Height > 0) s += "height:" + Px(picture.Height) + ";";
      if (spacing > 0) s += "margin:" + Px(spacing) + ";";
      if (hot) s += "border:none;";
      if (!s.empty()) body_ += " style=\"" + s + "\"";
    } else {
      if (picture.Width > 0) body_ += " width=\"" + std::to_string(picture.Width) + "\"";
      if (picture.Height > 0) body_ += " height=\"" + std::to_string(picture.Height) + "\"";
      if (spacing > 0)
        body_ += " hspace=\"" + std::to_string(spacing) + "\" vspace=\"" + std::to_string(spacing) +
                 "\"";
      if (hot) body_ += " border=\"0\"";
    }
    body_ += ">" + close;
  }

  void WriteBreak(TCustomRVData& data, int itemNo) {
    const TRVBreakData b = data.GetBreakInfo(itemNo);
    body_ += "<hr";
    // CSS is used when non-text CSS is forced, or when CSS is on and the rule has a colour. A
    // width under 1 is written as 1.
    if (nonTextCss_ || (css_ && b.Color != clNone)) {
      body_ += " style=\"height:" + Px(std::max(1, b.Width)) + ";border:none;";
      if (b.Color != clNone) body_ += "background-color:" + ColorText(b.Color) + ";";
      body_ += "\"";
    } else {
      body_ += " size=\"" + std::to_string(std::max(1, b.Width)) + "\"";
      if (b.Color != clNone) body_ += " color=\"" + ColorText(b.Color) + "\"";
    }
    body_ += ">\n";
  }

  void WriteTable(TRVTableItemInfo& table) {
    // Open lists are closed first, so a table never ends up inside a list item.
    CloseLists(0);
    body_ += "<table";
    if (nonTextCss_) {
      std::string s = "border-collapse:separate;border-spacing:" + Px(table.CellHSpacing()) + " " +
                      Px(table.CellVSpacing()) + ";";
      if (table.BorderWidth() > 0)
        s += "border:" + Px(table.BorderWidth()) + " solid " + ColorText(table.BorderColor()) + ";";
      if (table.Color() != clNone) s += "background-color:" + ColorText(table.Color()) + ";";
      if (table.BestWidth() > 0) s += "width:" + Px(table.BestWidth()) + ";";
      // A negative BestWidth is a percentage, so -50 gives width 50%.
      if (table.BestWidth() < 0) s += "width:" + std::to_string(-table.BestWidth()) + "%;";
      body_ += " style=\"" + s + "\"";
    } else {
      body_ += " border=\"" + std::to_string(table.BorderWidth()) + "\" cellpadding=\"" +
               std::to_string(table.CellPadding()) + "\" cellspacing=\"" +
               std::to_string(table.CellHSpacing()) + "\"";
      if (table.Color() != clNone) body_ += " bgcolor=\"" + ColorText(table.Color()) + "\"";
      if (table.BestWidth() > 0) body_ += " width=\"" + std::to_string(table.BestWidth()) + "\"";
      if (table.BestWidth() < 0) body_ += " width=\"" + std::to_string(-table.BestWidth()) + "%\"";
    }
    body_ += ">\n";
    for (int r = 0; r < table.RowCount(); ++r) {
      body_ += "<tr>\n";
      for (int c = 0; c < table.ColCount(); ++c) {
        TRVTableCellData* cell = table.Cells(r, c);
        if (cell == nullptr) continue; // covered by a merged cell
        WriteCell(table, *cell);
      }
      body_ += "</tr>\n";
    }
    body_ += "</table>\n";
  }

  void WriteCell(TRVTableItemInfo& table, TRVTableCellData& cell) {
    static const char* const kVAlign[] = {"top", "middle", "bottom"};
    body_ += "<td";
    // Only spans above 1 are written. WriteTable skips the cells these spans cover.
    if (cell.RowSpan() > 1) body_ += " rowspan=\"" + std::to_string(cell.RowSpan()) + "\"";
    if (cell.ColSpan() > 1) body_ += " colspan=\"" + std::to_string(cell.ColSpan()) + "\"";
    const TRVCellVAlign valign = cell.VAlign();
    if (nonTextCss_) {
      std::string s = "padding:" + Px(table.CellPadding()) + ";";
      if (table.CellBorderWidth() > 0)
        s += "border:" + Px(table.CellBorderWidth()) + " solid " +
             ColorText(table.CellBorderColor()) + ";";
      if (cell.Color() != clNone) s += "background-color:" + ColorText(cell.Color()) + ";";
      if (valign != rvcVDefault) s += std::string("vertical-align:") + kVAlign[valign] + ";";
      if (cell.BestWidth() > 0) s += "width:" + Px(cell.BestWidth()) + ";";
      if (cell.BestHeight() > 0) s += "height:" + Px(cell.BestHeight()) + ";";
      body_ += " style=\"" + s + "\"";
    } else {
      if (cell.Color() != clNone) body_ += " bgcolor=\"" + ColorText(cell.Color()) + "\"";
      if (valign != rvcVDefault) body_ += std::string(" valign=\"") + kVAlign[valign] + "\"";
      if (cell.BestWidth() > 0) body_ += " width=\"" + std::to_string(cell.BestWidth()) + "\"";
      if (cell.BestHeight() > 0) body_ += " height=\"" + std::to_string(cell.BestHeight()) + "\"";
    }
    body_ += ">";
    // The outer lists are set aside while the cell is written, so cell content neither closes nor
    // continues them. Lists opened inside the cell are closed before </td>, and then the outer
    // stack is restored.
    std::vector<OpenList> outer;
    outer.swap(lists_);
    WriteContainer(cell);
    CloseLists(0);
    lists_.swap(outer);
    body_ += "</td>\n";
  }

  void EndParagraph() {
    if (paraTag_.empty()) return;
    // A paragraph that wrote nothing gets a non-breaking space, so it still takes up a line in the
    // browser.
    if (paraEmpty_) body_ += "&nbsp;";
    // A list item is not closed here; it stays open so a deeper list can nest inside it.
    if (paraTag_ == "li")
      lists_.back().ItemOpen = true;
    else
      body_ += "</" + paraTag_ + ">";
    body_ += "\n";
    paraTag_.clear();
  }

  void WriteContainer(TCustomRVData& data) {
    const int count = data.ItemCount();
    for (int i = 0; i < count; ++i) {
      const int kind = data.GetItemStyle(i);
      if (kind == rvsTable) {
        // A table ends the current paragraph; WriteTable closes the lists.
        EndParagraph();
        WriteTable(*data.GetTable(i));
        continue;
      }
      if (kind == rvsBreak) {
        // A break ends the paragraph and closes all lists, so the <hr> stands between block
        // elements.
        EndParagraph();
        CloseLists(0);
        WriteBreak(data, i);
        continue;
      }
      // A paragraph opens at each paragraph start, and also when none is open, as for items that
      // follow a table or break inside the same paragraph.
      if (data.IsParaStart(i) || paraTag_.empty()) {
        EndParagraph();
        StartParagraph(data, i);
        paraEmpty_ = true;
      }
      // paraEnd is true for the last item and for an item followed by a paragraph start; it lets a
      // trailing blank be folded.
      const bool paraEnd = i + 1 >= count || data.IsParaStart(i + 1);
      const std::size_t before = body_.size();
      // Non-negative styles are text. The first text of a paragraph, or the first after a list
      // marker, counts as its start for blank folding. Item kinds not handled here write nothing.
      if (kind >= 0)
        WriteText(data, i,
                  data.IsParaStart(i) || (i > 0 && data.GetItemStyle(i - 1) == rvsListMarker),
                  paraEnd);
      else if (kind == rvsPicture || kind == rvsHotPicture)
        WritePicture(data, i, kind == rvsHotPicture);
      // Emptiness is judged by whether the body grew, whatever the item kind.
      if (body_.size() != before) paraEmpty_ = false;
    }
    EndParagraph();
  }

  const TRVDocument& doc_;
  const TRVStyle& style_;
  const TRVHtmlSaveParams& params_;
  std::vector<TRVHtmlPicture>* pictures_;
  // A reference to the caller's function, so the function must outlive the writer;
  // SaveHTMLToString keeps it alive for the whole call.
  const std::function<bool(const std::string&)>& taken_;
  std::string prefix_;
  // css_ means any CSS form. classes_ means CSS held in sheet classes rather than inline.
  // nonTextCss_ means CSS also for pictures, breaks, tables and cells.
  bool css_, classes_, nonTextCss_;
  std::string body_;
  // The stack of open lists, innermost last; each entry is one level deeper than the one before
  // it.
  std::vector<OpenList> lists_;
  // Empty when no paragraph or list item is open.
  std::string paraTag_;
  bool paraEmpty_ = false;
  int linkId_ = 0;
  int pictureNo_ = 0;
  std::unordered_set<std::string> used_;
};

} // namespace

std::string SafeImagePrefix(const AnsiString& prefix) {
  // Splits at either slash and drops empty parts, ".", "..", parts containing a colon, and control
  // characters. Only the last folder is kept, so pictures land at most one folder below the page:
  // "C:\docs\letter.files\img" gives "letter.files/img".
  std::vector<std::string> parts;
  std::string part;
  auto flush = [&] {
    if (!part.empty() && part != "." && part != ".." && part.find(':') == std::string::npos)
      parts.push_back(part);
    part.clear();
  };
  for (char c : prefix) {
    if (c == '\\' || c == '/')
      flush();
    else if (static_cast<unsigned char>(c) >= 0x20)
      part += c;
  }
  // The file part may be empty ("letter.files\"): the pictures are then named by number only.
  const bool endsWithFolder = !prefix.empty() && (prefix.back() == '\\' || prefix.back() == '/');
  flush();
  std::string file;
  // Without a trailing separator the last part starts the file name. With one, all parts are
  // folders and the file part stays empty.
  if (!endsWithFolder && !parts.empty()) {
    file = parts.back();
    parts.pop_back();
  }
  std::string out;
  if (!parts.empty()) out = Utf8(parts.back()) + "/";
  return out + Utf8(file);
}

std::string SaveHTMLToString(const TRVDocument& document, const TRVHtmlSaveParams& params,
                             std::vector<TRVHtmlPicture>* pictures,
                             const std::function<bool(const std::string&)>& taken) {
  // taken may be empty, in which case only this page's own names are avoided.
  return HtmlWriter(document, params, pictures, taken).Write();
}

bool SaveHTML(const TRVDocument& document, const AnsiString& fileName,
              const TRVHtmlSaveParams& params) {
  // Picture names are relative to the page's folder; a page name without a folder uses relative
  // paths as they are.
  const std::string folder = ToNativePath(ExtractFilePath(fileName));
  const std::string base = folder.empty() ? std::string() : folder + "/";
  auto native = [&](const std::string& relative) { return base + relative; };
  // The names in each picture folder, upper-cased, read once: the file system is asked about a
  // name only when one there matches it ignoring case. Asking for every picture read the whole
  // folder each time (for a name that differs only in case), which grew with the square of the
  // pictures.
  std::map<std::string, std::unordered_set<AnsiString>> listed;
  auto namesIn = [&](const std::string& relative) -> std::unordered_set<AnsiString>& {
    const std::size_t slash = relative.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : relative.substr(0, slash);
    auto it = listed.find(dir);
    if (it != listed.end()) return it->second;
    std::unordered_set<AnsiString>& names = listed[dir];
    TSearchRec entry;
    // A missing or unreadable folder gives an empty set, so no name in it is reported as taken.
    if (FindFirst(FromNativePath(native(dir.empty() ? dir : dir + "/")) + "*.*", faAnyFile,
                  entry) == 0) {
      do
        names.insert(AnsiUpperCase(entry.Name));
      while (FindNext(entry) == 0);
      FindClose(entry);
    }
    return names;
  };
  auto mayExist = [&](const std::string& relative) {
    return namesIn(relative).count(AnsiUpperCase(ExtractFileName(FromNativePath(relative)))) > 0;
  };
  std::vector<TRVHtmlPicture> pictures;
  const std::string page = SaveHTMLToString(document, params, &pictures, [&](const std::string& n) {
    // FileExists is asked only when the cached listing holds a name equal to this one ignoring
    // case.
    return mayExist(n) && FileExists(FromNativePath(native(n)));
  });
  for (const TRVHtmlPicture& picture : pictures) {
    const AnsiString path = FromNativePath(native(picture.FileName));
    const AnsiString dir = ExtractFileDir(path);
    // A missing picture folder is created. If that fails, false is returned before the page is
    // written.
    if (!DirectoryExists(dir) && !CreateDir(dir)) return false;
    const auto* bytes = picture.Bytes.constData();
    const auto size = static_cast<std::size_t>(picture.Bytes.size());
    // A name that may already exist ignoring case is written through the Ansi path. A new name is
    // written through the native path, with the file name converted to UTF-8.
    const bool written =
        mayExist(picture.FileName)
            ? WriteWholeFile(path, bytes, size)
            : WriteWholeNativeFile(ToNativePath(dir) + "/" + AnsiToUtf8(ExtractFileName(path)),
                                   bytes, size);
    if (!written) return false;
    // The written name joins the cached listing, so later pictures in the same folder see it as
    // taken.
    namesIn(picture.FileName).insert(AnsiUpperCase(ExtractFileName(path)));
  }
  // The page is written last, only after every picture file has been written.
  return WriteWholeFile(fileName, page.data(), page.size());
}

/*
 * Converts between the rich-text document model and RTF in both directions. Saving walks the
 * document's items, including pictures and nested tables, and writes the body into a buffer while
 * it collects the fonts, colours and lists it uses. Only then does it put the font, colour and
 * list tables that the body's numbers refer to in front of that body. Loading makes a single pass
 * over the RTF text with a stack of group states: control words change the top state or send text
 * to the font, colour, picture, field or list-table destination, and plain text gathers into runs
 * of the current paragraph. Finished paragraphs go straight into the document, or into per-depth
 * table builders that become model tables, with their merges, when the table ends. Loading fills a
 * scratch document and moves it into the target only when reading succeeds.
 */
#include "platform/richtext/RVRtf.h"

#include "platform/richtext/RVGraphics.h"
#include "platform/richtext/RVLimits.h"
#include "platform/richtext/RVScratch_p.h"
#include "platform/richtext/RVTable.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"

#include <QBuffer>
#include <QImage>
#include <QTextCursor>
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string_view>

namespace {

constexpr int kTwipsPerPixel = 15; // 1440 twips per inch at 96 pixels per inch
constexpr int kMaxLength = 10000;  // the model's largest length in pixels
using rv_limits::kMaxTableDepth;

// Divides with truncation toward zero, then clamps to plus or minus kMaxLength. So 720 twips give
// 48 pixels, -7 gives 0, and a huge parameter cannot overflow the int. Taking long long lets
// callers pass products such as a goal times a scale.
int TwipsToPixels(long long twips) {
  return static_cast<int>(std::clamp<long long>(twips / kTwipsPerPixel, -kMaxLength, kMaxLength));
}

// ---- writing ----------------------------------------------------------------------------------

const char kHexDigits[] = "0123456789abcdef";

// A nonzero high byte marks a system colour. clNone counts as one too, so both map to the
// automatic entry 0 of the colour table rather than to a literal RGB value.
bool IsSystemColor(TColor color) {
  return color == clNone || (static_cast<std::uint32_t>(color) & 0xFF000000u) != 0;
}

// Builds one RTF string from a document. The body is written first into body_, and that pass
// records the fonts, colours and lists used. Write then puts the header tables ahead of it. One
// instance serves one save.
class RtfWriter {
public:
  RtfWriter(const TRVDocument& document, TRVRTFOptions options)
      : doc_(document), style_(*document.Style()),
        duplicateUnicode_(options.Contains(rvrtfDuplicateUnicode)) {}

  std::string Write() {
    // The body must be written before the header: FontIndex, ColorIndex and the list markers fill
    // fonts_, colors_ and lists_ as they go, and the tables below list exactly what they
    // collected.
    WriteContainer(doc_, 0);
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl";
    for (size_t i = 0; i < fonts_.size(); ++i) {
      // Font numbers are indexes into fonts_, so \f0 is the first font the body used, and \deff0
      // above names that font. Every font claims charset 0, which matches the \ansicpg1252 header.
      out += "{\\f" + std::to_string(i) + "\\fnil\\fcharset0 ";
      AppendText(out, AnsiToWide(fonts_[i]));
      out += ";}";
    }
    // The leading ';' is the empty entry 0, the automatic colour; entry k+1 is colors_[k], as
    // ColorIndex numbers them.
    out += "}{\\colortbl;";
    for (TColor c : colors_) {
      // TColor keeps red in the low byte, green in the next and blue in the third, so 0x0000FF
      // writes \red255\green0\blue0.
      const auto rgb = static_cast<std::uint32_t>(c);
      out += "\\red" + std::to_string(rgb & 0xFF) + "\\green" + std::to_string((rgb >> 8) & 0xFF) +
             "\\blue" + std::to_string((rgb >> 16) & 0xFF) + ";";
    }
    out += "}";
    if (!lists_.empty()) WriteListTables(out);
    out += "\n";
    out += body_;
    out += "}";
    return out;
  }

private:
  // Linear search over the few fonts a document uses. A repeated name returns its existing index,
  // so each name appears once in the font table.
  int FontIndex(const AnsiString& name) {
    auto it = std::find(fonts_.begin(), fonts_.end(), name);
    if (it != fonts_.end()) return static_cast<int>(it - fonts_.begin());
    fonts_.push_back(name);
    return static_cast<int>(fonts_.size()) - 1;
  }
  // 0 is the automatic colour: system colours (the text colour) write as it.
  int ColorIndex(TColor color) {
    if (IsSystemColor(color)) return 0;
    auto it = std::find(colors_.begin(), colors_.end(), color);
    // Indexes are 1-based because entry 0 is the automatic colour: the first RGB colour added gets
    // 1, and a repeat of it gets 1 again.
    if (it != colors_.end()) return static_cast<int>(it - colors_.begin()) + 1;
    colors_.push_back(color);
    return static_cast<int>(colors_.size());
  }

  void AppendText(std::string& out, const WideString& text) const {
    for (char16_t ch : text) {
      if (ch == '\\' || ch == '{' || ch == '}') {
        out += '\\';
        out += static_cast<char>(ch);
      } else if (ch == '\t') {
        out += "\\tab ";
      } else if (ch >= 0x20 && ch < 0x80) {
        out += static_cast<char>(ch);
      } else {
        AnsiChar a;
        // A '?' result means the code page has no such character. Characters below 0x80 that reach
        // this point are control characters, and they never take a code-page byte.
        const bool inCodePage = ch >= 0x80 && WideCharToAnsi(ch, a) && a != '?';
        if (!inCodePage || duplicateUnicode_)
          out += "\\u" + std::to_string(static_cast<std::int16_t>(ch));
        if (inCodePage) {
          // With \uN before it, this is the stand-in (\uc1) that readers without Unicode take.
          const auto b = static_cast<unsigned char>(a);
          out += "\\'";
          out += kHexDigits[b >> 4];
          out += kHexDigits[b & 15];
        } else {
          out += "?";
        }
      }
    }
  }

  // depth: 0 outside tables, 1 in a cell of a table of the document, 2 and more in nested ones.
  void WriteParagraphStart(const TCustomRVData& data, int itemNo, int depth) {
    // A paragraph style number out of range is clamped to a valid style rather than rejected.
    // \pard\plain resets paragraph and character properties, so each paragraph starts from the
    // defaults the reader also assumes.
    const TParaInfo& para =
        style_.ParaStyles(std::clamp(data.GetItemPara(itemNo), 0, style_.ParaStyleCount() - 1));
    body_ += "\\pard\\plain";
    if (depth > 0) body_ += "\\intbl";
    if (depth > 1) body_ += "\\itap" + std::to_string(depth);
    static const char* const kAlign[] = {"\\ql", "\\qr", "\\qc", "\\qj"};
    // The alignment's ordinal picks left, right, centre or justified, clamped to those four
    // entries.
    body_ += kAlign[std::clamp(static_cast<int>(para.Alignment), 0, 3)];
    // Pixel measures become twips at 15 per pixel, and zero values are left out as the RTF
    // default; a LeftIndent of 20 writes \li300.
    auto number = [&](const char* word, int pixels) {
      if (pixels != 0) body_ += word + std::to_string(pixels * kTwipsPerPixel);
    };
    number("\\fi", para.FirstIndent);
    number("\\li", para.LeftIndent);
    number("\\ri", para.RightIndent);
    number("\\sb", para.SpaceBefore);
    number("\\sa", para.SpaceAfter);
    // \sl with \slmult1 counts in 240ths of a line, so 150 percent writes \sl360; the reader turns
    // 360 back into 150.
    if (para.LineSpacingType == rvlsPercent && para.LineSpacing != 100)
      body_ += "\\sl" + std::to_string(para.LineSpacing * 240 / 100) + "\\slmult1";
    if (data.PageBreaksBeforeItems(itemNo)) body_ += "\\pagebb";
    // Only list-marker items carry numbering. \ls is 1-based (list+1) to match the \listid and \ls
    // numbers WriteListTables writes, and lists_ records which list styles those tables must
    // contain.
    if (data.GetItemStyle(itemNo) == rvsListMarker) {
      int list = 0, level = 0, start = -1;
      data.GetListMarkerInfo(itemNo, list, level, start);
      if (list >= 0 && list < style_.ListStyleCount()) {
        lists_.insert(list);
        body_ += "\\ls" + std::to_string(list + 1) + "\\ilvl" + std::to_string(level);
      }
    }
    // The space ends the last control word, so the text that follows is not read as part of it.
    body_ += ' ';
  }

  // Writes a text item as a group holding its formatting and text, so the formatting ends with the
  // group. A hyperlink, which is a Jump style with a nonempty tag, wraps the run in a HYPERLINK
  // field: the tag goes in the instruction and the run in the result.
  void WriteRun(const TCustomRVData& data, int itemNo) {
    const int styleNo = data.GetItemStyle(itemNo);
    const TFontInfo& font = style_.TextStyles(std::clamp(styleNo, 0, style_.TextStyleCount() - 1));
    const AnsiString tag = data.GetItemTag(itemNo);
    const bool link = font.Jump && !tag.empty();
    std::string& out = body_;
    if (link) {
      out += "{\\field{\\*\\fldinst HYPERLINK \"";
      AppendText(out, AnsiToWide(tag));
      out += "\"}{\\fldrslt ";
    }
    const WideString text = data.GetItemTextW(itemNo);
    // An empty paragraph's font stays in force up to its \par, so the reader sees it there.
    const bool empty = text.empty() && !link;
    out += empty ? "\\plain" : "{";
    out +=
        "\\f" + std::to_string(FontIndex(font.FontName)) + "\\fs" + std::to_string(font.Size * 2);
    if (font.Style.Contains(fsBold)) out += "\\b";
    if (font.Style.Contains(fsItalic)) out += "\\i";
    if (font.Style.Contains(fsUnderline)) out += "\\ul";
    if (font.Style.Contains(fsStrikeOut)) out += "\\strike";
    if (font.StyleEx.Contains(rvfsAllCaps)) out += "\\caps";
    // Only the sign of VShift is written, not its amount.
    if (font.VShift > 0) out += "\\super";
    if (font.VShift < 0) out += "\\sub";
    if (font.CharSpacing != 0)
      out += "\\expndtw" + std::to_string(font.CharSpacing * kTwipsPerPixel);
    if (font.CharScale != 100) out += "\\charscalex" + std::to_string(font.CharScale);
    const int color = ColorIndex(font.Color);
    if (color != 0) out += "\\cf" + std::to_string(color);
    const int back = ColorIndex(font.BackColor);
    if (back != 0) out += "\\highlight" + std::to_string(back);
    out += ' ';
    // An empty run opened no '{', so there is nothing to close.
    if (empty) return;
    AppendText(out, text);
    out += '}';
    if (link) out += "}}";
  }

  void WritePicture(const TCustomRVData& data, int itemNo) {
    const TRVPictureData picture = data.GetPictureInfo(itemNo);
    // A copy, because the bitmap and conversion branches below replace it.
    QByteArray bytes = picture.Bytes;
    // The bytes say what they are: a class that does not match them (a JPEG class holding PNG
    // data) must not make the blip lie.
    const TGraphicClass format = GraphicClassOfBytes(bytes.toStdString());
    // Bytes of no known signature keep what the class says.
    const AnsiString formatName = format != nullptr ? format->ClassName() : picture.ClassName;
    std::string kind;
    if (formatName == "TPngImage")
      kind = "\\pngblip";
    else if (formatName == "TJPEGImage")
      kind = "\\jpegblip";
    else if (formatName == "TBitmap" && bytes.size() > 14 && bytes.startsWith("BM")) {
      // \dibitmap0 carries the bitmap without a file header. The size test and the "BM" check make
      // sure there is a 14-byte header to cut off.
      kind = "\\dibitmap0";
      bytes = bytes.mid(14); // RTF carries the bitmap without its file header
    } else {
      // RTF has no blip for GIF (nor for other classes): the picture goes out as PNG.
      QImage image;
      // A picture that cannot be decoded or encoded as PNG is left out of the output.
      if (!image.loadFromData(bytes)) return;
      QByteArray png;
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      if (!image.save(&buffer, "PNG")) return;
      bytes = png;
      kind = "\\pngblip";
    }
    body_ += "{\\pict" + kind;
    // Sizes go out as goal sizes in twips. A size of zero is omitted, and the reader then gets 0.
    if (picture.Width > 0) body_ += "\\picwgoal" + std::to_string(picture.Width * kTwipsPerPixel);
    if (picture.Height > 0) body_ += "\\pichgoal" + std::to_string(picture.Height * kTwipsPerPixel);
    body_ += '\n';
    // Hex pairs, with a line break after every 64 bytes (128 digits). The reader skips whitespace
    // inside hex data.
    for (int i = 0; i < bytes.size(); ++i) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      body_ += kHexDigits[b >> 4];
      body_ += kHexDigits[b & 15];
      if (i % 64 == 63) body_ += '\n';
    }
    body_ += '}';
  }

  // A table at depth 1 gives each row's properties before its cells and ends rows with \row; a
  // nested one ends cells with \nestcell and gives the row's properties after them, in the
  // nested-table destination that ends with \nestrow.
  void WriteRowDefs(const TRVTableItemInfo& table, int r) {
    // Every column gets the same 1500 twips (100 pixels). \cellx gives cumulative right edges, so
    // three columns write 1500, 3000 and 4500.
    body_ += "\\trowd\\trgaph75";
    int right = 0;
    for (int c = 0; c < table.ColCount(); ++c) {
      // CellAt gives the cell that covers (r, c): the owner of the span when the position is
      // merged.
      TRVTableCellData* owner = table.CellAt(r, c);
      if (owner != nullptr) {
        const bool top = owner->Row() == r, left = owner->Col() == c;
        // The owner's own position opens a merge, and every other position it covers continues it:
        // horizontally in a later column, vertically in a later row. For a 2x2 merge at (0,0),
        // position (1,1) writes both \clmrg and \clvmrg.
        if (top && left) {
          if (owner->ColSpan() > 1) body_ += "\\clmgf";
          if (owner->RowSpan() > 1) body_ += "\\clvmgf";
        } else {
          if (!left) body_ += "\\clmrg";
          if (!top) body_ += "\\clvmrg";
        }
      }
      right += 1500;
      body_ += "\\cellx" + std::to_string(right);
    }
  }

  void WriteTable(const TRVTableItemInfo& table, int depth) {
    // Cells of a depth-1 table end with \cell. Nested ones end with \nestcell, which the reader
    // sends to the paragraph's \itap depth.
    const char* const cellEnd = depth > 1 ? "\\nestcell " : "\\cell ";
    for (int r = 0; r < table.RowCount(); ++r) {
      if (depth == 1) {
        WriteRowDefs(table, r);
        body_ += '\n';
      }
      for (int c = 0; c < table.ColCount(); ++c) {
        TRVTableCellData* cell = table.Cells(r, c);
        // A covered position (null from Cells) still needs a cell mark, so each row has as many
        // cells as its \cellx list.
        if (cell == nullptr) {
          body_ += "\\pard\\intbl";
          if (depth > 1) body_ += "\\itap" + std::to_string(depth);
          body_ += cellEnd;
          continue;
        }
        // The cell's content is written at this table's depth, so its paragraphs carry this
        // table's \intbl and \itap.
        WriteContainer(*cell, depth);
        body_ += cellEnd;
      }
      if (depth == 1) {
        body_ += "\\row\n";
      } else {
        body_ += "{\\*\\nesttableprops";
        WriteRowDefs(table, r);
        // The {\nonesttables\par} group is there for readers without nested tables; this file's
        // reader skips it.
        body_ += "\\nestrow}{\\nonesttables\\par}\n";
      }
    }
  }

  // Paragraphs end with \par; in a cell the last one ends with the cell's \cell instead.
  void WriteContainer(const TCustomRVData& data, int depth) {
    // open tells whether a paragraph has started and not yet ended with \par. A table closes the
    // open paragraph first and leaves none open after it.
    const int count = data.ItemCount();
    bool open = false;
    for (int i = 0; i < count; ++i) {
      const int kind = data.GetItemStyle(i);
      if (kind == rvsTable) {
        if (open) body_ += "\\par\n";
        open = false;
        WriteTable(*data.GetTable(i), depth + 1);
        continue;
      }
      if (data.IsParaStart(i)) {
        if (open) body_ += "\\par\n";
        WriteParagraphStart(data, i, depth);
        open = true;
      }
      // Non-negative item styles are text styles. Negative kinds other than pictures add nothing
      // here beyond the paragraph start.
      if (kind >= 0)
        WriteRun(data, i);
      else if (kind == rvsPicture || kind == rvsHotPicture)
        WritePicture(data, i);
    }
    // At depth 0 the last paragraph needs its \par; in a cell, the caller's cell mark ends it
    // instead.
    if (open && depth == 0) body_ += "\\par\n";
    // A cell that is empty, or whose last item was a table, gets a fresh in-table paragraph, so
    // its cell mark does not land inside the nested table.
    if (!open && depth > 0) {
      body_ += "\\pard\\intbl";
      if (depth > 1) body_ += "\\itap" + std::to_string(depth);
      body_ += ' ';
    }
  }

  void WriteListTables(std::string& out) {
    // The RTF \levelnfc codes for the model's list types. A type missing from the table writes 23,
    // the value given here for bullets, and then its text is written literally.
    static const std::pair<TRVListType, int> kFormats[] = {
        {rvlstDecimal, 0},    {rvlstUpperRoman, 1}, {rvlstLowerRoman, 2},
        {rvlstUpperAlpha, 3}, {rvlstLowerAlpha, 4}, {rvlstBullet, 23},
    };
    out += "{\\*\\listtable";
    for (int list : lists_) {
      const TRVListInfo& info = style_.ListStyles(list);
      out += "{\\list\\listtemplateid" + std::to_string(list + 1);
      // One \listlevel per level of the style, in order.
      for (const TRVListLevel& level : info.Levels) {
        int nfc = 23;
        for (auto [type, value] : kFormats)
          if (type == level.ListType) nfc = value;
        out += "{\\listlevel\\levelnfc" + std::to_string(nfc) + "\\levelstartat" +
               std::to_string(level.StartFrom) + "{\\leveltext";
        // The level text: its length, then the text with each counter as its level number.
        // \levelnumbers says where in it the counters stand; readers that go by it (as word
        // processors do) show no numbers without it.
        std::string text, numbers;
        int length = 0;
        const AnsiString& f = level.FormatString;
        for (size_t k = 0; k < f.size(); ++k) {
          // A counter is "%N:s" with N from 0 to 8, and it becomes the byte N in the level text,
          // one character long. For example, decimal "%0:s." writes \'02\'00. with \levelnumbers
          // \'01: length 2, counter at position 1.
          if (nfc != 23 && f[k] == '%' && k + 3 < f.size() && f[k + 1] >= '0' && f[k + 1] <= '8' &&
              f.compare(k + 2, 2, ":s") == 0) {
            text += "\\'0";
            text += f[k + 1];
            k += 3;
            // \levelnumbers positions are 1-based offsets into the level text, counted after its
            // length byte.
            const auto at = static_cast<unsigned char>(length + 1);
            numbers += "\\'";
            numbers += kHexDigits[at >> 4];
            numbers += kHexDigits[at & 15];
          } else {
            AppendText(text, AnsiToWide(f.substr(k, 1)));
          }
          ++length;
        }
        const auto lb = static_cast<unsigned char>(length);
        out += "\\'";
        out += kHexDigits[lb >> 4];
        out += kHexDigits[lb & 15];
        out += text + ";}{\\levelnumbers" + numbers + ";}\\fi" +
               std::to_string(level.FirstIndent * kTwipsPerPixel) + "\\li" +
               std::to_string(level.LeftIndent * kTwipsPerPixel) + "}";
      }
      out += "\\listid" + std::to_string(list + 1) + "}";
    }
    out += "}{\\*\\listoverridetable";
    // Each list gets one override whose \ls number equals its \listid, the number that \ls in
    // paragraphs uses.
    for (int list : lists_)
      out += "{\\listoverride\\listid" + std::to_string(list + 1) + "\\listoverridecount0\\ls" +
             std::to_string(list + 1) + "}";
    out += "}";
  }

  const TRVDocument& doc_;
  const TRVStyle& style_;
  // A font's position here is its \f number.
  std::vector<AnsiString> fonts_;
  std::vector<TColor> colors_;
  // The std::set keeps list numbers sorted and unique, so each list is written once, in ascending
  // order.
  std::set<int> lists_;
  std::string body_;
  bool duplicateUnicode_;
};

// ---- reading ----------------------------------------------------------------------------------

int CodePageOfCharset(int charset, int fallback) {
  // Maps a \fcharset value to the Windows code page used to decode that font's bytes. An unknown
  // charset takes fallback, the document's \ansicpg as read so far.
  switch (charset) {
  case 0:
    return 1252;
  case 128:
    return 932;
  case 129:
    return 949;
  case 134:
    return 936;
  case 136:
    return 950;
  case 161:
    return 1253;
  case 162:
    return 1254;
  case 163:
    return 1258;
  case 177:
    return 1255;
  case 178:
    return 1256;
  case 186:
    return 1257;
  case 204:
    return 1251;
  case 222:
    return 874;
  case 238:
    return 1250;
  default:
    return fallback;
  }
}

// Code pages 1252 and 0 go through AnsiToWide without iconv, and so does any code page iconv
// cannot open. The output buffer holds four bytes per input byte plus eight.
WideString DecodeBytes(int codePage, const std::string& bytes) {
  if (codePage == 1252 || codePage == 0) return AnsiToWide(bytes);
  const std::string name = "CP" + std::to_string(codePage);
  iconv_t cd = iconv_open("UTF-16LE", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return AnsiToWide(bytes);
  std::string in = bytes;
  std::string out(in.size() * 4 + 8, '\0');
  char* inPtr = in.data();
  size_t inLeft = in.size();
  char* outPtr = out.data();
  size_t outLeft = out.size();
  while (inLeft > 0) {
    // When iconv stops on a byte, that byte becomes '?' in UTF-16LE and conversion resumes after
    // it. A nearly full output buffer ends the loop and keeps what was decoded so far.
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
      if (outLeft < 2) break;
      // A byte the code page does not define: a stand-in, and on.
      *outPtr++ = '?';
      *outPtr++ = '\0';
      outLeft -= 2;
      ++inPtr;
      --inLeft;
    }
  }
  iconv_close(cd);
  WideString result;
  // Assembles little-endian pairs into char16_t units, counting only the bytes actually written,
  // up to outPtr.
  for (char* p = out.data(); p + 1 < outPtr; p += 2)
    result += static_cast<char16_t>(static_cast<unsigned char>(p[0]) |
                                    (static_cast<unsigned char>(p[1]) << 8));
  return result;
}

// Character formatting as read, in RTF units: Font is the \f number, Size is in half points, and
// Color and Back are colour-table indexes where 0 means automatic. Equality decides whether text
// continues a run or starts a new one, so every field counts, the link target included.
struct CharState {
  int Font = -1;
  int Size = 24; // half points
  bool Bold = false, Italic = false, Underline = false, Strike = false, Caps = false;
  int VShift = 0;
  int Color = 0, Back = 0;
  int Spacing = 0, Scale = 100;
  std::string Link;
  bool operator==(const CharState&) const = default;
};

// Measures are already converted to pixels, LineSpacing is a percent, and List holds the \ls
// number, 0 for none.
struct ParaState {
  TRVAlignment Align = rvaLeft;
  int First = 0, Left = 0, Right = 0, Before = 0, After = 0, LineSpacing = 100;
  bool PageBreakBefore = false;
  bool InTable = false;
  int Depth = 1; // \itap: the table nesting of a paragraph in a table
  int List = 0, Level = 0;
};

// Where the words and text of the current group go. A group inherits its parent's destination when
// it is opened.
enum class Destination {
  Normal,
  Skip,
  FontTable,
  ColorTable,
  Picture,
  FieldInstruction,
  ListTable,
  ListOverrideTable,
  LevelText
};

struct GroupState {
  CharState Char;
  ParaState Para;
  Destination Dest = Destination::Normal;
  int SkipChars = 1; // \uc
  // Set by \nesttableprops; it sends \trowd and \cellx to the nested table's level (see
  // DefsDepth).
  bool NestedTableProps = false;
};

// Either text in one formatting or a single picture.
struct Run {
  bool IsPicture = false;
  CharState Char;
  WideString Text;
  TRVPictureData Picture;
};

struct TableRow;

// A paragraph, or a table nested in a cell (then only Table counts).
struct Paragraph {
  // EndChar is the formatting in force at the paragraph mark; an empty paragraph's single item
  // takes it.
  ParaState Para;
  CharState EndChar;
  std::vector<Run> Runs;
  std::shared_ptr<std::vector<TableRow>> Table;
};

struct CellDef {
  // Flags from \clmgf, \clmrg, \clvmgf and \clvmrg, gathered in pendingDef_ until \cellx closes
  // the definition.
  bool MergeFirst = false, Merged = false, VMergeFirst = false, VMerged = false;
  int Right = 0; // \cellx: the cell's right edge
};

struct TableRow {
  // Defs[k] describes Cells[k]; a row may have more definitions than cells, or fewer.
  std::vector<CellDef> Defs;
  std::vector<std::vector<Paragraph>> Cells;
};

// A table being read: the paragraphs of its open cell, the cells of its open row, its rows.
struct TableBuild {
  // Paragraphs move from CellParagraphs into RowCells at \cell, and from there into Rows at \row.
  std::vector<Paragraph> CellParagraphs;
  std::vector<std::vector<Paragraph>> RowCells;
  std::vector<CellDef> RowDefs;
  std::vector<TableRow> Rows;
};

struct FontEntry {
  AnsiString Name;
  // The code page this font's \' bytes are decoded with.
  int CodePage = 1252;
};

// Reads an RTF string into a document in one pass. Paragraphs are emitted as they end, and tables
// when the first paragraph outside them arrives or the input ends.
class RtfReader {
public:
  RtfReader(TRVDocument& document, const std::string& rtf, TRVReaderUnicode unicode)
      : doc_(document), style_(*document.Style()), rtf_(rtf), unicode_(unicode) {}

  void Read() {
    // The base group; the document's own '{' pushes a second one.
    groups_.push_back(GroupState());
    while (pos_ < rtf_.size()) {
      const char c = rtf_[pos_];
      if (c == '{') {
        ++pos_;
        FlushBytes();
        groups_.push_back(groups_.back());
        skipLeft_ = 0;
      } else if (c == '}') {
        ++pos_;
        FlushBytes();
        // The document's own group ends the document; what follows it is not read.
        if (groups_.size() <= 2) break;
        EndGroup();
      } else if (c == '\\') {
        ++pos_;
        ControlWord();
      } else if (c == '\r' || c == '\n') {
        ++pos_;
      } else if (const size_t end = PlainTextEnd(); end > pos_ + 1) {
        FlushBytes();
        PlainText(std::string_view(rtf_).substr(pos_, end - pos_));
        pos_ = end;
      } else {
        ++pos_;
        if (Skipping()) continue;
        FlushBytes();
        TextByte(c);
      }
    }
    // At the end of input, an unfinished paragraph ends with its runs, and then any table still
    // open is built.
    FlushBytes();
    if (!current_.Runs.empty()) EndParagraph();
    FlushTable();
  }

private:
  GroupState& State() { return groups_.back(); }
  bool Skipping() {
    if (skipLeft_ > 0) {
      --skipLeft_;
      return true;
    }
    return false;
  }

  void EndGroup() {
    const size_t depth = groups_.size();
    // A copy taken before the pop, because ClosePicture needs the ending group's character state.
    const GroupState ending = groups_.back();
    groups_.pop_back();
    // A destination closes only when its outermost group ends. An inner group such as {\f0 ...;}
    // ends while its parent is still FontTable, and the next \f or the table's end closes that
    // font.
    const Destination parent = groups_.empty() ? Destination::Skip : groups_.back().Dest;
    if (ending.Dest == Destination::FontTable && parent != Destination::FontTable &&
        !fontName_.empty())
      CloseFont();
    if (ending.Dest == Destination::Picture && parent != Destination::Picture) ClosePicture(ending);
    if (ending.Dest == Destination::LevelText && parent != Destination::LevelText)
      FinishLevelText();
    // depth is the stack size before the pop, which equals the size recorded at \listlevel once
    // the group holding that word ends.
    if (inLevel_ && depth == levelDepth_) {
      inLevel_ = false;
      listLevels_.push_back(level_);
    }
    if (inList_ && depth == listDepth_) {
      inList_ = false;
      TRVListInfo info;
      info.Levels = listLevels_;
      if (info.Levels.empty()) info = TRVStyle::MakeList(false);
      // Keyed by \listid; a later list with the same id replaces the earlier one.
      lists_[listId_] = info;
    }
  }

  // ---- tokens ---------------------------------------------------------------------------------

  void ControlWord() {
    // A backslash at the very end of the input is ignored.
    if (pos_ >= rtf_.size()) return;
    const char c = rtf_[pos_];
    // A non-letter after the backslash is a one-character control symbol.
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      ++pos_;
      ControlSymbol(c);
      return;
    }
    const size_t start = pos_;
    while (pos_ < rtf_.size() && std::isalpha(static_cast<unsigned char>(rtf_[pos_])) &&
           pos_ - start < 32)
      ++pos_;
    const std::string word = rtf_.substr(start, pos_ - start);
    bool hasParam = false;
    long long param = 0;
    bool negative = false;
    if (pos_ < rtf_.size() && rtf_[pos_] == '-') {
      negative = true;
      ++pos_;
    }
    int digits = 0;
    while (pos_ < rtf_.size() && std::isdigit(static_cast<unsigned char>(rtf_[pos_]))) {
      // Only the first ten digits count. Further digits are read and ignored, which keeps the
      // value inside long long before the clamp to int below.
      if (digits++ < 10) param = param * 10 + (rtf_[pos_] - '0');
      hasParam = true;
      ++pos_;
    }
    if (negative) param = -param;
    // One space delimits the word and belongs to it; any further spaces are text.
    if (pos_ < rtf_.size() && rtf_[pos_] == ' ') ++pos_;
    if (word == "bin") {
      // Binary data of the given length follows as it is.
      const size_t length =
          std::min<size_t>(static_cast<size_t>(std::max<long long>(param, 0)), rtf_.size() - pos_);
      if (State().Dest == Destination::Picture) pictureBinary_.append(rtf_, pos_, length);
      pos_ += length;
      return;
    }
    FlushBytes();
    if (skipLeft_ > 0) {
      --skipLeft_;
      return;
    }
    Word(word, hasParam, static_cast<int>(std::clamp<long long>(param, INT32_MIN, INT32_MAX)));
  }

  void ControlSymbol(char c) {
    switch (c) {
    case '\'': {
      int value = 0, n = 0;
      // At most two hex digits are read, and fewer are accepted.
      while (n < 2 && pos_ < rtf_.size() && std::isxdigit(static_cast<unsigned char>(rtf_[pos_]))) {
        const char h = static_cast<char>(std::tolower(static_cast<unsigned char>(rtf_[pos_++])));
        value = value * 16 + (h <= '9' ? h - '0' : h - 'a' + 10);
        ++n;
      }
      if (Skipping()) return;
      // Level text keeps raw bytes, because its length byte and counter bytes 0 to 8 must not go
      // through code-page decoding.
      if (State().Dest == Destination::LevelText) {
        levelText_ += static_cast<char>(value);
        return;
      }
      // Other bytes wait in pendingBytes_, so a double-byte character written as two \' escapes
      // decodes as one.
      pendingBytes_ += static_cast<char>(value);
      return;
    }
    case '*':
      // The star applies only to the next control word, because Word clears it.
      pendingStar_ = true;
      return;
    case '~':
      FlushBytes();
      Char(0xA0);
      return;
    case '_':
      FlushBytes();
      Char(0x2011);
      return;
    case '-':
      return; // an optional hyphen
    case '\\':
    case '{':
    case '}':
      FlushBytes();
      if (!Skipping()) TextByte(c);
      return;
    case '\n':
    case '\r':
      FlushBytes();
      // A backslash followed by a line break is a paragraph mark, like \par.
      Paragraph();
      return;
    default:
      return;
    }
  }

  // The word is a view so that each comparison with a literal of another length costs nothing:
  // a letter has tens of thousands of control words.
  void Word(std::string_view w, bool hasParam, int p) {
    // Handles one control word in this order: destination words, then words of the current
    // destination, then the character, paragraph and table words of body text.
    GroupState& s = State();
    const bool star = pendingStar_;
    pendingStar_ = false;
    // Inside a skipped group every word is ignored, including destinations nested in it.
    if (s.Dest == Destination::Skip) return;

    // Destinations.
    static const std::set<std::string, std::less<>> kSkipped = {
        "info",      "stylesheet",  "header",     "footer",    "headerl",      "headerr",
        "headerf",   "footerl",     "footerr",    "footerf",   "listtext",     "pntext",
        "pntxta",    "pntxtb",      "footnote",   "objdata",   "objclass",     "nonshppict",
        "xmlnstbl",  "rsidtbl",     "themedata",  "datastore", "latentstyles", "colorschememapping",
        "generator", "pgdsctbl",    "annotation", "atnid",     "atnauthor",    "bkmkstart",
        "bkmkend",   "nonesttables"};
    // Known destinations are matched before the star rule, so \*\nesttableprops, \*\fldinst or
    // \*\listtable are read rather than skipped.
    if (w == "nesttableprops") {
      // The row properties of a nested table: read as those of the paragraph's table level.
      s.NestedTableProps = true;
      return;
    }
    if (w == "fonttbl") {
      s.Dest = Destination::FontTable;
      return;
    }
    if (w == "colortbl") {
      s.Dest = Destination::ColorTable;
      // Components start unset; an entry closed with no \red given stands for automatic.
      colorParts_ = {-1, -1, -1};
      return;
    }
    if (w == "pict") {
      s.Dest = Destination::Picture;
      // Each \pict starts with fresh data, goal sizes of 0 and scales of 100 percent.
      picture_ = TRVPictureData();
      pictureHex_.clear();
      pictureBinary_.clear();
      pictureGoal_[0] = pictureGoal_[1] = 0;
      pictureScale_[0] = pictureScale_[1] = 100;
      return;
    }
    if (w == "shppict") return; // its \pict is the picture
    if (w == "fldinst") {
      s.Dest = Destination::FieldInstruction;
      fieldInstruction_.clear();
      return;
    }
    if (w == "fldrslt") {
      // The instruction group has already closed, so the result group takes the target parsed from
      // it, and runs inside the result carry that link. An instruction other than HYPERLINK gives
      // an empty target, meaning no link.
      s.Char.Link = HyperlinkTarget(fieldInstruction_);
      return;
    }
    if (w == "listtable") {
      s.Dest = Destination::ListTable;
      return;
    }
    if (w == "listoverridetable") {
      s.Dest = Destination::ListOverrideTable;
      return;
    }
    if (kSkipped.count(w) != 0 || star) {
      // Known destinations without text for the model, and ignorable ones this reader does not
      // know.
      s.Dest = Destination::Skip;
      return;
    }
    switch (s.Dest) {
    case Destination::FontTable:
      FontWord(w, p);
      return;
    case Destination::ColorTable:
      if (w == "red") colorParts_[0] = p;
      if (w == "green") colorParts_[1] = p;
      if (w == "blue") colorParts_[2] = p;
      return;
    case Destination::Picture:
      PictureWord(w, p);
      return;
    case Destination::ListTable:
    case Destination::LevelText:
      ListWord(w, hasParam, p);
      return;
    case Destination::ListOverrideTable:
      // An override maps its \ls number to the \listid read before it in the same table.
      if (w == "listid") overrideListId_ = p;
      if (w == "ls") listOverrides_[p] = overrideListId_;
      return;
    case Destination::FieldInstruction:
      return;
    default:
      break;
    }
    CharState& c = s.Char;
    ParaState& para = s.Para;
    // Toggle words take 1 without a parameter, so \b sets bold and \b0 clears it.
    const int on = hasParam ? p : 1;
    // \sect and \line also end the paragraph, so a line break inside a paragraph becomes a
    // paragraph break.
    if (w == "par" || w == "sect" || w == "line") {
      Paragraph();
    } else if (w == "page") {
      // A page break with no pending text makes no empty paragraph. The next paragraph outside
      // tables takes the break in EndParagraph.
      if (!current_.Runs.empty()) Paragraph();
      pageBreak_ = true;
    } else if (w == "pard") {
      para = ParaState();
    } else if (w == "plain") {
      // \plain keeps the link target, so a \plain inside a field result does not end the link.
      const std::string link = c.Link;
      c = CharState();
      c.Link = link;
    } else if (w == "f") {
      c.Font = p;
    } else if (w == "fs") {
      // Half points clamped to the range 1 to 1638 points.
      c.Size = std::clamp(p, 2, 3276);
    } else if (w == "b") {
      c.Bold = on != 0;
    } else if (w == "i") {
      c.Italic = on != 0;
    } else if (w == "ul") {
      c.Underline = on != 0;
    } else if (w == "ulnone") {
      c.Underline = false;
    } else if (w == "strike") {
      c.Strike = on != 0;
    } else if (w == "caps") {
      c.Caps = on != 0;
    } else if (w == "super") {
      c.VShift = 50;
    } else if (w == "sub") {
      c.VShift = -50;
    } else if (w == "nosupersub") {
      c.VShift = 0;
    } else if (w == "up" || w == "dn") {
      // In 64 bits: a file may give the largest integer.
      const long long percent =
          c.Size > 0 ? static_cast<long long>(hasParam ? p : 6) * 100 / c.Size : 0;
      c.VShift = static_cast<int>(std::clamp(w == "up" ? percent : -percent, -100LL, 100LL));
    } else if (w == "cf") {
      c.Color = p;
    } else if (w == "highlight" || w == "cb" || w == "chcbpat") {
      c.Back = p;
    } else if (w == "expndtw") {
      c.Spacing = TwipsToPixels(p);
    } else if (w == "charscalex") {
      c.Scale = std::clamp(p, 1, 600);
    } else if (w == "ql") {
      para.Align = rvaLeft;
    } else if (w == "qr") {
      para.Align = rvaRight;
    } else if (w == "qc") {
      para.Align = rvaCenter;
    } else if (w == "qj") {
      para.Align = rvaJustify;
    } else if (w == "fi") {
      para.First = TwipsToPixels(p);
    } else if (w == "li") {
      para.Left = TwipsToPixels(p);
    } else if (w == "ri") {
      para.Right = TwipsToPixels(p);
    } else if (w == "sb") {
      // The model allows no negative spacing before or after, so negative values become 0.
      para.Before = std::max(0, TwipsToPixels(p));
    } else if (w == "sa") {
      para.After = std::max(0, TwipsToPixels(p));
    } else if (w == "sl") {
      // The inverse of the writer: \sl360 gives 150 percent, clamped to 50 to 1000. A zero or
      // negative \sl gives single spacing.
      para.LineSpacing =
          p > 0 ? static_cast<int>(std::clamp(static_cast<long long>(p) * 100 / 240, 50LL, 1000LL))
                : 100;
    } else if (w == "pagebb") {
      para.PageBreakBefore = true;
    } else if (w == "intbl") {
      para.InTable = true;
    } else if (w == "itap") {
      // \itap0 takes the paragraph out of tables, and other depths are clamped to the nesting
      // limit.
      para.InTable = p > 0;
      para.Depth = std::clamp(p, 1, kMaxTableDepth);
    } else if (w == "ls") {
      para.List = p;
    } else if (w == "ilvl") {
      para.Level = std::clamp(p, 0, 8);
    } else if (w == "tab") {
      Char(u'\t');
    } else if (w == "emdash") {
      Char(0x2014);
    } else if (w == "endash") {
      Char(0x2013);
    } else if (w == "bullet") {
      Char(0x2022);
    } else if (w == "lquote") {
      Char(0x2018);
    } else if (w == "rquote") {
      Char(0x2019);
    } else if (w == "ldblquote") {
      Char(0x201C);
    } else if (w == "rdblquote") {
      Char(0x201D);
    } else if (w == "u") {
      // Without Unicode the stand-ins that follow are the text.
      if (unicode_ == rvruNoUnicode) return;
      UnicodeChar(p);
      skipLeft_ = s.SkipChars;
    } else if (w == "uc") {
      s.SkipChars = std::clamp(p, 0, 10);
    } else if (w == "deff") {
      defaultFont_ = p;
    } else if (w == "ansicpg") {
      codePage_ = p;
    } else if (w == "trowd") {
      // \trowd starts a new definition list for the described level. Without it, the next row
      // keeps the last row's definitions.
      Level(DefsDepth()).RowDefs.clear();
    } else if (w == "cellx") {
      pendingDef_.Right = p;
      // \cellx ends one cell's definition, taking the merge flags seen since the previous \cellx.
      Level(DefsDepth()).RowDefs.push_back(pendingDef_);
      pendingDef_ = CellDef();
    } else if (w == "clmgf") {
      pendingDef_.MergeFirst = true;
    } else if (w == "clmrg") {
      pendingDef_.Merged = true;
    } else if (w == "clvmgf") {
      pendingDef_.VMergeFirst = true;
    } else if (w == "clvmrg") {
      pendingDef_.VMerged = true;
    } else if (w == "cell") {
      EndCell(1);
    } else if (w == "nestcell") {
      // \nestcell and \nestrow go to the paragraph's \itap depth, never less than 2.
      EndCell(std::max(2, para.Depth));
    } else if (w == "row") {
      EndRow(1);
    } else if (w == "nestrow") {
      EndRow(std::max(2, para.Depth));
    }
  }

  // With a quote, the target runs between the quotes, so HYPERLINK "abc" \o x gives abc, and a
  // missing closing quote takes the rest. Without a quote, the target is the text after HYPERLINK
  // up to the next space. An instruction without HYPERLINK gives an empty string.
  static std::string HyperlinkTarget(const std::string& instruction) {
    const size_t at = instruction.find("HYPERLINK");
    if (at == std::string::npos) return std::string();
    const size_t open = instruction.find('"', at);
    if (open == std::string::npos) {
      size_t b = at + 9;
      while (b < instruction.size() && instruction[b] == ' ')
        ++b;
      size_t e = instruction.find(' ', b);
      return instruction.substr(b, e == std::string::npos ? std::string::npos : e - b);
    }
    const size_t close = instruction.find('"', open + 1);
    return instruction.substr(open + 1,
                              close == std::string::npos ? std::string::npos : close - open - 1);
  }

  // ---- tables of the header -------------------------------------------------------------------

  void FontWord(std::string_view w, int p) {
    // Each \f closes the name collected for the previous font. A new font's code page starts as
    // the document's \ansicpg read so far; \fcharset maps it and \cpg sets it directly.
    if (w == "f") {
      if (!fontName_.empty()) CloseFont();
      fontNumber_ = p;
      fontCodePage_ = codePage_;
      fontName_.clear();
    } else if (w == "fcharset") {
      fontCodePage_ = CodePageOfCharset(p, codePage_);
    } else if (w == "cpg") {
      fontCodePage_ = p;
    }
  }

  void CloseFont() {
    // A font name ends with its ';' delimiter, and trailing spaces are trimmed along with it. The
    // entry is keyed by its \f number, so a repeated number replaces the earlier entry.
    std::string name = fontName_;
    while (!name.empty() && (name.back() == ';' || name.back() == ' '))
      name.pop_back();
    fonts_[fontNumber_] = FontEntry{name, fontCodePage_};
    fontName_.clear();
  }

  void PictureWord(std::string_view w, int p) {
    // Only PNG, JPEG and DIB set a class. Any other blip kind leaves ClassName empty, and
    // ClosePicture drops it.
    if (w == "pngblip")
      picture_.ClassName = "TPngImage";
    else if (w == "jpegblip")
      picture_.ClassName = "TJPEGImage";
    else if (w == "dibitmap")
      picture_.ClassName = "TBitmap";
    else if (w == "picwgoal")
      pictureGoal_[0] = p;
    else if (w == "pichgoal")
      pictureGoal_[1] = p;
    else if (w == "picscalex")
      pictureScale_[0] = p;
    else if (w == "picscaley")
      pictureScale_[1] = p;
  }

  void ClosePicture(const GroupState& state) {
    if (picture_.ClassName.empty()) return; // metafiles and others: nothing the model shows
    // Bytes from \bin come first, followed by the decoded hex.
    std::string bytes = pictureBinary_;
    int high = -1;
    for (char ch : pictureHex_) {
      const int v = std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0'
                    : std::isxdigit(static_cast<unsigned char>(ch))
                        ? std::tolower(static_cast<unsigned char>(ch)) - 'a' + 10
                        : -1;
      // Whitespace and other non-hex characters between digits are skipped, and a final odd digit
      // is dropped.
      if (v < 0) continue;
      if (high < 0) {
        high = v;
      } else {
        bytes += static_cast<char>(high * 16 + v);
        high = -1;
      }
    }
    if (picture_.ClassName == "TBitmap") {
      // The file header RTF leaves out: the pixels follow the info header and the palette.
      if (bytes.size() < 40) return;
      auto u32 = [&](size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
      };
      // Offsets follow the bitmap info header: size at 0, bit count at 14, compression at 16 and
      // colours used at 32.
      const std::uint32_t headerSize = u32(0);
      const int bitCount =
          static_cast<unsigned char>(bytes[14]) | (static_cast<unsigned char>(bytes[15]) << 8);
      std::uint32_t colors = u32(32);
      // A zero colour count at 8 bits or fewer means a full palette of 1 << bitCount entries.
      if (colors == 0 && bitCount <= 8) colors = 1u << bitCount;
      // Compression 3 with a 40-byte header puts three 4-byte masks before the pixels.
      std::uint32_t masks = (u32(16) == 3 && headerSize == 40) ? 12 : 0;
      // A 24-bit image with a 40-byte header and no palette gives 14+40 = 54. An 8-bit one with a
      // full palette gives 14+40+1024 = 1078. The caps keep the sum within 32 bits for any header
      // values.
      const std::uint32_t offset = 14 + std::min<std::uint32_t>(headerSize, 1024) +
                                   std::min<std::uint32_t>(colors, 256) * 4 + masks;
      const std::uint32_t size = static_cast<std::uint32_t>(bytes.size()) + 14;
      std::string file = "BM";
      // File size, a reserved zero and the pixel offset, each written as four little-endian bytes.
      for (std::uint32_t v : {size, 0u, offset})
        for (int k = 0; k < 4; ++k)
          file += static_cast<char>((v >> (8 * k)) & 0xFF);
      bytes = file + bytes;
    }
    picture_.Bytes = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // Goal twips scaled by percent: \picwgoal1500 with \picscalex50 gives 750 twips, which is 50
    // pixels. Without a goal the size is 0.
    picture_.Width =
        pictureGoal_[0] > 0
            ? TwipsToPixels(static_cast<long long>(pictureGoal_[0]) * pictureScale_[0] / 100)
            : 0;
    picture_.Height =
        pictureGoal_[1] > 0
            ? TwipsToPixels(static_cast<long long>(pictureGoal_[1]) * pictureScale_[1] / 100)
            : 0;
    Run run;
    run.IsPicture = true;
    // The picture run keeps the formatting of its \pict group.
    run.Char = state.Char;
    run.Picture = picture_;
    current_.Runs.push_back(std::move(run));
  }

  void ListWord(std::string_view w, bool hasParam, int p) {
    if (w == "list") {
      inList_ = true;
      // The list's group is the current one, and EndGroup stores the list when that group ends.
      listDepth_ = groups_.size();
      listLevels_.clear();
      listId_ = 0;
    } else if (w == "listid") {
      listId_ = p;
    } else if (w == "listlevel") {
      inLevel_ = true;
      levelDepth_ = groups_.size();
      level_ = TRVListLevel();
      levelText_.clear();
      levelTextDone_ = false;
      // A fresh level with its defaults; nfc_ stays 23 until \levelnfc arrives.
      nfc_ = 23;
    } else if (w == "levelnfc" || w == "levelnfcn") {
      nfc_ = p;
      // Codes 0 to 4 map to numbering types, and all others, 23 included, become bullets.
      switch (p) {
      case 0:
        level_.ListType = rvlstDecimal;
        break;
      case 1:
        level_.ListType = rvlstUpperRoman;
        break;
      case 2:
        level_.ListType = rvlstLowerRoman;
        break;
      case 3:
        level_.ListType = rvlstUpperAlpha;
        break;
      case 4:
        level_.ListType = rvlstLowerAlpha;
        break;
      default:
        level_.ListType = rvlstBullet;
        break;
      }
    } else if (w == "levelstartat") {
      level_.StartFrom = p;
    } else if (w == "leveltext") {
      // Text read until this group ends goes into levelText_, and EndGroup then calls
      // FinishLevelText.
      State().Dest = Destination::LevelText;
    } else if (w == "fi" && inLevel_) {
      level_.FirstIndent = TwipsToPixels(p);
    } else if (w == "li" && inLevel_) {
      level_.LeftIndent = TwipsToPixels(p);
    } else if (w == "u" && State().Dest == Destination::LevelText) {
      AnsiChar a = '?';
      WideCharToAnsi(static_cast<char16_t>(static_cast<std::uint16_t>(p)), a);
      levelText_ += a;
      skipLeft_ = State().SkipChars;
    }
    (void)hasParam;
  }

  // The level text: a length byte, then text with the level numbers as bytes 0..8.
  void FinishLevelText() {
    // The first byte gives the length, and bytes past it are ignored, the closing ';' among them.
    // Bytes 02 00 2E give "%0:s.". Bullet levels keep their bytes literally.
    if (!inLevel_ || levelText_.empty()) return;
    const size_t length = static_cast<unsigned char>(levelText_[0]);
    std::string format;
    for (size_t k = 1; k < levelText_.size() && k <= length; ++k) {
      const auto ch = static_cast<unsigned char>(levelText_[k]);
      if (ch <= 8 && level_.ListType != rvlstBullet)
        format += "%" + std::to_string(ch) + ":s";
      else
        format += static_cast<char>(ch);
    }
    // An empty result leaves the level's default format string.
    if (!format.empty()) level_.FormatString = format;
    levelText_.clear();
  }

  // ---- text -----------------------------------------------------------------------------------

  void TextByte(char c) {
    // Sends one raw character to the current destination, and in body text adds it to the
    // paragraph.
    switch (State().Dest) {
    case Destination::FontTable:
      fontName_ += c;
      return;
    case Destination::ColorTable:
      // ';' ends each colour entry. The table's first, empty entry gives clWindowText, which
      // stands for the automatic colour.
      if (c == ';') {
        colors_.push_back(colorParts_[0] < 0
                              ? clWindowText
                              : static_cast<TColor>(colorParts_[0] & 0xFF) |
                                    static_cast<TColor>((colorParts_[1] & 0xFF) << 8) |
                                    static_cast<TColor>((colorParts_[2] & 0xFF) << 16));
        colorParts_ = {-1, -1, -1};
      }
      return;
    case Destination::Picture:
      pictureHex_ += c;
      return;
    case Destination::FieldInstruction:
      fieldInstruction_ += c;
      return;
    case Destination::LevelText:
      levelText_ += c;
      return;
    case Destination::Normal:
      break;
    default:
      return;
    }
    const auto b = static_cast<unsigned char>(c);
    // Control characters in body text are dropped.
    if (b < 0x20) return;
    if (b >= 0x80) {
      // High bytes wait, so a multi-byte code page can decode them together.
      pendingBytes_ += c;
      return;
    }
    Char(static_cast<char16_t>(b));
  }

  int CurrentCodePage() {
    // The font in force decides the code page; a font missing from the table uses \ansicpg.
    auto it = fonts_.find(State().Char.Font);
    return it != fonts_.end() ? it->second.CodePage : codePage_;
  }

  // Called before group changes, control words and text stretches, so collected bytes decode with
  // the font and destination in force when they were read.
  void FlushBytes() {
    if (pendingBytes_.empty()) return;
    std::string bytes;
    bytes.swap(pendingBytes_);
    const Destination d = State().Dest;
    if (d == Destination::FieldInstruction) {
      fieldInstruction_ += WideToUtf8(DecodeBytes(CurrentCodePage(), bytes));
      return;
    }
    if (d == Destination::FontTable) {
      fontName_ += WideToAnsi(DecodeBytes(fontCodePage_, bytes));
      return;
    }
    // Bytes in every other destination are discarded.
    if (d != Destination::Normal) return;
    for (char16_t ch : DecodeBytes(CurrentCodePage(), bytes))
      Char(ch);
  }

  // The end of the stretch of printable ASCII text at pos_ that goes into the document as it
  // stands; pos_ itself when the next character needs the general path. A letter is mostly such
  // stretches, and taking them whole checks the run once instead of per character.
  size_t PlainTextEnd() const {
    if (skipLeft_ > 0 || groups_.back().Dest != Destination::Normal) return pos_;
    size_t end = pos_;
    while (end < rtf_.size()) {
      const auto b = static_cast<unsigned char>(rtf_[end]);
      if (b < 0x20 || b >= 0x80 || b == '{' || b == '}' || b == '\\') break;
      ++end;
    }
    return end;
  }

  // Printable ASCII widens directly to char16_t.
  void PlainText(std::string_view ascii) { TextRun().append(ascii.begin(), ascii.end()); }

  // The text of the paragraph's last run, a new run when the character state has changed.
  WideString& TextRun() {
    const CharState& c = State().Char;
    // A picture always ends a run, so text after it starts a new one.
    if (current_.Runs.empty() || current_.Runs.back().IsPicture ||
        !(current_.Runs.back().Char == c)) {
      Run run;
      run.Char = c;
      current_.Runs.push_back(std::move(run));
    }
    return current_.Runs.back().Text;
  }

  // \uN: a signed 16-bit number by the format's word (negative ones count from 65536); larger
  // code points some writers give come in whole; \u0 is no character, and what lies outside
  // Unicode becomes U+FFFD rather than a character cut to 16 bits.
  void UnicodeChar(int p) {
    const long long code = p < 0 ? p + 65536LL : p;
    if (code == 0) return;
    if (code < 0 || code > 0x10FFFF) {
      Char(0xFFFD);
    } else if (code > 0xFFFF) {
      Char(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
      Char(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      Char(static_cast<char16_t>(code));
    }
  }

  void Char(char16_t ch) {
    const Destination d = State().Dest;
    if (d == Destination::FieldInstruction) {
      // The field instruction is kept as UTF-8, the form HyperlinkTarget parses.
      fieldInstruction_ += WideToUtf8(std::u16string(1, ch));
      return;
    }
    if (d != Destination::Normal) return;
    TextRun() += ch;
  }

  // ---- paragraphs and tables ------------------------------------------------------------------

  void Paragraph() {
    // Pending bytes go in first, so their characters land in the paragraph before it ends.
    FlushBytes();
    EndParagraph();
  }

  // The table level that \trowd and \cellx describe: a nested table's in its properties group.
  int DefsDepth() { return State().NestedTableProps ? std::max(2, State().Para.Depth) : 1; }

  TableBuild& Level(int depth) {
    // Grows levels_ up to depth, so a nested cell can start before its enclosing levels have
    // content; depths outside the range are clamped.
    depth = std::clamp(depth, 1, kMaxTableDepth);
    if (levels_.size() < static_cast<size_t>(depth)) levels_.resize(static_cast<size_t>(depth));
    return levels_[static_cast<size_t>(depth) - 1];
  }

  // Tables nested deeper than depth are complete: each goes into its enclosing cell.
  void CloseNested(int depth) {
    // Ends any unfinished row of the inner table. A table with no rows disappears, and any other
    // becomes a holder paragraph, carrying only Table, in the enclosing level's open cell.
    while (levels_.size() > static_cast<size_t>(std::max(depth, 1))) {
      TableBuild& inner = levels_.back();
      if (!inner.RowCells.empty()) EndRowOf(inner);
      auto rows = std::make_shared<std::vector<TableRow>>(std::move(inner.Rows));
      levels_.pop_back();
      if (rows->empty()) continue;
      ::Paragraph holder;
      holder.Table = std::move(rows);
      levels_.back().CellParagraphs.push_back(std::move(holder));
    }
  }

  // Paragraph properties are those in force at the paragraph's end.
  void EndParagraph() {
    current_.Para = State().Para;
    current_.EndChar = State().Char;
    if (current_.Para.InTable) {
      const int depth = std::clamp(current_.Para.Depth, 1, kMaxTableDepth);
      // Reaching a shallower depth ends the deeper tables first, placing them in the enclosing
      // cell before this paragraph.
      CloseNested(depth);
      Level(depth).CellParagraphs.push_back(std::move(current_));
    } else {
      // A paragraph outside tables ends any open table, which is built before this paragraph.
      FlushTable();
      if (pageBreak_) current_.Para.PageBreakBefore = true;
      pageBreak_ = false;
      Emit(doc_, current_);
    }
    current_ = ::Paragraph();
  }

  void EndCell(int depth) {
    FlushBytes();
    depth = std::clamp(depth, 1, kMaxTableDepth);
    // Nested tables end before the cell, so they come before its last paragraph.
    CloseNested(depth);
    // The cell's last paragraph ends with the cell.
    current_.Para = State().Para;
    // InTable is forced, even for a final paragraph that lacked \intbl.
    current_.Para.InTable = true;
    current_.EndChar = State().Char;
    TableBuild& level = Level(depth);
    level.CellParagraphs.push_back(std::move(current_));
    current_ = ::Paragraph();
    // Every cell holds at least this last paragraph, which may be empty.
    level.RowCells.push_back(std::move(level.CellParagraphs));
    level.CellParagraphs.clear();
  }

  static void EndRowOf(TableBuild& level) {
    TableRow row;
    // The definitions are copied, so later rows without a \trowd reuse them.
    row.Defs = level.RowDefs;
    row.Cells = std::move(level.RowCells);
    level.RowCells.clear();
    // A row with no cells is dropped.
    if (!row.Cells.empty()) level.Rows.push_back(std::move(row));
  }

  void EndRow(int depth) {
    FlushBytes();
    depth = std::clamp(depth, 1, kMaxTableDepth);
    // Text after the last \cell forms one more cell.
    if (!current_.Runs.empty()) EndCell(depth);
    CloseNested(depth);
    EndRowOf(Level(depth));
  }

  void FlushTable() {
    if (levels_.empty()) return;
    // CloseNested(1) first folds every nested table into the top level's cells.
    CloseNested(1);
    TableBuild& top = levels_.front();
    if (!top.CellParagraphs.empty()) {
      // Paragraphs of a cell that never ended: the cell ends with them.
      top.RowCells.push_back(std::move(top.CellParagraphs));
      top.CellParagraphs.clear();
    }
    if (!top.RowCells.empty()) EndRowOf(top);
    std::vector<TableRow> rows;
    rows.swap(top.Rows);
    levels_.clear();
    // Only the outermost table goes to doc_ here; nested ones are built into their cells by Emit.
    if (!rows.empty()) BuildTable(doc_, rows);
  }

  // A cell of a row placed on the table's grid of columns.
  struct PlacedCell {
    // Col and Span are in grid columns. Content is null for a defined cell that never received
    // paragraphs.
    size_t Col, Span; // Span 0: joined to the cell before it (\clmrg)
    CellDef Def;
    const std::vector<::Paragraph>* Content;
  };

  // The columns are the distinct right edges of all rows' cells, as word processors lay tables
  // out: a cell whose edges enclose several columns spans them (a row of fewer, wider cells).
  // Rows without usable edges place their cells one per column.
  static std::vector<std::vector<PlacedCell>> PlaceCells(const std::vector<TableRow>& rows,
                                                         size_t& cols) {
    std::vector<int> edges;
    bool grid = true;
    for (const TableRow& row : rows) {
      // The grid is given up if any row has fewer definitions than cells, or right edges that do
      // not increase.
      if (row.Defs.size() < row.Cells.size()) grid = false;
      int previous = INT_MIN;
      for (const CellDef& d : row.Defs) {
        if (d.Right <= previous) grid = false;
        previous = d.Right;
        edges.push_back(d.Right);
      }
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    grid = grid && !edges.empty();
    std::vector<std::vector<PlacedCell>> placed(rows.size());
    cols = grid ? edges.size() : 0;
    for (size_t r = 0; r < rows.size(); ++r) {
      const TableRow& row = rows[r];
      const size_t count = std::max(row.Cells.size(), row.Defs.size());
      int left = INT_MIN;
      for (size_t k = 0; k < count; ++k) {
        const CellDef d = k < row.Defs.size() ? row.Defs[k] : CellDef();
        PlacedCell cell{k, 1, d, k < row.Cells.size() ? &row.Cells[k] : nullptr};
        if (grid) {
          // Take edges 1000, 2000 and 3000 from one row, and another row with edges 1000 and 3000.
          // The second row's second cell has left 1000, so Col = upper_bound(1000) = 1, end =
          // lower_bound(3000) = 2, and Span = 2.
          cell.Col = static_cast<size_t>(std::upper_bound(edges.begin(), edges.end(), left) -
                                         edges.begin());
          const auto end = static_cast<size_t>(
              std::lower_bound(edges.begin(), edges.end(), d.Right) - edges.begin());
          cell.Span = end >= cell.Col ? end - cell.Col + 1 : 1;
          left = d.Right;
        }
        // For \clmrg, the nearest earlier cell that is not itself merged widens to cover this one.
        // This cell gets Span 0 and is not emitted.
        if (d.Merged) {
          for (size_t b = placed[r].size(); b-- > 0;)
            if (placed[r][b].Span > 0) {
              placed[r][b].Span = cell.Col + cell.Span - placed[r][b].Col;
              break;
            }
          cell.Span = 0;
        }
        placed[r].push_back(cell);
        // Without a grid, the table has as many columns as its widest row has cells.
        if (!grid) cols = std::max(cols, k + 1);
      }
    }
    return placed;
  }

  void BuildTable(TCustomRVData& target, std::vector<TableRow>& rows) {
    size_t cols = 0;
    const std::vector<std::vector<PlacedCell>> placed = PlaceCells(rows, cols);
    // Every row and column comes in; a table beyond the model's cell limit is refused with its
    // message (AddTable) rather than cut short.
    cols = std::max<size_t>(cols, 1);
    // A table with no usable columns still gets one. The cell count is taken in 64 bits before the
    // limit check.
    const long long cells = static_cast<long long>(cols) * static_cast<long long>(rows.size());
    if (cols > static_cast<size_t>(rv_limits::kMaxTableCells) || cells > rv_limits::kMaxTableCells)
      throw rv_limits::ERVLimitError(rv_limits::TooManyTableCellsMessage());
    const int rowCount = static_cast<int>(rows.size());
    TRVTableItemInfo* table =
        target.AddTable(rowCount, static_cast<int>(cols), ParaStyleOf(ParaState()));
    for (int r = 0; r < rowCount; ++r)
      for (const PlacedCell& p : placed[static_cast<size_t>(r)]) {
        // Content goes only to the cell that starts a span. The text of merged or vertically
        // continued cells is dropped, and cells beyond cols are ignored.
        if (p.Span == 0 || p.Def.VMerged || p.Col >= cols || p.Content == nullptr) continue;
        TRVTableCellData* cell = table->Cells(r, static_cast<int>(p.Col));
        if (cell == nullptr) continue; // covered once merged
        for (const ::Paragraph& paragraph : *p.Content)
          Emit(*cell, paragraph);
      }
    // Merges last: the covered cells are empty, so nothing moves.
    auto continues = [&](int r, size_t col) {
      // A later row continues a vertical merge when the cell starting at the same column has
      // \clvmrg.
      for (const PlacedCell& p : placed[static_cast<size_t>(r)])
        if (p.Col == col && p.Span > 0) return p.Def.VMerged;
      return false;
    };
    for (int r = 0; r < rowCount; ++r)
      for (const PlacedCell& p : placed[static_cast<size_t>(r)]) {
        if (p.Span == 0 || p.Def.VMerged || p.Col >= cols) continue;
        // The span is clipped to the grid.
        const int colSpan = static_cast<int>(std::min(p.Span, cols - p.Col));
        int rowSpan = 1;
        // Following rows count while they continue the merge: \clvmgf in row 0 and \clvmrg in rows
        // 1 and 2 at that column give rowSpan 3.
        if (p.Def.VMergeFirst)
          while (r + rowSpan < rowCount && continues(r + rowSpan, p.Col))
            ++rowSpan;
        if (colSpan == 1 && rowSpan == 1) continue;
        // Merges of a damaged file may overlap: the later one does not take place.
        try {
          // A position already covered by an earlier merge is skipped.
          if (table->Cells(r, static_cast<int>(p.Col)) != nullptr)
            table->MergeCells(r, static_cast<int>(p.Col), rowSpan, colSpan);
        } catch (const Exception&) {
        }
      }
  }

  // Entry 0 of the colour table is the automatic colour.
  TColor ColorOf(int index, TColor automatic) const {
    // An index past the table also gives the automatic colour rather than an error.
    if (index <= 0 || static_cast<size_t>(index) >= colors_.size()) return automatic;
    return colors_[static_cast<size_t>(index)];
  }

  // Finds or adds a text style for the formatting. A font number missing from the table falls back
  // to \deff, and an unnamed font keeps TFontInfo's default name.
  int TextStyleOf(const CharState& c) {
    TFontInfo font;
    auto it = fonts_.find(c.Font);
    if (it == fonts_.end()) it = fonts_.find(defaultFont_);
    if (it != fonts_.end() && !it->second.Name.empty()) font.FontName = it->second.Name;
    // Half points become whole points: \fs24 gives 12, and \fs3 gives 1.
    font.Size = std::max(1, c.Size / 2);
    if (c.Bold) font.Style.Include(fsBold);
    if (c.Italic) font.Style.Include(fsItalic);
    if (c.Underline) font.Style.Include(fsUnderline);
    if (c.Strike) font.Style.Include(fsStrikeOut);
    if (c.Caps) font.StyleEx.Include(rvfsAllCaps);
    font.VShift = c.VShift;
    font.Color = ColorOf(c.Color, clWindowText);
    font.BackColor = ColorOf(c.Back, clNone);
    font.CharSpacing = c.Spacing;
    font.CharScale = c.Scale;
    font.Jump = !c.Link.empty();
    // The comparison leaves out these properties, so a style that differs only in them is reused.
    constexpr TRVFontInfoProperties kIgnored{rvfiStyleName,  rvfiNextStyleNo, rvfiUnicode,
                                             rvfiJumpCursor, rvfiHoverColor,  rvfiHoverBackColor,
                                             rvfiCharset,    rvfiProtection,  rvfiBiDiMode};
    const int found = style_.FindTextStyle(font, kIgnored);
    return found >= 0 ? found : style_.AddTextStyle(font);
  }

  // Only these fields go into the style; Emit sets page breaks and list markers on the paragraph
  // itself.
  int ParaStyleOf(const ParaState& p) {
    TParaInfo para;
    para.Alignment = p.Align;
    para.FirstIndent = p.First;
    para.LeftIndent = p.Left;
    para.RightIndent = p.Right;
    para.SpaceBefore = p.Before;
    para.SpaceAfter = p.After;
    para.LineSpacing = p.LineSpacing;
    return style_.FindOrAddParaStyle(para);
  }

  // Resolves \ls through the override table to a \listid, using the \ls number itself when no
  // override exists; an unknown id gets MakeList(false). Levels are padded to 9 by repeating the
  // last, so any \ilvl the reader allows (0 to 8) has a level.
  int ListStyleOf(int ls) {
    auto o = listOverrides_.find(ls);
    const int id = o != listOverrides_.end() ? o->second : ls;
    auto it = lists_.find(id);
    TRVListInfo info = it != lists_.end() ? it->second : TRVStyle::MakeList(false);
    while (info.Levels.size() < 9)
      info.Levels.push_back(info.Levels.empty() ? TRVListLevel() : info.Levels.back());
    const int found = style_.FindListStyle(info);
    return found >= 0 ? found : style_.AddListStyle(info);
  }

  // The paragraph style goes on the first item only; -1 continues the same paragraph.
  void Emit(TCustomRVData& target, const ::Paragraph& p) {
    if (p.Table) {
      BuildTable(target, *p.Table);
      return;
    }
    const int para = ParaStyleOf(p.Para);
    bool start = true;
    for (const Run& run : p.Runs) {
      const int styleNo = TextStyleOf(run.Char);
      if (run.IsPicture) {
        target.AddPictureEx(AnsiString(), run.Picture, start ? para : -1);
      } else {
        // The link target, kept as UTF-8, becomes the item's ANSI tag.
        target.AddNLW(rv_limits::KeepableText(run.Text), styleNo, start ? para : -1,
                      Utf8ToAnsi(run.Char.Link));
      }
      start = false;
    }
    // A paragraph without runs still gets one empty item, so it exists, in its paragraph-mark
    // formatting.
    if (start) target.AddNLW(WideString(), TextStyleOf(p.EndChar), para);
    if (!p.Para.PageBreakBefore && p.Para.List <= 0) return;
    // Both settings apply to the paragraph just added.
    const int paragraph = target.LastParagraphPosition();
    if (p.Para.PageBreakBefore) target.SetParagraphPageBreak(paragraph, true);
    if (p.Para.List > 0)
      target.SetParagraphListMarker(paragraph, ListStyleOf(p.Para.List), p.Para.Level, -1);
  }

  TRVDocument& doc_;
  TRVStyle& style_;
  // A reference: the string must outlive the reader.
  const std::string& rtf_;
  TRVReaderUnicode unicode_;
  size_t pos_ = 0;
  std::vector<GroupState> groups_;
  int skipLeft_ = 0;
  bool pendingStar_ = false;
  std::string pendingBytes_;
  int codePage_ = 1252;
  int defaultFont_ = 0;

  // Keyed by the \f number.
  std::map<int, FontEntry> fonts_;
  int fontNumber_ = 0, fontCodePage_ = 1252;
  std::string fontName_;
  // Index 0 is the table's first entry, the automatic one.
  std::vector<TColor> colors_;
  std::array<int, 3> colorParts_{-1, -1, -1};

  TRVPictureData picture_;
  std::string pictureHex_, pictureBinary_;
  int pictureGoal_[2] = {0, 0};
  int pictureScale_[2] = {100, 100};

  std::string fieldInstruction_;

  // lists_ is keyed by \listid, and listOverrides_ maps each \ls number to its \listid.
  std::map<int, TRVListInfo> lists_;
  std::map<int, int> listOverrides_;
  int overrideListId_ = 0;
  bool inList_ = false, inLevel_ = false, levelTextDone_ = false;
  size_t listDepth_ = 0, levelDepth_ = 0;
  int listId_ = 0, nfc_ = 23;
  std::vector<TRVListLevel> listLevels_;
  TRVListLevel level_;
  std::string levelText_;

  ::Paragraph current_;
  bool pageBreak_ = false;
  // The tables being read, by nesting level (the document's own table first).
  std::vector<TableBuild> levels_;
  // Merge flags gathered for the next \cellx.
  CellDef pendingDef_;
};

} // namespace

std::string SaveRTFToString(const TRVDocument& document, TRVRTFOptions options) {
  // A fresh writer for each save; it holds no state between calls.
  return RtfWriter(document, options).Write();
}

class RtfFormatIO {
public:
  // Reads into a scratch document made for the target, inside an edit scope. Only the model's
  // limit error is caught here; any other exception leaves Load with the target untouched.
  static bool Load(TRVDocument& target, const std::string& rtf, TRVReaderUnicode unicode) {
    TRVStyle sheet(nullptr);
    std::unique_ptr<TRVDocument> scratch = RVScratchIO::Scratch(sheet, target);
    {
      RVScratchEdit edit(*scratch);
      try {
        RtfReader(*scratch, rtf, unicode).Read();
      } catch (const rv_limits::ERVLimitError& e) {
        // Too large for the model: refused with the limit's message, the target as it was.
        RVScratchIO::Refuse(target, e.Message());
        return false;
      }
    }
    // Runs after the edit scope has closed, then the scratch's content moves into the target.
    scratch->ItemsChanged();
    RVScratchIO::Move(target, *scratch);
    return true;
  }
};

bool LoadRTFFromString(TRVDocument& document, const std::string& rtf, TRVReaderUnicode unicode) {
  // compare on a shorter string compares only what is there, so input under five characters is
  // refused too. The prefix is matched case-sensitively.
  if (rtf.compare(0, 5, "{\\rtf") != 0) {
    RVScratchIO::Refuse(document, "no RTF: the text does not begin with {\\rtf");
    return false;
  }
  return RtfFormatIO::Load(document, rtf, unicode);
}

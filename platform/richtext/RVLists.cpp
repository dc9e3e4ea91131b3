/*
 * Turns the list properties stored on block formats into indents and marker text. ListOf is the
 * shared gate: a block counts as a list paragraph only when its ListNo names a list style of the
 * sheet that has levels, and its level is clamped into that style's levels. DocumentListMarkers
 * walks the blocks in order with nine counters per list style and hands them to ListMarkerText,
 * which fills the level's format string through ListCounterText, or remaps bullet and picture text
 * through MarkerDisplayText. The remaining functions scan block formats for the list numbers they
 * carry.
 */
#include "platform/richtext/RVLists.h"

#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVEdit.h"
#include "platform/rtl/CodePages.h"
#include "platform/ui/QtBridge.h"

#include <QFont>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <cctype>

namespace {

// The list and level of a block, or false when it is no paragraph of a list of the sheet.
bool ListOf(const QTextBlockFormat& format, const TRVStyle& style, int& listNo, int& level) {
  if (!format.hasProperty(RVProp::ListNo)) return false;
  listNo = format.intProperty(RVProp::ListNo);
  if (listNo < 0 || listNo >= style.ListStyleCount()) return false;
  const TRVListInfo& list = style.ListStyles(listNo);
  if (list.Levels.empty()) return false;
  // An out-of-range level is pulled to the nearest existing one, e.g. level 7 of a three-level
  // style becomes 2, so callers may index Levels with it directly.
  level = std::clamp(format.intProperty(RVProp::ListLevel), 0,
                     static_cast<int>(list.Levels.size()) - 1);
  return true;
}

WideString Letters(int value, char16_t first) {
  // 1 a, 26 z, 27 aa, ... as spreadsheets count columns.
  WideString text;
  while (value > 0) {
    // Decrementing first makes the digits run 1 to 26 with no zero digit: 28 becomes 27, giving b
    // with 1 left, then 0 giving a, so 28 is ab.
    --value;
    text.insert(text.begin(), static_cast<char16_t>(first + value % 26));
    value /= 26;
  }
  return text;
}

WideString Roman(int value, bool upper) {
  static const std::pair<int, const char*> kDigits[] = {
      {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
      {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
  WideString text;
  // Greedy from the largest value down, with subtractive pairs as digits of their own: 1994 takes
  // m, cm, xc, iv to give mcmxciv. Uppercase shifts each lowercase letter of the table by the case
  // offset.
  for (const auto& [amount, digits] : kDigits)
    while (value >= amount) {
      for (const char* d = digits; *d != 0; ++d)
        text += static_cast<char16_t>(upper ? *d - 'a' + 'A' : *d);
      value -= amount;
    }
  return text;
}

// Symbol fonts: their characters are pictures at places of their own, shown here through the
// Unicode characters that look like them.
bool IsSymbolFont(const TFontInfo& font) {
  if (font.Charset == 2) return true;
  AnsiString name = font.FontName;
  // Lowercased so any capitalisation matches; wingdings matches as a prefix, so names that
  // continue after it count too.
  for (char& c : name)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name == "symbol" || name.rfind("wingdings", 0) == 0;
}

WideString Number(int value) {
  const std::string digits = std::to_string(value);
  return WideString(digits.begin(), digits.end());
}

} // namespace

void ApplyListIndents(QTextBlockFormat& format, const TRVStyle& style) {
  int listNo = 0, level = 0;
  if (!ListOf(format, style, listNo, level)) return;
  const TRVListLevel within =
      WithinLimits(style.ListStyles(listNo)).Levels[static_cast<std::size_t>(level)];
  // The level decides where the text stands; the marker goes in front of it.
  const bool rtl = format.layoutDirection() == Qt::RightToLeft;
  // A right-to-left paragraph starts at its right edge, so the level's left indent becomes the
  // right margin; a negative indent is raised to 0, while the first-line indent is passed
  // unclamped.
  if (rtl)
    format.setRightMargin(std::max(0, within.LeftIndent));
  else
    format.setLeftMargin(std::max(0, within.LeftIndent));
  format.setTextIndent(within.FirstIndent);
}

WideString ListCounterText(int value, TRVListType type) {
  switch (type) {
  case rvlstUpperAlpha:
    // Letters and Roman numerals have no form for zero or negative counters, which fall back to
    // decimal; Roman stops at 3999 because m is the table's largest digit and larger values would
    // only repeat it.
    return value > 0 ? Letters(value, u'A') : Number(value);
  case rvlstLowerAlpha:
    return value > 0 ? Letters(value, u'a') : Number(value);
  case rvlstUpperRoman:
    return value > 0 && value < 4000 ? Roman(value, true) : Number(value);
  case rvlstLowerRoman:
    return value > 0 && value < 4000 ? Roman(value, false) : Number(value);
  default:
    return Number(value);
  }
}

WideString ListMarkerText(const TRVListInfo& list, int level, const int (&counters)[9]) {
  if (level < 0 || level >= static_cast<int>(list.Levels.size())) return {};
  const TRVListLevel& l = list.Levels[static_cast<std::size_t>(level)];
  const WideString format = AnsiToWide(l.FormatString);
  // Bullet and picture levels show their format string itself, no placeholders filled in.
  switch (l.ListType) {
  case rvlstBullet:
  case rvlstUnicodeBullet:
  case rvlstPicture:
  case rvlstImageList:
    return MarkerDisplayText(l, format);
  default:
    break;
  }
  WideString text;
  for (std::size_t i = 0; i < format.size(); ++i) {
    // "%N:s" stands for the counter of level N, written in that level's way.
    if (format[i] == u'%' && i + 3 < format.size() && format[i + 1] >= u'0' &&
        format[i + 1] <= u'8' && format[i + 2] == u':' && format[i + 3] == u's') {
      const int n = format[i + 1] - u'0';
      const TRVListType type = n < static_cast<int>(list.Levels.size())
                                   ? list.Levels[static_cast<std::size_t>(n)].ListType
                                   : rvlstDecimal;
      text += ListCounterText(counters[n], type == rvlstBullet ? rvlstDecimal : type);
      // Together with the loop's increment this passes the whole placeholder.
      i += 3;
      continue;
    }
    text += format[i];
  }
  return text;
}

WideString MarkerDisplayText(const TRVListLevel& level, const WideString& text) {
  if (!IsSymbolFont(level.Font)) return text;
  WideString shown;
  for (char16_t c : text) {
    // The symbol fonts' bullets by their places in those fonts.
    const bool wingdings = level.Font.FontName.find("Wingdings") != AnsiString::npos;
    // Characters above 0xFF go through WideToAnsi and its first byte is compared; characters not
    // in the mapping stay as they are.
    char16_t byte = c <= 0xFF ? c : static_cast<char16_t>(WideToAnsi(WideString(1, c))[0]);
    if (byte == 0xB7)
      shown += wingdings ? u'\u25CF' : u'\u2022';
    else if (byte == 0xA7)
      shown += wingdings ? u'\u25AA' : u'\u00A7';
    else if (byte == 0x6C && wingdings)
      shown += u'\u25CF';
    else if (byte == 0x6E && wingdings)
      shown += u'\u25A0';
    else if (byte == 0xD8 && wingdings)
      shown += u'\u27A2';
    else if (byte == 0xFC && wingdings)
      shown += u'\u2714';
    else
      shown += c;
  }
  return shown;
}

QFont ListMarkerFont(const TFontInfo& info) {
  const TFontInfo f = WithinLimits(info);
  QFont font;
  // A symbol font's characters are shown through their Unicode forms in a text font.
  if (!IsSymbolFont(f)) font.setFamilies(QStringList{ui_bridge::ToQString(f.FontName)});
  // A size of zero or less falls back to 10 points.
  font.setPointSize(std::max(1, f.Size > 0 ? f.Size : 10));
  font.setBold(f.Style.Contains(fsBold));
  font.setItalic(f.Style.Contains(fsItalic));
  font.setUnderline(f.Style.Contains(fsUnderline));
  return font;
}

std::map<int, WideString> DocumentListMarkers(const TRVDocument& document) {
  return DocumentListMarkers(*document.TextDocument(), *document.Style());
}

std::map<int, WideString> DocumentListMarkers(const QTextDocument& text, const TRVStyle& style) {
  std::map<int, WideString> markers;
  // The current counter of each level and whether the level has counted since it was last
  // restarted; zero-initialised, so a fresh level takes its start value on first use.
  struct Counting {
    int Counters[9] = {};
    bool Started[9] = {};
  };
  // Keyed by list number, so different list styles count independently even where their paragraphs
  // interleave.
  std::map<int, Counting> lists;
  for (QTextBlock b = text.begin(); b.isValid(); b = b.next()) {
    const QTextBlockFormat format = b.blockFormat();
    int listNo = 0, level = 0;
    if (!ListOf(format, style, listNo, level)) continue;
    const TRVListInfo& list = style.ListStyles(listNo);
    Counting& c = lists[listNo];
    const int startFrom =
        format.hasProperty(RVProp::ListStartFrom) ? format.intProperty(RVProp::ListStartFrom) : -1;
    // Order of precedence: the paragraph's own start value, then the level's StartFrom for its
    // first paragraph, then one more, stopping at a billion so the counter cannot overflow. With
    // start values 1, levels 0,1,1,0,1 count 1, 1, 2, 2, 1: the second level-0 paragraph cleared
    // the Started flag of level 1.
    if (startFrom >= 0)
      c.Counters[level] = startFrom;
    else if (!c.Started[level])
      c.Counters[level] = list.Levels[static_cast<std::size_t>(level)].StartFrom;
    else if (c.Counters[level] < 1000000000)
      ++c.Counters[level];
    c.Started[level] = true;
    // A level above the deeper ones starts them again.
    for (int deeper = level + 1; deeper < 9; ++deeper)
      c.Started[deeper] = false;
    // Levels above that have not started yet count from their start value.
    for (int upper = 0; upper < level; ++upper)
      if (!c.Started[upper] && upper < static_cast<int>(list.Levels.size()))
        c.Counters[upper] = list.Levels[static_cast<std::size_t>(upper)].StartFrom;
    markers[b.blockNumber()] = ListMarkerText(list, level, c.Counters);
  }
  return markers;
}

WideString ListMarkerOf(const TRVDocument& document, const QTextBlock& block) {
  // Recounts the whole document for one block, because a block's counter depends on every list
  // paragraph before it; each call costs a full pass.
  const std::map<int, WideString> markers = DocumentListMarkers(document);
  const auto found = markers.find(block.blockNumber());
  return found != markers.end() ? found->second : WideString();
}

bool IsListStyleUsed(const TRVDocument& document, int listNo) {
  for (QTextBlock b = document.TextDocument()->begin(); b.isValid(); b = b.next()) {
    const QTextBlockFormat format = b.blockFormat();
    // Compares the stored number alone, so this is true even for a paragraph that ListOf rejects.
    if (format.hasProperty(RVProp::ListNo) && format.intProperty(RVProp::ListNo) == listNo)
      return true;
  }
  return false;
}

std::vector<int> UnusedListStyles(const TRVDocument& document) {
  const int count = document.Style()->ListStyleCount();
  std::vector<bool> used(static_cast<std::size_t>(count), false);
  for (QTextBlock b = document.TextDocument()->begin(); b.isValid(); b = b.next()) {
    const QTextBlockFormat format = b.blockFormat();
    if (!format.hasProperty(RVProp::ListNo)) continue;
    const int listNo = format.intProperty(RVProp::ListNo);
    // Numbers outside the sheet's styles are ignored, so the result holds only indexes 0 to
    // count-1, ascending.
    if (listNo >= 0 && listNo < count) used[static_cast<std::size_t>(listNo)] = true;
  }
  std::vector<int> unused;
  for (int i = 0; i < count; ++i)
    if (!used[static_cast<std::size_t>(i)]) unused.push_back(i);
  return unused;
}

// ---------------------------------------------------------------------------------------------
// The editor's list operations: one undo step each, with the editor's notifications.

void TRVEdit::ApplyListStyle(int listNo, int level, int startFrom, bool useStart) {
  Edit([&] { RVData().ApplyListStyle(listNo, level, startFrom, useStart); });
}

void TRVEdit::RemoveLists() {
  Edit([&] { RVData().RemoveLists(); });
}

void TRVEdit::ChangeListLevels(int delta) {
  Edit([&] { RVData().ChangeListLevels(delta); });
}

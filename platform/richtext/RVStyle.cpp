/*
 * Keeps a style sheet's three tables of text, paragraph and list styles and finds styles in them
 * by content. Each style that goes in through the Add calls is first clamped to the model's limits
 * with WithinLimits, and the index accessors throw EListError for positions outside a table.
 * Lookups go through a hash index per table that is built lazily on the first Find after it went
 * stale: a writable accessor, a reset, clearing or AssignStyles marks it stale, while the Add
 * calls extend an already built index in place. Equal styles must hash alike, so each HashOf mixes
 * only fields that its IsEqual compares.
 */
#include "platform/richtext/RVStyle.h"

#include "platform/richtext/RVLimits.h"
#include "platform/rtl/Exceptions.h"

#include <cctype>

namespace {

// Bounds-checked element access shared by the three tables: a negative or too large index throws
// EListError carrying that index instead of reading outside the vector.
template <class Vector> auto& At(Vector& items, int index) {
  if (index < 0 || index >= static_cast<int>(items.size()))
    throw EListError(FormatErrorText(SListIndexError(), {index}));
  return items[static_cast<std::size_t>(index)];
}

// Compares one font property of two styles. Font names go through SameText, and each style flag is
// compared on its own, so other flags in the set do not count.
bool SameFontPart(const TFontInfo& a, const TFontInfo& b, TRVFontInfoProperty property) {
  switch (property) {
  case rvfiFontName:
    return SameText(a.FontName, b.FontName);
  case rvfiSize:
    return a.Size == b.Size;
  case rvfiCharset:
    return a.Charset == b.Charset;
  case rvfiBold:
    return a.Style.Contains(fsBold) == b.Style.Contains(fsBold);
  case rvfiItalic:
    return a.Style.Contains(fsItalic) == b.Style.Contains(fsItalic);
  case rvfiUnderline:
    return a.Style.Contains(fsUnderline) == b.Style.Contains(fsUnderline);
  case rvfiStrikeOut:
    return a.Style.Contains(fsStrikeOut) == b.Style.Contains(fsStrikeOut);
  case rvfiOverline:
    return a.StyleEx.Contains(rvfsOverline) == b.StyleEx.Contains(rvfsOverline);
  case rvfiAllCaps:
    return a.StyleEx.Contains(rvfsAllCaps) == b.StyleEx.Contains(rvfsAllCaps);
  case rvfiVShift:
    return a.VShift == b.VShift;
  case rvfiColor:
    return a.Color == b.Color;
  case rvfiBackColor:
    return a.BackColor == b.BackColor;
  case rvfiJump:
    return a.Jump == b.Jump;
  case rvfiHoverColor:
    return a.HoverColor == b.HoverColor;
  case rvfiHoverBackColor:
    return a.HoverBackColor == b.HoverBackColor;
  case rvfiCharScale:
    return a.CharScale == b.CharScale;
  case rvfiCharSpacing:
    return a.CharSpacing == b.CharSpacing;
  case rvfiBiDiMode:
    return a.BiDiMode == b.BiDiMode;
  case rvfiProtection:
    return a.Protection == b.Protection;
  case rvfiNextStyleNo:
    return a.NextStyleNo == b.NextStyleNo;
  case rvfiUnicode:
    return a.Unicode == b.Unicode;
  case rvfiStyleName:
    return a.StyleName == b.StyleName;
  case rvfiJumpCursor:
    return a.JumpCursor == b.JumpCursor;
  }
  // A value outside the listed properties counts as equal.
  return true;
}

// Copies one property from `from` into `to`. For a style flag only that flag is set or cleared,
// and the rest of the set stays as `to` had it.
void CopyFontPart(TFontInfo& to, const TFontInfo& from, TRVFontInfoProperty property) {
  auto copyStyle = [&](TFontStyle s) {
    if (from.Style.Contains(s))
      to.Style.Include(s);
    else
      to.Style.Exclude(s);
  };
  auto copyStyleEx = [&](TRVFontStyle s) {
    if (from.StyleEx.Contains(s))
      to.StyleEx.Include(s);
    else
      to.StyleEx.Exclude(s);
  };
  switch (property) {
  case rvfiFontName:
    to.FontName = from.FontName;
    break;
  case rvfiSize:
    to.Size = from.Size;
    break;
  case rvfiCharset:
    to.Charset = from.Charset;
    break;
  case rvfiBold:
    copyStyle(fsBold);
    break;
  case rvfiItalic:
    copyStyle(fsItalic);
    break;
  case rvfiUnderline:
    copyStyle(fsUnderline);
    break;
  case rvfiStrikeOut:
    copyStyle(fsStrikeOut);
    break;
  case rvfiOverline:
    copyStyleEx(rvfsOverline);
    break;
  case rvfiAllCaps:
    copyStyleEx(rvfsAllCaps);
    break;
  case rvfiVShift:
    to.VShift = from.VShift;
    break;
  case rvfiColor:
    to.Color = from.Color;
    break;
  case rvfiBackColor:
    to.BackColor = from.BackColor;
    break;
  case rvfiJump:
    to.Jump = from.Jump;
    break;
  case rvfiHoverColor:
    to.HoverColor = from.HoverColor;
    break;
  case rvfiHoverBackColor:
    to.HoverBackColor = from.HoverBackColor;
    break;
  case rvfiCharScale:
    to.CharScale = from.CharScale;
    break;
  case rvfiCharSpacing:
    to.CharSpacing = from.CharSpacing;
    break;
  case rvfiBiDiMode:
    to.BiDiMode = from.BiDiMode;
    break;
  case rvfiProtection:
    to.Protection = from.Protection;
    break;
  case rvfiNextStyleNo:
    to.NextStyleNo = from.NextStyleNo;
    break;
  case rvfiUnicode:
    to.Unicode = from.Unicode;
    break;
  case rvfiStyleName:
    to.StyleName = from.StyleName;
    break;
  case rvfiJumpCursor:
    to.JumpCursor = from.JumpCursor;
    break;
  }
}

// The property loops run over the enumerator values 0 through rvfiJumpCursor.
constexpr int kFontPropertyCount = rvfiJumpCursor + 1;

} // namespace

// Two styles are equal when every property outside `ignore` matches. Ignoring rvfiStyleName
// compares only the look.
bool TFontInfo::IsEqual(const TFontInfo& other, TRVFontInfoProperties ignore) const {
  for (int p = 0; p < kFontPropertyCount; ++p) {
    auto property = static_cast<TRVFontInfoProperty>(p);
    if (!ignore.Contains(property) && !SameFontPart(*this, other, property)) return false;
  }
  return true;
}

// VisibleBorders is compared element by element over the whole array.
bool TRVBorder::operator==(const TRVBorder& o) const {
  return Style == o.Style && Width == o.Width && InternalWidth == o.InternalWidth &&
         Color == o.Color && BorderOffsets == o.BorderOffsets &&
         std::equal(std::begin(VisibleBorders), std::end(VisibleBorders),
                    std::begin(o.VisibleBorders));
}

bool TRVBackgroundRect::operator==(const TRVBackgroundRect& o) const {
  return Color == o.Color && BorderOffsets == o.BorderOffsets;
}

// With withName false only the paragraph's form is compared and StyleName is left out.
bool TParaInfo::IsEqual(const TParaInfo& o, bool withName) const {
  return Alignment == o.Alignment && FirstIndent == o.FirstIndent && LeftIndent == o.LeftIndent &&
         RightIndent == o.RightIndent && SpaceBefore == o.SpaceBefore &&
         SpaceAfter == o.SpaceAfter && LineSpacing == o.LineSpacing &&
         LineSpacingType == o.LineSpacingType && Options == o.Options && Border == o.Border &&
         Background == o.Background && Tabs == o.Tabs && BiDiMode == o.BiDiMode &&
         NextParaNo == o.NextParaNo && (!withName || StyleName == o.StyleName);
}

bool TRVListLevel::operator==(const TRVListLevel& o) const {
  return ListType == o.ListType && FormatString == o.FormatString && LeftIndent == o.LeftIndent &&
         FirstIndent == o.FirstIndent && MarkerIndent == o.MarkerIndent &&
         StartFrom == o.StartFrom && Font.IsEqual(o.Font);
}

bool TRVListInfo::IsEqual(const TRVListInfo& o, bool withName) const {
  return Levels == o.Levels && OneLevelPreview == o.OneLevelPreview &&
         (!withName || StyleName == o.StyleName);
}

RP_IMPLEMENT_CLASS(TRVStyle, TComponent) {}

// A new sheet holds one text style named Normal, one default paragraph style and no list styles.
TRVStyle::TRVStyle(TComponent* owner) : TComponent(owner) {
  ResetTextStyles();
  ResetParaStyles();
}

TRVStyle::~TRVStyle() = default;

namespace {

// Folds value into hash in the hash_combine manner, so the result depends on the order of the
// calls.
void Mix(std::size_t& hash, std::size_t value) {
  hash ^= value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
}

// Mixes the length first and then each byte. With foldCase set, ASCII letters are upper-cased and
// every byte at or above 0x80 mixes in as 0x80.
void MixText(std::size_t& hash, const AnsiString& text, bool foldCase) {
  Mix(hash, text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    // Names compare without regard to case: only ASCII letters fold here, other letters hash
    // alike, and the comparison decides.
    if (foldCase) byte = byte >= 0x80 ? 0x80 : static_cast<unsigned char>(std::toupper(byte));
    Mix(hash, byte);
  }
}

// Hashes of what IsEqual compares (without the style name).
std::size_t HashOf(const TFontInfo& f) {
  // The font name is mixed case-folded, because SameFontPart compares it with SameText. StyleName
  // is left out, so styles that differ only in name share a bucket and IsEqual decides between
  // them.
  std::size_t h = 0;
  MixText(h, f.FontName, true);
  for (long long v :
       {static_cast<long long>(f.Size), static_cast<long long>(f.Charset),
        static_cast<long long>(f.Style.Bits()), static_cast<long long>(f.StyleEx.Bits()),
        static_cast<long long>(f.VShift), static_cast<long long>(f.Color),
        static_cast<long long>(f.BackColor), static_cast<long long>(f.HoverColor),
        static_cast<long long>(f.HoverBackColor), static_cast<long long>(f.CharScale),
        static_cast<long long>(f.CharSpacing), static_cast<long long>(f.BiDiMode),
        static_cast<long long>(f.Protection.Bits()), static_cast<long long>(f.Jump),
        static_cast<long long>(f.JumpCursor), static_cast<long long>(f.NextStyleNo),
        static_cast<long long>(f.Unicode)})
    Mix(h, static_cast<std::size_t>(v));
  return h;
}

// Only part of the compared fields is mixed in (border style and width, background colour, the
// number of tabs, no name). Styles that differ elsewhere collide, and IsEqual separates them.
std::size_t HashOf(const TParaInfo& p) {
  std::size_t h = 0;
  for (int v : {static_cast<int>(p.Alignment), p.FirstIndent, p.LeftIndent, p.RightIndent,
                p.SpaceBefore, p.SpaceAfter, p.LineSpacing, static_cast<int>(p.LineSpacingType),
                static_cast<int>(p.Options.Bits()), static_cast<int>(p.Border.Style),
                p.Border.Width, static_cast<int>(p.Background.Color), static_cast<int>(p.BiDiMode),
                p.NextParaNo, static_cast<int>(p.Tabs.size())})
    Mix(h, static_cast<std::size_t>(v));
  return h;
}

std::size_t HashOf(const TRVListInfo& l) {
  // Starts from OneLevelPreview and mixes the level count and each level's type, left indent and
  // format string. The format string is not folded because the level comparison uses == on it.
  std::size_t h = l.OneLevelPreview;
  Mix(h, l.Levels.size());
  for (const TRVListLevel& level : l.Levels) {
    Mix(h, static_cast<std::size_t>(level.ListType));
    Mix(h, static_cast<std::size_t>(level.LeftIndent));
    MixText(h, level.FormatString, false);
  }
  return h;
}

// The hash of what IsEqual compares when it ignores some properties: those are set to a fresh
// style's.
std::size_t HashOf(const TFontInfo& f, TRVFontInfoProperties ignore) {
  // When nothing beyond the style name is ignored, the plain hash already fits. For example, with
  // rvfiColor ignored, a red style and a blue style that are otherwise alike both get a fresh
  // style's colour and so hash alike.
  if ((ignore - TRVFontInfoProperties{rvfiStyleName}).Bits() == 0) return HashOf(f);
  TFontInfo kept = f;
  const TFontInfo fresh;
  for (int p = 0; p < kFontPropertyCount; ++p)
    if (ignore.Contains(static_cast<TRVFontInfoProperty>(p)))
      CopyFontPart(kept, fresh, static_cast<TRVFontInfoProperty>(p));
  return HashOf(kept);
}

// On the first call after `built` went false, builds the hash-to-position index over all styles;
// after that, only the candidates under the wanted hash are checked. Among equal candidates the
// lowest position wins, as in a scan from the front, and -1 means none was found.
template <class Style, class Equal, class Hash = std::size_t (*)(const Style&)>
int FindIndexed(const std::vector<Style>& styles, std::unordered_multimap<std::size_t, int>& index,
                bool& built, const Style& wanted, Equal equal, Hash hash = &HashOf) {
  if (!built) {
    index.clear();
    index.reserve(styles.size());
    for (std::size_t i = 0; i < styles.size(); ++i)
      index.emplace(hash(styles[i]), static_cast<int>(i));
    built = true;
  }
  int found = -1;
  auto [from, to] = index.equal_range(hash(wanted));
  for (auto it = from; it != to; ++it)
    if ((found < 0 || it->second < found) &&
        equal(styles[static_cast<std::size_t>(it->second)], wanted))
      found = it->second;
  return found;
}

} // namespace

// Clamps the numeric font values through rv_limits; the other fields pass unchanged.
TFontInfo WithinLimits(TFontInfo f) {
  using namespace rv_limits;
  f.Size = ClampFontSize(f.Size);
  f.VShift = ClampLength(f.VShift);
  f.CharScale = ClampExtent(f.CharScale);
  f.CharSpacing = ClampLength(f.CharSpacing);
  return f;
}

// Each length of the paragraph, the offsets of its border and background, and each tab position
// are clamped the same way.
TParaInfo WithinLimits(TParaInfo p) {
  using namespace rv_limits;
  for (int* v :
       {&p.FirstIndent, &p.LeftIndent, &p.RightIndent, &p.SpaceBefore, &p.SpaceAfter,
        &p.LineSpacing, &p.Border.Width, &p.Border.InternalWidth, &p.Border.BorderOffsets.Left,
        &p.Border.BorderOffsets.Top, &p.Border.BorderOffsets.Right, &p.Border.BorderOffsets.Bottom,
        &p.Background.BorderOffsets.Left, &p.Background.BorderOffsets.Top,
        &p.Background.BorderOffsets.Right, &p.Background.BorderOffsets.Bottom})
    *v = ClampLength(*v);
  for (TRVTabInfo& tab : p.Tabs)
    tab.Position = ClampLength(tab.Position);
  return p;
}

// Clamps each level's three indents and its marker font.
TRVListInfo WithinLimits(TRVListInfo l) {
  using namespace rv_limits;
  for (TRVListLevel& level : l.Levels) {
    level.LeftIndent = ClampLength(level.LeftIndent);
    level.FirstIndent = ClampLength(level.FirstIndent);
    level.MarkerIndent = ClampLength(level.MarkerIndent);
    level.Font = WithinLimits(level.Font);
  }
  return l;
}

// A writable reference lets the caller change the style, so both text indexes go stale first and
// are rebuilt on the next Find.
TFontInfo& TRVStyle::TextStyles(int index) {
  textIndex_.built = textIndexIgnoring_.built = false;
  return At(textStyles_, index);
}
// The const accessors leave the indexes as they are.
const TFontInfo& TRVStyle::TextStyles(int index) const {
  return At(textStyles_, index);
}
// A writable reference marks the paragraph index stale, as for text styles.
TParaInfo& TRVStyle::ParaStyles(int index) {
  paraIndex_.built = false;
  return At(paraStyles_, index);
}
const TParaInfo& TRVStyle::ParaStyles(int index) const {
  return At(paraStyles_, index);
}
// A writable reference marks the list index stale.
TRVListInfo& TRVStyle::ListStyles(int index) {
  listIndex_.built = false;
  return At(listStyles_, index);
}
const TRVListInfo& TRVStyle::ListStyles(int index) const {
  return At(listStyles_, index);
}

// Appends the clamped style. A built index gets the new entry rather than being rebuilt; the
// ignoring index hashes it with the ignore set it was built for. Returns the new style's position.
int TRVStyle::AddTextStyle(const TFontInfo& style) {
  textStyles_.push_back(WithinLimits(style));
  if (textIndex_.built)
    textIndex_.numbers.emplace(HashOf(textStyles_.back()), TextStyleCount() - 1);
  if (textIndexIgnoring_.built)
    textIndexIgnoring_.numbers.emplace(
        HashOf(textStyles_.back(), TRVFontInfoProperties::FromBits(textIndexIgnoring_.ignored)),
        TextStyleCount() - 1);
  Changed();
  return TextStyleCount() - 1;
}

// Works like AddTextStyle, with a single paragraph index to keep current.
int TRVStyle::AddParaStyle(const TParaInfo& style) {
  paraStyles_.push_back(WithinLimits(style));
  if (paraIndex_.built)
    paraIndex_.numbers.emplace(HashOf(paraStyles_.back()), ParaStyleCount() - 1);
  Changed();
  return ParaStyleCount() - 1;
}

int TRVStyle::AddListStyle(const TRVListInfo& style) {
  listStyles_.push_back(WithinLimits(style));
  if (listIndex_.built)
    listIndex_.numbers.emplace(HashOf(listStyles_.back()), ListStyleCount() - 1);
  Changed();
  return ListStyleCount() - 1;
}

// Two text indexes exist: one for lookups that ignore at most the style name, and one for a single
// other ignore set at a time.
int TRVStyle::FindTextStyle(const TFontInfo& style, TRVFontInfoProperties ignore) const {
  const auto equal = [ignore](const TFontInfo& a, const TFontInfo& b) {
    return a.IsEqual(b, ignore);
  };
  // The ignore set without the name, as bits. Zero selects the plain index, whose hash leaves the
  // name out anyway.
  const std::uint64_t beyondName = (ignore - TRVFontInfoProperties{rvfiStyleName}).Bits();
  if (beyondName == 0)
    return FindIndexed(textStyles_, textIndex_.numbers, textIndex_.built, style, equal);
  // The readers look up every format of a file with the properties they do not read ignored.
  if (textIndexIgnoring_.ignored != beyondName) textIndexIgnoring_.built = false;
  textIndexIgnoring_.ignored = beyondName;
  return FindIndexed(textStyles_, textIndexIgnoring_.numbers, textIndexIgnoring_.built, style,
                     equal, [ignore](const TFontInfo& f) { return HashOf(f, ignore); });
}

// Returns the lowest position whose style TParaInfo::IsEqual, called with its default arguments,
// finds equal, or -1.
int TRVStyle::FindParaStyle(const TParaInfo& style) const {
  return FindIndexed(paraStyles_, paraIndex_.numbers, paraIndex_.built, style,
                     [](const TParaInfo& a, const TParaInfo& b) { return a.IsEqual(b); });
}

int TRVStyle::FindListStyle(const TRVListInfo& style) const {
  return FindIndexed(listStyles_, listIndex_.numbers, listIndex_.built, style,
                     [](const TRVListInfo& a, const TRVListInfo& b) { return a.IsEqual(b); });
}

// Starts from the base style, which must exist because the accessor throws otherwise. It takes
// from `style` only the properties in `mask` and looks for an existing style with the resulting
// look.
int TRVStyle::FindSuchStyle(int baseStyleNo, const TFontInfo& style,
                            TRVFontInfoProperties mask) const {
  TFontInfo wanted = TextStyles(baseStyleNo);
  for (int p = 0; p < kFontPropertyCount; ++p)
    if (mask.Contains(static_cast<TRVFontInfoProperty>(p)))
      CopyFontPart(wanted, style, static_cast<TRVFontInfoProperty>(p));
  // The name is no visible property: a converted style may find any equally looking one.
  return FindTextStyle(wanted, TRVFontInfoProperties{rvfiStyleName});
}

// Clamps before the lookup, so a stored style is found even for values that adding would clamp. A
// style found by its look alone is reused even when its name differs.
int TRVStyle::FindOrAddTextStyle(const TFontInfo& style) {
  const TFontInfo within = WithinLimits(style);
  int found = FindTextStyle(within, TRVFontInfoProperties{rvfiStyleName});
  return found >= 0 ? found : AddTextStyle(within);
}

// Same as FindOrAddTextStyle, with FindParaStyle doing the lookup.
int TRVStyle::FindOrAddParaStyle(const TParaInfo& style) {
  const TParaInfo within = WithinLimits(style);
  int found = FindParaStyle(within);
  return found >= 0 ? found : AddParaStyle(within);
}

int TRVStyle::FindOrAddListStyle(const TRVListInfo& style) {
  const TRVListInfo within = WithinLimits(style);
  int found = FindListStyle(within);
  return found >= 0 ? found : AddListStyle(within);
}

// Builds a list of nine levels without adding it. Level n gets left indent 24·(n+1), marker indent
// 24·n and first indent -12; for example, level 2 has left indent 72 and marker indent 48.
// Numbered levels get the format "%n:s." ("%0:s." on level 0), and bullet levels get a fixed
// marker string in the Symbol font.
TRVListInfo TRVStyle::MakeList(bool numbered) {
  TRVListInfo list;
  list.StyleName = numbered ? "Numbered List" : "Bulleted List";
  for (int level = 0; level < 9; ++level) {
    TRVListLevel l;
    l.ListType = numbered ? rvlstDecimal : rvlstBullet;
    l.FormatString = numbered ? "%" + std::to_string(level) + ":s." : AnsiString("\xB7");
    l.LeftIndent = 24 * (level + 1);
    l.FirstIndent = -12;
    l.MarkerIndent = 24 * level;
    if (!numbered) l.Font.FontName = "Symbol";
    list.Levels.push_back(l);
  }
  return list;
}

// Leaves exactly one text style, a default one named Normal, and marks both text indexes stale.
void TRVStyle::ResetTextStyles() {
  textIndex_.built = textIndexIgnoring_.built = false;
  textStyles_.assign(1, TFontInfo{});
  textStyles_[0].StyleName = "Normal";
  Changed();
}

// Leaves exactly one default paragraph style.
void TRVStyle::ResetParaStyles() {
  paraIndex_.built = false;
  paraStyles_.assign(1, TParaInfo{});
  Changed();
}

// Unlike the other two tables, the list table is left empty.
void TRVStyle::ClearListStyles() {
  listIndex_.built = false;
  listStyles_.clear();
  Changed();
}

// Copies the three tables, both colours and spacesInTab. The source's indexes are not taken: this
// sheet's indexes go stale and are rebuilt on demand.
void TRVStyle::AssignStyles(const TRVStyle& source) {
  textStyles_ = source.textStyles_;
  paraStyles_ = source.paraStyles_;
  listStyles_ = source.listStyles_;
  textIndex_.built = textIndexIgnoring_.built = paraIndex_.built = listIndex_.built = false;
  color_ = source.color_;
  hoverColor_ = source.hoverColor_;
  spacesInTab_ = source.spacesInTab_;
  Changed();
}

// The add, reset, clear and assign calls end here and fire OnChange with the sheet as sender.
// Changes made through the writable accessors do not fire it.
void TRVStyle::Changed() {
  OnChange(this);
}

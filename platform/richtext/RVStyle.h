#pragma once
// The numbered style sheet of rich-text documents: text styles, paragraph styles and list styles
// with their levels. Items and paragraphs refer to styles by number, so a style keeps its number
// for the sheet's life; new styles are appended.
#include "platform/richtext/RVTypes.h"
#include "platform/rtl/Components.h"
#include "platform/rtl/Events.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Graphics.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

// Properties of a text style, for comparisons that ignore some of them.
enum TRVFontInfoProperty {
  rvfiFontName,
  rvfiSize,
  rvfiCharset,
  rvfiBold,
  rvfiItalic,
  rvfiUnderline,
  rvfiStrikeOut,
  rvfiOverline,
  rvfiAllCaps,
  rvfiVShift,
  rvfiColor,
  rvfiBackColor,
  rvfiJump,
  rvfiHoverColor,
  rvfiHoverBackColor,
  rvfiCharScale,
  rvfiCharSpacing,
  rvfiBiDiMode,
  rvfiProtection,
  rvfiNextStyleNo,
  rvfiUnicode,
  rvfiStyleName,
  rvfiJumpCursor
};
using TRVFontInfoProperties = TSet<TRVFontInfoProperty>;
constexpr TRVFontInfoProperties RVAllFontInfoProperties =
    TRVFontInfoProperties::FromBits((1u << 23) - 1);

struct TFontInfo {
  AnsiString FontName = "Arial";
  int Size = 10;   // points
  int Charset = 1; // DEFAULT_CHARSET
  TFontStyles Style;
  TRVFontStyles StyleEx;
  int VShift = 0; // percent of the font height, positive raises
  TColor Color = clWindowText;
  TColor BackColor = clNone;
  TColor HoverColor = clNone;
  TColor HoverBackColor = clNone;
  int CharScale = 100; // percent
  int CharSpacing = 0; // pixels
  TRVBiDiMode BiDiMode = rvbdUnspecified;
  TRVProtectOptions Protection;
  bool Jump = false;    // a hypertext link
  int JumpCursor = 101; // crJump
  int NextStyleNo = -1; // style after Enter; -1 keeps the style
  bool Unicode = true;
  AnsiString StyleName = "Font Style";

  // Equal in every property outside `ignore`.
  bool IsEqual(const TFontInfo& other, TRVFontInfoProperties ignore = {}) const;
};

struct TRVBorder {
  TRVBorderStyle Style = rvbNone;
  int Width = 1;
  int InternalWidth = 1;
  TColor Color = clWindowText;
  TRect BorderOffsets{0, 0, 0, 0};
  // Sides drawn, in TRVBorderSide order.
  bool VisibleBorders[4] = {true, true, true, true};
  bool operator==(const TRVBorder&) const;
};

struct TRVBackgroundRect {
  TColor Color = clNone;
  TRect BorderOffsets{0, 0, 0, 0};
  bool operator==(const TRVBackgroundRect&) const;
};

struct TRVTabInfo {
  int Position = 0; // pixels
  TRVTabAlign Align = rvtaLeft;
  AnsiString Leader;
  bool operator==(const TRVTabInfo&) const = default;
};

struct TParaInfo {
  TRVAlignment Alignment = rvaLeft;
  int FirstIndent = 0;
  int LeftIndent = 0;
  int RightIndent = 0;
  int SpaceBefore = 0;
  int SpaceAfter = 0;
  int LineSpacing = 100;
  TRVLineSpacingType LineSpacingType = rvlsPercent;
  TRVParaOptions Options;
  TRVBorder Border;
  TRVBackgroundRect Background;
  std::vector<TRVTabInfo> Tabs;
  TRVBiDiMode BiDiMode = rvbdUnspecified;
  int NextParaNo = -1;
  AnsiString StyleName = "Paragraph Style";

  // Equal in every property; the style name counts only when `withName`.
  bool IsEqual(const TParaInfo& other, bool withName = false) const;
};

struct TRVListLevel {
  TRVListType ListType = rvlstBullet;
  // The marker's text: a bullet character, or a pattern where "%0:s".."%8:s" stand for the
  // counters of levels 0..8 ("%0:s.").
  AnsiString FormatString = "\xB7";
  int LeftIndent = 24;
  int FirstIndent = -12;
  int MarkerIndent = 0;
  int StartFrom = 1;
  TFontInfo Font; // the marker's font
  bool operator==(const TRVListLevel& other) const;
};

struct TRVListInfo {
  std::vector<TRVListLevel> Levels;
  bool OneLevelPreview = false;
  AnsiString StyleName = "List Style";
  bool IsEqual(const TRVListInfo& other, bool withName = false) const;
};

// The same style with its numbers brought within the document limits (RVLimits.h): what the
// sheet keeps and the document format writes.
TFontInfo WithinLimits(TFontInfo style);
TParaInfo WithinLimits(TParaInfo style);
TRVListInfo WithinLimits(TRVListInfo style);

class TRVStyle : public TComponent {
  RP_DECLARE_CLASS(TRVStyle)
public:
  explicit TRVStyle(TComponent* owner = nullptr);
  ~TRVStyle() override;

  // Collections: index access raises EListError out of range. A style reached for writing
  // leaves the limits to the caller: the documents show and save it within them.
  int TextStyleCount() const { return static_cast<int>(textStyles_.size()); }
  TFontInfo& TextStyles(int index);
  const TFontInfo& TextStyles(int index) const;
  int ParaStyleCount() const { return static_cast<int>(paraStyles_.size()); }
  TParaInfo& ParaStyles(int index);
  const TParaInfo& ParaStyles(int index) const;
  int ListStyleCount() const { return static_cast<int>(listStyles_.size()); }
  TRVListInfo& ListStyles(int index);
  const TRVListInfo& ListStyles(int index) const;

  // Appending returns the new style's number; the style enters within the limits.
  int AddTextStyle(const TFontInfo& style);
  int AddParaStyle(const TParaInfo& style);
  int AddListStyle(const TRVListInfo& style);
  // The first style equal to `style` (ignoring the properties in `ignore`), or -1.
  int FindTextStyle(const TFontInfo& style, TRVFontInfoProperties ignore = {}) const;
  int FindParaStyle(const TParaInfo& style) const;
  int FindListStyle(const TRVListInfo& style) const;
  // Like FindTextStyle, but the style that the properties outside `mask` are taken from is
  // `baseStyleNo`: a style like the base with the masked properties of `style`.
  int FindSuchStyle(int baseStyleNo, const TFontInfo& style, TRVFontInfoProperties mask) const;
  int FindOrAddTextStyle(const TFontInfo& style);
  int FindOrAddParaStyle(const TParaInfo& style);
  int FindOrAddListStyle(const TRVListInfo& style);
  // Fills a list style with the nine levels of a bulleted or numbered list.
  static TRVListInfo MakeList(bool numbered);

  void ResetTextStyles(); // one default style, "Normal"
  void ResetParaStyles(); // one default style
  void ClearListStyles();
  // Keeps the styles whose entry in a map is not -1, at the number the entry gives (the kept
  // ones in their order, from 0); next-style numbers follow their styles (RVStyleCleanup.cpp).
  void KeepStyles(const std::vector<int>& textMap, const std::vector<int>& paraMap,
                  const std::vector<int>& listMap);
  // Replaces the whole sheet by a copy of `source`'s styles and colours.
  void AssignStyles(const TRVStyle& source);

  TColor Color() const { return color_; }
  void SetColor(TColor value) {
    color_ = value;
    Changed();
  }
  TColor HoverColor() const { return hoverColor_; }
  void SetHoverColor(TColor value) { hoverColor_ = value; }
  TColor CheckpointColor() const { return checkpointColor_; }
  void SetCheckpointColor(TColor value) { checkpointColor_ = value; }
  TColor PageBreakColor() const { return pageBreakColor_; }
  void SetPageBreakColor(TColor value) { pageBreakColor_ = value; }
  bool FullRedraw() const { return fullRedraw_; }
  void SetFullRedraw(bool value) { fullRedraw_ = value; }
  // Tab typed in an editor: this many spaces (0: a tab character). Within 0..kMaxSpacesInTab.
  static constexpr int kMaxSpacesInTab = 64;
  int SpacesInTab() const { return spacesInTab_; }
  void SetSpacesInTab(int value) {
    spacesInTab_ = value < 0 ? 0 : value > kMaxSpacesInTab ? kMaxSpacesInTab : value;
  }

  // Raised after any change of a style (documents refresh the formats they show). The counter
  // lets a document tell whether its formats are current.
  TEvent<void(TObject*)> OnChange;
  void Changed();

private:
  std::vector<TFontInfo> textStyles_;
  std::vector<TParaInfo> paraStyles_;
  std::vector<TRVListInfo> listStyles_;
  TColor color_ = clWindow;
  TColor hoverColor_ = clNone;
  TColor checkpointColor_ = clGreen;
  TColor pageBreakColor_ = clBtnShadow;
  bool fullRedraw_ = false;
  int spacesInTab_ = 0;
  // Find-or-add on sheets of many thousand styles: style numbers by a hash of what the equality
  // compares. A style reached for writing drops its collection's index; the next find builds it
  // again.
  struct Index {
    std::unordered_multimap<std::size_t, int> numbers;
    bool built = false;
    std::uint64_t ignored = 0; // the text properties besides the name that the hash leaves out
  };
  mutable Index textIndex_, textIndexIgnoring_, paraIndex_, listIndex_;
};

#pragma once
// The HTML label: a label that renders a small HTML dialect (bold, italic, underline, strike-out,
// fonts and colours, line breaks, paragraphs with alignment, indent and background, bullet
// lists, highlight, shadow, sub- and superscript, an error wave line, rotated text, system-icon
// pictures and links), sizes itself to its text and opens a clicked link.
//
// The renderer is a two-pass line layout: each line is measured, then aligned and drawn; the
// same engine without drawing answers which link lies under a point.
#include "platform/rtl/StringLists.h"
#include "platform/ui/Controls.h"
#include "platform/ui/StdCtrls.h"

#include <memory>

// Puts outside text (messages, file names) into markup: "&", "<" and ">" become their entities,
// so the text shows as it is and never opens a tag.
AnsiString HTMLEscape(const AnsiString& text);

// "#RRGGBB" (upper-case hexadecimal digits; anything else counts as 0) as a colour.
TColor HTMLColorByHex(const AnsiString& value);
// A colour name such as "clred" or "clbtnface" (lower case); unknown names give black.
TColor HTMLColorByName(const AnsiString& name);

// The display settings of the engine (what the label sets once and never changes).
struct THTMLRenderSettings {
  TColor LinkColor = clBlue;
  TColor ShadowColor = clGray;
  int ShadowOffset = 2;
  int HoverLink = -1;
  TColor HoverBrushColor = clNone;
  TColor HoverFontColor = clNone;
  bool WordWrap = true;
  double PictureScale = 1.0;
};

struct THTMLRenderResult {
  int XSize = 0;      // the widest line
  int YSize = 0;      // the total height
  int LinkCount = 0;  // links in the text
  int LinkIndex = -1; // the link under the point (0-based), -1 when none
  AnsiString LinkTarget;
  TRect LinkRect;
  AnsiString PlainText; // the text without tags (line breaks as CR)
};

// Lays the text out inside rect and draws it on the canvas unless measureOnly. (x, y) is the
// point asked about (the mouse). Returns True when the point lies on a link.
bool RenderHTML(TCanvas* canvas, const AnsiString& text, const TRect& rect, int x, int y,
                bool measureOnly, const THTMLRenderSettings& settings, THTMLRenderResult& result);

enum TAutoSizeType { asVertical, asHorizontal, asBoth };
inline constexpr TEnumNames<TAutoSizeType> kAutoSizeTypeNames{"TAutoSizeType",
                                                              "asVertical, asHorizontal, asBoth"};

class TSBHTM : public TCustomLabel {
  RP_DECLARE_CLASS(TSBHTM)
public:
  explicit TSBHTM(TComponent* owner);
  ~TSBHTM() override;

  TStrings* HTMLText() const;
  // Takes the list's text without its line breaks (the lines are glued together).
  void SetHTMLText(TStrings* value);
  bool AutoSizing() const { return autoSizing_; }
  void SetAutoSizing(bool value);
  TAutoSizeType AutoSizeType() const { return autoSizeType_; }
  void SetAutoSizeType(TAutoSizeType value);
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut value);
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut value);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int value);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int value);
  // The measured width of the text at the last layout.
  int TextWidth() const { return textWidth_; }

  // Fired with Sender = nil after a clicked link was opened.
  TNotifyEvent OnLinkOpened;

  virtual AnsiString GetHTMLString();
  virtual void HTMLChanged();
  virtual bool DrawHTMLText(TCanvas* canvas, const AnsiString& text, const TRect& rect, int x,
                            int y, bool measureOnly, const THTMLRenderSettings& settings);
  // The link target under a client point (empty when none) and the link's rectangle.
  AnsiString LinkAtPoint(int x, int y, TRect& linkRect);

  void Dispatch(TMessage& message) override;
  void Loaded() override;

protected:
  void Paint() override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

private:
  void TextChanged(TObject* sender);
  // The text rectangle inside the frames (Paint's steps 2 and 3); draws the frames when asked.
  TRect TextRect(TCanvas* canvas, bool drawFrames);
  bool GrowsVertically() const;
  bool GrowsHorizontally() const;

  std::unique_ptr<TStringList> htmlText_;
  bool autoSizing_ = false;
  TAutoSizeType autoSizeType_ = asVertical;
  TBevelCut bevelInner_ = bvNone;
  TBevelCut bevelOuter_ = bvNone;
  int bevelWidth_ = 1;
  int borderWidth_ = 0;
  THTMLRenderSettings settings_;
  int textWidth_ = 0;
  AnsiString linkTarget_;
  int linkIndex_ = -1;
  TRect linkRect_;
  THTMLRenderResult last_;
};

#pragma once
// The action pack's font form: font name, size, style, colour and effects on the first page, the
// character spacing, scale and vertical position on the advanced page. Each value can be
// undetermined (a selection of several styles): a grey check box, an empty box, no colour.
// Every number box is bounded to the document format's range, so whatever the form gives can
// be saved and read again.
#include "platform/richtext/RVStyle.h"
#include "platform/ui/Forms.h"

#include <vector>

class TButton;
class TCheckBox;
class TColorDialog;
class TComboBox;
class TEdit;
class TLabel;
class TPageControl;
class TPaintBox;
class TPanel;
class TRadioButton;
class TTabSheet;

// The bits of the extended font action's property mask.
enum TRVFontFormProperty {
  rvffFontName,
  rvffSize,
  rvffCharset,
  rvffBold,
  rvffItalic,
  rvffUnderline,
  rvffStrikeOut,
  rvffOverline,
  rvffAllCaps,
  rvffVShift,
  rvffColor,
  rvffCharScale,
  rvffCharSpacing
};
using TRVFontFormProperties = TSet<TRVFontFormProperty>;

// What the form shows and gives back: the properties in Mask are determined, their values in Font.
struct TRVFontFormValues {
  TRVFontFormProperties Mask;
  TFontInfo Font;
};

// The ranges of the number boxes (the document format's limits for these values).
constexpr int RVFontMinSize = 1;
constexpr int RVFontMaxSize = 1638;
constexpr int RVFontMaxScale = 10000;   // percent, from 1
constexpr int RVFontMaxSpacing = 10000; // pixels, either way
constexpr int RVFontMaxVShift = 10000;  // percent of the font height, either way

// The font families of the screen, whole names, sorted without regard to case, each once.
std::vector<AnsiString> ScreenFontFamilies();

class TfrmRVFont : public TForm {
  RP_DECLARE_CLASS(TfrmRVFont)
public:
  TfrmRVFont(TComponent* owner, const AnsiString& dialogFontName);
  ~TfrmRVFont() override;

  void SetValues(const TRVFontFormValues& values);
  // The values the user left determined; sizes and numbers clamped into their ranges.
  TRVFontFormValues Values();
  // Shown in the preview in the chosen font (up to the first line break).
  void SetPreviewText(const AnsiString& text);
  // The colour choice opens this dialog (a dialog of the form's own when nil).
  TColorDialog* ColorDialog = nullptr;
  // Opens the form on the advanced page.
  void ShowAdvancedPage();

  TPageControl* PageControl = nullptr;
  TTabSheet* tsFont = nullptr;
  TTabSheet* tsAdvanced = nullptr;
  TComboBox* cmbFont = nullptr;
  TComboBox* cmbSize = nullptr;
  TComboBox* cmbCharset = nullptr;
  TCheckBox* cbBold = nullptr;
  TCheckBox* cbItalic = nullptr;
  TCheckBox* cbUnderline = nullptr;
  TCheckBox* cbStrikeOut = nullptr;
  TCheckBox* cbOverline = nullptr;
  TCheckBox* cbAllCaps = nullptr;
  TPanel* pnlColor = nullptr;
  TButton* btnColor = nullptr;
  TEdit* seSpacing = nullptr;
  TRadioButton* rbExp = nullptr;
  TRadioButton* rbCond = nullptr;
  TEdit* seScale = nullptr;
  TEdit* seVShift = nullptr;
  TRadioButton* rbUp = nullptr;
  TRadioButton* rbDown = nullptr;
  TPaintBox* pbPreview = nullptr;
  TButton* btnOk = nullptr;
  TButton* btnCancel = nullptr;

private:
  void ColorClick(TObject* sender);
  void PreviewPaint(TObject* sender);
  void Changed(TObject* sender);
  void NumberKey(TObject* sender, char& key);
  void BoundOnExit(TObject* sender);
  bool colorSet_ = false;
  TColor color_ = clWindowText;
  AnsiString preview_;
  std::unique_ptr<TColorDialog> ownColorDialog_;
};

// Clamps the number typed into a box into [minimum, maximum]; fallback when it is no number.
int BoundedNumber(const AnsiString& text, int minimum, int maximum, int fallback);

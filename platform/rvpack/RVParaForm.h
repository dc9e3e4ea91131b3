#pragma once
// The action pack's paragraph form: alignment, indents, spacing and line spacing, the keep
// options, a preview, and pages for the paragraph's border and its background. A value the
// selected paragraphs do not share is undetermined: an empty box, no option chosen, a grey check
// box. Every number box is bounded to the document format's range.
#include "platform/richtext/RVStyle.h"
#include "platform/ui/Forms.h"

#include <memory>

class TButton;
class TCheckBox;
class TColorDialog;
class TComboBox;
class TEdit;
class TPageControl;
class TPaintBox;
class TPanel;
class TRadioButton;
class TTabSheet;

// Mask bits: 0 first indent, 1 left indent, 2 right indent, 3 space before, 4 space after,
// 5 alignment, 6 line spacing, 7 keep lines together, 8 keep with next, 9 tabs (never set by the
// form), 10 border, 11 background (set when their pages were changed).
struct TRVParaFormValues {
  unsigned Mask = 0;
  TParaInfo Para;
  // The editor's margins: the left and right indents may go down to minus these; the preview
  // shows half of them.
  int LeftMargin = 5;
  int RightMargin = 5;
};

// The document format's range of lengths (indents, spacing, widths, offsets).
constexpr int RVParaMaxLength = 10000;

class TfrmRVPara : public TForm {
  RP_DECLARE_CLASS(TfrmRVPara)
public:
  TfrmRVPara(TComponent* owner, const AnsiString& dialogFontName);
  ~TfrmRVPara() override;

  void SetValues(const TRVParaFormValues& values);
  // The determined values; numbers clamped into their ranges.
  TRVParaFormValues Values();
  // The colour buttons open this dialog (one of the form's own when nil).
  TColorDialog* ColorDialog = nullptr;

  TPageControl* PageControl = nullptr;
  TTabSheet* tsIndents = nullptr;
  TTabSheet* tsBorder = nullptr;
  TTabSheet* tsBack = nullptr;
  TRadioButton* rbLeft = nullptr;
  TRadioButton* rbRight = nullptr;
  TRadioButton* rbCenter = nullptr;
  TRadioButton* rbJustify = nullptr;
  TEdit* seLeftIndent = nullptr;
  TEdit* seRightIndent = nullptr;
  TComboBox* cmbFirstIndent = nullptr; // "Erste Zeile" / "Hängend"
  TEdit* seFirstIndent = nullptr;
  TEdit* seSpaceBefore = nullptr;
  TEdit* seSpaceAfter = nullptr;
  TComboBox* cmbLineSpacing = nullptr; // single, 1.5, double, multiple
  TEdit* seLineSpacing = nullptr;      // the multiple ("1,25")
  TCheckBox* cbKeepLinesTogether = nullptr;
  TCheckBox* cbKeepWithNext = nullptr;
  TPaintBox* pbPreview = nullptr;
  TComboBox* cmbBorderStyle = nullptr;
  TEdit* seBorderWidth = nullptr;
  TEdit* seBorderInternalWidth = nullptr;
  TPanel* pnlBorderColor = nullptr;
  TButton* btnBorderColor = nullptr;
  TCheckBox* cbBorderLeft = nullptr;
  TCheckBox* cbBorderTop = nullptr;
  TCheckBox* cbBorderRight = nullptr;
  TCheckBox* cbBorderBottom = nullptr;
  TEdit* seBorderOffsetLeft = nullptr;
  TEdit* seBorderOffsetTop = nullptr;
  TEdit* seBorderOffsetRight = nullptr;
  TEdit* seBorderOffsetBottom = nullptr;
  TPanel* pnlBackColor = nullptr;
  TButton* btnBackColor = nullptr;
  TCheckBox* cbNoBackColor = nullptr;
  TEdit* sePaddingLeft = nullptr;
  TEdit* sePaddingTop = nullptr;
  TEdit* sePaddingRight = nullptr;
  TEdit* sePaddingBottom = nullptr;
  TButton* btnOk = nullptr;
  TButton* btnCancel = nullptr;

private:
  void Changed(TObject* sender);
  void BorderChanged(TObject* sender);
  void BackChanged(TObject* sender);
  void BorderColorClick(TObject* sender);
  void BackColorClick(TObject* sender);
  void SignedKey(TObject* sender, char& key);
  void UnsignedKey(TObject* sender, char& key);
  void DecimalKey(TObject* sender, char& key);
  void BoundOnExit(TObject* sender);
  void PreviewPaint(TObject* sender);
  bool PickColour(TColor& colour);
  // The range of a number box.
  void RangeOf(TObject* box, int& minimum, int& maximum) const;

  bool loading_ = false;
  bool borderChanged_ = false;
  bool backChanged_ = false;
  TColor borderColor_ = clWindowText;
  TColor backColor_ = clNone;
  TRVParaFormValues in_;
  std::unique_ptr<TColorDialog> ownColorDialog_;
};

// The line spacing multiple typed as "1,5" (or "1.5") in percent, bounded to 1..10000; -1 when
// the text is no number.
int ParseLineSpacingMultiple(const AnsiString& text);

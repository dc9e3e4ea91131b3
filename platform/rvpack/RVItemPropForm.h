#pragma once
// The action pack's item-property form: the picture page (shown size, vertical alignment, the
// space around the picture, another picture file) and the line page (width and colour of a
// horizontal line). Pages for further item kinds (tables) register themselves and are shown for
// the items they accept. Every number box is bounded to the document format's range.
#include "platform/richtext/RVDocument.h"
#include "platform/ui/Forms.h"

#include <functional>
#include <memory>
#include <vector>

class TButton;
class TColorDialog;
class TComboBox;
class TEdit;
class TLabel;
class TPageControl;
class TPaintBox;
class TPanel;
class TRVEdit;
class TTabSheet;
class TfrmRVItemProp;

// The ranges of the number boxes.
constexpr int RVItemPropMaxSize = 10000;    // shown picture size, pixels (0: the picture's own)
constexpr int RVItemPropMaxSpacing = 10000; // pixels around a picture
constexpr int RVItemPropMaxLineWidth = 255; // a line's width travels as a byte

// A page of the form for item kinds the form itself has no page for.
class TRVItemPropPage {
public:
  virtual ~TRVItemPropPage() = default;
  // Whether the page edits the item.
  virtual bool Accepts(const TCustomRVData& data, int itemNo) const = 0;
  // Puts the page onto the form (once) and shows the item's values.
  virtual void Load(TfrmRVItemProp& form, TCustomRVData& data, int itemNo) = 0;
  // Writes the values into the item (inside the form's undo group).
  virtual void Apply(TfrmRVItemProp& form, TRVEdit* editor, TCustomRVData& data, int itemNo) = 0;
};
using TRVItemPropPageFactory = std::function<std::unique_ptr<TRVItemPropPage>()>;
// Every form made afterwards offers the page.
void RegisterItemPropPage(TRVItemPropPageFactory factory);

class TfrmRVItemProp : public TForm {
  RP_DECLARE_CLASS(TfrmRVItemProp)
public:
  TfrmRVItemProp(TComponent* owner, const AnsiString& dialogFontName);
  ~TfrmRVItemProp() override;

  // Shows the page of the item; false when the form has none for it.
  bool SetItem(TCustomRVData& data, int itemNo);
  // Writes the values into the item given to SetItem, as one undo step of the editor.
  void Apply(TRVEdit* editor);

  // The colour choice opens this dialog (a dialog of the form's own when nil).
  TColorDialog* ColorDialog = nullptr;
  // Asks for another picture file; unassigned, the button is hidden.
  std::function<bool(AnsiString& fileName)> OpenPicture;
  AnsiString GraphicFilter;

  TPageControl* PageControl = nullptr;
  TTabSheet* tsImage = nullptr;
  TEdit* seWidth = nullptr;
  TEdit* seHeight = nullptr;
  TComboBox* cmbVAlign = nullptr;
  TEdit* seSpacing = nullptr;
  TButton* btnChangeImage = nullptr;
  TLabel* lblImageInfo = nullptr;
  TPaintBox* pbImage = nullptr;
  TTabSheet* tsBreak = nullptr;
  TEdit* seLineWidth = nullptr;
  TPanel* pnlLineColor = nullptr;
  TButton* btnLineColor = nullptr;
  TPaintBox* pbLine = nullptr;
  TButton* btnOk = nullptr;
  TButton* btnCancel = nullptr;

private:
  void ChangeImageClick(TObject* sender);
  void LineColorClick(TObject* sender);
  void ImagePaint(TObject* sender);
  void LinePaint(TObject* sender);
  void ShowImageInfo();
  TColorDialog* Colours();

  TCustomRVData* data_ = nullptr;
  int itemNo_ = -1;
  int kind_ = 0;
  TRVPictureData picture_;
  bool pictureChanged_ = false;
  TColor lineColor_ = clNone;
  TRVBreakStyle lineStyle_ = rvbsLine;
  std::vector<std::unique_ptr<TRVItemPropPage>> pages_;
  TRVItemPropPage* activePage_ = nullptr;
  std::unique_ptr<TColorDialog> ownColorDialog_;
};

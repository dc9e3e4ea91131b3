#pragma once
// The link dialog ("Link einfügen, ändern"): the link's caption and target on the first page,
// its colours (normal and under the mouse) on the second. The link action finds it by class
// name (TTRVActionPropertyHyperLink).
#include "lettereditor/actions/UBaseRVActionProperty.h"
#include "platform/ui/ExtCtrls.h"

class TCheckBox;
class TColorDialog;
class TDCChoiceEdit;
class TFlatButton;
class TGroupBox;
class TLabel;
class TOpenDialog;
class TPageControl;
class TPopupMenu;
class TTabSheet;

// A colour button with a drop-down of colours: a default entry ("Transparent", reported through
// OnDefaultSelect), sixteen colours, and a custom entry ("Weitere Farben") that opens the
// colour dialog. The button shows the chosen colour.
class TRVLinkColorButton : public TPanel {
  RP_DECLARE_CLASS(TRVLinkColorButton)
public:
  explicit TRVLinkColorButton(TComponent* owner);
  ~TRVLinkColorButton() override;
  TColor SelectionColor() const { return selectionColor_; }
  void SetSelectionColor(TColor value);
  AnsiString CustomText = "Weitere Farben";
  AnsiString DefaultText = "Transparent";
  TNotifyEvent OnDefaultSelect;
  // The drop-down (its items: the default entry, the colours, the custom entry).
  TPopupMenu* DropDown() const { return menu_; }
  void Click() override;

private:
  void ItemClick(TObject* sender);
  TPopupMenu* menu_ = nullptr;
  TColor selectionColor_ = clNone;
  std::unique_ptr<TColorDialog> dialog_;
};

class TTRVActionPropertyHyperLink : public TTBaseRVActionProperty {
  RP_DECLARE_CLASS(TTRVActionPropertyHyperLink)
public:
  explicit TTRVActionPropertyHyperLink(TComponent* owner);

  TFlatButton* OkButton = nullptr;

  TFlatButton* btnCancel = nullptr;
  TFlatButton* btnOk = nullptr;
  TOpenDialog* OpenDialog1 = nullptr;
  TPageControl* PageControl1 = nullptr;
  TTabSheet* TabSheet1 = nullptr;
  TLabel* lblText = nullptr;
  TLabel* lblTarget = nullptr;
  TDCChoiceEdit* txtTarget = nullptr;
  TDCChoiceEdit* txtText = nullptr;
  TTabSheet* TabSheet2 = nullptr;
  TCheckBox* cbAsNormal = nullptr;
  TGroupBox* GroupBox1 = nullptr;
  TLabel* Label1 = nullptr;
  TLabel* lblTextBack = nullptr;
  TRVLinkColorButton* cmbTextBack = nullptr;
  TRVLinkColorButton* cmbText = nullptr;
  TGroupBox* GroupBox2 = nullptr;
  TLabel* lblHoverText = nullptr;
  TLabel* lblHoverTextBack = nullptr;
  TRVLinkColorButton* cmbHoverTextBack = nullptr;
  TRVLinkColorButton* cmbHoverText = nullptr;
  TPanel* Panel1 = nullptr;

  void FormCreate(TObject* sender);
  void FormShow(TObject* sender);
  void txtTargetChange(TObject* sender);
  void txtTargetButtonClick(TObject* sender);
  void txtTargetCheckClick(TObject* sender);
  void cbAsNormalClick(TObject* sender);
  void cmbTextDefaultSelect(TObject* sender);
  void btnOkClick(TObject* sender);
};

// Registers the dialog's classes (once) and makes the link action show it.
void RegisterHyperlinkPropertyForm();

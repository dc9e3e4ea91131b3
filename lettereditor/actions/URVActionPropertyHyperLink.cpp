/*
 * Builds the link dialog in code, together with the colour button used on its second page. The
 * constructor creates every control, wires the events and calls FormCreate, which hands the OK
 * button and the two edits to the base fields that RunActionPropertyForm reads and writes. On
 * show, the base colour fields are pushed into the four colour buttons, and on OK they are read
 * back. The colours therefore travel from data to the base fields, to the buttons, back to the
 * base fields and into data. RegisterHyperlinkPropertyForm registers the classes and binds the
 * class name to RunActionPropertyForm.
 */
#include "lettereditor/actions/URVActionPropertyHyperLink.h"

#include "common/DCChoice.h"
#include "common/TFlatButtonUnit.h"
#include "common/LinkRoots.h"
#include "platform/rtl/CodePages.h"
#include "platform/ui/PlaceControl.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/Tabs.h"

namespace {

struct NamedColour {
  TColor Color;
  const char* Name; // UTF-8
};
// A menu item's tag is its index in this table, and SetSelectionColor finds a colour's name by
// searching it, so adding an entry extends both the menu and the hints.
const NamedColour kColours[] = {
    {clBlack, "Schwarz"},   {clMaroon, "Kastanienbraun"},
    {clGreen, "Grün"},      {clOlive, "Olivgrün"},
    {clNavy, "Marineblau"}, {clPurple, "Violett"},
    {clTeal, "Blaugrün"},   {clGray, "Grau"},
    {clSilver, "Silber"},   {clRed, "Rot"},
    {clLime, "Hellgrün"},   {clYellow, "Gelb"},
    {clBlue, "Blau"},       {clFuchsia, "Fuchsie"},
    {clAqua, "Aqua"},       {clWhite, "Weiß"},
};
// Menu item tags: the colours by index, and the two special entries.
constexpr int kDefaultEntry = -1;
// Both special tags are negative, so they can never clash with an index into kColours.
constexpr int kCustomEntry = -2;

TLabel* MakeLabel(TComponent* owner, TWinControl* parent, const char* name, int left, int top,
                  const char* caption, TWinControl* focus) {
  // Every label is 70×14. The focus control makes the label's accelerator move focus to that edit.
  auto* label = Place<TLabel>(parent, owner, name, left, top, 70, 14);
  label->SetCaption(Utf8ToAnsi(caption));
  label->SetFocusControl(focus);
  return label;
}

} // namespace

// --- the colour button

RP_IMPLEMENT_CLASS(TRVLinkColorButton, TPanel) {}

TRVLinkColorButton::TRVLinkColorButton(TComponent* owner) : TPanel(owner) {
  SetBevelOuter(bvRaised);
  SetParentColor(false);
  SetShowHint(true);
  // The menu is owned by the button and freed with it.
  menu_ = new TPopupMenu(this);
  auto add = [this](const AnsiString& caption, int tag) {
    auto* item = new TMenuItem(menu_);
    item->SetCaption(caption);
    item->SetTag(tag);
    item->OnClick = TNotifyEvent(this, &TRVLinkColorButton::ItemClick);
    menu_->Items()->Add(item);
  };
  // Items are added as the default entry, then the sixteen colours, then the custom entry.
  // ItemClick tells them apart by tag, not by position.
  add(DefaultText, kDefaultEntry);
  for (std::size_t i = 0; i < std::size(kColours); ++i)
    add(Utf8ToAnsi(kColours[i].Name), static_cast<int>(i));
  add(CustomText, kCustomEntry);
  // The button starts in the default state: face colour, with DefaultText as caption and hint.
  SetSelectionColor(clNone);
}

TRVLinkColorButton::~TRVLinkColorButton() = default;

void TRVLinkColorButton::SetSelectionColor(TColor value) {
  selectionColor_ = value;
  // The hint is DefaultText for clNone, the table's name when the value is one of the sixteen, and
  // empty for any other colour. For example, clRed gives hint "Rot", an empty caption and a red
  // panel.
  AnsiString name = value == clNone ? DefaultText : AnsiString();
  for (const NamedColour& colour : kColours)
    if (colour.Color == value) name = Utf8ToAnsi(colour.Name);
  SetColor(value == clNone ? clBtnFace : value);
  SetCaption(value == clNone ? DefaultText : AnsiString());
  SetHint(name);
  Invalidate();
}

void TRVLinkColorButton::Click() {
  TPanel::Click();
  // A disabled button, such as the hover pickers while "Standard" is checked, still runs the
  // inherited click but opens no menu.
  if (!Enabled()) return;
  // The menu drops down from the button's bottom-left corner, converted to screen coordinates.
  const TPoint below = ClientToScreen(Point(0, Height()));
  menu_->SetPopupComponent(this);
  menu_->Popup(below.X, below.Y);
}

void TRVLinkColorButton::ItemClick(TObject* sender) {
  auto* item = dynamic_cast<TMenuItem*>(sender);
  if (item == nullptr) return;
  const int tag = item->Tag();
  if (tag == kDefaultEntry) {
    // The default entry does not change the colour itself; the dialog's handler resets the sender
    // to clNone.
    OnDefaultSelect(this);
  } else if (tag == kCustomEntry) {
    // The colour dialog is created on first use and then kept for later custom picks.
    if (!dialog_) dialog_ = std::make_unique<TColorDialog>(nullptr);
    // The dialog starts at black when nothing is chosen. Cancelling it keeps the previous colour.
    dialog_->SetColor(selectionColor_ == clNone ? clBlack : selectionColor_);
    if (dialog_->Execute()) SetSelectionColor(dialog_->Color());
  } else if (tag >= 0 && tag < static_cast<int>(std::size(kColours))) {
    SetSelectionColor(kColours[tag].Color);
  }
}

// --- the dialog

RP_IMPLEMENT_CLASS(TTRVActionPropertyHyperLink, TTBaseRVActionProperty) {}

TTRVActionPropertyHyperLink::TTRVActionPropertyHyperLink(TComponent* owner)
    : TTBaseRVActionProperty(owner) {
  SetName("TRVActionPropertyHyperLink");
  SetCaption(Utf8ToAnsi("Link einfügen, ändern"));
  SetHelpContext(90400);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  Font()->SetName("Tahoma");
  Font()->SetCharset(0);
  SetClientWidth(469);
  SetClientHeight(150);

  // Both buttons carry a modal result, so a click closes the modal form. btnOkClick runs inside
  // that click, before ShowModal returns, so the colours are already in the base fields when
  // RunActionPropertyForm reads them.
  btnCancel = Place<TFlatButton>(this, this, "btnCancel", 364, 112, 97, 30);
  btnCancel->SetCaption("Abbrechen");
  btnCancel->SetModalResult(mrCancel);
  btnCancel->SetRound(0);
  btnOk = Place<TFlatButton>(this, this, "btnOk", 260, 112, 97, 30);
  btnOk->SetCaption(Utf8ToAnsi("Übernehmen"));
  btnOk->SetModalResult(mrOk);
  btnOk->SetRound(0);
  btnOk->OnClick = TNotifyEvent(this, &TTRVActionPropertyHyperLink::btnOkClick);
  // The open dialog is owned by the form and used only by the target's ellipsis button.
  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->SetName("OpenDialog1");

  PageControl1 = Place<TPageControl>(this, this, "PageControl1", 0, 0, 469, 105);
  PageControl1->SetAlign(alTop);
  TabSheet1 = new TTabSheet(this);
  TabSheet1->SetName("TabSheet1");
  TabSheet1->SetPageControl(PageControl1);
  TabSheet1->SetCaption("Link");
  // txtTarget is created before txtText, which is why the tab order is set explicitly further
  // down.
  txtTarget = Place<TDCChoiceEdit>(TabSheet1, this, "txtTarget", 36, 48, 413, 24);
  txtTarget->Font()->SetName("Tahoma");
  txtTarget->Font()->SetHeight(-13);
  txtTarget->SetEmptyText("        Datei-Link oder Web-Link");
  txtTarget->SetDrawStyle(fsFlat);
  txtTarget->SetButtonChoiceStyle(btsEllipsis);
  txtTarget->SetDataDraggingEnabled(false);
  {
    // The check glyph empties the target.
    TBitmap glyph;
    glyph.SetSize(12, 12);
    TCanvas* canvas = glyph.Canvas();
    canvas->Brush()->SetColor(clFuchsia);
    canvas->FillRect(TRect{0, 0, 12, 12});
    canvas->Pen()->SetColor(clMaroon);
    canvas->Pen()->SetWidth(2);
    canvas->MoveTo(2, 2);
    canvas->LineTo(10, 10);
    canvas->MoveTo(10, 2);
    canvas->LineTo(2, 10);
    txtTarget->SetCheckGlyph(&glyph);
  }
  // The caption and the target share this change handler, so editing either one re-enables OK
  // unless the form is read-only.
  txtTarget->OnChange = TNotifyEvent(this, &TTRVActionPropertyHyperLink::txtTargetChange);
  txtTarget->OnButtonClick = TNotifyEvent(this, &TTRVActionPropertyHyperLink::txtTargetButtonClick);
  txtTarget->OnCheckClick = TNotifyEvent(this, &TTRVActionPropertyHyperLink::txtTargetCheckClick);
  txtText = Place<TDCChoiceEdit>(TabSheet1, this, "txtText", 36, 16, 413, 24);
  txtText->Font()->SetName("Tahoma");
  txtText->Font()->SetHeight(-13);
  txtText->SetEmptyText("          Beschriftung");
  txtText->SetDrawStyle(fsFlat);
  txtText->SetButtonExist(false);
  txtText->SetDataDraggingEnabled(false);
  txtText->OnChange = TNotifyEvent(this, &TTRVActionPropertyHyperLink::txtTargetChange);
  lblText = MakeLabel(this, TabSheet1, "lblText", 4, 21, "T&ext:", txtText);
  lblTarget = MakeLabel(this, TabSheet1, "lblTarget", 4, 53, "&Ziel:", txtTarget);
  // Caption first, then target, regardless of creation order.
  txtText->SetTabOrder(0);
  txtTarget->SetTabOrder(1);

  TabSheet2 = new TTabSheet(this);
  TabSheet2->SetName("TabSheet2");
  TabSheet2->SetPageControl(PageControl1);
  TabSheet2->SetCaption("Text Attribute");
  GroupBox1 = Place<TGroupBox>(TabSheet2, this, "GroupBox1", 0, 0, 157, 77);
  GroupBox1->SetAlign(alLeft);
  GroupBox1->SetCaption("Normal:");
  Panel1 = Place<TPanel>(TabSheet2, this, "Panel1", 157, 0, 14, 77);
  Panel1->SetAlign(alLeft);
  Panel1->SetBevelOuter(bvNone);
  Panel1->SetCaption("");
  GroupBox2 = Place<TGroupBox>(TabSheet2, this, "GroupBox2", 171, 0, 156, 77);
  GroupBox2->SetAlign(alLeft);
  GroupBox2->SetCaption("Aktiv");
  cmbText = Place<TRVLinkColorButton>(GroupBox1, this, "cmbText", 76, 18, 73, 22);
  cmbTextBack = Place<TRVLinkColorButton>(GroupBox1, this, "cmbTextBack", 76, 46, 73, 22);
  Label1 = MakeLabel(this, GroupBox1, "Label1", 8, 22, "&Text:", nullptr);
  lblTextBack = MakeLabel(this, GroupBox1, "lblTextBack", 8, 50, "&Hintergrund:", nullptr);
  cmbHoverText = Place<TRVLinkColorButton>(GroupBox2, this, "cmbHoverText", 76, 18, 73, 22);
  cmbHoverTextBack = Place<TRVLinkColorButton>(GroupBox2, this, "cmbHoverTextBack", 76, 46, 73, 22);
  lblHoverText = MakeLabel(this, GroupBox2, "lblHoverText", 8, 22, "T&ext:", nullptr);
  lblHoverTextBack =
      MakeLabel(this, GroupBox2, "lblHoverTextBack", 8, 50, "H&intergrund:", nullptr);
  // All four buttons share one default handler, which resets whichever button sent it to clNone.
  for (TRVLinkColorButton* picker : {cmbTextBack, cmbText, cmbHoverTextBack, cmbHoverText})
    picker->OnDefaultSelect =
        TNotifyEvent(this, &TTRVActionPropertyHyperLink::cmbTextDefaultSelect);
  cbAsNormal = Place<TCheckBox>(TabSheet2, this, "cbAsNormal", 336, 58, 100, 17);
  cbAsNormal->SetCaption("Standard");
  cbAsNormal->OnClick = TNotifyEvent(this, &TTRVActionPropertyHyperLink::cbAsNormalClick);
  // The dialog always opens on the link page.
  PageControl1->SetActivePage(TabSheet1);

  OnShow = TNotifyEvent(this, &TTRVActionPropertyHyperLink::FormShow);
  // FormCreate is called directly, before DoCreate, so TextControl, TargetControl and OkButton are
  // set before anything reads them.
  FormCreate(this);
  DoCreate();
}

void TTRVActionPropertyHyperLink::FormCreate(TObject*) {
  OkButton = btnOk;
  TextControl = txtText;
  TargetControl = txtTarget;
}

// Runs on every show. The base colour fields, which RunActionPropertyForm fills before ShowModal,
// become the button colours. In read-only mode the colour page is hidden and editing and OK are
// disabled, so the link can only be viewed and cancelled.
void TTRVActionPropertyHyperLink::FormShow(TObject*) {
  cmbText->SetSelectionColor(TextColor);
  cmbTextBack->SetSelectionColor(TextBackColor);
  cmbHoverText->SetSelectionColor(HoverTextColor);
  cmbHoverTextBack->SetSelectionColor(HoverTextBackColor);
  TabSheet2->SetTabVisible(!ReadOnlyMode);
  if (ReadOnlyMode) {
    txtText->SetEnabled(false);
    txtTarget->SetEnabled(false);
    OkButton->SetEnabled(false);
  } else {
    // OK is enabled again explicitly, so its state does not depend on an earlier show.
    OkButton->SetEnabled(true);
  }
}

void TTRVActionPropertyHyperLink::txtTargetChange(TObject*) {
  // OkButton is null until FormCreate runs, so a change fired during construction is ignored.
  if (OkButton != nullptr) OkButton->SetEnabled(!ReadOnlyMode);
}

void TTRVActionPropertyHyperLink::txtTargetButtonClick(TObject*) {
  if (ReadOnlyMode) return;
  // The chosen file name goes through MakeRootLink before it becomes the target. Cancelling the
  // open dialog leaves the target unchanged.
  if (OpenDialog1->Execute()) txtTarget->SetText(MakeRootLink(OpenDialog1->FileName(), 0, 0));
}

void TTRVActionPropertyHyperLink::txtTargetCheckClick(TObject*) {
  if (ReadOnlyMode) return;
  txtTarget->SetText("");
}

// Checking "Standard" copies the normal colours into the hover buttons and locks them. Unchecking
// only unlocks them, so the copied colours stay until they are changed.
void TTRVActionPropertyHyperLink::cbAsNormalClick(TObject*) {
  if (cbAsNormal->Checked()) {
    cmbHoverText->SetSelectionColor(cmbText->SelectionColor());
    cmbHoverTextBack->SetSelectionColor(cmbTextBack->SelectionColor());
  }
  cmbHoverText->SetEnabled(!cbAsNormal->Checked());
  cmbHoverTextBack->SetEnabled(!cbAsNormal->Checked());
}

void TTRVActionPropertyHyperLink::cmbTextDefaultSelect(TObject* sender) {
  if (auto* picker = dynamic_cast<TRVLinkColorButton*>(sender)) picker->SetSelectionColor(clNone);
}

// In read-only mode the base fields keep the colours they arrived with, so data gets the same
// values back.
void TTRVActionPropertyHyperLink::btnOkClick(TObject*) {
  if (ReadOnlyMode) return;
  TextColor = cmbText->SelectionColor();
  TextBackColor = cmbTextBack->SelectionColor();
  HoverTextColor = cmbHoverText->SelectionColor();
  HoverTextBackColor = cmbHoverTextBack->SelectionColor();
}

// The static makes class registration run only once.
void RegisterHyperlinkPropertyForm() {
  static const bool registered = [] {
    RegisterBaseRVActionProperty();
    RegisterClass(TTRVActionPropertyHyperLink::StaticClass());
    return true;
  }();
  (void)registered;
  // The name binding sits outside the once-only block, so it is repeated on every call.
  RegisterActionPropertyClass("TTRVActionPropertyHyperLink", [](TRVHyperlinkDialogData& data) {
    return RunActionPropertyForm("TTRVActionPropertyHyperLink", data);
  });
}

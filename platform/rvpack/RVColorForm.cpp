/*
 * Provides a drop-down colour picker made of three layers. TRVColorGrid draws a default-colour
 * button, 40 named colour cells and a "more colours" button, and tracks a hot item for mouse and
 * keyboard; it reports a choice through OnChoose or a cancel through OnCancel. TfrmColor is a
 * borderless popup that hosts the grid, turns a choice or a loss of activation into one
 * OnColorPicked call and then frees itself. TRVColorPickerButton opens that popup under itself,
 * learns through a free notification when the popup is gone, and stores the picked colour.
 * RVNamedColors and RVColorName supply the colour table and the names shown as hints.
 */
#include "platform/rvpack/RVColorForm.h"

#include "platform/rtl/MessageText.h"
#include "platform/rvpack/RVAMessages.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/PlatformServices.h"

#include <algorithm>

namespace {

// With 2 px between 18 px cells, the pitch is 20.
constexpr int kCell = 18;   // a colour cell
constexpr int kPitch = 20;  // cell plus gap
constexpr int kMargin = 4;  // around the items
constexpr int kButton = 22; // height of the two buttons
constexpr int kColumns = 8;
constexpr int kRows = 5;

// The literals are stored as given, with red in the low byte (the same order RVColorName reads
// back), so 0x0000FF is red.
TColor Bgr(std::uint32_t value) {
  return static_cast<TColor>(value);
}

// Defines MoreText(), which both the hint and the button caption use.
RP_MESSAGE(MoreText, "Mehr Farben...")

// A colour's swatch; "no colour" shows as a white one struck through in red.
void DrawSwatch(TCanvas* canvas, const TRect& swatch, TColor color) {
  canvas->Pen()->SetColor(clBtnShadow);
  if (color == clNone) {
    canvas->Brush()->SetColor(clWindow);
    canvas->Rectangle(swatch);
    canvas->Pen()->SetColor(clRed);
    // Runs from the bottom-left corner to the top-right one.
    canvas->MoveTo(swatch.Left, swatch.Bottom - 1);
    canvas->LineTo(swatch.Right, swatch.Top - 1);
  } else {
    canvas->Brush()->SetColor(color);
    canvas->Rectangle(swatch);
  }
}

} // namespace

// The 40 colours as 5 rows of 8. Grid cell i shows entry i-1, and each entry's MessageID names it
// in the message table.
const std::array<TRVNamedColor, 40>& RVNamedColors() {
  static const std::array<TRVNamedColor, 40> colors = {{
      {Bgr(0x000000), 243}, {Bgr(0x003399), 244}, {Bgr(0x003333), 245}, {Bgr(0x003300), 246},
      {Bgr(0x663300), 247}, {Bgr(0x800000), 248}, {Bgr(0x993333), 249}, {Bgr(0x333333), 250},
      {Bgr(0x000080), 251}, {Bgr(0x0066FF), 252}, {Bgr(0x008080), 253}, {Bgr(0x008000), 254},
      {Bgr(0x808000), 255}, {Bgr(0xFF0000), 256}, {Bgr(0x996666), 257}, {Bgr(0x808080), 258},
      {Bgr(0x0000FF), 259}, {Bgr(0x0099FF), 260}, {Bgr(0x00CC99), 261}, {Bgr(0x669933), 262},
      {Bgr(0xCCCC33), 263}, {Bgr(0xFF6633), 264}, {Bgr(0x800080), 265}, {Bgr(0x969696), 266},
      {Bgr(0xFF00FF), 267}, {Bgr(0x00CCFF), 268}, {Bgr(0x00FFFF), 269}, {Bgr(0x00FF00), 270},
      {Bgr(0xFFFF00), 271}, {Bgr(0xFFCC00), 272}, {Bgr(0x663399), 273}, {Bgr(0xC0C0C0), 274},
      {Bgr(0xCC99FF), 275}, {Bgr(0x99CCFF), 276}, {Bgr(0x99FFFF), 277}, {Bgr(0xCCFFCC), 278},
      {Bgr(0xFFFFCC), 279}, {Bgr(0xFFCC99), 280}, {Bgr(0xFF99CC), 281}, {Bgr(0xFFFFFF), 282},
  }};
  return colors;
}

// Order matters: clNone and the system colours are caught before the named colours are searched. A
// colour that matches no entry is resolved with ColorToRGB and written out. For example, 0x336699
// gives "RGB(153,102,51)", with red taken from the low byte.
AnsiString RVColorName(TColor color) {
  if (color == clNone) return RVAMessage(241);
  if (color == clWindow || color == clWindowText || color == clBtnFace) return RVAMessage(242);
  for (const TRVNamedColor& named : RVNamedColors())
    if (named.Color == color) return RVAMessage(named.MessageID);
  const TColor rgb = ColorToRGB(color);
  return "RGB(" + std::to_string(rgb & 0xFF) + "," + std::to_string((rgb >> 8) & 0xFF) + "," +
         std::to_string((rgb >> 16) & 0xFF) + ")";
}

// ---------------------------------------------------------------------------------------------
// The grid

RP_IMPLEMENT_CLASS(TRVColorGrid, TCustomControl) {}

// The control's size comes only from the layout constants, so it matches ItemRect.
TRVColorGrid::TRVColorGrid(TComponent* owner) : TCustomControl(owner) {
  SetWidth(GridWidth());
  SetHeight(GridHeight());
  SetTabStop(true);
  SetShowHint(true);
  SetColor(clBtnFace);
}

// 2*4 + 8*20 - 2 = 166 px; the last cell has no gap after it.
int TRVColorGrid::GridWidth() {
  return 2 * kMargin + kColumns * kPitch - (kPitch - kCell);
}

// Default button, gap, 5 rows of cells, gap, more button, with margins: 8+22+4+100-2+4+22 = 158
// px.
int TRVColorGrid::GridHeight() {
  return 2 * kMargin + kButton + kMargin + kRows * kPitch - (kPitch - kCell) + kMargin + kButton;
}

void TRVColorGrid::SetDefaultColor(TColor value) {
  defaultColor_ = value;
  Invalidate();
}

void TRVColorGrid::SetSelectedColor(TColor value) {
  selected_ = value;
  hasSelection_ = true;
  Invalidate();
}

void TRVColorGrid::ClearSelection() {
  hasSelection_ = false;
  Invalidate();
}

// Any out-of-range index collapses to -1, meaning no hot item. When the index is unchanged the
// function returns early, so the hint is not reset on every mouse move.
void TRVColorGrid::SetHotIndex(int value) {
  if (value < -1 || value >= kCellCount) value = -1;
  if (value == hot_) return;
  hot_ = value;
  SetHint(value >= 0 ? ItemHint(value) : AnsiString());
  Invalidate();
}

// The two buttons span the full inner width. Cells 1 to 40 go row by row below the default button.
// For example, index 10 is cell 9, in column 1 and row 1, so it is drawn at (24,50) and is 18x18.
// Any other index gives an empty rectangle.
TRect TRVColorGrid::ItemRect(int index) const {
  const int width = GridWidth() - 2 * kMargin;
  if (index == kDefaultIndex) return Bounds(kMargin, kMargin, width, kButton);
  const int gridTop = kMargin + kButton + kMargin;
  if (index == kMoreIndex)
    return Bounds(kMargin, gridTop + kRows * kPitch - (kPitch - kCell) + kMargin, width, kButton);
  if (index < 1 || index > 40) return TRect{0, 0, 0, 0};
  const int cell = index - 1;
  return Bounds(kMargin + (cell % kColumns) * kPitch, gridTop + (cell / kColumns) * kPitch, kCell,
                kCell);
}

// Rectangles are half-open, and the 2 px gaps between cells hit nothing, so -1 is returned there.
int TRVColorGrid::ItemAt(int x, int y) const {
  for (int i = 0; i < kCellCount; ++i) {
    const TRect r = ItemRect(i);
    if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) return i;
  }
  return -1;
}

// For the more button, and anything else outside the cells and the default button, the colour is
// clNone.
TColor TRVColorGrid::ItemColor(int index) const {
  if (index == kDefaultIndex) return defaultColor_;
  if (index >= 1 && index <= 40) return RVNamedColors()[static_cast<std::size_t>(index - 1)].Color;
  return clNone;
}

AnsiString TRVColorGrid::ItemHint(int index) const {
  if (index == kMoreIndex) return MoreText();
  if (index < 0 || index >= kCellCount) return {};
  return RVColorName(ItemColor(index));
}

// withSwatch marks the default button: it draws the default colour's swatch, left-aligns its text
// after the swatch, and is framed when the selected colour equals the default. Other buttons get
// centred text.
void TRVColorGrid::DrawButton(TCanvas* canvas, int index, const AnsiString& text, bool withSwatch) {
  const TRect r = ItemRect(index);
  const bool hot = hot_ == index;
  const bool framed = withSwatch && hasSelection_ && selected_ == defaultColor_;
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(hot ? static_cast<TColor>(0xF0D8C0) : clBtnFace);
  canvas->Pen()->SetColor(hot || framed ? clHighlight : clBtnShadow);
  canvas->Pen()->SetWidth(1);
  canvas->Rectangle(r);
  int textLeft = r.Left + 6;
  if (withSwatch) {
    const TRect swatch = Bounds(r.Left + 4, r.Top + 4, kButton - 8, kButton - 8);
    DrawSwatch(canvas, swatch, defaultColor_);
    textLeft = swatch.Right + 6;
  }
  canvas->Brush()->SetStyle(bsClear);
  canvas->Font()->SetColor(clBtnText);
  const int textTop = r.Top + (r.Height() - canvas->TextHeight(text)) / 2;
  canvas->TextOut(withSwatch ? textLeft : r.Left + (r.Width() - canvas->TextWidth(text)) / 2,
                  textTop, text);
}

void TRVColorGrid::Paint() {
  TCanvas* canvas = Canvas();
  canvas->Font()->Assign(Font());
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(clBtnFace);
  canvas->FillRect(ClientRect());
  DrawButton(canvas, kDefaultIndex, RVColorName(defaultColor_), true);
  for (int i = 1; i <= 40; ++i) {
    const TRect r = ItemRect(i);
    const TColor colour = ItemColor(i);
    // The selection frame is drawn before the cell. A cell that is both hot and selected gets the
    // highlight colour.
    const bool framed = hasSelection_ && selected_ == colour;
    if (hot_ == i || framed) {
      canvas->Brush()->SetStyle(bsSolid);
      canvas->Brush()->SetColor(hot_ == i ? clHighlight : clBtnShadow);
      canvas->FillRect(TRect{r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1});
    }
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(colour);
    canvas->Pen()->SetColor(static_cast<TColor>(0x808080));
    canvas->Pen()->SetWidth(1);
    // The cell is inset 1 px, so the frame shows as a 1 px ring around it.
    canvas->Rectangle(TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1});
  }
  DrawButton(canvas, kMoreIndex, MoreText(), false);
  // Keyboard focus is shown around the hot item, widened 2 px past the hot or selected frame.
  if (Focused() && hot_ >= 0) {
    const TRect r = ItemRect(hot_);
    canvas->DrawFocusRect(TRect{r.Left - 2, r.Top - 2, r.Right + 2, r.Bottom + 2});
  }
}

void TRVColorGrid::Dispatch(TMessage& message) {
  if (message.Msg == WM_GETDLGCODE) {
    // Asking for arrow keys keeps dialog navigation from taking them, so they reach KeyDown.
    message.Result = DLGC_WANTARROWS;
    return;
  }
  // While a button is held, the hot item is kept even after the mouse leaves, so releasing
  // elsewhere can still be matched against pressed_.
  if (message.Msg == CM_MOUSELEAVE && pressed_ < 0) SetHotIndex(-1);
  TCustomControl::Dispatch(message);
}

void TRVColorGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) {
    if (CanFocus()) SetFocus();
    // pressed_ may be -1 when the press lands in a gap; MouseUp then chooses nothing.
    pressed_ = ItemAt(x, y);
    SetHotIndex(pressed_);
  }
  TCustomControl::MouseDown(button, shift, x, y);
}

void TRVColorGrid::MouseMove(TShiftState shift, int x, int y) {
  SetHotIndex(ItemAt(x, y));
  TCustomControl::MouseMove(shift, x, y);
}

void TRVColorGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // pressed_ is cleared before anything else, so a choice that closes the popup cannot see a stale
  // press.
  const int pressed = pressed_;
  pressed_ = -1;
  TCustomControl::MouseUp(button, shift, x, y);
  // A choice is made only when the release lands on the item that was pressed; dragging off it
  // cancels.
  if (button == mbLeft && pressed >= 0 && ItemAt(x, y) == pressed) OnChoose(this, pressed);
}

void TRVColorGrid::KeyDown(std::uint16_t& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  int hot = hot_;
  switch (key) {
  case VK_LEFT:
    // From no hot item, Left and Right start at cell 1. Left stops at 1 and leaves a button where
    // it is; Right stops at 40.
    hot = hot <= 1 ? (hot < 0 ? 1 : hot) : hot - 1;
    break;
  case VK_RIGHT:
    hot = hot < 1 ? 1 : hot >= 40 ? hot : hot + 1;
    break;
  case VK_UP:
    // Up from the more button goes to 33, the first cell of the bottom row. From the first row, Up
    // goes to the default button. Otherwise Up moves one row: 12 goes to 4.
    hot = hot == kMoreIndex ? 33 : hot > kColumns ? hot - kColumns : kDefaultIndex;
    break;
  case VK_DOWN:
    // Down from no item or the default button goes to cell 1. From the bottom row it goes to the
    // more button: 36 + 8 > 40.
    hot = hot <= kDefaultIndex  ? 1
          : hot == kMoreIndex   ? kMoreIndex
          : hot + kColumns > 40 ? kMoreIndex
                                : hot + kColumns;
    break;
  case VK_RETURN:
  case VK_SPACE:
    // Zeroing the key marks it as handled. Other keys return with key untouched, so they still
    // reach the form.
    key = 0;
    if (hot_ >= 0) OnChoose(this, hot_);
    return;
  case VK_ESCAPE:
    key = 0;
    OnCancel(this);
    return;
  default:
    return;
  }
  key = 0;
  SetHotIndex(hot);
}

// ---------------------------------------------------------------------------------------------
// The picker form

RP_IMPLEMENT_CLASS(TfrmColor, TForm) {}

// A borderless popup holding one grid, sized to it. Losing activation counts as a cancel.
TfrmColor::TfrmColor(TComponent* owner) : TForm(owner) {
  SetBorderStyle(bsNone);
  SetKeyPreview(false);
  Grid = new TRVColorGrid(this);
  Grid->SetName("Grid");
  Grid->SetParent(this);
  Grid->SetBounds(0, 0, TRVColorGrid::GridWidth(), TRVColorGrid::GridHeight());
  SetClientWidth(TRVColorGrid::GridWidth());
  SetClientHeight(TRVColorGrid::GridHeight());
  Grid->OnChoose = TEvent<void(TObject*, int)>(this, &TfrmColor::GridChoose);
  Grid->OnCancel = TNotifyEvent(this, &TfrmColor::GridCancel);
  OnDeactivate = TNotifyEvent(this, &TfrmColor::FormDeactivate);
  OnClose = TCloseEvent(this, &TfrmColor::FormClose);
  SetActiveControl(Grid);
  DoCreate();
}

TfrmColor::~TfrmColor() = default;

// The default colour is set first, so the selection frame is judged against the new default.
void TfrmColor::Init(TColor defaultColor, TColorDialog* colorDialog, TColor transparentColor,
                     TColor selectedColor) {
  Grid->SetDefaultColor(defaultColor);
  colorDialog_ = colorDialog;
  transparent_ = transparentColor;
  Grid->SetSelectedColor(selectedColor);
}

// The popup opens below the caller's rectangle, or at the cursor when that rectangle is empty. If
// it would pass the right edge of the work area it is shifted left. If it would pass the bottom it
// flips above the caller, or is bottom-aligned for a cursor popup. It is never placed above the
// work area's top or left of its left edge.
void TfrmColor::Popup(const TRect& callerScreenRect) {
  TPoint at{callerScreenRect.Left, callerScreenRect.Bottom};
  if (callerScreenRect.Width() <= 0 && callerScreenRect.Height() <= 0)
    at = PlatformServices().CursorPos();
  const TRect work = Screen()->WorkAreaRect();
  if (at.X + Width() > work.Right) at.X = work.Right - Width();
  if (at.Y + Height() > work.Bottom)
    at.Y = std::max(work.Top, callerScreenRect.Height() > 0 ? callerScreenRect.Top - Height()
                                                            : work.Bottom - Height());
  at.X = std::max(at.X, work.Left);
  SetBounds(at.X, at.Y, Width(), Height());
  Show();
  if (Grid->CanFocus()) Grid->SetFocus();
}

void TfrmColor::GridChoose(TObject*, int index) {
  if (index == TRVColorGrid::kMoreIndex) {
    // A dialog made here lives only until this branch returns.
    std::unique_ptr<TColorDialog> own;
    TColorDialog* dialog = colorDialog_;
    if (dialog == nullptr) {
      own = std::make_unique<TColorDialog>(nullptr);
      dialog = own.get();
    }
    const TColor current = Grid->HasSelection() ? Grid->SelectedColor() : clNone;
    // White is the starting colour when nothing is selected or the selection is the transparent
    // colour.
    dialog->SetColor(current == clNone || current == transparent_ ? clWhite : current);
    // The modal dialog takes the activation; that is no click elsewhere.
    inDialog_ = true;
    const bool ok = dialog->Execute();
    inDialog_ = false;
    // If the dialog is cancelled, the popup stays open and focus returns to the grid.
    if (ok)
      Finish(true, dialog->Color());
    else if (Showing() && Grid->CanFocus())
      Grid->SetFocus();
    return;
  }
  Finish(true, Grid->ItemColor(index));
}

void TfrmColor::GridCancel(TObject*) {
  Finish(false, clNone);
}

void TfrmColor::FormDeactivate(TObject*) {
  if (!inDialog_) Finish(false, clNone);
}

// Only the first outcome is stored. After FormClose has reported, later calls are ignored.
void TfrmColor::Finish(bool chosen, TColor color) {
  if (reported_) return;
  chosen_ = chosen;
  color_ = color;
  Close();
}

// caFree makes the form free itself after closing. reported_ ensures OnColorPicked fires at most
// once, however the close was reached.
void TfrmColor::FormClose(TObject*, TCloseAction& action) {
  action = caFree;
  if (reported_) return;
  reported_ = true;
  OnColorPicked(this, chosen_, color_);
}

// ---------------------------------------------------------------------------------------------
// The picker button

RP_IMPLEMENT_CLASS(TRVColorPickerButton, TCustomControl) {}

// The hint starts from the initial chosen colour, kept in the chosen_ field.
TRVColorPickerButton::TRVColorPickerButton(TComponent* owner) : TCustomControl(owner) {
  SetWidth(60);
  SetHeight(22);
  SetTabStop(true);
  SetShowHint(true);
  SetHint(RVColorName(chosen_));
}

// Unhooks the callback and the free notification, so a popup that outlives the button does not
// call back into it.
TRVColorPickerButton::~TRVColorPickerButton() {
  if (picker_ != nullptr) {
    picker_->OnColorPicked = {};
    picker_->RemoveFreeNotification(this);
  }
}

void TRVColorPickerButton::SetChosenColor(TColor value) {
  chosen_ = value;
  SetHint(RVColorName(value));
  Invalidate();
}

// Clears picker_ when the popup frees itself, so Click opens a new popup next time.
void TRVColorPickerButton::Notification(TComponent* component, TOperation operation) {
  TCustomControl::Notification(component, operation);
  if (operation == opRemove && component == picker_) picker_ = nullptr;
}

// A click while the popup is open closes it, which reports a cancel. Otherwise a new popup is
// made, owned by the button's owner (or by the button when it has none).
void TRVColorPickerButton::Click() {
  TCustomControl::Click();
  if (picker_ != nullptr) {
    picker_->Close();
    return;
  }
  TComponent* owner = Owner() != nullptr ? Owner() : this;
  picker_ = new TfrmColor(owner);
  picker_->FreeNotification(this);
  picker_->Init(DefaultColor, ColorDialog, TransparentColor, chosen_);
  picker_->OnColorPicked =
      TEvent<void(TObject*, bool, TColor)>(this, [this](TObject*, bool chosen, TColor color) {
        // picker_ is cleared before the colour is stored, so an OnColorChange handler can open the
        // picker again.
        if (picker_ != nullptr) picker_->RemoveFreeNotification(this);
        picker_ = nullptr;
        if (!chosen) return;
        SetChosenColor(color);
        OnColorChange(this);
      });
  // The button's screen rectangle lets Popup place the list below it or flip it above.
  const TPoint topLeft = ClientToScreen(TPoint{0, 0});
  picker_->Popup(Bounds(topLeft.X, topLeft.Y, Width(), Height()));
}

void TRVColorPickerButton::Paint() {
  TCanvas* canvas = Canvas();
  const TRect r = ClientRect();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(clBtnFace);
  canvas->Pen()->SetColor(Focused() ? clHighlight : clBtnShadow);
  canvas->Pen()->SetWidth(1);
  canvas->Rectangle(r);
  // 16 px on the right are kept free for the arrow.
  const TRect swatch{r.Left + 4, r.Top + 4, r.Right - 16, r.Bottom - 4};
  DrawSwatch(canvas, swatch, chosen_);
  // The drop-down arrow.
  canvas->Pen()->SetColor(clBtnText);
  const int cx = r.Right - 9, cy = r.Top + r.Height() / 2 - 1;
  // Three rows of 5, 3 and 1 px form a downward triangle, since LineTo leaves out its end point.
  for (int i = 0; i < 3; ++i) {
    canvas->MoveTo(cx - 2 + i, cy + i);
    canvas->LineTo(cx + 3 - i, cy + i);
  }
}

#pragma once
// The action pack's colour choice: the named colours, the colour grid (a self-drawn control: a
// default-colour button, forty colour cells and "Mehr Farben..."), the drop-down picker form
// TfrmColor that the colour actions open under their button, and the colour picker button that
// dialogs place to choose a colour the same way. Every cell's hint names its colour.
#include "platform/ui/Forms.h"

#include <array>

class TColorDialog;

// A colour of the named-colour table and the message number of its name.
struct TRVNamedColor {
  TColor Color;
  int MessageID;
};
// The forty named colours in grid order (eight columns, five rows).
const std::array<TRVNamedColor, 40>& RVNamedColors();
// "Transparent" for clNone, "Auto" for clWindow, clWindowText and clBtnFace, the name of the
// first named colour equal to it, else "RGB(r,g,b)".
AnsiString RVColorName(TColor color);

// The grid: index 0 is the default-colour button, 1..40 the colour cells, 41 "Mehr Farben...".
class TRVColorGrid : public TCustomControl {
  RP_DECLARE_CLASS(TRVColorGrid)
public:
  explicit TRVColorGrid(TComponent* owner);

  static constexpr int kDefaultIndex = 0;
  static constexpr int kMoreIndex = 41;
  static constexpr int kCellCount = 42;

  TColor DefaultColor() const { return defaultColor_; }
  void SetDefaultColor(TColor value);
  // The colour shown as chosen (framed); nothing is framed while none is set.
  bool HasSelection() const { return hasSelection_; }
  TColor SelectedColor() const { return selected_; }
  void SetSelectedColor(TColor value);
  // The item under the mouse or the keyboard's item (-1: none).
  void SetHotIndex(int value);
  // The rectangle of an item (client coordinates) and the item at a point (-1: none).
  TRect ItemRect(int index) const;
  int ItemAt(int x, int y) const;
  // The colour of a colour cell or the default button.
  TColor ItemColor(int index) const;
  // The hint of an item: its colour's name, or the "more" button's text.
  AnsiString ItemHint(int index) const;
  // The size that shows every item.
  static int GridWidth();
  static int GridHeight();

  // An item was clicked or chosen with Return or Space.
  TEvent<void(TObject* sender, int index)> OnChoose;
  // Escape.
  TNotifyEvent OnCancel;

  void Dispatch(TMessage& message) override;

protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void KeyDown(std::uint16_t& key, TShiftState shift) override;

private:
  void DrawButton(TCanvas* canvas, int index, const AnsiString& text, bool withSwatch);
  TColor defaultColor_ = clNone;
  TColor selected_ = clNone;
  bool hasSelection_ = false;
  int hot_ = -1;
  int pressed_ = -1;
};

// The drop-down picker: modeless, without a frame; it closes on a choice, Escape, a click
// elsewhere (deactivation) or Close, reports once through OnColorPicked and then frees itself.
class TfrmColor : public TForm {
  RP_DECLARE_CLASS(TfrmColor)
public:
  explicit TfrmColor(TComponent* owner);
  ~TfrmColor() override;

  // What it offers: the default colour (the top button), the dialog behind "Mehr Farben..." (a
  // dialog of its own when nil), the colour that stands for "transparent" and the colour shown
  // as current.
  void Init(TColor defaultColor, TColorDialog* colorDialog, TColor transparentColor,
            TColor selectedColor);
  // Shows the picker below a screen rectangle (the caller's button), or at the mouse when the
  // rectangle is empty; kept on the screen's work area.
  void Popup(const TRect& callerScreenRect);

  // When it closes: whether a colour was chosen, and which.
  TEvent<void(TObject* sender, bool chosen, TColor color)> OnColorPicked;

  TRVColorGrid* Grid = nullptr;

private:
  void GridChoose(TObject* sender, int index);
  void GridCancel(TObject* sender);
  void FormDeactivate(TObject* sender);
  void FormClose(TObject* sender, TCloseAction& action);
  void Finish(bool chosen, TColor color);
  TColorDialog* colorDialog_ = nullptr;
  TColor transparent_ = clNone;
  bool reported_ = false;
  bool inDialog_ = false;
  bool chosen_ = false;
  TColor color_ = clNone;
};

// A button that shows a colour and opens the picker below itself; the chosen colour becomes its
// colour and OnColorChange fires. Clicking it while the picker is open closes the picker.
class TRVColorPickerButton : public TCustomControl {
  RP_DECLARE_CLASS(TRVColorPickerButton)
public:
  explicit TRVColorPickerButton(TComponent* owner);
  ~TRVColorPickerButton() override;

  TColor ChosenColor() const { return chosen_; }
  void SetChosenColor(TColor value);
  TColor DefaultColor = clNone;
  TColor TransparentColor = clNone;
  TColorDialog* ColorDialog = nullptr;
  // The open picker, or nullptr.
  TfrmColor* Picker() const { return picker_; }
  void Notification(TComponent* component, TOperation operation) override;
  void Click() override;

  TNotifyEvent OnColorChange;

protected:
  void Paint() override;

private:
  TColor chosen_ = clNone;
  TfrmColor* picker_ = nullptr;
};

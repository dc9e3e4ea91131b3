#pragma once
// The colour actions: text colour, text background, paragraph background, document
// background, and the fill colour.
#include "lettereditor/actions/URVActions.h"

// Colours (URVColorActions.cpp): text colour, text background, paragraph background, document
// background, and the fill-colour dialog.

class TfrmColor;

enum TrvaColorInterface { rvacNone, rvacColorDialog, rvacAdvanced };

// "Transparent" for clNone, "Auto" for the window, window-text and button-face colours, the
// name of a colour of the named-colour table, else "RGB(r,g,b)".
AnsiString GetColorName(TColor color);

class TrvActionCustomColor : public TrvAction {
  RP_DECLARE_CLASS(TrvActionCustomColor)
public:
  explicit TrvActionCustomColor(TComponent* owner);
  ~TrvActionCustomColor() override;

  // The button under which the picker opens; dropped when it is destroyed.
  TControl* CallerControl() const { return callerControl_; }
  void SetCallerControl(TControl* value);
  TColor Color() const { return color_; }
  // Re-localises the action when the hints name the colour.
  void SetColor(TColor value);
  TrvaColorInterface UserInterface = rvacAdvanced;
  TNotifyEvent OnShowColorPicker;
  TNotifyEvent OnHideColorPicker;

  void Localize() override;
  void PerformOnTarget(TObject* target) override;
  void Notification(TComponent* component, TOperation operation) override;
  virtual void ApplyColor(TCustomRVEdit* editor, int userData) = 0;
  virtual TColor GetCurrentColor(TCustomRVEdit* editor) = 0;

  // The colour the picker offers as its default choice.
  TColor DefaultColor() const { return defaultColor_; }
  // The open picker (nullptr when none) and the editor it was opened for.
  TfrmColor* Picker() const { return picker_; }
  TCustomRVEdit* PickerEditor() const { return pickerEditor_; }

protected:
  TColor defaultColor_ = clNone;

private:
  void PickerClosed(bool chosen, TColor color);
  TControl* callerControl_ = nullptr;
  TColor color_ = clNone;
  TfrmColor* picker_ = nullptr;
  TCustomRVEdit* pickerEditor_ = nullptr;
};

class TrvActionFontCustomColor : public TrvActionCustomColor {
  RP_DECLARE_CLASS(TrvActionFontCustomColor)
public:
  explicit TrvActionFontCustomColor(TComponent* owner);
  void ApplyColor(TCustomRVEdit* editor, int userData) override;
  virtual void SetStyleColor(TCustomRVEdit* editor, TFontInfo& styleInfo, int userData,
                             int styleNo) = 0;
  // The editor's style conversion handler while the action applies its colour.
  void StyleConversion(TObject* sender, int styleNo, int userData, bool appliedToText,
                       int& newStyleNo);
};

class TrvActionFontColor : public TrvActionFontCustomColor {
  RP_DECLARE_CLASS(TrvActionFontColor)
public:
  explicit TrvActionFontColor(TComponent* owner);
  TColor GetCurrentColor(TCustomRVEdit* editor) override;
  void SetStyleColor(TCustomRVEdit* editor, TFontInfo& styleInfo, int userData,
                     int styleNo) override;
};

class TrvActionFontBackColor : public TrvActionFontCustomColor {
  RP_DECLARE_CLASS(TrvActionFontBackColor)
public:
  explicit TrvActionFontBackColor(TComponent* owner);
  TColor GetCurrentColor(TCustomRVEdit* editor) override;
  void SetStyleColor(TCustomRVEdit* editor, TFontInfo& styleInfo, int userData,
                     int styleNo) override;
};

class TrvActionParaCustomColor : public TrvActionCustomColor {
  RP_DECLARE_CLASS(TrvActionParaCustomColor)
public:
  explicit TrvActionParaCustomColor(TComponent* owner);
  void ApplyColor(TCustomRVEdit* editor, int userData) override;
  virtual void SetStyleColor(TCustomRVEdit* editor, TParaInfo& styleInfo, int userData,
                             int styleNo) = 0;
  void StyleConversion(TObject* sender, int styleNo, int userData, int& newStyleNo);
};

class TrvActionParaColor : public TrvActionParaCustomColor {
  RP_DECLARE_CLASS(TrvActionParaColor)
public:
  explicit TrvActionParaColor(TComponent* owner);
  TColor GetCurrentColor(TCustomRVEdit* editor) override;
  void SetStyleColor(TCustomRVEdit* editor, TParaInfo& styleInfo, int userData,
                     int styleNo) override;
};

// Sides of a rectangle that take part (left, top, right, bottom).
struct TRVBooleanRect {
  bool Left = true, Top = true, Right = true, Bottom = true;
  bool operator==(const TRVBooleanRect&) const = default;
};

class TrvActionParaColorAndPadding : public TrvActionParaColor {
  RP_DECLARE_CLASS(TrvActionParaColorAndPadding)
public:
  explicit TrvActionParaColorAndPadding(TComponent* owner);
  TRect Padding{0, 0, 0, 0};
  TRVBooleanRect PaddingSides;
  void SetStyleColor(TCustomRVEdit* editor, TParaInfo& styleInfo, int userData,
                     int styleNo) override;
};

class TrvActionColor : public TrvActionCustomColor {
  RP_DECLARE_CLASS(TrvActionColor)
public:
  explicit TrvActionColor(TComponent* owner);
  void ApplyColor(TCustomRVEdit* editor, int userData) override;
  TColor GetCurrentColor(TCustomRVEdit* editor) override;
};

enum TRVAFillColorApplyTo { rvafcaText, rvafcaParagraph, rvafcaCell, rvafcaTable };
using TRVAFillColorApplyToSet = TSet<TRVAFillColorApplyTo>;

// What the fill-colour form shows and gives back.
struct TRVFillColorFormData {
  // "Apply to" entries: text and code (1 table, 2 cell, 3 paragraph, 4 text).
  std::vector<std::pair<AnsiString, int>> Entries;
  int Selected = -1; // index into Entries
  bool ColorChosen = false;
  TColor Color = clNone;
  TRect Padding{0, 0, 0, 0};
  TRVBooleanRect PaddingSides;
  TColorDialog* ColorDialog = nullptr;
};
// The fill-colour form (TfrmRVFillColor) as the pack's form unit installs it: True for OK.
extern std::function<bool(TRVFillColorFormData& data)> RVAShowFillColorForm;

class TrvActionFillColor : public TrvAction {
  RP_DECLARE_CLASS(TrvActionFillColor)
public:
  explicit TrvActionFillColor(TComponent* owner);
  TRVAFillColorApplyToSet AllowApplyingTo{rvafcaText, rvafcaParagraph, rvafcaCell, rvafcaTable};
  void PerformOnTarget(TObject* target) override;
  void ProcessItem(TCustomRVData& data, int itemNo, TCustomRVEdit* editor, void* state) override;

private:
  struct Gathered {
    TColor TextColor = clNone;
    bool TextFound = false, TextMixed = false;
    TColor ParaColor = clNone;
    bool ParaFound = false, ParaMixed = false;
    TRect Padding{0, 0, 0, 0};
    TRVBooleanRect PaddingSides;
  };
  Gathered gathered_;
};

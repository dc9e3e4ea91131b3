#pragma once
// The object, background and display actions, with the item-property and background form hooks.
#include "lettereditor/actions/URVActions.h"

// What the item-property and background forms get from the actions.
struct TRVObjectFormContext {
  TCustomRVEdit* Editor = nullptr;
  TColorDialog* ColorDialog = nullptr;
  AnsiString GraphicFilter;
  AnsiString BackgroundGraphicFilter;
  TrvAction* Action = nullptr;
};
// The pack's item-property form (TfrmRVItemProp) on the innermost editor's caret item, and its
// background form (TfrmRVBack); each applies its values on OK and answers True. Installed by
// the pack's form unit; unassigned, the actions do nothing.
extern std::function<bool(const TRVObjectFormContext& context)> RVAShowItemPropForm;
extern std::function<bool(const TRVObjectFormContext& context)> RVAShowBackForm;

class TrvActionItemProperties : public TrvAction {
  RP_DECLARE_CLASS(TrvActionItemProperties)
public:
  explicit TrvActionItemProperties(TComponent* owner);
  AnsiString GraphicFilter;
  AnsiString BackgroundGraphicFilter;
  void RefreshEnabled(TObject* target) override;
  void PerformOnTarget(TObject* target) override;
};

class TrvActionBackground : public TrvAction {
  RP_DECLARE_CLASS(TrvActionBackground)
public:
  explicit TrvActionBackground(TComponent* owner);
  void PerformOnTarget(TObject* target) override;
};

class TrvActionShowSpecialCharacters : public TrvAction {
  RP_DECLARE_CLASS(TrvActionShowSpecialCharacters)
public:
  explicit TrvActionShowSpecialCharacters(TComponent* owner);
  void RefreshEnabled(TObject* target) override;
  void PerformOnTarget(TObject* target) override;
};

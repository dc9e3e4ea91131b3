#pragma once
// The spelling action.
#include "lettereditor/actions/URVActions.h"

// Spelling (URVSpellActions.cpp): the control panel's spell component checks the target editor
// with its dialogs; disabled while table cells are selected or without a spell component.

class TrvActionSpell3 : public TrvAction {
  RP_DECLARE_CLASS(TrvActionSpell3)
public:
  explicit TrvActionSpell3(TComponent* owner);
  void RefreshEnabled(TObject* target) override;
  void PerformOnTarget(TObject* target) override;
};

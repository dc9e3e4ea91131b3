#pragma once
// The find, find-next and replace actions with their dialogs.
#include "lettereditor/actions/URVActions.h"

// Search and replace (URVSearchActions.cpp): the find and replace actions own one modeless
// dialog each; "find next" repeats the find dialog's last search.

class TrvActionFind;
class TrvActionReplace;

// The dialogs keep their action; the action's destructor clears the reference, and a destroyed
// dialog clears the action's (free notification), so either may go first.
class TrvaFindDialog : public TFindDialog {
  RP_DECLARE_CLASS(TrvaFindDialog)
public:
  explicit TrvaFindDialog(TComponent* owner);
  TrvAction* Action = nullptr;
};

class TrvaReplaceDialog : public TReplaceDialog {
  RP_DECLARE_CLASS(TrvaReplaceDialog)
public:
  explicit TrvaReplaceDialog(TComponent* owner);
  TrvAction* Action = nullptr;
};

using TRVAReplacingEvent =
    TEvent<void(TObject* Sender, TCustomRVEdit* Editor, const AnsiString& NewText)>;

class TrvActionFind : public TrvAction {
  RP_DECLARE_CLASS(TrvActionFind)
public:
  explicit TrvActionFind(TComponent* owner);
  ~TrvActionFind() override;
  TrvActionReplace* ActionReplace() const { return actionReplace_; }
  void SetActionReplace(TrvActionReplace* value);
  void RefreshEnabled(TObject* target) override;
  void PerformOnTarget(TObject* target) override;
  void Notification(TComponent* component, TOperation operation) override;
  // The search step of the dialog's "find next" in the editor the dialog was opened for.
  void SearchAgain();
  // The dialog (nullptr before the first use) and the editor it searches.
  TrvaFindDialog* Dialog() const { return dialog_; }
  TCustomRVEdit* DialogEditor() const { return editor_; }
  // The replace partner: the property, else the first one the owner holds.
  TrvActionReplace* ReplacePartner() const;

private:
  void SetEditor(TCustomRVEdit* editor);
  TrvActionReplace* actionReplace_ = nullptr;
  TrvaFindDialog* dialog_ = nullptr;
  TCustomRVEdit* editor_ = nullptr;
};

class TrvActionFindNext : public TrvAction {
  RP_DECLARE_CLASS(TrvActionFindNext)
public:
  explicit TrvActionFindNext(TComponent* owner);
  TrvActionFind* ActionFind() const { return actionFind_; }
  void SetActionFind(TrvActionFind* value);
  void RefreshEnabled(TObject* target) override;
  void PerformOnTarget(TObject* target) override;
  void Notification(TComponent* component, TOperation operation) override;

private:
  TrvActionFind* actionFind_ = nullptr;
};

class TrvActionReplace : public TrvAction {
  RP_DECLARE_CLASS(TrvActionReplace)
public:
  explicit TrvActionReplace(TComponent* owner);
  ~TrvActionReplace() override;
  bool ShowReplaceAllSummary = true;
  TrvActionFind* ActionFind() const { return actionFind_; }
  void SetActionFind(TrvActionFind* value);
  TRVAReplacingEvent OnReplacing;
  TRVAEditEvent OnReplaceAllStart;
  TRVAEditEvent OnReplaceAllEnd;

  void RefreshEnabled(TObject* target) override;
  void PerformOnTarget(TObject* target) override;
  void Notification(TComponent* component, TOperation operation) override;
  TrvaReplaceDialog* Dialog() const { return dialog_; }
  TCustomRVEdit* DialogEditor() const { return editor_; }
  // The dialog's "find next", "replace" and "replace all".
  void SearchAgain();
  void ReplaceStep();
  // The find partner: the property, else the first one the owner holds.
  TrvActionFind* FindPartner() const;

private:
  void SetEditor(TCustomRVEdit* editor);
  // False when the document took no change (read-only).
  bool ReplaceSelection(TCustomRVEdit* editor, const AnsiString& text, bool down);
  void ReplaceAll(TCustomRVEdit* editor);
  TrvActionFind* actionFind_ = nullptr;
  TrvaReplaceDialog* dialog_ = nullptr;
  TCustomRVEdit* editor_ = nullptr;
};

// The dialog's options as the editor's search options.
TRVSearchOptions RVSearchOptionsOf(TFindOptions options);
class TrvActionsResource;
// Creates the module's search, replace and colour actions with their images.
void CreateSearchAndColorActions(TrvActionsResource* module);

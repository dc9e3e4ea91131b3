#pragma once
// Actions and action lists: commands shared by menu items, tool buttons and buttons. A client
// bound to an action follows its caption, hint, enabled and checked state, visibility and image
// through its action link, and clicking the client executes the action.
//
// Executing (and updating) an action that has no OnExecute (OnUpdate) handler goes to a target:
// the focused control of the active form first, then the form, then the form's other controls;
// the first for which HandlesTarget answers True gets ExecuteTarget (UpdateTarget). Shortcuts of
// the action lists work while any control of their form (or, for lists outside any form, of any
// form) has the focus, before the control sees the key. The idle update refreshes every action
// of every list whenever the application's message loop goes idle; a library that runs inside a
// host's loop switches it off and refreshes its actions itself.
#include "platform/ui/Menus.h"

#include <functional>
#include <vector>

class TBasicAction;
class TCustomActionList;

// The client side of an action. The action calls the setters when its values change; the client
// kinds override those they show.
class TBasicActionLink {
public:
  explicit TBasicActionLink(TObject* client) : client_(client) {}
  virtual ~TBasicActionLink();
  TBasicActionLink(const TBasicActionLink&) = delete;
  TBasicActionLink& operator=(const TBasicActionLink&) = delete;

  TObject* Client() const { return client_; }
  TBasicAction* Action() const { return action_; }
  // Binding copies the action's values to the client at once.
  void SetAction(TBasicAction* value);
  virtual bool Execute(TComponent* target = nullptr);
  virtual bool Update();

  virtual void SetCaption(const AnsiString&) {}
  virtual void SetHint(const AnsiString&) {}
  virtual void SetEnabled(bool) {}
  virtual void SetChecked(bool) {}
  virtual void SetVisible(bool) {}
  virtual void SetImageIndex(int) {}
  virtual void SetShortCut(TShortCut) {}
  virtual void SetHelpContext(int) {}

private:
  friend class TBasicAction;
  TObject* client_;
  TBasicAction* action_ = nullptr;
};

// A control that follows caption, hint, enabled state and visibility.
class TControlActionLink : public TBasicActionLink {
public:
  explicit TControlActionLink(TControl* client) : TBasicActionLink(client), control_(client) {}
  void SetCaption(const AnsiString& value) override;
  void SetHint(const AnsiString& value) override;
  void SetEnabled(bool value) override;
  void SetVisible(bool value) override;
  void SetHelpContext(int value) override;

protected:
  TControl* control_;
};

// A client's click: the client's own OnClick when it is not the action's OnExecute, else the
// action through the link. False when the client has no action (it handles the click itself).
bool ClickThroughAction(TBasicActionLink* link, const TNotifyEvent& onClick, TComponent* client);

class TBasicAction : public TComponent {
  RP_DECLARE_CLASS(TBasicAction)
public:
  explicit TBasicAction(TComponent* owner);
  ~TBasicAction() override;

  // The target operations: whether the action can work on a target, refresh its state for it,
  // carry itself out on it. The base handles no target.
  virtual bool HandlesTarget(TObject* target);
  virtual void UpdateTarget(TObject* target);
  virtual void ExecuteTarget(TObject* target);
  // OnExecute when assigned (True), else False; the contained actions go on to the targets.
  virtual bool Execute();
  virtual bool Update();
  // The component the action was last executed from (a menu item, a button), or nullptr.
  void SetActionComponent(TComponent* value);

  TNotifyEvent OnExecute;
  TNotifyEvent OnUpdate;

  void Notification(TComponent* component, TOperation operation) override;

protected:
  // Runs fn for every bound client link.
  template <class F> void ForEachLink(F&& fn) {
    const std::vector<TBasicActionLink*> links = links_;
    for (TBasicActionLink* link : links)
      fn(link);
  }
  // Copies the action's values to a newly bound link.
  virtual void AssignToLink(TBasicActionLink*) {}

private:
  friend class TBasicActionLink;
  std::vector<TBasicActionLink*> links_;
  TComponent* actionComponent_ = nullptr;
};

class TContainedAction : public TBasicAction {
  RP_DECLARE_CLASS(TContainedAction)
public:
  explicit TContainedAction(TComponent* owner);
  ~TContainedAction() override;

  TCustomActionList* ActionList() const { return actionList_; }
  void SetActionList(TCustomActionList* value);
  const AnsiString& Category() const { return category_; }
  void SetCategory(const AnsiString& value) { category_ = value; }

  // OnExecute; else the list's OnExecute; else the focused control's target chain.
  bool Execute() override;
  bool Update() override;

private:
  friend class TCustomActionList;
  TCustomActionList* actionList_ = nullptr;
  AnsiString category_;
};

class TCustomAction : public TContainedAction {
  RP_DECLARE_CLASS(TCustomAction)
public:
  explicit TCustomAction(TComponent* owner);

  const AnsiString& Caption() const { return caption_; }
  void SetCaption(const AnsiString& value);
  const AnsiString& Hint() const { return hint_; }
  void SetHint(const AnsiString& value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  bool Checked() const { return checked_; }
  void SetChecked(bool value);
  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int value);
  TShortCut ShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut value);
  int HelpContext() const { return helpContext_; }
  void SetHelpContext(int value);
  bool AutoCheck() const { return autoCheck_; }
  void SetAutoCheck(bool value) { autoCheck_ = value; }
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int value) { groupIndex_ = value; }
  // An action no handler serves (no OnExecute, no target) is disabled by its update.
  void SetDisableIfNoHandler(bool value) { disableIfNoHandler_ = value; }

  // Updates first; a disabled action does not execute.
  bool Execute() override;
  bool Update() override;
  // The list's shortcut dispatch: executes and answers whether it ran.
  virtual bool HandleShortCut() { return Execute(); }
  // The application's hint for the action (the platform's DoHint): True lets it show.
  virtual bool DoHint(AnsiString& hintText);
  TEvent<void(AnsiString& HintStr, bool& CanShow)> OnHint;

protected:
  void AssignToLink(TBasicActionLink* link) override;

private:
  AnsiString caption_;
  AnsiString hint_;
  bool enabled_ = true;
  bool checked_ = false;
  bool visible_ = true;
  int imageIndex_ = -1;
  TShortCut shortCut_ = 0;
  int helpContext_ = 0;
  bool autoCheck_ = false;
  int groupIndex_ = 0;
  bool disableIfNoHandler_ = false;
};

class TAction : public TCustomAction {
  RP_DECLARE_CLASS(TAction)
public:
  explicit TAction(TComponent* owner);
};

using TActionEvent = TEvent<void(TBasicAction* Action, bool& Handled)>;

class TCustomActionList : public TComponent {
  RP_DECLARE_CLASS(TCustomActionList)
public:
  explicit TCustomActionList(TComponent* owner);
  ~TCustomActionList() override;

  int ActionCount() const { return static_cast<int>(actions_.size()); }
  // Raises EListError out of range.
  TContainedAction* Actions(int index) const;
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* value);
  // A list in the suspended state neither executes nor updates (the platform's State).
  bool Suspended() const { return suspended_; }
  void SetSuspended(bool value) { suspended_ = value; }

  // The list's handlers see every action of the list first.
  virtual bool ExecuteAction(TBasicAction* action);
  virtual bool UpdateAction(TBasicAction* action);
  // Executes the enabled action whose shortcut this is; True when one ran.
  bool IsShortCut(TShortCut shortCut);
  // Updates every action (the idle update does this for every list).
  void UpdateActions();

  TActionEvent OnExecute;
  TActionEvent OnUpdate;
  TNotifyEvent OnChange;
  // Controls on other forms whose keys this list takes as those of its own form (a data module
  // whose actions serve editors wherever they stand); unassigned: its own form only.
  std::function<bool(TWinControl* focused)> ServesControl;

  void Notification(TComponent* component, TOperation operation) override;

private:
  friend class TContainedAction;
  void AddAction(TContainedAction* action);
  void RemoveAction(TContainedAction* action);
  std::vector<TContainedAction*> actions_;
  TCustomImageList* images_ = nullptr;
  bool suspended_ = false;
};

class TActionList : public TCustomActionList {
  RP_DECLARE_CLASS(TActionList)
public:
  explicit TActionList(TComponent* owner);
};

// The idle update of all action lists (on at start). A library whose actions live in a host's
// message loop switches it off and refreshes its actions on its own timer.
void SetActionIdleUpdate(bool on);
// Offers a key to the action lists for the focused control: first those on its form, then
// those outside any form. True when an action ran.
bool DispatchActionShortCut(TWinControl* focused, TShortCut shortCut);
// Sends an action to the focused control's target chain (Execute or Update); True when a target
// took it.
bool DispatchActionToTargets(TBasicAction* action, bool execute);

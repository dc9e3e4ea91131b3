/*
 * Implements actions, their links to client controls, and action lists, along with the global
 * dispatch that ties them to idle time and keyboard shortcuts. Each TCustomActionList registers
 * itself in a process-wide registry on construction, which also installs the idle and shortcut
 * hooks the first time. Idle updates and shortcut dispatch walk copies of that registry and skip
 * lists freed meanwhile. An action's Execute or Update is tried first by its list's events, then
 * by its own OnExecute or OnUpdate, and last offered to the active form's controls.
 * TCustomAction's setters push each change to every link, and a link that adopts an action
 * receives all its current values through AssignToLink.
 */
#include "platform/ui/ActnList.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/Forms.h"

#include <algorithm>

namespace {

// A function-local static, so the registry exists before any list registers, whatever the order of
// static initialization.
std::vector<TCustomActionList*>& Lists() {
  static std::vector<TCustomActionList*> lists;
  return lists;
}

// Switched by SetActionIdleUpdate; while false the idle hook does nothing.
bool g_idleUpdate = true;

// The form a component belongs to through its owners (a control through its parents first).
TCustomForm* FormOf(TComponent* component) {
  // Walks the owner chain. For a control, the form it sits on wins over ownership, so a control
  // parented on another form counts for that form.
  for (TComponent* c = component; c != nullptr; c = c->Owner()) {
    if (auto* control = dynamic_cast<TControl*>(c))
      if (TCustomForm* form = GetParentForm(control)) return form;
    if (auto* form = dynamic_cast<TCustomForm*>(c)) return form;
  }
  return nullptr;
}

void IdleUpdate() {
  if (!g_idleUpdate) return;
  // A list's update may create or free lists: work on a copy and skip those that went.
  const std::vector<TCustomActionList*> lists = Lists();
  for (TCustomActionList* list : lists)
    if (std::find(Lists().begin(), Lists().end(), list) != Lists().end()) list->UpdateActions();
}

bool ShortCutKey(TWinControl* control, int key, TShiftState shift) {
  // With key 0 or no registered list there is nothing to dispatch; key and shift are packed into
  // one TShortCut.
  if (key == 0 || Lists().empty()) return false;
  return DispatchActionShortCut(control, ShortCut(static_cast<std::uint16_t>(key), shift));
}

void InstallHooks() {
  // Runs once per process however many lists are built. The hooks stay installed after every list
  // is gone, and ShortCutKey then returns false at once.
  static bool installed = false;
  if (installed) return;
  installed = true;
  ui_hooks::ActionIdle = IdleUpdate;
  ui_hooks::ShortCutKey = ShortCutKey;
}

// The platform's traversal for an action that no handler took: the control, then its children.
bool OfferToControl(TBasicAction* action, TControl* control, bool execute) {
  // An action answers only for targets it claims through HandlesTarget, and the base TBasicAction
  // claims none.
  if (control == nullptr || !action->HandlesTarget(control)) return false;
  if (execute)
    action->ExecuteTarget(control);
  else
    action->UpdateTarget(control);
  return true;
}

bool OfferToClients(TBasicAction* action, TWinControl* container, bool execute) {
  // Depth-first over visible children in order: each child is offered the action before its own
  // children, and the first taker ends the search.
  for (int i = 0; i < container->ControlCount(); ++i) {
    TControl* control = container->Controls(i);
    if (!control->Visible()) continue;
    if (OfferToControl(action, control, execute)) return true;
    if (auto* win = dynamic_cast<TWinControl*>(control))
      if (OfferToClients(action, win, execute)) return true;
  }
  return false;
}

} // namespace

void SetActionIdleUpdate(bool on) {
  g_idleUpdate = on;
}

bool DispatchActionShortCut(TWinControl* focused, TShortCut shortCut) {
  TCustomForm* form = focused != nullptr ? GetParentForm(focused) : nullptr;
  // A copy, because executing a shortcut may free lists; alive re-checks each one against the live
  // registry.
  const std::vector<TCustomActionList*> lists = Lists();
  auto alive = [](TCustomActionList* l) {
    return std::find(Lists().begin(), Lists().end(), l) != Lists().end();
  };
  // Pass 0 tries only lists of the focused control's form or lists whose ServesControl claims the
  // control. Pass 1 tries lists that belong to no form. Lists of other forms are never tried.
  for (int pass = 0; pass < 2; ++pass)
    for (TCustomActionList* list : lists) {
      if (!alive(list)) continue;
      TCustomForm* listForm = FormOf(list);
      const bool own = (listForm != nullptr && listForm == form) ||
                       (focused != nullptr && list->ServesControl && list->ServesControl(focused));
      if (pass == 0 ? !own : listForm != nullptr) continue;
      // The first list that handles the shortcut ends the search.
      if (list->IsShortCut(shortCut)) return true;
    }
  return false;
}

bool DispatchActionToTargets(TBasicAction* action, bool execute) {
  // Without a screen or an active form there is no target; otherwise the focused control is asked
  // first, then the form, then the form's controls.
  TScreen* screen = ExistingScreen();
  if (screen == nullptr) return false;
  TCustomForm* form = screen->ActiveCustomForm();
  if (form == nullptr) return false;
  if (OfferToControl(action, form->ActiveControl(), execute)) return true;
  if (OfferToControl(action, form, execute)) return true;
  return OfferToClients(action, form, execute);
}

// ---------------------------------------------------------------------------------------------
// Links

TBasicActionLink::~TBasicActionLink() {
  // Detaches from the action so it holds no pointer to a freed link.
  SetAction(nullptr);
}

void TBasicActionLink::SetAction(TBasicAction* value) {
  // Setting the same action again does nothing; in particular its properties are not copied again.
  if (value == action_) return;
  if (action_ != nullptr) {
    auto& links = action_->links_;
    links.erase(std::remove(links.begin(), links.end(), this), links.end());
  }
  action_ = value;
  if (action_ != nullptr) {
    action_->links_.push_back(this);
    // The new action pushes all its current properties to the link right away.
    action_->AssignToLink(this);
  }
}

bool TBasicActionLink::Execute(TComponent* target) {
  if (action_ == nullptr) return false;
  // The target is the action component only for the duration of the call; it is cleared
  // afterwards, also when Execute throws.
  action_->SetActionComponent(target);
  // The action may go while it runs (a menu rebuilt by its own command).
  TBasicAction* action = action_;
  bool result = false;
  try {
    result = action->Execute();
  } catch (...) {
    // Cleared only while this link still refers to the same action. An action freed during the run
    // has already nulled the link's pointer, so it is not touched.
    if (action_ == action) action->SetActionComponent(nullptr);
    throw;
  }
  if (action_ == action) action->SetActionComponent(nullptr);
  return result;
}

bool TBasicActionLink::Update() {
  return action_ != nullptr && action_->Update();
}

bool ClickThroughAction(TBasicActionLink* link, const TNotifyEvent& onClick, TComponent* client) {
  if (link == nullptr || link->Action() == nullptr) return false;
  // An OnClick that differs from the action's OnExecute runs instead of the action. An OnClick
  // equal to it, or none, goes through the action, so the handler does not run twice. The result
  // is true whenever the link has an action.
  if (onClick.Assigned() && !(onClick == link->Action()->OnExecute))
    onClick(client);
  else
    link->Execute(client);
  return true;
}

void TControlActionLink::SetCaption(const AnsiString& value) {
  control_->SetCaption(value);
}
void TControlActionLink::SetHint(const AnsiString& value) {
  control_->SetHint(value);
}
void TControlActionLink::SetEnabled(bool value) {
  control_->SetEnabled(value);
}
void TControlActionLink::SetVisible(bool value) {
  control_->SetVisible(value);
}
void TControlActionLink::SetHelpContext(int value) {
  control_->SetHelpContext(value);
}

// ---------------------------------------------------------------------------------------------

RP_IMPLEMENT_CLASS(TBasicAction, TComponent) {
  c.template Event<void(TObject*)>("OnExecute", "TNotifyEvent", &TBasicAction::OnExecute);
  c.template Event<void(TObject*)>("OnUpdate", "TNotifyEvent", &TBasicAction::OnUpdate);
}

TBasicAction::TBasicAction(TComponent* owner) : TComponent(owner) {}

TBasicAction::~TBasicAction() {
  // Clients keep their links; they only lose the action.
  for (TBasicActionLink* link : links_)
    link->action_ = nullptr;
  links_.clear();
  if (actionComponent_ != nullptr) actionComponent_->RemoveFreeNotification(this);
}

bool TBasicAction::HandlesTarget(TObject*) {
  return false;
}
void TBasicAction::UpdateTarget(TObject*) {}
void TBasicAction::ExecuteTarget(TObject*) {}

bool TBasicAction::Execute() {
  // Reports whether a handler ran; callers take false as the signal to try the next way of
  // handling.
  if (!OnExecute.Assigned()) return false;
  OnExecute(this);
  return true;
}

bool TBasicAction::Update() {
  if (!OnUpdate.Assigned()) return false;
  OnUpdate(this);
  return true;
}

void TBasicAction::SetActionComponent(TComponent* value) {
  SetPartner(this, actionComponent_, value);
}

void TBasicAction::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == actionComponent_) actionComponent_ = nullptr;
}

// ---------------------------------------------------------------------------------------------

RP_IMPLEMENT_CLASS(TContainedAction, TBasicAction) {
  c.Property("Category", &TContainedAction::Category, &TContainedAction::SetCategory);
}

TContainedAction::TContainedAction(TComponent* owner) : TBasicAction(owner) {}

TContainedAction::~TContainedAction() {
  SetActionList(nullptr);
}

void TContainedAction::SetActionList(TCustomActionList* value) {
  // AddAction and RemoveAction write actionList_; this setter never writes it itself.
  if (value == actionList_) return;
  if (actionList_ != nullptr) actionList_->RemoveAction(this);
  if (value != nullptr) value->AddAction(this);
}

bool TContainedAction::Execute() {
  // The list's OnExecute goes first, then the action's own OnExecute, then the active form's
  // controls; the first that handles it ends the chain.
  if (actionList_ != nullptr && actionList_->ExecuteAction(this)) return true;
  if (TBasicAction::Execute()) return true;
  return DispatchActionToTargets(this, true);
}

bool TContainedAction::Update() {
  if (actionList_ != nullptr && actionList_->UpdateAction(this)) return true;
  if (TBasicAction::Update()) return true;
  return DispatchActionToTargets(this, false);
}

// ---------------------------------------------------------------------------------------------

RP_IMPLEMENT_CLASS(TCustomAction, TContainedAction) {
  c.Property("AutoCheck", &TCustomAction::AutoCheck, &TCustomAction::SetAutoCheck);
  c.Property("Caption", &TCustomAction::Caption, &TCustomAction::SetCaption, "TCaption");
  c.Property("Checked", &TCustomAction::Checked, &TCustomAction::SetChecked);
  c.Property("Enabled", &TCustomAction::Enabled, &TCustomAction::SetEnabled);
  c.Property("GroupIndex", &TCustomAction::GroupIndex, &TCustomAction::SetGroupIndex);
  c.Property("HelpContext", &TCustomAction::HelpContext, &TCustomAction::SetHelpContext);
  c.Property("Hint", &TCustomAction::Hint, &TCustomAction::SetHint);
  c.Property("ImageIndex", &TCustomAction::ImageIndex, &TCustomAction::SetImageIndex,
             "TImageIndex");
  c.Property("ShortCut", &TCustomAction::ShortCut, &TCustomAction::SetShortCut, "TShortCut");
  c.Property("Visible", &TCustomAction::Visible, &TCustomAction::SetVisible);
}

TCustomAction::TCustomAction(TComponent* owner) : TContainedAction(owner) {}

void TCustomAction::SetCaption(const AnsiString& value) {
  if (caption_ == value) return;
  caption_ = value;
  ForEachLink([&](TBasicActionLink* l) { l->SetCaption(value); });
}
void TCustomAction::SetHint(const AnsiString& value) {
  if (hint_ == value) return;
  hint_ = value;
  ForEachLink([&](TBasicActionLink* l) { l->SetHint(value); });
}
void TCustomAction::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  ForEachLink([&](TBasicActionLink* l) { l->SetEnabled(value); });
}
void TCustomAction::SetChecked(bool value) {
  if (checked_ == value) return;
  checked_ = value;
  ForEachLink([&](TBasicActionLink* l) { l->SetChecked(value); });
  // Checked actions of one group exclude each other.
  if (value && groupIndex_ > 0 && ActionList() != nullptr)
    for (int i = 0; i < ActionList()->ActionCount(); ++i)
      if (auto* other = dynamic_cast<TCustomAction*>(ActionList()->Actions(i));
          other != nullptr && other != this && other->groupIndex_ == groupIndex_)
        other->SetChecked(false);
}
void TCustomAction::SetVisible(bool value) {
  if (visible_ == value) return;
  visible_ = value;
  ForEachLink([&](TBasicActionLink* l) { l->SetVisible(value); });
}
void TCustomAction::SetImageIndex(int value) {
  if (imageIndex_ == value) return;
  imageIndex_ = value;
  ForEachLink([&](TBasicActionLink* l) { l->SetImageIndex(value); });
}
void TCustomAction::SetShortCut(TShortCut value) {
  if (shortCut_ == value) return;
  shortCut_ = value;
  ForEachLink([&](TBasicActionLink* l) { l->SetShortCut(value); });
}
void TCustomAction::SetHelpContext(int value) {
  if (helpContext_ == value) return;
  helpContext_ = value;
  ForEachLink([&](TBasicActionLink* l) { l->SetHelpContext(value); });
}

void TCustomAction::AssignToLink(TBasicActionLink* link) {
  link->SetCaption(caption_);
  link->SetHint(hint_);
  link->SetEnabled(enabled_);
  link->SetChecked(checked_);
  link->SetVisible(visible_);
  link->SetImageIndex(imageIndex_);
  link->SetShortCut(shortCut_);
  link->SetHelpContext(helpContext_);
}

bool TCustomAction::Execute() {
  // A suspended list blocks both execution and update of its actions.
  if (ActionList() != nullptr && ActionList()->Suspended()) return false;
  // Update runs first so enabled_ reflects the current handlers: a TAction with no handler
  // anywhere is disabled here and does not execute.
  Update();
  if (!enabled_) return false;
  // AutoCheck toggles before the handlers run, so they see the new Checked value.
  if (autoCheck_) SetChecked(!checked_);
  return TContainedAction::Execute();
}

bool TCustomAction::Update() {
  if (ActionList() != nullptr && ActionList()->Suspended()) return false;
  const bool handled = TContainedAction::Update();
  // Enabled is derived from whether OnExecute is assigned only when nothing handled the update.
  if (!handled && disableIfNoHandler_) SetEnabled(OnExecute.Assigned());
  return handled;
}

bool TCustomAction::DoHint(AnsiString& hintText) {
  bool canShow = true;
  // OnHint may change the text and veto showing it; canShow starts true.
  OnHint(hintText, canShow);
  return canShow;
}

RP_IMPLEMENT_CLASS(TAction, TCustomAction) {}

TAction::TAction(TComponent* owner) : TCustomAction(owner) {
  // TAction differs from TCustomAction only in starting with disable-if-no-handler on.
  SetDisableIfNoHandler(true);
}

// ---------------------------------------------------------------------------------------------

RP_IMPLEMENT_CLASS(TCustomActionList, TComponent) {
  c.template Event<void(TObject*)>("OnChange", "TNotifyEvent", &TCustomActionList::OnChange);
}

TCustomActionList::TCustomActionList(TComponent* owner) : TComponent(owner) {
  // Installing the hooks and registering in the constructor make the list reachable by idle
  // updates and shortcut dispatch from the start.
  InstallHooks();
  Lists().push_back(this);
}

TCustomActionList::~TCustomActionList() {
  auto& lists = Lists();
  // Unregistered first, so idle and shortcut dispatch cannot reach the list while it is torn down.
  lists.erase(std::remove(lists.begin(), lists.end(), this), lists.end());
  // Each SetActionList(nullptr) reaches RemoveAction, which erases that action from actions_, so
  // the loop ends. The actions survive without a list.
  while (!actions_.empty())
    actions_.back()->SetActionList(nullptr);
  if (images_ != nullptr) images_->RemoveFreeNotification(this);
}

TContainedAction* TCustomActionList::Actions(int index) const {
  // An out-of-range index throws EListError rather than reading past the vector.
  if (index < 0 || index >= ActionCount())
    throw EListError(FormatErrorText(SListIndexError(), {index}));
  return actions_[static_cast<std::size_t>(index)];
}

void TCustomActionList::SetImages(TCustomImageList* value) {
  // OnChange fires only when SetPartner returns true.
  if (SetPartner(this, images_, value)) OnChange(this);
}

void TCustomActionList::AddAction(TContainedAction* action) {
  // There is no duplicate check here. SetActionList returns early when the list is already set, so
  // that path never adds an action twice.
  actions_.push_back(action);
  action->actionList_ = this;
  action->FreeNotification(this);
}

void TCustomActionList::RemoveAction(TContainedAction* action) {
  auto it = std::find(actions_.begin(), actions_.end(), action);
  // An action that is not in the list is ignored.
  if (it == actions_.end()) return;
  actions_.erase(it);
  action->actionList_ = nullptr;
  action->RemoveFreeNotification(this);
}

bool TCustomActionList::ExecuteAction(TBasicAction* action) {
  bool handled = false;
  OnExecute(action, handled);
  return handled;
}

bool TCustomActionList::UpdateAction(TBasicAction* action) {
  bool handled = false;
  OnUpdate(action, handled);
  return handled;
}

bool TCustomActionList::IsShortCut(TShortCut shortCut) {
  // Shortcut 0 matches nothing, and a suspended list handles no shortcut.
  if (shortCut == 0 || suspended_) return false;
  // Executing may change the list: look the action up first.
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    auto* action = dynamic_cast<TCustomAction*>(actions_[i]);
    if (action == nullptr || action->ShortCut() != shortCut) continue;
    // Only the first action with this shortcut is tried, and its HandleShortCut result is final
    // even when it declines.
    return action->HandleShortCut();
  }
  return false;
}

void TCustomActionList::UpdateActions() {
  if (suspended_) return;
  // A copy, since an update handler may add or free actions; each action is re-checked against the
  // live list before its Update.
  const std::vector<TContainedAction*> actions = actions_;
  for (TContainedAction* action : actions)
    if (std::find(actions_.begin(), actions_.end(), action) != actions_.end()) action->Update();
}

void TCustomActionList::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == images_) images_ = nullptr;
  // An action of this list that is being freed is removed, so actions_ keeps no dangling pointer;
  // the notification arrives because AddAction requested it.
  if (auto* action = dynamic_cast<TContainedAction*>(component);
      action != nullptr && action->actionList_ == this)
    RemoveAction(action);
}

RP_IMPLEMENT_CLASS(TActionList, TCustomActionList) {}

TActionList::TActionList(TComponent* owner) : TCustomActionList(owner) {}

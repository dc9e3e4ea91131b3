#pragma once
// What a formatting toolbar (utoolbarcontroller) is bound to: the actions its buttons run, the
// editor its font boxes act on, and the flag under which its font boxes apply nothing. The editor
// controller (uRVController) is it; the toolbar knows the controller only through this, so the
// controller makes and drives toolbars without the two units needing each other.
class TComponent;
class TFToolbar;
class TRVEdit;
class TrvActionsResource;

class TToolbarBinding {
public:
  TrvActionsResource* ActionsModule = nullptr;
  // True only while the font boxes are written from the editor's text style: their handlers
  // then apply nothing.
  bool UpdatingToolbar = false;

  // The component whose free notification tells a toolbar that its binding is gone.
  virtual TComponent* BindingComponent() = 0;
  // The editor the actions act on now (nullptr: none).
  virtual TRVEdit* ActiveEditor() const = 0;
  // Whether editor was registered with toolbar (the toolbar then shows its font).
  virtual bool EditorUsesToolbar(const TRVEdit* editor, const TFToolbar* toolbar) const = 0;

protected:
  TToolbarBinding() = default;
  ~TToolbarBinding() = default;
  TToolbarBinding(const TToolbarBinding&) = delete;
  TToolbarBinding& operator=(const TToolbarBinding&) = delete;
};

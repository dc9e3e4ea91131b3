/*
 * Registers groups of published properties and events on a class builder, one function template
 * per group, so that each control's class body calls only the groups it shows. Each group takes
 * the getter, setter or event field of T by name, so a control lacking any of them fails to
 * compile. The optional last argument of Property is a value-name table or a type name. Control
 * runs all four groups in a fixed order, which is the order the names are added to the builder.
 */
#pragma once
// Published members that many control classes share, for their RP_IMPLEMENT_CLASS bodies. Part of
// the layer's public face: the controls built on the layer elsewhere (common's) publish the same
// groups with the same names and value names.
#include "platform/ui/Controls.h"

namespace ui_published {

template <class T> void Geometry(TClassBuilder<T>& c) {
  // Align and Anchors pass tables that name their values; Constraints passes neither a table nor a
  // type name.
  c.Property("Align", &T::Align, &T::SetAlign, kAlignNames);
  c.Property("Anchors", &T::Anchors, &T::SetAnchors, kAnchorsNames);
  c.Property("Constraints", &T::Constraints, &T::SetConstraints);
}

template <class T> void Look(TClassBuilder<T>& c) {
  c.Property("Caption", &T::Caption, &T::SetCaption, "TCaption");
  c.Property("Color", &T::Color, &T::SetColor, "TColor");
  c.Property("Enabled", &T::Enabled, &T::SetEnabled);
  c.Property("Font", &T::Font, &T::SetFont);
  c.Property("ParentColor", &T::ParentColor, &T::SetParentColor);
  c.Property("ParentFont", &T::ParentFont, &T::SetParentFont);
  c.Property("ParentShowHint", &T::ParentShowHint, &T::SetParentShowHint);
  c.Property("ShowHint", &T::ShowHint, &T::SetShowHint);
  c.Property("Visible", &T::Visible, &T::SetVisible);
}

template <class T> void MouseEvents(TClassBuilder<T>& c) {
  // The template keyword is needed because the builder's type depends on T; the function type
  // gives the handler's parameters.
  c.template Event<void(TObject*)>("OnClick", "TNotifyEvent", &T::OnClick);
  c.template Event<void(TObject*)>("OnDblClick", "TNotifyEvent", &T::OnDblClick);
  c.template Event<void(TObject*, TMouseButton, TShiftState, int, int)>(
      "OnMouseDown", "TMouseEvent", &T::OnMouseDown);
  c.template Event<void(TObject*, TShiftState, int, int)>("OnMouseMove", "TMouseMoveEvent",
                                                          &T::OnMouseMove);
  c.template Event<void(TObject*, TMouseButton, TShiftState, int, int)>("OnMouseUp", "TMouseEvent",
                                                                        &T::OnMouseUp);
  c.template Event<void(TObject*)>("OnMouseEnter", "TNotifyEvent", &T::OnMouseEnter);
  c.template Event<void(TObject*)>("OnMouseLeave", "TNotifyEvent", &T::OnMouseLeave);
}

template <class T> void FocusAndKeys(TClassBuilder<T>& c) {
  // Only TabOrder names a type; TabStop and the events below need none beyond their signatures.
  c.Property("TabOrder", &T::TabOrder, &T::SetTabOrder, "TTabOrder");
  c.Property("TabStop", &T::TabStop, &T::SetTabStop);
  c.template Event<void(TObject*)>("OnEnter", "TNotifyEvent", &T::OnEnter);
  c.template Event<void(TObject*)>("OnExit", "TNotifyEvent", &T::OnExit);
  // The key code is passed by reference, so a handler can change it.
  c.template Event<void(TObject*, std::uint16_t&, TShiftState)>("OnKeyDown", "TKeyEvent",
                                                                &T::OnKeyDown);
  c.template Event<void(TObject*, char&)>("OnKeyPress", "TKeyPressEvent", &T::OnKeyPress);
  c.template Event<void(TObject*, std::uint16_t&, TShiftState)>("OnKeyUp", "TKeyEvent",
                                                                &T::OnKeyUp);
}

// All four groups, as a windowed control that takes the focus publishes them.
template <class T> void Control(TClassBuilder<T>& c) {
  // Geometry comes first and FocusAndKeys last; calling them in another order changes the order of
  // registration.
  Geometry(c);
  Look(c);
  MouseEvents(c);
  FocusAndKeys(c);
}

} // namespace ui_published

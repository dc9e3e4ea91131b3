/*
 * Declares the forms vocabulary to a script: integer constants for modal results, cursors, key
 * codes, border styles and alignments, the control and form enumerations, and the classes from
 * TControl through TForm, TDataModule and TApplication. Each bound property, method or event below
 * is a free function that casts the script's object with As<T>, converts arguments by position and
 * forwards to the platform call, so the glue keeps no state of its own. The static registration
 * ties TFunctions to fs_iformsrtti and fmoForms. Its constructor declares everything in one pass,
 * each class after the parent it names where that parent is declared here, and ends by adding the
 * global Application object.
 */
#include "script/bindings/fs_iformsrtti.h"

#include "platform/rtl/DeferredFree.h"
#include "platform/rtl/StringLists.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ListBoxes.h"
#include "platform/ui/ScrollingControls.h"
#include "platform/ui/StdCtrls.h"
#include "script/bindings/fs_ievents.h"
#include "script/bindings/fs_igraphicsrtti.h"
#include "script/fs_ibinding.h"

#include <cstdint>

using namespace fs_binding;

RP_IMPLEMENT_CLASS(TfsFormsRTTI, TComponent) {}

TfsFormsRTTI::TfsFormsRTTI(TComponent* owner) : TComponent(owner) {}

// The platform's data module: a container of non-visual components (tables, timers) without a
// window of its own, which scripts may create and own.
class TDataModule : public TComponent {
  RP_DECLARE_CLASS(TDataModule)
public:
  explicit TDataModule(TComponent* owner) : TComponent(owner) {}
};
// The class registration gives TDataModule the StaticClass that the constructor binds under
// TComponent, so scripts can name and create the type.
RP_IMPLEMENT_CLASS(TDataModule, TComponent) {}

namespace {

// ---- TControl ----------------------------------------------------------------------------------
Variant ControlParent(TObject* self) {
  return Handle(As<TControl>(self).Parent());
}
// A script may assign any object to Parent; ObjectArg narrows it to TWinControl before the
// platform reparents the control.
void ControlSetParent(TObject* self, const Variant& value) {
  As<TControl>(self).SetParent(ObjectArg<TWinControl>(value));
}
// A procedure bound through Method still returns a Variant, and Done() is what every procedure
// binding in this file hands back.
Variant ControlHide(TObject* self, TfsMethodHelper&) {
  As<TControl>(self).Hide();
  return Done();
}
Variant ControlShow(TObject* self, TfsMethodHelper&) {
  As<TControl>(self).Show();
  return Done();
}
// Arguments 0 to 3 follow the declared order ALeft, ATop, AWidth, AHeight, so SetBounds(10, 20,
// 200, 30) places a control 200 wide and 30 high at 10, 20.
Variant ControlSetBounds(TObject* self, TfsMethodHelper& call) {
  As<TControl>(self).SetBounds(Integer(Arg(call, 0)), Integer(Arg(call, 1)), Integer(Arg(call, 2)),
                               Integer(Arg(call, 3)));
  return Done();
}
Variant WinControlSetFocus(TObject* self, TfsMethodHelper&) {
  As<TWinControl>(self).SetFocus();
  return Done();
}

// ---- combo and list boxes ----------------------------------------------------------------------
Variant ComboDroppedDown(TObject* self) {
  return Variant(As<TCustomComboBox>(self).DroppedDown());
}
void ComboSetDroppedDown(TObject* self, const Variant& value) {
  As<TCustomComboBox>(self).SetDroppedDown(fs_runtime::ToBoolean(value));
}
Variant ComboItemIndex(TObject* self) {
  return Variant(As<TCustomComboBox>(self).ItemIndex());
}
void ComboSetItemIndex(TObject* self, const Variant& value) {
  As<TCustomComboBox>(self).SetItemIndex(Integer(value));
}
Variant ListItemIndex(TObject* self) {
  return Variant(As<TCustomListBox>(self).ItemIndex());
}
void ListSetItemIndex(TObject* self, const Variant& value) {
  As<TCustomListBox>(self).SetItemIndex(Integer(value));
}
// The items are the platform's string list, which keeps itself sorted.
TStringList& ListStrings(TObject* self) {
  auto* strings = dynamic_cast<TStringList*>(As<TCustomListBox>(self).Items());
  // A list box whose Items are some other TStrings makes Sorted fail with the cast error rather
  // than reading through the wrong type.
  if (strings == nullptr) throw EInvalidCast(SInvalidCast());
  return *strings;
}
Variant ListSorted(TObject* self) {
  return Variant(ListStrings(self).Sorted());
}
void ListSetSorted(TObject* self, const Variant& value) {
  ListStrings(self).SetSorted(fs_runtime::ToBoolean(value));
}
Variant ListMultiSelect(TObject* self) {
  return Variant(As<TCustomListBox>(self).MultiSelect());
}
void ListSetMultiSelect(TObject* self, const Variant& value) {
  As<TCustomListBox>(self).SetMultiSelect(fs_runtime::ToBoolean(value));
}
Variant ListExtendedSelect(TObject* self) {
  return Variant(As<TCustomListBox>(self).ExtendedSelect());
}
void ListSetExtendedSelect(TObject* self, const Variant& value) {
  As<TCustomListBox>(self).SetExtendedSelect(fs_runtime::ToBoolean(value));
}
// -1 for a list without MultiSelect, as the platform answers.
Variant ListSelCount(TObject* self) {
  return Variant(As<TCustomListBox>(self).SelCount());
}
// An index outside the items is the list's index error, as the platform's list box gives it.
int SelectedIndex(TCustomListBox& list, const TfsMethodHelper& call) {
  const int index = Integer(Arg(call, 0));
  if (index < 0 || index >= list.Count())
    throw EListError(FormatErrorText(SListIndexError(), {index}));
  return index;
}
Variant ListGetSelected(TObject* self, TfsMethodHelper& call) {
  TCustomListBox& list = As<TCustomListBox>(self);
  return Variant(list.Selected(SelectedIndex(list, call)));
}
// An indexed setter reads its index through Arg and the value being assigned through
// Assigned(call), converted here to Boolean.
void ListSetSelected(TObject* self, TfsMethodHelper& call) {
  TCustomListBox& list = As<TCustomListBox>(self);
  list.SetSelected(SelectedIndex(list, call), fs_runtime::ToBoolean(Assigned(call)));
}

// ---- forms and the application -----------------------------------------------------------------
Variant FormClose(TObject* self, TfsMethodHelper&) {
  As<TCustomForm>(self).Close();
  return Done();
}
Variant FormHide(TObject* self, TfsMethodHelper&) {
  As<TCustomForm>(self).Hide();
  return Done();
}
Variant FormShow(TObject* self, TfsMethodHelper&) {
  As<TCustomForm>(self).Show();
  return Done();
}
Variant FormShowModal(TObject* self, TfsMethodHelper&) {
  // The modal result is kept in a local before the deferred frees run, so the returned value, such
  // as mrOk's 1, does not depend on the form still existing.
  const int result = As<TCustomForm>(self).ShowModal();
  // What the form's handlers freed (the form itself, too) waited for the loop to end.
  deferred_free::FreeDeferred();
  return Variant(result);
}
Variant FormCanvas(TObject* self) {
  return Handle(As<TCustomForm>(self).Canvas());
}
Variant ApplicationMinimize(TObject* self, TfsMethodHelper&) {
  As<TApplication>(self).Minimize();
  return Done();
}
Variant ApplicationProcessMessages(TObject* self, TfsMethodHelper&) {
  As<TApplication>(self).ProcessMessages();
  return Done();
}
Variant ApplicationRestore(TObject* self, TfsMethodHelper&) {
  As<TApplication>(self).Restore();
  return Done();
}
Variant ApplicationExeName(TObject* self) {
  return Variant(As<TApplication>(self).ExeName());
}

// A namespace-scope object built at static initialisation that registers TFunctions under the name
// fs_iformsrtti and fmoForms.
TfsBindingModuleRegistration<fs_iformsrtti::TFunctions> formsRegistration("fs_iformsrtti",
                                                                          fmoForms);

// The script object "Application": the process's application object, looked up at every use. A
// program that has none yet gets it on first use, and a plug-in that frees its own at unload
// keeps no reference to it.
class TfsApplicationObject : public TfsVariable {
public:
  // The variable is typed as the class TApplication, and WriteLocked is set on it.
  TfsApplicationObject() : TfsVariable("Application", fvtClass, "TApplication") {
    WriteLocked = true;
  }
  // Application() is called on every read, so each access yields whatever application object the
  // process has at that moment.
  Variant ReadValue() override { return Handle(Application()); }
  // Answering false keeps the compiler from taking the value at compile time, so the lookup always
  // happens at run time.
  bool ReadAtCompileTime(Variant&) override { return false; }
};

// A name and its 32-bit value, each declared as an Integer script constant by the declare lambda
// in the constructor.
struct NamedValue {
  const char* Name;
  std::int32_t Value;
};

// Modal results and cursor identifiers, declared in table order.
const NamedValue kConstants[] = {
    {"mrNone", 0},        {"mrOk", 1},        {"mrCancel", 2},      {"mrAbort", 3},
    {"mrRetry", 4},       {"mrIgnore", 5},    {"mrYes", 6},         {"mrNo", 7},
    {"mrAll", 8},         {"mrNoToAll", 9},   {"mrYesToAll", 10},   {"crDefault", 0},
    {"crNone", -1},       {"crArrow", -2},    {"crCross", -3},      {"crIBeam", -4},
    {"crSize", -22},      {"crSizeNESW", -6}, {"crSizeNS", -7},     {"crSizeNWSE", -8},
    {"crSizeWE", -9},     {"crUpArrow", -10}, {"crHourGlass", -11}, {"crDrag", -12},
    {"crNoDrop", -13},    {"crHSplit", -14},  {"crVSplit", -15},    {"crMultiDrag", -16},
    {"crSQLWait", -17},   {"crNo", -18},      {"crAppStart", -19},  {"crHelp", -20},
    {"crHandPoint", -21}, {"crSizeAll", -22},
};
// Key codes before the numeric pad; the pad keys come from the numbered lambda, and kLaterKeys is
// declared after that run.
const NamedValue kKeys[] = {
    {"VK_RBUTTON", 2},  {"VK_CANCEL", 3},  {"VK_MBUTTON", 4},  {"VK_BACK", 8},   {"VK_TAB", 9},
    {"VK_RETURN", 13},  {"VK_SHIFT", 16},  {"VK_CONTROL", 17}, {"VK_MENU", 18},  {"VK_PAUSE", 19},
    {"VK_CAPITAL", 20}, {"VK_ESCAPE", 27}, {"VK_SPACE", 32},   {"VK_PRIOR", 33}, {"VK_NEXT", 34},
    {"VK_END", 35},     {"VK_HOME", 36},   {"VK_LEFT", 37},    {"VK_UP", 38},    {"VK_RIGHT", 39},
    {"VK_DOWN", 40},    {"VK_INSERT", 45}, {"VK_DELETE", 46},  {"VK_HELP", 47},  {"VK_LWIN", 91},
    {"VK_RWIN", 92},    {"VK_APPS", 93},
};
const NamedValue kLaterKeys[] = {
    {"VK_MULTIPLY", 106}, {"VK_ADD", 107},     {"VK_SEPARATOR", 108},
    {"VK_SUBTRACT", 109}, {"VK_DECIMAL", 110}, {"VK_DIVIDE", 111},
};

} // namespace

namespace fs_iformsrtti {

TFunctions::TFunctions(TfsScript* script) : TfsRTTIModule(script) {
  TfsScript& s = *script;
  auto declare = [&s](const NamedValue& constant) {
    s.DeclareScriptConst(constant.Name, "Integer", Variant(constant.Value));
  };
  // Declares count constants named prefix plus first+i with value value+i, so numbered("VK_F", 1,
  // 12, 112) gives VK_F1 = 112 up to VK_F12 = 123.
  auto numbered = [&s](const char* prefix, int first, int count, int value) {
    for (int i = 0; i < count; ++i)
      s.DeclareScriptConst(AnsiString(prefix) + IntToStr(first + i), "Integer", Variant(value + i));
  };
  // The border styles and alignments are integer constants here, not an enumeration.
  auto declareOrdinals = [&s](const auto& table) {
    for (int i = 0; i < table.Count(); ++i)
      s.DeclareScriptConst(AnsiString(table.Name(i)), "Integer", Variant(i));
  };
  for (const NamedValue& constant : kConstants)
    declare(constant);
  declareOrdinals(kFormBorderStyleNames);
  for (const NamedValue& constant : kKeys)
    declare(constant);
  // VK_NUMPAD0 = 96 through VK_NUMPAD9 = 105.
  numbered("VK_NUMPAD", 0, 10, 96);
  for (const NamedValue& constant : kLaterKeys)
    declare(constant);
  numbered("VK_F", 1, 12, 112);
  declare({"VK_NUMLOCK", 144});
  declare({"VK_SCROLL", 145});
  declareOrdinals(kAlignmentNames);
  // The four type names become integer types in scripts, so script code can name them while their
  // values stay integers; only the border style and alignment tables above also have their names
  // declared as constants.
  for (std::string_view name : {kFormBorderStyleNames.TypeName(), kBorderStyleNames.TypeName(),
                                kAlignmentNames.TypeName(), kLeftRightNames.TypeName()})
    s.DeclareScriptType(AnsiString(name), fvtInt);

  s.DeclareScriptEnumSet(kShiftStateNames);
  // Scripts know the alignments up to alClient, and the positions up to poDesktopCenter.
  s.DeclareScriptEnum(kAlignNames.First(alCustom));
  s.DeclareScriptEnum(kMouseButtonNames);
  s.DeclareScriptEnumSet(kAnchorsNames);
  s.DeclareScriptEnum(kBevelCutNames);
  s.DeclareScriptEnum(kTextLayoutNames);
  s.DeclareScriptEnum(kEditCharCaseNames);
  s.DeclareScriptEnum(kScrollStyleNames);
  s.DeclareScriptEnum(kComboBoxStyleNames);
  s.DeclareScriptEnum(kCheckBoxStateNames);
  s.DeclareScriptEnum(kListBoxStyleNames);
  s.DeclareScriptEnum(kWindowStateNames);
  s.DeclareScriptEnum(kFormStyleNames);
  s.DeclareScriptEnumSet(kBorderIconsNames);
  s.DeclareScriptEnum(kPositionNames.First(poMainFormCenter));
  s.DeclareScriptEnum(kCloseActionNames);

  // DeclareClass returns a builder whose Property, Method, Indexed and Event calls chain; Event
  // pairs the script's event name with the factory of the fs_ievents adapter that calls the
  // script's handler.
  DeclareClass(s, TControl::StaticClass(), "TComponent")
      .Property("Parent", "TWinControl", ControlParent, ControlSetParent)
      .Method("procedure Hide", ControlHide)
      .Method("procedure Show", ControlShow)
      .Method("procedure SetBounds(ALeft, ATop, AWidth, AHeight: Integer)", ControlSetBounds)
      .Event("OnCanResize", TfsCanResizeEvent::Create)
      .Event("OnClick", TfsNotifyEvent::Create)
      .Event("OnDblClick", TfsNotifyEvent::Create)
      .Event("OnMouseDown", TfsMouseEvent::Create)
      .Event("OnMouseMove", TfsMouseMoveEvent::Create)
      .Event("OnMouseUp", TfsMouseEvent::Create)
      .Event("OnResize", TfsNotifyEvent::Create);
  DeclareClass(s, TWinControl::StaticClass(), "TControl")
      .Method("procedure SetFocus", WinControlSetFocus)
      .Event("OnEnter", TfsNotifyEvent::Create)
      .Event("OnExit", TfsNotifyEvent::Create)
      .Event("OnKeyDown", TfsKeyEvent::Create)
      .Event("OnKeyPress", TfsKeyPressEvent::Create)
      .Event("OnKeyUp", TfsKeyEvent::Create);
  DeclareClass(s, TCustomControl::StaticClass(), "TWinControl");
  DeclareClass(s, TGraphicControl::StaticClass(), "TControl");
  DeclareClass(s, TGroupBox::StaticClass(), "TWinControl");
  DeclareClass(s, TLabel::StaticClass(), "TControl");
  DeclareClass(s, TEdit::StaticClass(), "TWinControl").Event("OnChange", TfsNotifyEvent::Create);
  DeclareClass(s, TMemo::StaticClass(), "TWinControl");
  // DroppedDown and ItemIndex are bound on the custom combo box, so TComboBox, declared as its
  // child, offers them as well.
  DeclareClass(s, TCustomComboBox::StaticClass(), "TWinControl")
      .Property("DroppedDown", "Boolean", ComboDroppedDown, ComboSetDroppedDown)
      .Property("ItemIndex", "Integer", ComboItemIndex, ComboSetItemIndex)
      .Event("OnChange", TfsNotifyEvent::Create)
      .Event("OnDropDown", TfsNotifyEvent::Create)
      .Event("OnCloseUp", TfsNotifyEvent::Create);
  DeclareClass(s, TComboBox::StaticClass(), "TCustomComboBox");
  DeclareClass(s, TButton::StaticClass(), "TWinControl");
  DeclareClass(s, TCheckBox::StaticClass(), "TWinControl");
  DeclareClass(s, TRadioButton::StaticClass(), "TWinControl");
  // SelCount is read-only (no setter is given), and Selected is indexed by Integer with a Boolean
  // value, checked against Count by SelectedIndex.
  DeclareClass(s, TCustomListBox::StaticClass(), "TWinControl")
      .Property("ItemIndex", "Integer", ListItemIndex, ListSetItemIndex)
      .Property("MultiSelect", "Boolean", ListMultiSelect, ListSetMultiSelect)
      .Property("ExtendedSelect", "Boolean", ListExtendedSelect, ListSetExtendedSelect)
      .Property("SelCount", "Integer", ListSelCount)
      .Property("Sorted", "Boolean", ListSorted, ListSetSorted)
      .Indexed("Selected", "Integer", "Boolean", ListGetSelected, ListSetSelected);
  DeclareClass(s, TListBox::StaticClass(), "TCustomListBox");
  DeclareClass(s, TControlScrollBar::StaticClass(), "TPersistent");
  DeclareClass(s, TScrollingWinControl::StaticClass(), "TWinControl");
  DeclareClass(s, TScrollBox::StaticClass(), "TScrollingWinControl");
  // The form binds its own Hide and Show to the form's methods, beside the TControl ones, and
  // Canvas is read-only.
  DeclareClass(s, TCustomForm::StaticClass(), "TScrollingWinControl")
      .Method("procedure Close", FormClose)
      .Method("procedure Hide", FormHide)
      .Method("procedure Show", FormShow)
      .Method("function ShowModal: Integer", FormShowModal)
      .Event("OnActivate", TfsNotifyEvent::Create)
      .Event("OnCreate", TfsNotifyEvent::Create)
      .Event("OnDestroy", TfsNotifyEvent::Create)
      .Event("OnDeactivate", TfsNotifyEvent::Create)
      .Event("OnHide", TfsNotifyEvent::Create)
      .Event("OnPaint", TfsNotifyEvent::Create)
      .Event("OnShow", TfsNotifyEvent::Create)
      .Event("OnClose", TfsCloseEvent::Create)
      .Event("OnCloseQuery", TfsCloseQueryEvent::Create)
      .Property("Canvas", "TCanvas", FormCanvas);
  DeclareClass(s, TForm::StaticClass(), "TCustomForm");
  DeclareClass(s, TDataModule::StaticClass(), "TComponent");
  // ExeName is a read-only String property; the other three are procedures that forward to the
  // application object.
  DeclareClass(s, TApplication::StaticClass(), "TComponent")
      .Method("procedure Minimize", ApplicationMinimize)
      .Method("procedure ProcessMessages", ApplicationProcessMessages)
      .Method("procedure Restore", ApplicationRestore)
      .Property("ExeName", "String", ApplicationExeName);
  // Added only when absent, so a script that already has an item named Application keeps it and a
  // second run of the constructor adds no duplicate.
  if (!s.FindScriptItem("Application")) s.AddScriptItem("Application", new TfsApplicationObject);
}

} // namespace fs_iformsrtti

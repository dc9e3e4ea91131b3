/*
 * Declares the extended controls to a script: shapes, panels, timers, splitters, buttons, the
 * check list, tab and page controls, the status bar, tree and list views, toolbars, date pickers
 * and rich edits. TFunctions declares their enumeration types, then each class under its parent's
 * script name. It attaches the methods, indexed and default properties and event adapters served
 * by the wrappers in the anonymous namespace. Tree node and list item collections share templated
 * BeginUpdate, EndUpdate, Clear and Item wrappers, while nodes and items share Delete and Data.
 * Setting a tree view's Selected or TopItem first checks that the node belongs to that view.
 */
#include "script/bindings/fs_iextctrlsrtti.h"

#include "platform/rtl/CodePages.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/CheckLst.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DateTimePickers.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/ListViews.h"
#include "platform/ui/RichEdits.h"
#include "platform/ui/StatusBars.h"
#include "platform/ui/Tabs.h"
#include "platform/ui/ToolBars.h"
#include "platform/ui/TreeViews.h"
#include "script/fs_ibinding.h"

#include <cstdint>

using namespace fs_binding;

RP_IMPLEMENT_CLASS(TfsExtCtrlsRTTI, TComponent) {}

// The component only passes its owner on to TComponent.
TfsExtCtrlsRTTI::TfsExtCtrlsRTTI(TComponent* owner) : TComponent(owner) {}

namespace {

// Local shorthand for the runtime's Boolean conversion of a script value.
bool Boolean(const Variant& v) {
  return fs_runtime::ToBoolean(v);
}

// ---- check list box, page control ----------------------------------------------------------------
Variant CheckListGetChecked(TObject* self, TfsMethodHelper& call) {
  // Getter of the indexed Checked property: argument 0 is the item index.
  return Variant(As<TCheckListBox>(self).Checked(Integer(Arg(call, 0))));
}
void CheckListSetChecked(TObject* self, TfsMethodHelper& call) {
  // In the setter the index is still argument 0, while the new value is the assigned one, read
  // with Assigned rather than by position.
  As<TCheckListBox>(self).SetChecked(Integer(Arg(call, 0)), Boolean(Assigned(call)));
}
Variant PagesSelectNextPage(TObject* self, TfsMethodHelper& call) {
  As<TPageControl>(self).SelectNextPage(Boolean(Arg(call, 0)));
  return Done();
}
Variant PagesGetPage(TObject* self, TfsMethodHelper& call) {
  // Pages is declared as a plain indexed property below, not the default one, so a script names it
  // when indexing.
  return Handle(As<TPageControl>(self).Pages(Integer(Arg(call, 0))));
}

// ---- status panels -------------------------------------------------------------------------------
Variant PanelsAdd(TObject* self, TfsMethodHelper&) {
  return Handle(As<TStatusPanels>(self).Add());
}
Variant PanelsGetItem(TObject* self, TfsMethodHelper& call) {
  return Handle(As<TStatusPanels>(self).Items(Integer(Arg(call, 0))));
}

// ---- what trees and lists share: their item collections, and nodes and items ---------------------
template <class T> Variant BeginUpdate(TObject* self, TfsMethodHelper&) {
  // Each of these templates is instantiated for both TTreeNodes and TListItems, and DeleteItem for
  // TTreeNode and TListItem, so one body serves both classes.
  As<T>(self).BeginUpdate();
  return Done();
}
template <class T> Variant EndUpdate(TObject* self, TfsMethodHelper&) {
  As<T>(self).EndUpdate();
  return Done();
}
template <class T> Variant Clear(TObject* self, TfsMethodHelper&) {
  As<T>(self).Clear();
  return Done();
}
template <class T> Variant GetItem(TObject* self, TfsMethodHelper& call) {
  // Item(i) backs the Default property of both collections.
  return Handle(As<T>(self).Item(Integer(Arg(call, 0))));
}
template <class T> Variant DeleteItem(TObject* self, TfsMethodHelper&) {
  As<T>(self).Delete();
  return Done();
}
// Pointers travel as integers: a script stores a number (often an object reference) and reads
// the same number back; nothing here looks behind it.
template <class T> Variant Data(TObject* self) {
  // The pointer goes through intptr_t and int64 into a 32-bit script integer; SetData takes the
  // reverse path through Integer.
  return Int32(static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(As<T>(self).Data())));
}
template <class T> void SetData(TObject* self, const Variant& value) {
  As<T>(self).SetData(reinterpret_cast<void*>(static_cast<std::intptr_t>(Integer(value))));
}

// ---- tree nodes and tree view --------------------------------------------------------------------
Variant NodeEditText(TObject* self, TfsMethodHelper&) {
  return Variant(As<TTreeNode>(self).EditText());
}

Variant NodesAdd(TObject* self, TfsMethodHelper& call) {
  // Argument 0 is the reference node and argument 1 the caption; the new node comes back as a
  // handle.
  return Handle(As<TTreeNodes>(self).Add(ObjectArg<TTreeNode>(Arg(call, 0)), Text(Arg(call, 1))));
}
Variant NodesAddChild(TObject* self, TfsMethodHelper& call) {
  return Handle(
      As<TTreeNodes>(self).AddChild(ObjectArg<TTreeNode>(Arg(call, 0)), Text(Arg(call, 1))));
}
Variant NodesDelete(TObject* self, TfsMethodHelper& call) {
  As<TTreeNodes>(self).Delete(ObjectArg<TTreeNode>(Arg(call, 0)));
  return Done();
}

// A view keeps its selection as a plain pointer: a node of another view would outlive its own
// tree there.
TTreeNode* NodeOfView(TCustomTreeView& view, const Variant& value) {
  // A nil node passes unchecked; any other node must be owned by this view's Items.
  TTreeNode* node = ObjectArg<TTreeNode>(value);
  if (node != nullptr && node->Owner() != view.Items())
    throw EInvalidOperation(Utf8ToAnsi("Der Knoten gehört zu einer anderen Baumansicht"));
  return node;
}
Variant TreeFullCollapse(TObject* self, TfsMethodHelper&) {
  As<TCustomTreeView>(self).FullCollapse();
  return Done();
}
Variant TreeFullExpand(TObject* self, TfsMethodHelper&) {
  As<TCustomTreeView>(self).FullExpand();
  return Done();
}
Variant TreeSelected(TObject* self) {
  return Handle(As<TCustomTreeView>(self).Selected());
}
void TreeSetSelected(TObject* self, const Variant& value) {
  TCustomTreeView& view = As<TCustomTreeView>(self);
  // The Selected and TopItem setters both go through NodeOfView before the view stores the node.
  view.SetSelected(NodeOfView(view, value));
}
Variant TreeTopItem(TObject* self) {
  return Handle(As<TCustomTreeView>(self).TopItem());
}
void TreeSetTopItem(TObject* self, const Variant& value) {
  TCustomTreeView& view = As<TCustomTreeView>(self);
  view.SetTopItem(NodeOfView(view, value));
}

// ---- list columns and items ----------------------------------------------------------------------
Variant ColumnsAdd(TObject* self, TfsMethodHelper&) {
  return Handle(As<TListColumns>(self).Add());
}
Variant ColumnsGetItem(TObject* self, TfsMethodHelper& call) {
  return Handle(As<TListColumns>(self).Items(Integer(Arg(call, 0))));
}

Variant ListItemEditCaption(TObject* self, TfsMethodHelper&) {
  return Variant(As<TListItem>(self).EditCaption());
}

Variant ListItemsAdd(TObject* self, TfsMethodHelper&) {
  return Handle(As<TListItems>(self).Add());
}
Variant ListItemsDelete(TObject* self, TfsMethodHelper& call) {
  // Unlike TListItem.Delete, this deletes by index, given as argument 0.
  As<TListItems>(self).Delete(Integer(Arg(call, 0)));
  return Done();
}

// Constructed during this unit's static initialisation, it ties the module name and
// fmoExtraControls to TFunctions.
TfsBindingModuleRegistration<fs_iextctrlsrtti::TFunctions> extCtrlsRegistration("fs_iextctrlsrtti",
                                                                                fmoExtraControls);

} // namespace

namespace fs_iextctrlsrtti {

TFunctions::TFunctions(TfsScript* script) : TfsRTTIModule(script) {
  TfsScript& s = *script;
  // The enumeration types come before the classes; TNumGlyphs is declared as a plain integer type
  // rather than as an enumeration.
  s.DeclareScriptEnum(kShapeTypeNames);
  s.DeclareScriptEnum(kBevelStyleNames);
  s.DeclareScriptEnum(kBevelShapeNames);
  s.DeclareScriptEnum(kResizeStyleNames);
  s.DeclareScriptEnum(kButtonLayoutNames);
  s.DeclareScriptEnum(kButtonStateNames);
  s.DeclareScriptEnum(kButtonStyleNames);
  s.DeclareScriptEnum(kBitBtnKindNames);
  s.DeclareScriptType("TNumGlyphs", fvtInt);
  s.DeclareScriptEnum(kTabPositionNames);
  s.DeclareScriptEnum(kTabStyleNames);
  s.DeclareScriptEnum(kStatusPanelStyleNames);
  s.DeclareScriptEnum(kStatusPanelBevelNames);
  s.DeclareScriptEnum(kSortTypeNames);
  s.DeclareScriptEnum(kTrackBarOrientationNames);
  s.DeclareScriptEnum(kTickMarkNames);
  s.DeclareScriptEnum(kTickStyleNames);
  s.DeclareScriptEnum(kProgressBarOrientationNames);
  s.DeclareScriptEnum(kIconArrangementNames);
  s.DeclareScriptEnum(kListArrangementNames);
  s.DeclareScriptEnum(kViewStyleNames);
  s.DeclareScriptEnum(kToolButtonStyleNames);
  s.DeclareScriptEnum(kDateTimeKindNames);
  s.DeclareScriptEnum(kDTDateModeNames);
  s.DeclareScriptEnum(kDTDateFormatNames);
  s.DeclareScriptEnum(kDTCalAlignmentNames);
  s.DeclareScriptEnum(kCalDayOfWeekNames);

  DeclareClass(s, TShape::StaticClass(), "TGraphicControl");
  // OnPaint and OnTimer take only the sender, so both use the engine's TfsNotifyEvent.
  DeclareClass(s, TPaintBox::StaticClass(), "TGraphicControl")
      .Event("OnPaint", TfsNotifyEvent::Create);
  DeclareClass(s, TImage::StaticClass(), "TGraphicControl");
  DeclareClass(s, TBevel::StaticClass(), "TGraphicControl");
  DeclareClass(s, TTimer::StaticClass(), "TComponent").Event("OnTimer", TfsNotifyEvent::Create);
  DeclareClass(s, TPanel::StaticClass(), "TCustomControl");
  // The splitter's OnCanResize asks about one size, not a width and a height.
  DeclareClass(s, TSplitter::StaticClass(), "TGraphicControl")
      .Event("OnCanResize", TfsEventAdapter<void(TObject*, int&, bool&)>::Create);
  DeclareClass(s, TBitBtn::StaticClass(), "TButton");
  DeclareClass(s, TSpeedButton::StaticClass(), "TGraphicControl");
  // Checked is indexed by item number and has both a getter and a setter.
  DeclareClass(s, TCheckListBox::StaticClass(), "TCustomListBox")
      .Indexed("Checked", "Integer", "Boolean", CheckListGetChecked, CheckListSetChecked);
  DeclareClass(s, TTabControl::StaticClass(), "TWinControl");
  DeclareClass(s, TTabSheet::StaticClass(), "TWinControl");
  DeclareClass(s, TPageControl::StaticClass(), "TWinControl")
      .Method("procedure SelectNextPage(GoForward: Boolean)", PagesSelectNextPage)
      .Indexed("Pages", "Integer", "TTabSheet", PagesGetPage);
  DeclareClass(s, TStatusPanel::StaticClass(), "TPersistent");
  DeclareClass(s, TStatusPanels::StaticClass(), "TPersistent")
      .Method("function Add: TStatusPanel", PanelsAdd)
      .Indexed("Items", "Integer", "TStatusPanel", PanelsGetItem);
  DeclareClass(s, TStatusBar::StaticClass(), "TWinControl");
  // Data is readable and writable as a Pointer, served by the integer round trip of Data and
  // SetData.
  DeclareClass(s, TTreeNode::StaticClass(), "TPersistent")
      .Method("procedure Delete", DeleteItem<TTreeNode>)
      .Method("function EditText: Boolean", NodeEditText)
      .Property("Data", "Pointer", Data<TTreeNode>, SetData<TTreeNode>);
  // Add and AddChild take a reference node and a text; Item is the default indexed property.
  DeclareClass(s, TTreeNodes::StaticClass(), "TPersistent")
      .Method("function Add(Node: TTreeNode; const S: string): TTreeNode", NodesAdd)
      .Method("function AddChild(Node: TTreeNode; const S: string): TTreeNode", NodesAddChild)
      .Method("procedure BeginUpdate", BeginUpdate<TTreeNodes>)
      .Method("procedure Clear", Clear<TTreeNodes>)
      .Method("procedure Delete(Node: TTreeNode)", NodesDelete)
      .Method("procedure EndUpdate", EndUpdate<TTreeNodes>)
      .Default("Item", "Integer", "TTreeNode", GetItem<TTreeNodes>);
  // Items is read-only; Selected and TopItem are writable through the ownership check in
  // NodeOfView.
  DeclareClass(s, TTreeView::StaticClass(), "TWinControl")
      .Method("procedure FullCollapse", TreeFullCollapse)
      .Method("procedure FullExpand", TreeFullExpand)
      .ReadOnly("Items")
      .Property("Selected", "TTreeNode", TreeSelected, TreeSetSelected)
      .Property("TopItem", "TTreeNode", TreeTopItem, TreeSetTopItem);
  DeclareClass(s, TTrackBar::StaticClass(), "TWinControl");
  DeclareClass(s, TProgressBar::StaticClass(), "TWinControl");
  DeclareClass(s, TListColumn::StaticClass(), "TPersistent");
  DeclareClass(s, TListColumns::StaticClass(), "TPersistent")
      .Method("function Add: TListColumn", ColumnsAdd)
      .Default("Items", "Integer", "TListColumn", ColumnsGetItem);
  // List items mirror tree nodes: Delete and the Data pointer property use the same templates as
  // TTreeNode.
  DeclareClass(s, TListItem::StaticClass(), "TPersistent")
      .Method("procedure Delete", DeleteItem<TListItem>)
      .Method("function EditCaption: Boolean", ListItemEditCaption)
      .Property("Data", "Pointer", Data<TListItem>, SetData<TListItem>);
  // Delete here takes an index, unlike TTreeNodes.Delete, which takes the node.
  DeclareClass(s, TListItems::StaticClass(), "TPersistent")
      .Method("function Add: TListItem", ListItemsAdd)
      .Method("procedure BeginUpdate", BeginUpdate<TListItems>)
      .Method("procedure Clear", Clear<TListItems>)
      .Method("procedure Delete(Index: Integer)", ListItemsDelete)
      .Method("procedure EndUpdate", EndUpdate<TListItems>)
      .Default("Item", "Integer", "TListItem", GetItem<TListItems>);
  DeclareClass(s, TIconOptions::StaticClass(), "TPersistent");
  DeclareClass(s, TListView::StaticClass(), "TWinControl");
  DeclareClass(s, TToolButton::StaticClass(), "TGraphicControl");
  DeclareClass(s, TToolBar::StaticClass(), "TWinControl");
  DeclareClass(s, TMonthCalColors::StaticClass(), "TPersistent");
  DeclareClass(s, TDateTimePicker::StaticClass(), "TWinControl");
  DeclareClass(s, TMonthCalendar::StaticClass(), "TWinControl");
  DeclareClass(s, TCustomRichEdit::StaticClass(), "TWinControl");
  DeclareClass(s, TRichEdit::StaticClass(), "TCustomRichEdit");
}

} // namespace fs_iextctrlsrtti

/*
 * Builds the letter editor's formatting toolbar as a panel in code: a menu row whose three buttons
 * share one popup menu, an edit and table row, and a format row with font name and size boxes.
 * BindToolbarActions ties a toolbar to its controller binding and adds a button for each listed
 * action that the actions module has. SetToolbarOptions then shows or hides rows and buttons by
 * option bits and sizes the panel. The font boxes apply their changes to the current editor
 * through the extended font action, but not while the binding's UpdatingToolbar flag is set.
 * FitRows stacks a row's tool bar above its neighbours when the width runs short, and Dispatch
 * later grows a parent that holds only the toolbar, through a posted message.
 */
#include "lettereditor/controller/utoolbarcontroller.h"

#include "common/DCChoice.h"
#include "common/DCPopupWindow.h"
#include "common/TFlatButtonUnit.h"
#include "common/MonitorPlacement.h"
#include "common/oxMenus.h"
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVFileActions.h"
#include "lettereditor/actions/URVExportActions.h"
#include "lettereditor/actions/URVEditActions.h"
#include "lettereditor/actions/URVHyperlink.h"
#include "lettereditor/actions/URVSearchActions.h"
#include "lettereditor/actions/URVInsertActions.h"
#include "lettereditor/actions/URVObjectActions.h"
#include "lettereditor/actions/URVTableActions.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rvpack/RVFontForm.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ToolBars.h"
#include "platform/ui/Windows.h"

#include <algorithm>
#include <cctype>
#include <functional>

namespace {

// The action buttons of the three tool bars, in their order; a button whose action this build
// does not have is left out.
const char* const kEditButtons[] = {"f_rvActionUndo1",         "f_rvActionRedo1",
                                    "f_rvActionCut1",          "f_rvActionCopy1",
                                    "f_rvActionPaste1",        "f_rvActionInsertHyperlink1",
                                    "f_rvActionInsertPicture1"};
// Button names carry an "f_" prefix before the action's name; AddActionButton drops the first two
// characters to find the action.
const char* const kTableButtons[] = {
    "f_rvActionInsertTable1",           "f_rvActionTableInsertRowsAbove1",
    "f_rvActionTableInsertRowsBelow1",  "f_rvActionTableInsertColLeft1",
    "f_rvActionTableInsertColRight1",   "f_rvActionTableDeleteRows1",
    "f_rvActionTableDeleteCols1",       "f_rvActionTableMergeCells1",
    "f_rvActionTableSplitCells1",       "f_rvActionTableCellLeftBorder1",
    "f_rvActionTableCellRightBorder1",  "f_rvActionTableCellTopBorder1",
    "f_rvActionTableCellBottomBorder1", "f_rvActionTableCellAllBorders1",
    "f_rvActionTableCellNoBorders1",    "f_rvActionTableDeleteTable1"};
// These go on the format tool bar; the last one is the button that SetToolbarOptions shows or
// hides with tboSpellButton.
const char* const kFontButtons[] = {
    "f_rvActionFontBold1",      "f_rvActionFontItalic1",         "f_rvActionFontUnderline1",
    "f_rvActionFontStrikeout1", "f_rvActionFontShrinkOnePoint1", "f_rvActionFontGrowOnePoint1",
    "f_rvActionFontColor1",     "f_rvActionFontBackColor1",      "f_rvActionAlignLeft1",
    "f_rvActionAlignCenter",    "f_rvActionAlignRight1",         "f_rvActionAlignJustify1",
    "f_rvActionParaBullets1",   "f_rvActionParaNumbering1",      "f_rvActionIndentDec1",
    "f_rvActionIndentInc1",     "f_rvActionParaColor1",          "f_rvActionSpell31"};

// Menu lists name the actions directly, with no prefix; MPOPPopup rebuilds the menu from them each
// time it opens, and a name the module lacks gives no item.
const char* const kFileMenu[] = {"rvActionNew1", "rvActionOpen1", "rvActionSave1",
                                 "rvActionSaveAs1", "rvActionExport1"};
const char* const kExtraMenu[] = {"rvActionInsertPageBreak1",
                                  "rvActionRemovePageBreak1",
                                  "rvActionItemProperties1",
                                  "rvActionSelectAll1",
                                  "rvActionFind1",
                                  "rvActionFindNext1",
                                  "rvActionReplace1",
                                  "rvActionCharCase1"};
const char* const kInsertMenu[] = {"rvActionInsertFile1",   "rvActionInsertPicture1",
                                   "rvActionInsertHLine1",  "rvActionInsertHyperlink1",
                                   "rvActionInsertSymbol1", "rvActionPasteSpecial1"};

// The owner frees the control; the name is set before the parent.
template <class T> T* Make(TComponent* owner, TWinControl* parent, const char* name) {
  auto* control = new T(owner);
  control->SetName(name);
  control->SetParent(parent);
  return control;
}

// Each row is aligned to the toolbar's top, so rows stack in the order of their Top values.
TPanel* RowPanel(TFToolbar* form, const char* name, int height) {
  auto* panel = Make<TPanel>(form, form, name);
  panel->SetAlign(alTop);
  panel->SetHeight(height);
  panel->SetBevelOuter(bvNone);
  panel->SetCaption("");
  return panel;
}

// All three menu buttons open the same MPOP; MPOPPopup tells them apart by the popup component
// that Main_FileBeforeClick records.
TFlatButton* MenuButton(TFToolbar* form, const char* name, const char* caption, int left) {
  auto* button = Make<TFlatButton>(form, form->PMainMenu, name);
  button->SetBounds(left, 1, 81, 18);
  button->SetCaption(Utf8ToAnsi(caption));
  button->SetPopupMenu(form->MPOP);
  return button;
}

// Bars don't wrap; when a row is too narrow, FitRows stacks its tool bar instead.
TToolBar* Bar(TFToolbar* form, TWinControl* parent, const char* name, TAlign align) {
  auto* bar = Make<TToolBar>(form, parent, name);
  bar->SetAlign(align);
  bar->SetFlat(true);
  bar->SetWrapable(false);
  return bar;
}

// The look of the toolbar's menu (orange, with a grey banner).
void MenuLook(ToxPopupMenu* menu) {
  menu->SetMenuOwnerDraw(false);
  menu->Font()->SetName("Tahoma");
  menu->Font()->SetHeight(-11);
  menu->SetOptions({oxmCustomFont, oxmBanner, oxmBackground, oxmMultiLine});
  menu->SetColor(static_cast<TColor>(0x0080FF));
  menu->Banner()->Font()->SetName("Arial");
  menu->Banner()->Font()->SetHeight(-11);
  menu->Banner()->SetColor(clGray);
  menu->Banner()->SetGradient(clWhite);
  menu->Banner()->SetFont3D(ox3Normal);
  menu->Banner()->SetVertical(true);
  menu->SetCaption("Text bearbeiten");
  menu->SetFont3D(ox3Normal);
  menu->Background()->SetStyle(oxmHorzGradient);
  menu->Background()->SetGradient(static_cast<TColor>(0xFFFBF0));
  menu->SetSelectionStyle(oxmNormSel);
}

} // namespace

RP_IMPLEMENT_CLASS(TFToolbar, TCustomPanel) {}

TFToolbar::TFToolbar(TComponent* owner) : TCustomPanel(owner) {
  // Several toolbars may share an owner (one per registration); the first carries the name.
  if (owner == nullptr || owner->FindComponent("FToolbar") == nullptr) SetName("FToolbar");
  SetBevelOuter(bvNone);
  SetCaption("");
  // The buttons show their actions' hints (a button has only its picture to tell what it does).
  SetShowHint(true);
  Font()->SetName("Tahoma");
  Font()->SetHeight(-11);
  // The design size; SetToolbarOptions later sets the height to the sum of the visible rows.
  SetBounds(0, 0, 713, 77);

  MPOP = new ToxPopupMenu(this);
  MPOP->SetName("MPOP");
  MenuLook(MPOP);
  MPOP->OnPopup = TNotifyEvent(this, &TFToolbar::MPOPPopup);

  PMainMenu = RowPanel(this, "PMainMenu", 21);
  Main_File = MenuButton(this, "Main_File", "Datei", 1);
  Main_Extra = MenuButton(this, "Main_Extra", "Spezial", 84);
  Main_Insert = MenuButton(this, "Main_Insert", "Einfügen", 168);
  // One before-click handler serves all three buttons and records which of them is opening the
  // menu.
  for (TFlatButton* button : {Main_File, Main_Extra, Main_Insert})
    button->OnBeforeClick = TBeforeClick(this, &TFToolbar::Main_FileBeforeClick);
  // The design positions (1, 84, 168) let SetToolbarOptions shift Einfügen and Spezial to the left
  // when Datei is hidden.
  designLeft_[0] = Main_File->Left();
  designLeft_[1] = Main_Extra->Left();
  designLeft_[2] = Main_Insert->Left();

  PUndo_Edit_Table = RowPanel(this, "PUndo_Edit_Table", 29);
  // Placing each row below the previous one keeps the top alignment in the order menu row, edit
  // and table row, format row.
  PUndo_Edit_Table->SetTop(PMainMenu->Top() + PMainMenu->Height());
  TBToolbarEdit = Bar(this, PUndo_Edit_Table, "TBToolbarEdit", alLeft);
  TBToolbarEdit->SetWidth(165);
  // The edit bar starts at 165 pixels on the left, and the table bar fills the rest of the row.
  TBToolbarTables = Bar(this, PUndo_Edit_Table, "TBToolbarTables", alClient);

  PtopC = RowPanel(this, "PtopC", 27);
  PtopC->SetTop(PUndo_Edit_Table->Top() + PUndo_Edit_Table->Height());
  TBToolbarFontA = Bar(this, PtopC, "TBToolbarFontA", alLeft);
  TBToolbarFontA->SetButtonHeight(21);
  // PFont holds the text block button and both font boxes, and fills the format row beside
  // TBToolbarFontA; it can move to another row.
  PFont = Make<TPanel>(this, PtopC, "PFont");
  PFont->SetAlign(alClient);
  PFont->SetBevelOuter(bvNone);
  PFont->SetCaption("");
  PFont->OnResize = TNotifyEvent(this, &TFToolbar::PFontResize);

  fsTextBlock = Make<TSpeedButton>(this, PFont, "fsTextBlock");
  fsTextBlock->SetBounds(0, 1, 37, 24);
  fsTextBlock->SetFlat(true);
  fsTextBlock->SetCaption("Text");
  // Hidden at creation; nothing in this file shows it.
  fsTextBlock->SetVisible(false);
  fsTextBlock->OnClick = TNotifyEvent(this, &TFToolbar::fsTextBlockClick);

  FontName = Make<TDCComboBox>(this, PFont, "FontName");
  FontName->SetBounds(40, 1, 121, 24);
  FontName->SetDrawStyle(fsFlat);
  // The font name can only be picked from the list; FontNameKeyDown adds a jump by first letter.
  FontName->SetReadOnly(true);
  FontName->SetDropDownWidth(210);
  FontName->SetShowCheckBox(true);
  FontName->SetTabStop(false);
  FontName->OnChange = TNotifyEvent(this, &TFToolbar::FontNameChange);
  FontName->OnExit = TNotifyEvent(this, &TFToolbar::FontBoxExit);
  FontName->OnKeyDown = TKeyEvent(this, &TFToolbar::FontNameKeyDown);
  FontName->OnDrawItem = TDrawItemEvent(this, &TFToolbar::FontNameDrawItem);
  FontName->OnMeasureItem = TMeasureItemEvent(this, &TFToolbar::FontNameMeasureItem);

  FontSize = Make<TDCComboBox>(this, PFont, "FontSize");
  FontSize->SetBounds(164, 1, 48, 24);
  FontSize->SetDrawStyle(fsFlat);
  FontSize->SetShowCheckBox(true);
  FontSize->SetTabStop(false);
  // The listed sizes are suggestions; typed text is limited in FontSizeChange.
  for (const char* size : {"5", "7", "8", "9", "10", "12", "14", "16", "18", "24", "36", "72"})
    FontSize->Items()->Add(size);
  FontSize->OnChange = TNotifyEvent(this, &TFToolbar::FontSizeChange);
  FontSize->OnExit = TNotifyEvent(this, &TFToolbar::FontBoxExit);

  OnResize = TNotifyEvent(this, &TFToolbar::FormResize);
}

TFToolbar::~TFToolbar() = default;

// Yields nullptr for a name that got no button because its action was missing; the show helper in
// SetToolbarOptions skips nullptr.
TToolButton* TFToolbar::ActionButton(const AnsiString& name) const {
  const auto found = buttons_.find(name);
  return found == buttons_.end() ? nullptr : found->second;
}

void TFToolbar::AddActionButton(TToolBar* bar, const char* name) {
  // Example: "f_rvActionUndo1" + 2 gives "rvActionUndo1". Without a controller or an actions
  // module no button is made.
  TBasicAction* action =
      controller_ != nullptr && controller_->ActionsModule != nullptr
          ? dynamic_cast<TBasicAction*>(controller_->ActionsModule->FindComponent(name + 2))
          : nullptr;
  if (action == nullptr) return;
  auto* button = new TToolButton(this);
  button->SetName(name);
  button->SetParent(bar);
  button->SetAction(action);
  // The map is keyed by the prefixed name, the same one that ActionButton and SetToolbarOptions
  // look up.
  buttons_[name] = button;
}

void TFToolbar::FillFontList(const std::vector<AnsiString>& families) {
  // Filling the boxes shows the default font; it applies nothing to the editor.
  const bool updating = controller_ != nullptr && controller_->UpdatingToolbar;
  // The flag makes FontBoxesAct refuse, so filling and setting the texts below fires no font
  // change; the old value is put back at the end.
  if (controller_ != nullptr) controller_->UpdatingToolbar = true;
  std::vector<AnsiString> names = families;
  // Sorted ignoring case; stable_sort keeps the given order of names that compare equal.
  std::stable_sort(names.begin(), names.end(), [](const AnsiString& a, const AnsiString& b) {
    return AnsiCompareText(a, b) < 0;
  });
  FontName->Items()->Clear();
  for (const AnsiString& name : names)
    FontName->Items()->Add(name);
  if (FontName->Items()->Count() > 0) FontName->SetItemIndex(0);
  fontListFilled_ = true;
  // The boxes show the font at the caret of the editor this toolbar serves; the default font only
  // while there is none (the text a user clicks into must not seem to change its font).
  TRVEdit* editor = nullptr;
  // Only an editor registered with this toolbar counts; any other current editor shows the default
  // font here.
  if (TRVEdit* current = CurrentEditor())
    if (controller_->EditorUsesToolbar(current, this)) editor = current;
  const TRVStyle* sheet = editor != nullptr ? editor->Style() : nullptr;
  const int styleNo = editor != nullptr ? editor->CurTextStyleNo() : -1;
  // A style number of -1 or one past the sheet's styles falls back to the default name and size.
  if (sheet != nullptr && styleNo >= 0 && styleNo < sheet->TextStyleCount()) {
    FontName->SetText(sheet->TextStyles(styleNo).FontName);
    FontSize->SetText(IntToStr(sheet->TextStyles(styleNo).Size));
  } else {
    FontName->SetText(defaultFontName_);
    FontSize->SetText(IntToStr(defaultFontSize_));
  }
  if (controller_ != nullptr) controller_->UpdatingToolbar = updating;
}

// Dispatch calls this each time the panel starts showing; the font list is filled only on the
// first of those calls.
void TFToolbar::FormShow() {
  if (controller_ == nullptr) {
    MessageBox(nullptr, "RVController is nil", "", MB_OK);
    return;
  }
  if (Application()->Terminated()) return;
  if (!fontListFilled_) FillFontList(ScreenFontFamilies());
}

void TFToolbar::Main_FileBeforeClick(TObject* sender, bool&) {
  MPOP->SetPopupComponent(dynamic_cast<TComponent*>(sender));
}

// The items are cleared and rebuilt on every popup, so the menu matches the button that opened it;
// with no controller it stays empty.
void TFToolbar::MPOPPopup(TObject*) {
  MPOP->Items()->Clear();
  if (controller_ == nullptr || controller_->ActionsModule == nullptr) return;
  const auto add = [&](const auto& names) {
    for (const char* name : names)
      if (auto* action =
              dynamic_cast<TBasicAction*>(controller_->ActionsModule->FindComponent(name))) {
        auto* item = new ToxMenuItem(MPOP);
        item->SetAction(action);
        MPOP->Items()->Add(item);
      }
  };
  TComponent* source = MPOP->PopupComponent();
  if (source == Main_File) add(kFileMenu);
  if (source == Main_Extra) add(kExtraMenu);
  if (source == Main_Insert) add(kInsertMenu);
}

void TFToolbar::FormResize(TObject*) {
  FitRows();
  // Tag 1 marks the tboSizeParent mode set by SetToolbarOptions; the parent then takes
  // summedHeight_ on every resize.
  if (Tag() == 1 && Parent() != nullptr) Parent()->SetHeight(summedHeight_);
}

int TFToolbar::RowsHeight() const {
  int height = 0;
  // With the construction heights all rows visible give 21 + 29 + 27 = 77, the design height.
  for (TControl* row : std::initializer_list<TControl*>{PMainMenu, PUndo_Edit_Table, PtopC})
    if (row->Visible()) height += row->Height();
  return height;
}

void TFToolbar::FitRows() {
  // SetHeight below resizes the panel and calls FitRows again through FormResize; fitting_ stops
  // that recursion and is restored on exit.
  if (fitting_ || ClientWidth() <= 0) return;
  const auto fitting = SetForScope(fitting_, true);
  // What must stand beside a row's tool bar, in pixels.
  const auto besides = [&](TWinControl* row) {
    // With the design bounds, a row that holds the visible font boxes needs 164 + 48 + 2 = 214
    // pixels.
    if (PFont->Parent() == row && PFont->Visible()) return FontSize->Left() + FontSize->Width() + 2;
    if (row == PUndo_Edit_Table && TBToolbarTables->Visible()) {
      int buttons = 0;
      for (int i = 0; i < TBToolbarTables->ButtonCount(); ++i)
        if (TBToolbarTables->Buttons(i)->Visible()) ++buttons;
      // The edit and table row needs room for every visible table button plus 4 pixels; a row that
      // needs nothing never stacks.
      return buttons * TBToolbarTables->ButtonWidth() + 4;
    }
    return 0;
  };
  const int before = RowsHeight();
  const std::pair<TPanel*, TToolBar*> rows[2] = {{PUndo_Edit_Table, TBToolbarEdit},
                                                 {PtopC, TBToolbarFontA}};
  for (int i = 0; i < 2; ++i) {
    auto [row, bar] = rows[i];
    RowFit& fit = rows_[i];
    // A stacked bar is as wide as the row, so the unstacked width saved in LeftWidth is used
    // instead.
    const int leftWidth = fit.Stacked ? fit.LeftWidth : bar->Width();
    const int need = besides(row);
    // Example: a bar of 165 with 214 beside it in a client width of 350 gives 379 > 350, so the
    // row stacks.
    const bool stack = need > 0 && leftWidth + need > ClientWidth();
    // Only a change of state acts, so calling this again with the same width changes nothing.
    if (stack == fit.Stacked) continue;
    // A stacked row is twice the single height: a 27 row becomes 54, and 54 halves back to 27.
    const int single = fit.Stacked ? row->Height() / 2 : row->Height();
    fit.Stacked = stack;
    if (stack) {
      fit.LeftWidth = bar->Width();
      bar->SetAlign(alTop);
      bar->SetHeight(single);
    } else {
      bar->SetAlign(alLeft);
      bar->SetWidth(fit.LeftWidth);
    }
    row->SetHeight(stack ? 2 * single : single);
  }
  const int after = RowsHeight();
  // If no row height changed, the panel and its parent keep their heights.
  if (after == before) return;
  SetHeight(after);
  // A parent that holds the toolbar alone grows and shrinks with it (unless option bit 8 sizes
  // it anyway). A resize comes inside the parent's own layout, which would set the old height
  // again: the parent changes once that is done.
  if (Tag() == 0 && HandleAllocated()) {
    // Only the first change posts a message; later changes before it is handled add to the same
    // pending sum.
    if (pendingGrowth_ == 0) PostMessage(Handle(), kFitParentMessage, 0, 0);
    pendingGrowth_ += after - before;
  }
}

void TFToolbar::PFontResize(TObject*) {
  // The name box stays one pixel lower than its panel, and the size box matches the name box.
  FontName->SetHeight(PFont->Height() - 1);
  FontSize->SetHeight(FontName->Height());
}

void TFToolbar::fsTextBlockClick(TObject*) {
  // The text block event gets the button's lower left corner in screen coordinates.
  const TPoint where = fsTextBlock->ClientToScreen(Point(0, fsTextBlock->Height()));
  TextBlockEvent(fsTextBlock, where, 0);
}

void TFToolbar::TBXItemSmartTableClick(TObject*) {
  TRVEdit* editor = CurrentEditor();
  if (controller_ == nullptr || controller_->ActionsModule == nullptr || editor == nullptr) return;
  TPoint at{};
  // The table size popup opens at the mouse position.
  GetCursorPos(at);
  controller_->ActionsModule->rvActionInsertTable1->ShowTableSizePopup(editor, at.X, at.Y);
}

// The single gate for the font boxes: nothing reaches an editor without a controller, with no
// current editor, or while UpdatingToolbar is set.
bool TFToolbar::FontBoxesAct() const {
  return controller_ != nullptr && CurrentEditor() != nullptr && !controller_->UpdatingToolbar;
}

namespace {
// The extended font action without its dialog, for one property; it gets its dialog back after.
void ApplyFontProperty(TrvActionFontEx* action, TRVEdit* editor, unsigned mask,
                       const std::function<void(TFontInfo&)>& set) {
  // The scope guard gives the action its dialog back even when PerformOnTarget throws.
  const auto withoutDialog = SetForScope(action->UserInterface, false);
  // The callers pass 1u << 0 along with the name and 1u << 1 along with the size.
  action->Values.Mask = mask;
  set(action->Values.Font);
  action->PerformOnTarget(editor);
}
} // namespace

void TFToolbar::FontNameChange(TObject*) {
  if (!FontBoxesAct()) return;
  const AnsiString name = FontName->Text();
  ApplyFontProperty(controller_->ActionsModule->rvActionFontEx1, CurrentEditor(), 1u << 0,
                    [&](TFontInfo& font) { font.FontName = name; });
}

void TFToolbar::FontSizeChange(TObject*) {
  if (!FontBoxesAct()) return;
  // Any exception from reading the size or applying it only beeps; the editor keeps its font.
  try {
    const int size = BoundedNumber(FontSize->Text(), 2, 144, 8);
    ApplyFontProperty(controller_->ActionsModule->rvActionFontEx1, CurrentEditor(), 1u << 1,
                      [&](TFontInfo& font) { font.Size = size; });
  } catch (...) {
    MessageBeep(0);
  }
}

void TFToolbar::FontBoxExit(TObject*) {
  if (!FontBoxesAct()) return;
  TRVEdit* editor = CurrentEditor();
  // Leaving a font box sends the focus back to the editor when it can take it.
  if (editor->CanFocus()) editor->SetFocus();
}

void TFToolbar::FontNameKeyDown(TObject*, std::uint16_t& key, TShiftState) {
  const char letter = static_cast<char>(std::toupper(key & 0xFF));
  // Only letters are handled; other keys reach the box unchanged.
  if (letter < 'A' || letter > 'Z') return;
  // The same letter again searches on from the last match, and a new letter starts from the top.
  // Example: F, F picks the first and then the second name starting with F.
  const int start = key == lastSearchKey_ ? lastSearchIndex_ + 1 : 0;
  lastSearchKey_ = key;
  TStrings* items = FontName->Items();
  for (int i = start; i < items->Count(); ++i) {
    const AnsiString& name = items->Strings(i);
    if (!name.empty() && AnsiUpperCase(name.substr(0, 1))[0] == letter) {
      FontName->SetItemIndex(i);
      lastSearchIndex_ = i;
      if (FontName->IsDroppedDown()) FontName->Perform(WM_CHAR, 0, 0);
      break;
    }
  }
  // A handled letter is swallowed, so the box does no search of its own.
  key = 0;
}

namespace {
// The canvas of the list a font box draws its entries on: the box's own drop-down list, or a
// standard list box.
TCanvas* ListCanvas(TWinControl* control) {
  if (auto* popup = dynamic_cast<TDCPopupListBox*>(control)) return popup->Canvas();
  if (auto* list = dynamic_cast<TCustomListBox*>(control)) return list->Canvas();
  return nullptr;
}
} // namespace

void TFToolbar::FontNameDrawItem(TWinControl* control, int index, TRect rect,
                                 TOwnerDrawState state) {
  TCanvas* canvas = ListCanvas(control);
  if (canvas == nullptr || index < 0 || index >= FontName->Items()->Count()) return;
  // Selected or focused entries draw bold red on yellow, and the others navy on white, each in its
  // own font.
  const bool selected = state.Contains(odSelected) || state.Contains(odFocused);
  canvas->Brush()->SetColor(selected ? clYellow : clWhite);
  canvas->FillRect(rect);
  canvas->Font()->SetName(FontName->Items()->Strings(index));
  canvas->Font()->SetColor(selected ? clRed : clNavy);
  canvas->Font()->SetStyle(selected ? TFontStyles{fsBold} : TFontStyles{});
  canvas->TextOut(rect.Left + 3, rect.Top + 1, FontName->Items()->Strings(index));
}

void TFToolbar::FontNameMeasureItem(TWinControl* control, int, int& height) {
  TCanvas* canvas = ListCanvas(control);
  if (canvas == nullptr) return;
  // The height fits "Ag" plus 2 pixels, and 2 more while the box has a selected item.
  height = canvas->TextHeight("Ag") + 2 + (FontName->ItemIndex() >= 0 ? 2 : 0);
}

void TFToolbar::EnabledChanged() {
  const bool enabled = Enabled();
  if (controller_ != nullptr && controller_->ActionsModule != nullptr) {
    // A disabled toolbar shows the module's disabled images; the buttons follow their actions, but
    // the boxes and menu buttons need the explicit switch below.
    TCustomImageList* images = enabled ? controller_->ActionsModule->ImageList1
                                       : controller_->ActionsModule->DisabledImageList1;
    for (TToolBar* bar : {TBToolbarEdit, TBToolbarTables, TBToolbarFontA})
      bar->SetImages(images);
  }
  for (TControl* control : std::initializer_list<TControl*>{FontName, FontSize, fsTextBlock,
                                                            Main_File, Main_Extra, Main_Insert})
    control->SetEnabled(enabled);
}

void TFToolbar::Dispatch(TMessage& message) {
  // The toolbar's own message is handled without the base class. The parent grows only when the
  // toolbar is its sole control and Tag is 0.
  if (message.Msg == kFitParentMessage) {
    TWinControl* parent = Parent();
    if (parent != nullptr && parent->ControlCount() == 1 && Tag() == 0 && pendingGrowth_ != 0)
      parent->SetClientHeight(std::max(0, parent->ClientHeight() + pendingGrowth_));
    // Reset every time, so the next height change in FitRows posts a new message.
    pendingGrowth_ = 0;
    return;
  }
  TCustomPanel::Dispatch(message);
  // These react after the base class has processed the message.
  if (message.Msg == CM_ENABLEDCHANGED) EnabledChanged();
  if (message.Msg == CM_SHOWINGCHANGED && Showing()) FormShow();
}

void TFToolbar::Notification(TComponent* component, TOperation operation) {
  TCustomPanel::Notification(component, operation);
  // FreeNotification in BindToolbarActions makes this run when the binding component goes away;
  // every handler then finds no controller and does nothing.
  if (operation == opRemove && component != nullptr && component == controllerComponent_) {
    controller_ = nullptr;
    controllerComponent_ = nullptr;
  }
}

void BindToolbarActions(TFToolbar* toolbar, TToolbarBinding* controller,
                        const TFontInfo* defaultFont) {
  // Binding a toolbar once is enough: it sets the controller, the default font and the buttons.
  // SetToolbarOptions is meant to come after, since it looks up the buttons made here.
  toolbar->controller_ = controller;
  toolbar->controllerComponent_ = controller != nullptr ? controller->BindingComponent() : nullptr;
  if (controller != nullptr) toolbar->controllerComponent_->FreeNotification(toolbar);
  if (defaultFont != nullptr) {
    toolbar->defaultFontName_ = defaultFont->FontName;
    toolbar->defaultFontSize_ = defaultFont->Size;
  }
  TrvActionsResource* module = controller != nullptr ? controller->ActionsModule : nullptr;
  if (module != nullptr)
    for (TToolBar* bar :
         {toolbar->TBToolbarEdit, toolbar->TBToolbarTables, toolbar->TBToolbarFontA})
      bar->SetImages(module->ImageList1);
  for (const char* name : kEditButtons)
    toolbar->AddActionButton(toolbar->TBToolbarEdit, name);
  // The quick table button is made once, before the table action buttons, so it comes first on
  // that bar.
  if (module != nullptr && toolbar->TBXItemSmartTable == nullptr) {
    auto* smart = new TToolButton(toolbar);
    smart->SetName("TBXItemSmartTable");
    smart->SetParent(toolbar->TBToolbarTables);
    smart->SetImageIndex(tiTableQuickInsert);
    smart->SetHint(Utf8ToAnsi("Tabelle schnell einfügen"));
    smart->SetShowHint(true);
    smart->OnClick = TNotifyEvent(toolbar, &TFToolbar::TBXItemSmartTableClick);
    toolbar->TBXItemSmartTable = smart;
  }
  for (const char* name : kTableButtons)
    toolbar->AddActionButton(toolbar->TBToolbarTables, name);
  for (const char* name : kFontButtons)
    toolbar->AddActionButton(toolbar->TBToolbarFontA, name);
  // The formatting tool bar is as wide as its buttons (the rest of the row is the font boxes').
  toolbar->TBToolbarFontA->SetWidth(std::max(1, toolbar->TBToolbarFontA->ButtonCount()) *
                                        toolbar->TBToolbarFontA->ButtonWidth() +
                                    4);
  // The shortcut goes on the module's action, so every editor that uses this module gets Ctrl+G.
  if (module != nullptr)
    if (auto* picture =
            dynamic_cast<TCustomAction*>(module->FindComponent("rvActionInsertPicture1")))
      picture->SetShortCut(ShortCut('G', {ssCtrl}));
  // The edit and table row takes the format bar's height.
  toolbar->PUndo_Edit_Table->SetHeight(toolbar->TBToolbarFontA->Height());
}

void SetToolbarOptions(TFToolbar* toolbar, std::uint16_t options) {
  // Once the application is terminating, options are ignored.
  if (toolbar == nullptr || Application()->Terminated()) return;
  const auto bit = [&](std::uint16_t mask) { return (options & mask) != 0; };
  const auto show = [](TControl* control, bool visible) {
    if (control != nullptr) control->SetVisible(visible);
  };
  show(toolbar->TBToolbarTables, bit(tboTableBar));
  show(toolbar->ActionButton("f_rvActionSpell31"), bit(tboSpellButton));
  // The menu row is shown for either option; the Spezial and Einfügen buttons show whenever the
  // row does.
  show(toolbar->PMainMenu, bit(tboFileButton) || bit(tboMenuRow));
  show(toolbar->Main_File, bit(tboFileButton));
  // The order reads "Datei", "Einfügen", "Spezial".
  if (bit(tboFileButton)) {
    toolbar->Main_Insert->SetLeft(toolbar->designLeft_[1]);
    toolbar->Main_Extra->SetLeft(toolbar->designLeft_[2]);
  } else {
    toolbar->Main_Insert->SetLeft(toolbar->designLeft_[0]);
    toolbar->Main_Extra->SetLeft(toolbar->designLeft_[1]);
  }
  show(toolbar->ActionButton("f_rvActionUndo1"), !bit(tboHideUndoRedo));
  show(toolbar->ActionButton("f_rvActionRedo1"), !bit(tboHideUndoRedo));
  show(toolbar->ActionButton("f_rvActionInsertHyperlink1"), !bit(tboHideHyperlink));
  show(toolbar->ActionButton("f_rvActionInsertPicture1"), !bit(tboHidePicture));
  // The edit tool bar is as wide as its visible buttons: hidden ones leave no gap before the
  // table tool bar or the font boxes.
  {
    TToolBar* bar = toolbar->TBToolbarEdit;
    int visible = 0;
    for (int i = 0; i < bar->ButtonCount(); ++i)
      if (bar->Buttons(i)->Visible()) ++visible;
    const int width = std::max(1, visible) * bar->ButtonWidth() + 4;
    auto& fit = toolbar->rows_[0];
    // A stacked bar spans the row, so the width is kept for when FitRows puts it back on the left.
    if (fit.Stacked)
      fit.LeftWidth = width;
    else
      bar->SetWidth(width);
  }
  {
    // Moving the boxes makes their windows anew: their texts go along, without applying them.
    const AnsiString name = toolbar->FontName->Text(), size = toolbar->FontSize->Text();
    TToolbarBinding* controller = toolbar->controller_;
    const bool updating = controller != nullptr && controller->UpdatingToolbar;
    if (controller != nullptr) controller->UpdatingToolbar = true;
    // Without the table bar the font boxes sit beside the edit bar; with it they stay in the
    // format row. Hiding the format row keeps them in PtopC, which is then hidden, so they
    // disappear with it.
    TWinControl* row =
        bit(tboHideFormatRow) || bit(tboTableBar) ? toolbar->PtopC : toolbar->PUndo_Edit_Table;
    if (toolbar->PFont->Parent() != row) toolbar->PFont->SetParent(row);
    toolbar->PtopC->SetVisible(!bit(tboHideFormatRow));
    // Texts are only written back when reparenting lost them, and with UpdatingToolbar set they
    // are not applied to the editor.
    if (toolbar->FontName->Text() != name) toolbar->FontName->SetText(name);
    if (toolbar->FontSize->Text() != size) toolbar->FontSize->SetText(size);
    if (controller != nullptr) controller->UpdatingToolbar = updating;
  }
  // The rows fit the width; the toolbar is as high as its visible rows (the form's AutoSize).
  toolbar->FitRows();
  // Set after FitRows, because stacking can change the row heights.
  toolbar->SetHeight(toolbar->RowsHeight());
  if (bit(tboSizeParent)) {
    // The sum covers the menu row, the table bar and the font panel, each only if visible, and not
    // the rows that RowsHeight counts.
    toolbar->summedHeight_ =
        (toolbar->PMainMenu->Visible() ? toolbar->PMainMenu->Height() : 0) +
        (toolbar->TBToolbarTables->Visible() ? toolbar->TBToolbarTables->Height() : 0) +
        (toolbar->PFont->Visible() ? toolbar->PFont->Height() : 0);
    // Tag 1 makes FormResize resize the parent and stops FitRows from posting parent growth.
    toolbar->SetTag(1);
    if (toolbar->Parent() != nullptr) toolbar->Parent()->SetHeight(toolbar->summedHeight_);
  } else {
    // Tag 0 lets FitRows and Dispatch grow a parent that holds only the toolbar.
    toolbar->SetTag(0);
  }
}

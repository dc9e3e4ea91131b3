/*
 * Builds the editors' context menu from the actions in its action list each time it pops up. Build
 * empties the menu, then adds items group by group (spelling, clipboard, select all, picture, item
 * and table commands, hyperlink). Each action is looked up by class name, and one that is missing
 * from the list is skipped. AddSeparator and DeleteTrailingSeparator keep separators from leading,
 * doubling or trailing. The menu holds the action list through its helper and clears it when the
 * list is freed.
 */
#include "lettereditor/controller/URVAPopupMenu.h"

#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVEditActions.h"
#include "lettereditor/actions/URVHyperlink.h"
#include "lettereditor/actions/URVColorActions.h"
#include "lettereditor/actions/URVObjectActions.h"
#include "lettereditor/actions/URVTableActions.h"
#include "lettereditor/pictures/URVPictureCommands.h"
#include "platform/rtl/CodePages.h"
#include "platform/richtext/RVEdit.h"
#include "platform/richtext/RVTable.h"
#include "platform/ui/ActnList.h"

RP_IMPLEMENT_CLASS(TRVAPopupMenu, ToxPopupMenu) {}

namespace {

// The editor the menu pops up over, when it is one.
TRVEdit* PopupEditor(TRVAPopupMenu* menu) {
  // Null when the menu pops up over something that is not a rich-text editor. Build then offers
  // only the items that need no editor.
  return dynamic_cast<TRVEdit*>(menu->PopupComponent());
}

} // namespace

// Compares each action's class name with the exact string and does not stop at a match, so a later
// action of the same class replaces an earlier one. With no action list the result is null.
TBasicAction* TRVAPopupMenuHelper::FindAction(const char* className) const {
  TBasicAction* found = nullptr;
  if (ActionList == nullptr) return nullptr;
  for (int i = 0; i < ActionList->ActionCount(); ++i) {
    TBasicAction* action = ActionList->Actions(i);
    if (action->ClassName() == className) found = action;
  }
  return found;
}

// Adds nothing when the list holds no action of that class, so a group may end up empty and leave
// two separators side by side. AddSeparator prevents that.
void TRVAPopupMenuHelper::AddAction(const char* className) {
  TBasicAction* action = FindAction(className);
  if (action == nullptr) return;
  auto* item = new ToxMenuItem(menu_);
  item->SetAction(action);
  menu_->Items()->Add(item);
}

// Skips the separator on an empty menu and right after another separator. This is why Build can
// call it unconditionally between groups.
void TRVAPopupMenuHelper::AddSeparator() {
  TMenuItem* items = menu_->Items();
  if (items->Count() == 0 || items->Items(items->Count() - 1)->Caption() == "-") return;
  auto* item = new ToxMenuItem(menu_);
  item->SetCaption("-");
  items->Add(item);
}

void TRVAPopupMenuHelper::AddPictureCommands(TRVEdit* editor) {
  // The picture at the caret of the innermost editor: a picture in a table cell counts too.
  TRVEdit* inner = InnermostEditor(editor->TopLevelEditor());
  // An index outside the item range, for example -1 with no current item, counts as "no picture".
  const int itemNo = inner->GetCurrentItemNo();
  if (itemNo < 0 || itemNo >= inner->ItemCount() || inner->GetItemStyle(itemNo) != rvsPicture)
    return;
  AddSeparator();
  // These items run their handler directly rather than an action, so nothing enables or disables
  // them. The German captions are converted from UTF-8 to the ANSI code page.
  auto add = [this](const char* caption, TNotifyEvent onClick) {
    auto* item = new ToxMenuItem(menu_);
    item->SetCaption(Utf8ToAnsi(caption));
    item->OnClick = onClick;
    menu_->Items()->Add(item);
  };
  add("Bild drehen..", TNotifyEvent(&PictureRotate(), &TPictureRotate::Execute));
  add("Bildgröße ändern..", TNotifyEvent(&PictureSingleResize(), &TPictureSingleResize::Execute));
  add("Bild schreddern..", TNotifyEvent(&PictureSchredder(), &TPictureSchredder::Execute));
}

// Removes at most one separator. AddSeparator never puts two in a row, so one is enough.
void TRVAPopupMenuHelper::DeleteTrailingSeparator() {
  TMenuItem* items = menu_->Items();
  if (items->Count() > 0 && items->Items(items->Count() - 1)->Caption() == "-")
    delete items->Items(items->Count() - 1);
}

void TRVAPopupMenuHelper::Build() {
  // Always deletes the first item until none are left; deleting an item takes it out of the menu.
  while (menu_->Items()->Count() > 0)
    delete menu_->Items()->Items(0);
  if (ActionList == nullptr) return;
  TRVEdit* editor = PopupEditor(menu_);
  // A read-only editor still gets Copy and Select All, but not Cut, Paste or any picture, item or
  // table command.
  const bool editable = editor != nullptr && !editor->ReadOnly();
  if (editor != nullptr) AddSpellingItems(editor);
  if (editable) AddAction("TrvActionCut");
  AddAction("TrvActionCopy");
  if (editable) AddAction("TrvActionPaste");
  AddSeparator();
  AddAction("TrvActionSelectAll");
  if (editor != nullptr && editable) {
    TRVEdit* top = editor->TopLevelEditor();
    const int itemNo = top->GetCurrentItemNo();
    // The current item of the top-level editor decides which groups follow. An out-of-range index
    // gives 0.
    const int style = itemNo >= 0 && itemNo < top->ItemCount() ? top->GetItemStyle(itemNo) : 0;
    AddPictureCommands(editor);
    if (style == rvsBreak || style == rvsPicture || style == rvsComponent ||
        style == rvsHotPicture) {
      // A picture's group was already opened by AddPictureCommands, so Item Properties follows it
      // without a new separator.
      if (style != rvsPicture) AddSeparator();
      AddAction("TrvActionItemProperties");
    }
    if (style == rvsTable) {
      AddSeparator();
      TRVTableItemInfo* table = top->RVData().GetTable(itemNo);
      int topRow = 0, leftCol = 0, rowCount = 0, colCount = 0;
      // The row and column counts come back in the order colCount, rowCount.
      const bool bounds = table != nullptr && table->GetNormalizedSelectionBounds(
                                                  true, topRow, leftCol, colCount, rowCount);
      if (bounds) {
        AddAction("TrvActionTableInsertRowsAbove");
        AddAction("TrvActionTableInsertRowsBelow");
        AddSeparator();
        AddAction("TrvActionTableInsertColLeft");
        AddAction("TrvActionTableInsertColRight");
        // Deleting columns is offered only when the selection spans all rows. Example: in a 3×4
        // table a selection over all 3 rows of column 2 gives rowCount 3 == RowCount(). Deleting
        // rows likewise needs every column selected.
        if (rowCount == table->RowCount()) AddAction("TrvActionTableDeleteCols");
        if (colCount == table->ColCount()) AddAction("TrvActionTableDeleteRows");
        AddSeparator();
        // With a cell selection, Fill Color is offered only when the menu is over the top-level
        // editor itself.
        if (editor == top) AddAction("TrvActionFillColor");
      } else {
        AddAction("TrvActionFillColor");
      }
      // Merge and Split are exclusive: Split appears whenever merging the selection is not
      // possible, including when there is no table.
      if (table != nullptr && table->CanMergeSelectedCells(true))
        AddAction("TrvActionTableMergeCells");
      else
        AddAction("TrvActionTableSplitCells");
      AddAction("TrvActionTableProperties");
    }
  }
  AddSeparator();
  AddAction("TrvActionInsertHyperlink");
  DeleteTrailingSeparator();
}

// Sets the look of the owner-drawn menu: an 11-pixel Tahoma font, a vertical gradient banner
// captioned "Text bearbeiten", and a horizontal gradient background.
TRVAPopupMenu::TRVAPopupMenu(TComponent* owner)
    : ToxPopupMenu(owner), helper_(std::make_unique<TRVAPopupMenuHelper>(this)) {
  SetMenuOwnerDraw(false);
  Font()->SetCharset(0);
  Font()->SetColor(clWindowText);
  Font()->SetHeight(-11);
  Font()->SetName("Tahoma");
  Font()->SetStyle({});
  SetOptions({oxmCustomFont, oxmBanner, oxmBackground, oxmMultiLine});
  SetColor(static_cast<TColor>(0x0000FFFF));
  Banner()->Font()->SetCharset(1);
  Banner()->Font()->SetColor(clWhite);
  Banner()->Font()->SetHeight(-11);
  Banner()->Font()->SetName("Tahoma");
  Banner()->Font()->SetStyle({});
  Banner()->SetColor(static_cast<TColor>(0x808080));
  Banner()->SetGradient(clWhite);
  Banner()->SetFont3D(ox3Normal);
  Banner()->SetVertical(true);
  SetCaption("Text bearbeiten");
  SetFont3D(ox3Normal);
  Background()->SetStyle(oxmHorzGradient);
  Background()->SetGradient(static_cast<TColor>(0xFFFBF0));
  SetSelectionStyle(oxmNormSel);
}

TRVAPopupMenu::~TRVAPopupMenu() = default;

// FreeNotification makes Notification run when the list is freed, so the helper never keeps a
// dangling pointer.
void TRVAPopupMenu::SetActionList(TActionList* value) {
  if (helper_->ActionList == value) return;
  helper_->ActionList = value;
  if (value != nullptr) value->FreeNotification(this);
}

void TRVAPopupMenu::Notification(TComponent* component, TOperation operation) {
  ToxPopupMenu::Notification(component, operation);
  if (operation == opRemove && component == helper_->ActionList) helper_->ActionList = nullptr;
}

// The items are rebuilt before the base class shows the menu, so they match the editor and the
// caret at that moment.
void TRVAPopupMenu::Popup(int x, int y) {
  helper_->Build();
  builtItemCount_ = Items()->Count();
  ToxPopupMenu::Popup(x, y);
}

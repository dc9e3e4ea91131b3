#pragma once
// Image lists (TImageList lives with the menus that first needed it) and the toolbar icons of
// the letter editor: 16 x 16 pictures drawn by this project's own code, in a normal set and a
// disabled (greyed) set with the same indexes.
#include "platform/ui/Menus.h"

// The icons in list order.
enum TToolbarImage {
  tiNew,
  tiOpen,
  tiSave,
  tiSaveAs,
  tiInsertFile,
  tiUndo,
  tiRedo,
  tiCut,
  tiCopy,
  tiPaste,
  tiCharCase,
  tiFont,
  tiBold,
  tiItalic,
  tiUnderline,
  tiStrikeout,
  tiAllCaps,
  tiOverline,
  tiLTR,
  tiRTL,
  tiFontGrow,
  tiFontShrink,
  tiFontGrowOnePoint,
  tiFontShrinkOnePoint,
  tiHyperlink,
  tiPicture,
  // the table actions and the quick-insert grid
  tiInsertTable,
  tiTableQuickInsert,
  tiTableInsertRowsAbove,
  tiTableInsertRowsBelow,
  tiTableInsertColLeft,
  tiTableInsertColRight,
  tiTableDeleteRows,
  tiTableDeleteCols,
  tiTableMergeCells,
  tiTableSplitCells,
  tiTableCellLeftBorder,
  tiTableCellRightBorder,
  tiTableCellTopBorder,
  tiTableCellBottomBorder,
  tiTableCellAllBorders,
  tiTableCellNoBorders,
  tiTableDeleteTable,
  // the spelling check
  tiSpellCheck,
  tiToolbarImageCount
};

// Draws one icon into a 16 x 16 bitmap (the transparent pixels in clFuchsia); disabled gives
// the greyed look.
void DrawToolbarImage(TToolbarImage image, TBitmap* bitmap, bool disabled = false);
// Fills the lists (either may be nullptr) with every icon, in enumeration order, when each is
// first used.
void FillToolbarImages(TCustomImageList* normal, TCustomImageList* disabled);
// Appends `count` icons to both lists (either may be nullptr), drawn (the transparent pixels in
// clFuchsia) by draw(i, bitmap, greyed) when each list is first used; the index of the first in
// the normal list.
using TDrawIcon = void (*)(int index, TBitmap& bitmap, bool greyed);
int AddDeferredIcons(TCustomImageList* normal, TCustomImageList* disabled, int count,
                     TDrawIcon draw);

// The toolbar icons as pixel maps, one character per pixel: "." transparent, "k" black,
// "w" white, "g" grey, "b" blue, "r" red, "y" yellow. The disabled set draws every opaque
// pixel in one of two greys by its brightness, with a white shadow below and to the right, as
// the desktop greys a disabled picture.
#include "platform/ui/ImgList.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <string>

namespace {

// Serves as both the background fill of every icon bitmap and the colour given to AddMasked, so
// each pixel left in this colour is the one the image list treats as see-through; ColourOf also
// returns it for '.' and for any letter it does not know.
constexpr TColor kTransparent = clFuchsia;

// Rows of the icons, in TToolbarImage order.
constexpr const char* kIcons[][16] = {
    // tiNew
    {
        "................",
        "..kkkkkkkk......",
        "..kwwwwwwkk.....",
        "..kwwwwwwkwk....",
        "..kwwwwwwkkkk...",
        "..kwwwwwwwwwk...",
        "..kwwwwwwwwwk...",
        "..kwwwwwwwwwk...",
        "..kwwwwwwwwwk...",
        "..kwwwwwwwwwk...",
        "..kwwwwwwwwwk...",
        "..kwwwwwwwwwk...",
        "..kwwwwwwwwwk...",
        "..kwwwwwwwwwk...",
        "..kkkkkkkkkkk...",
        "................",
    },
    // tiOpen
    {
        "................",
        "................",
        "..kkkk..........",
        ".kyyyyk.........",
        ".kyyyykkkkkkk...",
        ".kyyyyyyyyyyk...",
        ".kyyyyyyyyyyk...",
        ".kyykkkkkkkkkkk.",
        ".kyk.yyyyyyyyyk.",
        ".kykyyyyyyyyyk..",
        ".kkyyyyyyyyyyk..",
        ".kkyyyyyyyyyk...",
        ".kkkkkkkkkkkk...",
        "................",
        "................",
        "................",
    },
    // tiSave
    {
        "................",
        ".kkkkkkkkkkkkkk.",
        ".kbkwwwwwwwwkbk.",
        ".kbkwwwwwwwwkbk.",
        ".kbkwwwwwwwwkbk.",
        ".kbkwwwwwwwwkbk.",
        ".kbbkkkkkkkkbbk.",
        ".kbbbbbbbbbbbbk.",
        ".kbbkkkkkkkkbbk.",
        ".kbbkggggkwkbbk.",
        ".kbbkggggkwkbbk.",
        ".kbbkggggkwkbbk.",
        ".kbbkggggggkbbk.",
        "..kkkkkkkkkkkkk.",
        "................",
        "................",
    },
    // tiSaveAs
    {
        "................",
        ".kkkkkkkkkkkk...",
        ".kbkwwwwwwkbk...",
        ".kbkwwwwwwkbk...",
        ".kbkwwwwwwkbk...",
        ".kbbkkkkkkbbk...",
        ".kbbbbbbbbbbk...",
        ".kbbkkkkkkbbk.r.",
        ".kbbkggkwkbbkrr.",
        ".kbbkggkwkbbrrk.",
        ".kbbkggggkbrrk..",
        "..kkkkkkkkrrk...",
        ".........yrk....",
        "........yy......",
        "................",
        "................",
    },
    // tiInsertFile
    {
        "................",
        ".kkkkkkk........",
        ".kwwwwwkk.......",
        ".kwkkkwkwk......",
        ".kwwwwwkkkk.....",
        ".kwkkkkkwwk.....",
        ".kwwwwwwwwk.....",
        ".kwkkkkkwwk.....",
        ".kwwwwwwwwk..g..",
        ".kwkkkkkwwk..gg.",
        ".kwwwwwwwwkggggg",
        ".kkkkkkkkkk..gg.",
        ".............g..",
        "................",
        "................",
        "................",
    },
    // tiUndo
    {
        "................",
        "................",
        "................",
        "....b...........",
        "...bb...........",
        "..bbbbbbbbb.....",
        ".bbbbbbbbbbb....",
        "..bbb......bb...",
        "...bb.......bb..",
        "....b.......bb..",
        "............bb..",
        "...........bb...",
        "......bbbbbb....",
        "......bbbbb.....",
        "................",
        "................",
    },
    // tiRedo
    {
        "................",
        "................",
        "................",
        "...........b....",
        "...........bb...",
        ".....bbbbbbbbb..",
        "....bbbbbbbbbbb.",
        "...bb......bbb..",
        "..bb.......bb...",
        "..bb.......b....",
        "..bb............",
        "...bb...........",
        "....bbbbbb......",
        ".....bbbbb......",
        "................",
        "................",
    },
    // tiCut
    {
        "................",
        "....k.....k.....",
        "....k.....k.....",
        "....kk...kk.....",
        ".....k...k......",
        ".....kk.kk......",
        "......kkk.......",
        ".......k........",
        "......b.b.......",
        "....bbb.bbb.....",
        "...b..b.b..b....",
        "...b..b.b..b....",
        "...b..b.b..b....",
        "....bb...bb.....",
        "................",
        "................",
    },
    // tiCopy
    {
        "................",
        ".kkkkkk.........",
        ".kwwwwkk........",
        ".kwkkwkwk.......",
        ".kwwwkkkkkkk....",
        ".kwkkkwwwwwkk...",
        ".kwwwkwkkkwkwk..",
        ".kwkkkwwwwwkkkk.",
        ".kwwwkwkkkkkwwk.",
        ".kkkkkwwwwwwwwk.",
        ".....kwkkkkkkwk.",
        ".....kwwwwwwwwk.",
        ".....kwkkkkkkwk.",
        ".....kwwwwwwwwk.",
        ".....kkkkkkkkkk.",
        "................",
    },
    // tiPaste
    {
        "................",
        ".....kkkk.......",
        "..kkkkggkkkk....",
        ".kyykggggkyyk...",
        ".kyykkkkkkyyk...",
        ".kyyyyyyyyyyk...",
        ".kyyyykkkkkkkk..",
        ".kyyyykwwwwwkwk.",
        ".kyyyykwkkkwkkkk",
        ".kyyyykwwwwwwwwk",
        ".kyyyykwkkkkkkwk",
        ".kyyyykwwwwwwwwk",
        ".kkkkkkwkkkkkkwk",
        "......kwwwwwwwwk",
        "......kkkkkkkkkk",
        "................",
    },
    // tiCharCase
    {
        "................",
        "................",
        "...kk...........",
        "..k..k..........",
        ".k....k.........",
        ".k....k.........",
        ".kkkkkk...kkk...",
        ".k....k......k..",
        ".k....k...kkkk..",
        ".k....k..k...k..",
        ".k....k..k...k..",
        ".k....k...kkk.k.",
        "................",
        "................",
        "................",
        "................",
    },
    // tiFont
    {
        "................",
        "........k.......",
        ".......kkk......",
        ".......kkk......",
        "......kk.kk.....",
        "......kk.kk.....",
        ".....kk...kk....",
        ".....kkkkkkk....",
        "....kk.....kk...",
        "....kk.....kk...",
        "...kkk.....kkk..",
        "................",
        "..rrrrrrrrrrrr..",
        "..rrrrrrrrrrrr..",
        "................",
        "................",
    },
    // tiBold
    {
        "................",
        "................",
        "...kkkkkkk......",
        "....kkk..kkk....",
        "....kkk...kkk...",
        "....kkk...kkk...",
        "....kkk..kkk....",
        "....kkkkkkk.....",
        "....kkk...kkk...",
        "....kkk....kkk..",
        "....kkk....kkk..",
        "....kkk...kkk...",
        "...kkkkkkkkk....",
        "................",
        "................",
        "................",
    },
    // tiItalic
    {
        "................",
        "................",
        "......kkkkkk....",
        "........kk......",
        "........kk......",
        ".......kk.......",
        ".......kk.......",
        "......kk........",
        "......kk........",
        ".....kk.........",
        ".....kk.........",
        "....kk..........",
        "..kkkkkk........",
        "................",
        "................",
        "................",
    },
    // tiUnderline
    {
        "................",
        "................",
        "...kkkk..kkkk...",
        "....kk....kk....",
        "....kk....kk....",
        "....kk....kk....",
        "....kk....kk....",
        "....kk....kk....",
        "....kk....kk....",
        "....kk....kk....",
        ".....kk..kk.....",
        "......kkkk......",
        "................",
        "...kkkkkkkkkk...",
        "................",
        "................",
    },
    // tiStrikeout
    {
        "................",
        "................",
        ".....kkkkkk.....",
        "....kk....kk....",
        "....kk..........",
        "....kk..........",
        ".....kkk........",
        "..rrrrrrrrrrrr..",
        "..........kk....",
        "..........kk....",
        "..........kk....",
        "....kk....kk....",
        ".....kkkkkk.....",
        "................",
        "................",
        "................",
    },
    // tiAllCaps
    {
        "................",
        "................",
        "...k......kkkk..",
        "..kk.....k......",
        "..kk.....k......",
        ".k..k....k......",
        ".k..k....k......",
        ".kkkk....k......",
        "k....k...k......",
        "k....k...k......",
        "k....k....kkkk..",
        "................",
        "................",
        "................",
        "................",
        "................",
    },
    // tiOverline
    {
        "................",
        "..kkkkkkkkkkkk..",
        "................",
        "................",
        ".......kk.......",
        "......k..k......",
        ".....k....k.....",
        ".....k....k.....",
        ".....kkkkkk.....",
        "....k......k....",
        "....k......k....",
        "...kk......kk...",
        "................",
        "................",
        "................",
        "................",
    },
    // tiLTR
    {
        "................",
        "....kkkkkkkk....",
        "...kkkkkk.k.....",
        "...kkkkkk.k.....",
        "....kkkkk.k.....",
        "......kkk.k.....",
        "........k.k.....",
        "........k.k.....",
        "........k.k.....",
        "................",
        "...........b....",
        "..bbbbbbbbbbb...",
        "...........b....",
        "................",
        "................",
        "................",
    },
    // tiRTL
    {
        "................",
        "....kkkkkkkk....",
        "...kkkkkk.k.....",
        "...kkkkkk.k.....",
        "....kkkkk.k.....",
        "......kkk.k.....",
        "........k.k.....",
        "........k.k.....",
        "........k.k.....",
        "................",
        "...b............",
        "..bbbbbbbbbbb...",
        "...b............",
        "................",
        "................",
        "................",
    },
    // tiFontGrow
    {
        "................",
        "...........b....",
        "......k...bbb...",
        ".....kkk.bbbbb..",
        ".....kkk........",
        "....kk.kk.......",
        "....kk.kk.......",
        "...kk...kk......",
        "...kkkkkkk......",
        "..kk.....kk.....",
        "..kk.....kk.....",
        ".kkk.....kkk....",
        "................",
        "................",
        "................",
        "................",
    },
    // tiFontShrink
    {
        "................",
        "..........bbbbb.",
        "...........bbb..",
        "......k.....b...",
        ".....kkk........",
        ".....kkk........",
        "....kk.kk.......",
        "....kk.kk.......",
        "...kk...kk......",
        "...kkkkkkk......",
        "..kk.....kk.....",
        "..kk.....kk.....",
        ".kkk.....kkk....",
        "................",
        "................",
        "................",
    },
    // tiFontGrowOnePoint
    {
        "................",
        "...........b....",
        "...........b....",
        ".....k...bbbbb..",
        "....kkk....b....",
        "....k.k....b....",
        "...kk.kk........",
        "...k...k........",
        "...kkkkk........",
        "..kk...kk.......",
        "..k.....k.......",
        ".kkk...kkk......",
        "................",
        "................",
        "................",
        "................",
    },
    // tiFontShrinkOnePoint
    {
        "................",
        "................",
        "................",
        ".....k...bbbbb..",
        "....kkk.........",
        "....k.k.........",
        "...kk.kk........",
        "...k...k........",
        "...kkkkk........",
        "..kk...kk.......",
        "..k.....k.......",
        ".kkk...kkk......",
        "................",
        "................",
        "................",
        "................",
    },
    // tiHyperlink
    {
        "................",
        "................",
        "................",
        "..bbbb....bbbb..",
        ".b....b..b....b.",
        "b......bb......b",
        "b....bbbbbb....b",
        "b......bb......b",
        ".b....b..b....b.",
        "..bbbb....bbbb..",
        "................",
        "................",
        "..bbbbbbbbbbbb..",
        "................",
        "................",
        "................",
    },
    // tiPicture
    {
        "................",
        ".kkkkkkkkkkkkkk.",
        ".kwwwwwwwwwwwwk.",
        ".kwwwwwwwwwyywk.",
        ".kwwwwwwwwyyyyk.",
        ".kwwwwwwwwwyywk.",
        ".kwwwwbwwwwwwwk.",
        ".kwwwbbbwwwwwwk.",
        ".kwwbbbbbwwgwwk.",
        ".kwbbbbbbbgggwk.",
        ".kbbbbbbbbggggk.",
        ".kbbbbbbbbggggk.",
        ".kkkkkkkkkkkkkk.",
        "................",
        "................",
        "................",
    },
    // --- the table actions: a grid with the part the action works on in colour
    // tiInsertTable
    {
        "................",
        "................",
        ".kkkkkkkkkkkkkk.",
        ".kbbbkbbbkbbbbk.",
        ".kbbbkbbbkbbbbk.",
        ".kkkkkkkkkkkkkk.",
        ".kwwwkwwwkwwwwk.",
        ".kwwwkwwwkwwwwk.",
        ".kkkkkkkkkkkkkk.",
        ".kwwwkwwwkwwwwk.",
        ".kwwwkwwwkwwwwk.",
        ".kwwwkwwwkwwwwk.",
        ".kwwwkwwwkwwwwk.",
        ".kkkkkkkkkkkkkk.",
        "................",
        "................",
    },
    // tiTableQuickInsert
    {
        "................",
        ".kkkkkkkgggggg..",
        ".kbbgbbkwwgwwg..",
        ".kbbgbbkwwgwwg..",
        ".kgggggkgggggg..",
        ".kbbgbbkwwgwwg..",
        ".kbbgbbkwwgwwg..",
        ".kkkkkkkgggggg..",
        ".gwwgwwgwwgwwg..",
        ".gwwgwwgwwgwwg..",
        ".ggggggggggggg..",
        ".gwwgwwgwwgwwg..",
        ".gwwgwwgwwgwwg..",
        ".ggggggggggggg..",
        "................",
        "................",
    },
    // tiTableInsertRowsAbove
    {
        "................",
        ".kkkkkkrkkkkkkk.",
        ".kyyyyyryyyyyyk.",
        ".kyyyrrrrryyyyk.",
        ".kyyyyyryyyyyyk.",
        ".kyyyyyryyyyyyk.",
        ".kkkkkkkkkkkkkk.",
        ".kwwwkwwwkwwwwk.",
        ".kwwwkwwwkwwwwk.",
        ".kkkkkkkkkkkkkk.",
        ".kwwwkwwwkwwwwk.",
        ".kwwwkwwwkwwwwk.",
        ".kkkkkkkkkkkkkk.",
        ".kwwwkwwwkwwwwk.",
        ".kwwwkwwwkwwwwk.",
        ".kkkkkkkkkkkkkk.",
    },
    // tiTableInsertRowsBelow
    {
        ".kkkkkkkkkkkkkk.",
        ".kwwwkwwwkwwwwk.",
        ".kwwwkwwwkwwwwk.",
        ".kkkkkkkkkkkkkk.",
        ".kwwwkwwwkwwwwk.",
        ".kwwwkwwwkwwwwk.",
        ".kkkkkkkkkkkkkk.",
        ".kwwwkwwwkwwwwk.",
        ".kwwwkwwwkwwwwk.",
        ".kkkkkkrkkkkkkk.",
        ".kyyyyyryyyyyyk.",
        ".kyyyrrrrryyyyk.",
        ".kyyyyyryyyyyyk.",
        ".kyyyyyryyyyyyk.",
        ".kkkkkkkkkkkkkk.",
        "................",
    },
    // tiTableInsertColLeft
    {
        "................",
        "kkkkkkkkkkkkkkkk",
        "kyyyyykwwkwwkwwk",
        "kyyyyykwwkwwkwwk",
        "kyyyyykwwkwwkwwk",
        "kyyryykkkkkkkkkk",
        "kyyryykwwkwwkwwk",
        "krrrrrkwwkwwkwwk",
        "kyyryykwwkwwkwwk",
        "kyyryykkkkkkkkkk",
        "kyyyyykwwkwwkwwk",
        "kyyyyykwwkwwkwwk",
        "kyyyyykwwkwwkwwk",
        "kyyyyykwwkwwkwwk",
        "kkkkkkkkkkkkkkkk",
        "................",
    },
    // tiTableInsertColRight
    {
        "................",
        "kkkkkkkkkkkkkkkk",
        "kwwkwwkwwkyyyyyk",
        "kwwkwwkwwkyyyyyk",
        "kwwkwwkwwkyyyyyk",
        "kkkkkkkkkkyyryyk",
        "kwwkwwkwwkyyryyk",
        "kwwkwwkwwkrrrrrk",
        "kwwkwwkwwkyyryyk",
        "kkkkkkkkkkyyryyk",
        "kwwkwwkwwkyyyyyk",
        "kwwkwwkwwkyyyyyk",
        "kwwkwwkwwkyyyyyk",
        "kwwkwwkwwkyyyyyk",
        "kkkkkkkkkkkkkkkk",
        "................",
    },
    // tiTableDeleteRows
    {
        "................",
        "kkkkkkkkkkkkk...",
        "kwwwkwwwkwwwk...",
        "kwwwkwwwkwwwk...",
        "kkkkkkkkkkkkk...",
        "kgggggggggggk...",
        "kgggggggggggk...",
        "kkkkkkkkkkkkk...",
        "kwwwkwwwkwwwk...",
        "kwwwkwwwkwwwk...",
        "kkkkkkkkkkrrk.rr",
        "...........rrrr.",
        "............rr..",
        "...........rrrr.",
        "..........rr..rr",
        "................",
    },
    // tiTableDeleteCols
    {
        "kkkkkkkkkk......",
        "kwwkggkwwk......",
        "kwwkggkwwk......",
        "kwwkggkwwk......",
        "kkkkggkkkk......",
        "kwwkggkwwk......",
        "kwwkggkwwk......",
        "kwwkggkwwk......",
        "kkkkggkkkk......",
        "kwwkggkwwk......",
        "kwwkggkwwkrr..rr",
        "kkkkkkkkkk.rrrr.",
        "............rr..",
        "...........rrrr.",
        "..........rr..rr",
        "................",
    },
    // tiTableMergeCells
    {
        "................",
        "................",
        ".kkkkkkkkkkkkkk.",
        ".kwwwkwwwkwwwwk.",
        ".kwwwkwwwkwwwwk.",
        ".kwwwkwwwkwwwwk.",
        ".kkkkkkkkkkkkkk.",
        ".kyyyryyyyryyyk.",
        ".kyrrrryyrrrryk.",
        ".kyyyryyyyryyyk.",
        ".kkkkkkkkkkkkkk.",
        ".kwwwkwwwkwwwwk.",
        ".kwwwkwwwkwwwwk.",
        ".kkkkkkkkkkkkkk.",
        "................",
        "................",
    },
    // tiTableSplitCells
    {
        "................",
        "................",
        ".kkkkkkkkkkkkkk.",
        ".kwwwkwwwkwwwwk.",
        ".kwwwkwwwkwwwwk.",
        ".kwwwkwwwkwwwwk.",
        ".kkkkkkrrkkkkkk.",
        ".kyyyyyrryyyyyk.",
        ".kyyyyyrryyyyyk.",
        ".kyyyyyrryyyyyk.",
        ".kkkkkkrrkkkkkk.",
        ".kwwwkwwwkwwwwk.",
        ".kwwwkwwwkwwwwk.",
        ".kkkkkkkkkkkkkk.",
        "................",
        "................",
    },
    // tiTableCellLeftBorder .. tiTableCellNoBorders: kCellBorderIcons
    {},
    {},
    {},
    {},
    {},
    {},
    // tiTableDeleteTable
    {
        "kkkkkkkkkkkkk...",
        "kwwwkwwwkwwwk...",
        "kwwwkwwwkwwwk...",
        "kkkkkkkkkkkkk...",
        "kwwwkwwwkwwwk...",
        "kwwwkwwwkwwwk...",
        "kkkkkkkkkkkkk...",
        "kwwwkwwwkwwwk...",
        "kwwwkwwwrrwwk.rr",
        "kkkkkkkkkrrkkrr.",
        "..........rrrr..",
        "...........rr...",
        "..........rrrr..",
        ".........rr..rr.",
        "........rr....rr",
        "................",
    },
    // tiSpellCheck
    {
        "................",
        "..b...bbb...bb..",
        ".b.b..b..b.b..b.",
        ".b.b..bbb..b....",
        ".bbb..b..b.b..b.",
        ".b.b..bbb...bb..",
        "................",
        "..............rr",
        ".............rr.",
        "............rr..",
        "..rr.......rr...",
        "...rr.....rr....",
        "....rr...rr.....",
        ".....rr.rr......",
        "......rrr.......",
        "................",
    },
};
// Ties the table to the enum: kIcons needs one 16-row block per TToolbarImage value, in enum
// order, so that kIcons[image] in RowsOf stays inside the array for every image that passes the
// range check in DrawToolbarImage. An image added to the enum without a block here stops the build
// instead of reading past the table.
static_assert(sizeof(kIcons) / sizeof(kIcons[0]) == tiToolbarImageCount);

// The cell-border icons: a cell's dotted grid with the lines the action sets drawn black.
// clang-format off
constexpr const char* kCellGrid[16] = {
    "................",
    ".g.g.g.ggg.g.gg.",
    "................",
    ".g......g.....g.",
    "................",
    ".g......g.....g.",
    "................",
    ".g......g.....g.",
    ".g.g.g.g.g.g.g..",
    ".g......g.....g.",
    "................",
    ".g......g.....g.",
    "................",
    ".g......g.....g.",
    ".g.g.g.g.g.g.g..",
    "................",
};
// clang-format on
// The grid's lines run along these columns and rows, from 1 to 14; 0 stands for none.
constexpr int kGridFirst = 1, kGridMiddle = 8, kGridLast = 14;
// Describes one cell-border icon as the dotted kCellGrid plus up to three black vertical and three
// black horizontal lines. Unused slots of each array are value-initialised to 0, which RowsOf
// skips. For example, {kGridFirst} becomes Columns {1, 0, 0}, so only column 1 is drawn.
struct CellBorderIcon {
  TToolbarImage Image;
  std::array<int, 3> Columns; // vertical lines drawn black
  std::array<int, 3> Rows;    // horizontal lines drawn black
};
// Lists each of the six cell-border images once; RowsOf returns on the first entry whose Image
// matches. tiTableCellNoBorders has no lines at all, so it shows the dotted grid alone.
// tiTableCellAllBorders draws the outer frame plus the middle cross at 8 in both directions.
constexpr CellBorderIcon kCellBorderIcons[] = {
    {tiTableCellLeftBorder, {kGridFirst}, {}},
    {tiTableCellRightBorder, {kGridLast}, {}},
    {tiTableCellTopBorder, {}, {kGridFirst}},
    {tiTableCellBottomBorder, {}, {kGridLast}},
    {tiTableCellAllBorders,
     {kGridFirst, kGridMiddle, kGridLast},
     {kGridFirst, kGridMiddle, kGridLast}},
    {tiTableCellNoBorders, {}, {}},
};

using IconRows = std::array<std::string, 16>;

// Builds the 16 pixel rows of an image as editable strings. Cell-border images are composed here
// from kCellGrid and their line lists. Every other image is copied from kIcons. The caller must
// pass an image in 0..tiToolbarImageCount-1, because kIcons is indexed without a check.
IconRows RowsOf(TToolbarImage image) {
  IconRows rows;
  // Checks the cell-border list before kIcons, so the six empty blocks that kIcons holds for these
  // images are never copied.
  for (const CellBorderIcon& icon : kCellBorderIcons) {
    if (icon.Image != image) continue;
    // Copies the shared grid into std::string rows so the black lines can be written without
    // touching the constant table.
    std::copy(std::begin(kCellGrid), std::end(kCellGrid), rows.begin());
    // Blackens a whole vertical line from row 1 to row 14 at column `line`. For
    // tiTableCellRightBorder, Columns {14, 0, 0} sets rows[1][14] through rows[14][14] to 'k'. The
    // two zero slots end their loops at once, through the line != 0 test in the loop condition.
    for (int line : icon.Columns)
      for (int y = kGridFirst; line != 0 && y <= kGridLast; ++y)
        rows[y][line] = 'k';
    // Blackens a horizontal line the same way: row `line`, columns 1 to 14. For
    // tiTableCellAllBorders, rows 1, 8 and 14 each become 'k' across that span, and their
    // crossings with the vertical lines are written twice with the same value.
    for (int line : icon.Rows)
      for (int x = kGridFirst; line != 0 && x <= kGridLast; ++x)
        rows[line][x] = 'k';
    return rows;
  }
  // Any image not found in kCellBorderIcons takes its rows straight from kIcons. Each row literal
  // there is 16 characters long, which is what the x < 16 bound in DrawToolbarImage relies on.
  std::copy(std::begin(kIcons[image]), std::end(kIcons[image]), rows.begin());
  return rows;
}

// Maps one map letter to its colour. Any character not listed, '.' included, yields kTransparent.
// The hex values follow the $00BBGGRR layout, so 0x0000C0 has only its red byte set and 0x00D0F0
// mixes red 0xF0 and green 0xD0.
TColor ColourOf(char pixel) {
  switch (pixel) {
  case 'k':
    return clBlack;
  case 'w':
    return clWhite;
  case 'g':
    return static_cast<TColor>(0xC0C0C0);
  case 'b':
    return static_cast<TColor>(0xC04000); // $00BBGGRR: a dark blue
  case 'r':
    return static_cast<TColor>(0x0000C0);
  case 'y':
    return static_cast<TColor>(0x00D0F0);
  default:
    return kTransparent;
  }
}

// Reads red from the low byte, green from the next and blue from the third. It then weights them
// 30, 59 and 11 out of 100, giving 0..255 for any colour whose bytes are each at most 0xFF. For
// 0xC04000: r=0, g=64, b=192, giving (0 + 3776 + 2112) / 100 = 58. For 0x00D0F0: r=240, g=208,
// b=0, giving (7200 + 12272) / 100 = 194.
int Brightness(TColor colour) {
  const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  return (r * 30 + g * 59 + b * 11) / 100;
}

} // namespace

// Draws one toolbar icon into a 16x16 bitmap. First it fills the whole bitmap with kTransparent,
// then it sets only the pixels that differ from that fill. With disabled set, the icon is drawn as
// two greys plus a white shadow instead of its own colours.
void DrawToolbarImage(TToolbarImage image, TBitmap* bitmap, bool disabled) {
  bitmap->SetSize(16, 16);
  TCanvas* canvas = bitmap->Canvas();
  // One fill for the background: every single pixel set is a paint of its own.
  canvas->Brush()->SetColor(kTransparent);
  canvas->Brush()->SetStyle(bsSolid);
  // Paints the whole background in one call. This also clears whatever the bitmap held before, so
  // a reused bitmap keeps nothing of an earlier icon.
  canvas->FillRect(TRect{0, 0, 16, 16});
  // Rejects out-of-range images only after the fill, so such a call still leaves a blank bitmap in
  // the mask colour. Without this check, RowsOf would index kIcons outside its bounds.
  if (image < 0 || image >= tiToolbarImageCount) return;
  const IconRows rows = RowsOf(image);
  // Treats any character other than '.' as drawn, unknown letters included. The bounds test lets
  // the shadow check look at x-1 or y-1 on the top row and left column without reading outside the
  // rows.
  auto opaque = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < 16 && y < 16 && rows[y][x] != '.';
  };
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Handles see-through pixels only here, so the shadow never paints over a drawn pixel of the
      // picture itself.
      if (!opaque(x, y)) {
        // The shadow of a disabled picture: white where a pixel up and left is drawn.
        if (disabled && opaque(x - 1, y - 1)) canvas->SetPixel(x, y, clWhite);
        continue;
      }
      // Colours the pixel from its letter. An unknown non-'.' letter comes back as kTransparent,
      // which is painted explicitly and is therefore masked too.
      TColor colour = ColourOf(rows[y][x]);
      // Splits each drawn pixel at brightness 160. Example: 'b' (0xC04000) has brightness 58 and
      // becomes 0x808080. 'g' (0xC0C0C0) has brightness 192 and becomes white. 'y' has brightness
      // 194 and also becomes white, so light parts of a disabled icon merge with its shadow
      // colour.
      if (disabled) colour = Brightness(colour) < 160 ? static_cast<TColor>(0x808080) : clWhite;
      canvas->SetPixel(x, y, colour);
    }
}

// Registers count icons with each list that is not null. Each icon is produced by calling draw
// with its index, a bitmap and whether it is meant for the disabled list. The return value is the
// answer of the last AddDeferred call.
int AddDeferredIcons(TCustomImageList* normal, TCustomImageList* disabled, int count,
                     TDrawIcon draw) {
  // Stays 0 when both lists are null, since no AddDeferred call then overwrites it.
  int first = 0;
  // Visits disabled before normal. When both lists are given, `first` therefore ends as normal's
  // answer, and it is disabled's only when normal is null.
  for (TCustomImageList* list : {disabled, normal})
    if (list != nullptr)
      first = list->AddDeferred(count,
                                [count, draw, greyed = list == disabled](TCustomImageList& images) {
                                  for (int i = 0; i < count; ++i) {
                                    // Uses a new bitmap for each icon, so the draw callback always
                                    // starts from an empty bitmap that is not shared with other
                                    // icons.
                                    TBitmap bitmap;
                                    draw(i, bitmap, greyed);
                                    // Adds the bitmap with kTransparent as the mask colour, which
                                    // matches the background fill that DrawToolbarImage leaves in
                                    // every unset pixel.
                                    images.AddMasked(&bitmap, kTransparent);
                                  }
                                });
  return first;
}

// Fills both lists with all tiToolbarImageCount icons in enum order. Each icon is drawn by
// DrawToolbarImage, greyed only for the disabled list. The index returned by AddDeferredIcons is
// dropped here.
void FillToolbarImages(TCustomImageList* normal, TCustomImageList* disabled) {
  // Converts each index back to TToolbarImage. The range check inside DrawToolbarImage is never
  // hit here, because i stays below tiToolbarImageCount.
  AddDeferredIcons(normal, disabled, tiToolbarImageCount, [](int i, TBitmap& bitmap, bool greyed) {
    DrawToolbarImage(static_cast<TToolbarImage>(i), &bitmap, greyed);
  });
}

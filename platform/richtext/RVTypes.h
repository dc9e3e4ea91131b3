#pragma once
// Item kinds, option sets and the QTextFormat property ids under which the document model keeps
// its numbers inside the one QTextDocument. Every file of the rich-text layer takes them from here.
#include "platform/rtl/Objects.h"

#include <QTextFormat>

// Style numbers of non-text items; text items carry their text style's number (0 and up).
constexpr int rvsBreak = -1;
constexpr int rvsCheckpoint = -2;
constexpr int rvsPicture = -3;
constexpr int rvsHotspot = -4;
constexpr int rvsComponent = -5;
constexpr int rvsBullet = -6;
constexpr int rvsHotPicture = -10;
constexpr int rvsListMarker = -11;
constexpr int rvsTab = -12;
constexpr int rvsTable = -60;

// Property ids inside QTextFormat. Text items: RVProp::StyleNo and RVProp::Tag on the character
// format; paragraphs: RVProp::ParaNo (and the list properties) on the block format; pictures,
// breaks and controls: an object character whose format has objectType RVObject::... and the
// item's data under the ids below.
namespace RVProp {
constexpr int StyleNo = QTextFormat::UserProperty + 1;
constexpr int Tag = QTextFormat::UserProperty + 2;
constexpr int ItemName = QTextFormat::UserProperty + 3;
constexpr int ParaNo = QTextFormat::UserProperty + 4;
// An empty block that Qt keeps around a table or in an empty document; it is no paragraph.
constexpr int Placeholder = QTextFormat::UserProperty + 5;
constexpr int ListNo = QTextFormat::UserProperty + 6;
constexpr int ListLevel = QTextFormat::UserProperty + 7;
constexpr int ListStartFrom = QTextFormat::UserProperty + 8; // -1: continue the numbering
// The empty paragraph a new table cell starts with: it is a paragraph, but the first paragraph
// appended to the cell takes its place instead of following it.
constexpr int CellStart = QTextFormat::UserProperty + 9;
constexpr int PictureClass = QTextFormat::UserProperty + 10; // QString: graphic class name
// long long: the picture whose bytes are shown (RVPictures.h); the bytes never sit in a format
constexpr int PictureId = QTextFormat::UserProperty + 11;
constexpr int PictureWidth = QTextFormat::UserProperty + 12; // shown size in pixels, 0 = natural
constexpr int PictureHeight = QTextFormat::UserProperty + 13;
constexpr int VAlign = QTextFormat::UserProperty + 14;       // TRVVAlign
constexpr int ExtraProps = QTextFormat::UserProperty + 15;   // QVariantMap
constexpr int BreakColor = QTextFormat::UserProperty + 16;   // TColor
constexpr int BreakWidth = QTextFormat::UserProperty + 17;   // pixels
constexpr int BreakStyle = QTextFormat::UserProperty + 18;   // TRVBreakStyle
constexpr int ControlClass = QTextFormat::UserProperty + 19; // QString
constexpr int ControlBytes = QTextFormat::UserProperty + 20; // QByteArray: the control's properties
constexpr int ControlWidth = QTextFormat::UserProperty + 21;
constexpr int ControlHeight = QTextFormat::UserProperty + 22;
constexpr int ItemKind = QTextFormat::UserProperty + 23; // rvsPicture / rvsHotPicture / ...
// Table frames: the table's own numbers beside QTextTableFormat's.
constexpr int TableBorderColor = QTextFormat::UserProperty + 30;
constexpr int TableBorderLightColor = QTextFormat::UserProperty + 31;
constexpr int TableBorderStyle = QTextFormat::UserProperty + 32;
constexpr int TableColor = QTextFormat::UserProperty + 33;
constexpr int TableCellBorderWidth = QTextFormat::UserProperty + 34;
constexpr int TableCellBorderColor = QTextFormat::UserProperty + 35;
constexpr int TableCellBorderLightColor = QTextFormat::UserProperty + 36;
constexpr int TableCellBorderStyle = QTextFormat::UserProperty + 37;
constexpr int TableCellHSpacing = QTextFormat::UserProperty + 38;
constexpr int TableCellVSpacing = QTextFormat::UserProperty + 39;
constexpr int TableBorderHSpacing = QTextFormat::UserProperty + 40;
constexpr int TableBorderVSpacing = QTextFormat::UserProperty + 41;
constexpr int TableOptions = QTextFormat::UserProperty + 42;
constexpr int TablePrintOptions = QTextFormat::UserProperty + 43;
constexpr int TableBestWidth = QTextFormat::UserProperty + 44; // >0 pixels, <0 percent, 0 auto
constexpr int TableHeadingRowCount = QTextFormat::UserProperty + 45;
constexpr int TableCellPadding = QTextFormat::UserProperty + 46;
constexpr int TableBorderWidth = QTextFormat::UserProperty + 47;
// The rules between columns (V) and rows (H): widths in pixels, colours, and whether they also
// run along the table's outer edges (0 or 1).
constexpr int TableVRuleWidth = QTextFormat::UserProperty + 80;
constexpr int TableVRuleColor = QTextFormat::UserProperty + 81;
constexpr int TableHRuleWidth = QTextFormat::UserProperty + 82;
constexpr int TableHRuleColor = QTextFormat::UserProperty + 83;
constexpr int TableVOutermostRule = QTextFormat::UserProperty + 84;
constexpr int TableHOutermostRule = QTextFormat::UserProperty + 85;
// Table cells (on the cell's QTextTableCellFormat).
constexpr int CellColor = QTextFormat::UserProperty + 50;
constexpr int CellVAlign = QTextFormat::UserProperty + 51;         // TRVCellVAlign
constexpr int CellVisibleBorders = QTextFormat::UserProperty + 52; // bits: left, top, right, bottom
constexpr int CellBorderColor = QTextFormat::UserProperty + 53;
constexpr int CellBorderLightColor = QTextFormat::UserProperty + 54;
constexpr int CellBestWidth = QTextFormat::UserProperty + 55;
constexpr int CellBestHeight = QTextFormat::UserProperty + 56;
} // namespace RVProp

// Object types of the object replacement characters that stand for non-text items.
namespace RVObject {
constexpr int Picture = QTextFormat::UserObject + 1; // pictures and hot pictures
constexpr int Break = QTextFormat::UserObject + 2;
constexpr int Control = QTextFormat::UserObject + 3;
} // namespace RVObject

enum TRVAlignment { rvaLeft, rvaRight, rvaCenter, rvaJustify };
enum TRVVAlign { rvvaBaseline, rvvaMiddle, rvvaAbsTop, rvvaAbsBottom, rvvaAbsMiddle };
enum TRVCellVAlign { rvcTop, rvcMiddle, rvcBottom, rvcVDefault };
enum TRVBiDiMode { rvbdUnspecified, rvbdLeftToRight, rvbdRightToLeft };
enum TRVBreakStyle { rvbsLine, rvbsRectangle, rvbs3d };
enum TRVFontStyle { rvfsOverline, rvfsAllCaps };
using TRVFontStyles = TSet<TRVFontStyle>;
enum TRVProtectOption {
  rvprStyleProtect,
  rvprModifyProtect,
  rvprDeleteProtect,
  rvprConcateProtect,
  rvprRVFInsertProtect,
  rvprDoNotAutoSwitch,
  rvprParaStartProtect,
  rvprSticking,
  rvprStickToTop,
  rvprStickToBottom
};
using TRVProtectOptions = TSet<TRVProtectOption>;
enum TRVParaOption {
  rvpaoNoWrap,
  rvpaoReadOnly,
  rvpaoStyleProtect,
  rvpaoDoNotWantReturns,
  rvpaoKeepLinesTogether,
  rvpaoKeepWithNext
};
using TRVParaOptions = TSet<TRVParaOption>;
enum TRVLineSpacingType {
  rvlsPercent,
  rvlsSpaceBetween,
  rvlsLineHeightAtLeast,
  rvlsLineHeightExact
};
enum TRVBorderStyle { rvbNone, rvbSingle, rvbDouble, rvbTriple, rvbThickInside, rvbThickOutside };
enum TRVTabAlign { rvtaLeft, rvtaRight, rvtaCenter };
enum TRVListType {
  rvlstBullet,
  rvlstPicture,
  rvlstUpperAlpha,
  rvlstLowerAlpha,
  rvlstUpperRoman,
  rvlstLowerRoman,
  rvlstDecimal,
  rvlstImageList,
  rvlstImageListCounter,
  rvlstUnicodeBullet
};
enum TRVTableBorderStyle { rvtbRaised, rvtbLowered, rvtbColor, rvtbRaisedColor, rvtbLoweredColor };
enum TRVTableOption { rvtoEditing, rvtoRowSizing, rvtoColSizing, rvtoRowSelect, rvtoColSelect };
using TRVTableOptions = TSet<TRVTableOption>;
enum TRVTablePrintOption { rvtoHalftoneBorders, rvtoRowsSplit, rvtoWhiteBackground };
using TRVTablePrintOptions = TSet<TRVTablePrintOption>;
// Sides of a cell border, in the bit order of RVProp::CellVisibleBorders.
enum TRVBorderSide { rvbsLeft, rvbsTop, rvbsRight, rvbsBottom };

// Load and save options of the document format.
enum TRVFOption {
  rvfoSavePicturesBody,
  rvfoSaveControlsBody,
  rvfoIgnoreUnknownPicFmt,
  rvfoIgnoreUnknownCtrls,
  rvfoConvUnknownStylesToZero,
  rvfoConvLargeImageIdxToZero,
  rvfoSaveBinary,
  rvfoUseStyleNames,
  rvfoSaveBack,
  rvfoLoadBack,
  rvfoSaveTextStyles,
  rvfoSaveParaStyles,
  rvfoSaveLayout,
  rvfoLoadLayout,
  rvfoSaveDocProperties,
  rvfoLoadDocProperties
};
using TRVFOptions = TSet<TRVFOption>;
// How loaded or inserted styles meet the styles already in the sheet.
enum TRVFReaderStyleMode { rvf_sIgnore, rvf_sInsertMap, rvf_sInsertMerge };
// Undo group kinds the editor reports for a group (the caller's choice; kept for the caption).
enum TRVUndoType {
  rvutNone,
  rvutBehindTable,
  rvutInsert,
  rvutDelete,
  rvutTyping,
  rvutFormat,
  rvutStyleNo,
  rvutPara,
  rvutTag,
  rvutTable,
  rvutCustom
};

// Behaviour switches of a viewer or editor (Options).
enum TRVOption {
  rvoAllowSelection,
  rvoSingleClick,
  rvoScrollToEnd,
  rvoClientTextWidth,
  rvoShowCheckpoints,
  rvoShowPageBreaks,
  rvoShowSpecialCharacters,
  rvoTagsArePChars,
  rvoAutoCopyText,
  rvoAutoCopyUnicodeText,
  rvoAutoCopyRVF,
  rvoAutoCopyImage,
  rvoAutoCopyRTF,
  rvoFormatInvalidate,
  rvoDblClickSelectsWord,
  rvoRClickDeselects,
  rvoDisallowDrag,
  rvoShowItemHints,
  rvoFastFormatting
};
using TRVOptions = TSet<TRVOption>;
// RTF writing switches (RTFOptions).
enum TRVRTFOption {
  rvrtfSaveStyleSheet,
  rvrtfDuplicateUnicode,
  rvrtfSaveEMFAsWMF,
  rvrtfSaveJpegAsJpeg,
  rvrtfSavePngAsPng,
  rvrtfSaveBitmapDefault,
  rvrtfSaveEMFDefault,
  rvrtfSavePicturesBinary
};
using TRVRTFOptions = TSet<TRVRTFOption>;
// How RTF reading treats text and styles.
enum TRVReaderUnicode { rvruMixed, rvruNoUnicode, rvruOnlyUnicode };
enum TRVReaderStyleMode { rvrsUseSpecified, rvrsUseClosest, rvrsAddIfNeeded };
// Formats a drop may bring (AcceptDragDropFormats).
enum TRVDragDropFormat {
  rvddRVF,
  rvddRTF,
  rvddText,
  rvddUnicodeText,
  rvddBitmap,
  rvddMetafile,
  rvddURL,
  rvddFiles
};
using TRVDragDropFormats = TSet<TRVDragDropFormat>;
// What pictures do with the palette (kept for the preset; pictures are true colour here).
enum TRVPaletteAction { rvpaDoNothing, rvpaAssignPalette, rvpaCreateCopies, rvpaCreateCopiesEx };
// The format a document or a link comes from (OnReadHyperlink's DocFormat).
enum TRVLoadFormat { rvlfRVF, rvlfRTF, rvlfText, rvlfHTML, rvlfURL, rvlfOther };
// The format a document is written in (OnWriteHyperlink's SaveFormat).
enum TRVSaveFormat { rvsfText, rvsfHTML, rvsfRTF, rvsfRVF };

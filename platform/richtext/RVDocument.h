#pragma once
// The rich-text document model: numbered items over one QTextDocument.
//
// The QTextDocument is the only store. Style numbers, tags and item data live in its formats
// (see RVTypes.h); the numbered items that callers work with are an index over it, built on the
// first query and dropped on every change, so queries stay cheap on long documents.
//
// Items of a container (the document itself, or one table cell):
//   - a text item: a run of characters of one block with the same style number and tag; an
//     empty paragraph is one empty text item;
//   - a picture, hot picture, break or control: one object character;
//   - a table (rvsTable): a QTextTable whose cells are containers of their own;
//   - a list marker (rvsListMarker): the first item of a paragraph that belongs to a list; it
//     has no character of its own.
// Offsets inside a text item run from 1 (before the first character) to length + 1; offsets in
// every other item are 0 (before) and 1 (after).
#include "platform/richtext/RVStyle.h"
#include "platform/richtext/RVTypes.h"
#include "platform/rtl/Events.h"
#include "platform/rtl/Strings.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QTextCursor>
#include <QTextFrame>
#include <QVariantMap>

#include <functional>
#include <map>
#include <string_view>
#include <memory>
#include <vector>

class QTextDocument;
class QTextFrame;
class QTextTable;
class QTextBlock;
class QMimeData;
class TStream;
class TRVDocument;
class TRVTableItemInfo;
namespace rv_pictures {
class TAnchors;
}

// A picture as the model keeps it: the graphic class's name and the original bytes.
struct TRVPictureData {
  AnsiString ClassName; // "TPngImage", "TJPEGImage", "TGIFImage", "TBitmap", ...
  QByteArray Bytes;
  int Width = 0; // shown size in pixels; 0 = the picture's own
  int Height = 0;
  friend bool operator==(const TRVPictureData&, const TRVPictureData&) = default;
};

// A control item: the control's class, its stored properties and its size.
struct TRVControlData {
  AnsiString ClassName;
  QByteArray Bytes;
  int Width = 0;
  int Height = 0;
  friend bool operator==(const TRVControlData&, const TRVControlData&) = default;
};

struct TRVBreakData {
  int Width = 1;
  TRVBreakStyle Style = rvbsLine;
  TColor Color = clNone; // clNone: the text colour
  friend bool operator==(const TRVBreakData&, const TRVBreakData&) = default;
};

// One container of items: the whole document, or one cell of a table.
class TCustomRVData {
public:
  virtual ~TCustomRVData();
  TCustomRVData(const TCustomRVData&) = delete;
  TCustomRVData& operator=(const TCustomRVData&) = delete;

  TRVDocument& Owner() const { return *owner_; }
  QTextDocument* Document() const;

  int ItemCount() const;
  // Every per-item call raises EListError for an item number outside 0..ItemCount-1.
  int GetItemStyle(int itemNo) const;
  AnsiString GetItemText(int itemNo) const; // 1252; a character without a 1252 form becomes '?'
  WideString GetItemTextW(int itemNo) const;
  AnsiString GetItemTag(int itemNo) const;
  void SetItemTag(int itemNo, const AnsiString& tag);
  AnsiString GetItemName(int itemNo) const; // pictures, breaks and controls
  int GetItemPara(int itemNo) const;        // the paragraph style number of the item's paragraph
  bool IsParaStart(int itemNo) const;
  bool PageBreaksBeforeItems(int itemNo) const;
  void SetPageBreaksBeforeItems(int itemNo, bool value);
  TRVVAlign GetItemVAlign(int itemNo) const;
  void SetItemVAlign(int itemNo, TRVVAlign value);
  bool GetItemExtraProperty(int itemNo, const AnsiString& name, QVariant& value) const;
  void SetItemExtraProperty(int itemNo, const AnsiString& name, const QVariant& value);
  QVariantMap GetItemExtraProperties(int itemNo) const;
  // A number as the named extra property.
  void SetItemExtraIntProperty(int itemNo, const AnsiString& name, int value);
  // Raise EConvertError when the item is of another kind.
  TRVPictureData GetPictureInfo(int itemNo) const;
  void SetPictureInfo(int itemNo, const TRVPictureData& picture);
  TRVBreakData GetBreakInfo(int itemNo) const;
  TRVControlData GetControlInfo(int itemNo) const;
  // Pictures and breaks after insertion (RVObjects.cpp); other items raise EConvertError. A
  // picture becomes a hot picture (a link) or a plain one again; its spacing is the free space
  // on every side, in pixels.
  void SetBreakInfo(int itemNo, const TRVBreakData& breakData);
  void SetPictureHot(int itemNo, bool hot);
  int GetItemSpacing(int itemNo) const;
  void SetItemSpacing(int itemNo, int spacing);
  // The table of a table item; nullptr for other items.
  TRVTableItemInfo* GetTable(int itemNo) const;
  // List membership of the paragraph that begins with a list marker item.
  void GetListMarkerInfo(int itemNo, int& listNo, int& level, int& startFrom) const;

  // Appending at the end. paraNo >= 0 starts a new paragraph with that style; -1 continues the
  // last paragraph.
  void AddNL(const AnsiString& text, int styleNo, int paraNo, const AnsiString& tag = {});
  void AddNLW(const WideString& text, int styleNo, int paraNo, const AnsiString& tag = {});
  // Each line of text (CR, LF or CR LF) becomes a paragraph: the first of style firstParaNo (or
  // the continued paragraph for -1), the others of otherParaNo.
  void AddTextNL(const AnsiString& text, int styleNo, int firstParaNo, int otherParaNo);
  void AddTextNLW(const WideString& text, int styleNo, int firstParaNo, int otherParaNo);
  void AddPictureEx(const AnsiString& name, const TRVPictureData& picture, int paraNo,
                    TRVVAlign vAlign = rvvaBaseline, const AnsiString& tag = {});
  void AddHotPicture(const AnsiString& name, const TRVPictureData& picture, int paraNo,
                     TRVVAlign vAlign = rvvaBaseline, const AnsiString& tag = {});
  void AddBreakEx(const TRVBreakData& breakData, const AnsiString& tag = {});
  void AddBreak() { AddBreakEx(TRVBreakData{}); }
  void AddControlEx(const AnsiString& name, const TRVControlData& control, int paraNo,
                    TRVVAlign vAlign = rvvaBaseline, const AnsiString& tag = {});
  // Raises ERVLimitError (RVLimits.h) when the table would break the table limits.
  TRVTableItemInfo* AddTable(int rows, int cols, int paraNo = 0);
  // Makes the last paragraph a list paragraph: the list marker item comes first.
  void SetListMarker(int paraItemNo, int listNo, int level, int startFrom = -1);
  void RemoveListMarker(int paraItemNo);
  // For readers that append paragraph after paragraph: the same for the paragraph that starts
  // at a document position (the last one at LastParagraphPosition()), without the item index,
  // which every append drops and a query would build again for the whole container.
  int LastParagraphPosition() const;
  void SetParagraphPageBreak(int position, bool value);
  void SetParagraphListMarker(int position, int listNo, int level, int startFrom = -1);

  // Document positions of an item's bounds and the item at a position (see the header comment
  // for offsets). ItemOffsetToPosition raises EListError for a bad item number.
  int ItemOffsetToPosition(int itemNo, int offset) const;
  // The item and offset of a document position inside this container: inside a text run the
  // item of the character before; at a paragraph start its first item. A position inside a
  // nested table gives the table item with offset 0.
  bool PositionToItemOffset(int position, int& itemNo, int& offset) const;
  int GetOffsBeforeItem(int itemNo) const;
  int GetOffsAfterItem(int itemNo) const;
  // The first item of the paragraph that holds itemNo, and the last.
  int GetFirstParaItem(int itemNo) const;
  int GetLastParaItem(int itemNo) const;
  // First and last document position of the container's content.
  int FirstPosition() const;
  int LastPosition() const;

  // The item and offset of the document's caret among this container's items (a table when the
  // caret is in one of its cells; -1 when the caret lies outside the container).
  int GetCurrentItemNo() const;
  int OffsetInCurItem() const;
  // Start and end of the document's selection as items and offsets of this container.
  // normalize: start before end; otherwise start is the anchor. Without a selection both are the
  // caret. A selection of cells inside one table gives the table item for both (see
  // TRVTableItemInfo::GetSelectedCells).
  void GetSelectionBounds(int& startItemNo, int& startOffs, int& endItemNo, int& endOffs,
                          bool normalize) const;
  void SetSelectionBounds(int startItemNo, int startOffs, int endItemNo, int endOffs);

  // Empties the container (a cell keeps one empty paragraph).
  void Clear();

protected:
  TCustomRVData(TRVDocument* owner);
  // The first of the container's own blocks and frames (the root frame's, or the cell's).
  virtual QTextFrame::iterator Begin() const = 0;
  // The frame whose direct blocks are the container's (the root frame, or the cell's table).
  virtual QTextFrame* Frame() const = 0;
  // The position range the container covers, [first, last] as QTextFrame/QTextTableCell give.
  virtual void Range(int& first, int& last) const = 0;
  friend class TRVDocument;
  friend class TRVTableItemInfo;
  friend class RVFormatIO;

  struct Item {
    int Kind;  // text style number (>= 0) or rvs...
    int Start; // document position of the first character (tables: the frame's start marker)
    int Length;
    bool ParaStart;
    QTextTable* Table; // tables only
  };
  const std::vector<Item>& Items() const;
  const Item& ItemAt(int itemNo) const;
  void BuildIndex(std::vector<Item>& items) const;
  // Appends the items of one of the container's blocks (RVDocument.cpp).
  struct IndexCaches;
  void IndexBlock(const QTextBlock& block, std::vector<Item>& items, IndexCaches* caches) const;
  QTextCursor EndCursor() const;
  // Appends a new paragraph (reusing an empty placeholder block) or continues the last one;
  // returns a cursor at the end of that paragraph.
  QTextCursor ParagraphForAppend(int paraNo);
  void AppendObject(const QTextCharFormat& format, int paraNo);
  QTextCharFormat ObjectFormat(int itemNo) const;
  void SetObjectFormat(int itemNo, const QTextCharFormat& format);
  QTextCharFormat TextFormatOf(int itemNo) const;
  // A break appended as the reader finds it (paraNo -1 continues the last paragraph).
  void AppendBreak(const TRVBreakData& breakData, const AnsiString& tag, int paraNo);
  // AddTable without the table limits (the reader checks them itself, once per file).
  TRVTableItemInfo* AppendTable(int rows, int cols, int paraNo);
  void MergeItemFormat(int itemNo, const QTextCharFormat& format);
  // The item calls for an item found before: readers find all they need in one index and then
  // change formats, which moves no item but drops the index.
  QTextCharFormat TextFormatOf(const Item& item) const;
  void MergeItemFormat(const Item& item, const QTextCharFormat& format);
  void SetObjectFormat(const Item& item, const QTextCharFormat& format);
  void AddExtraProperties(const Item& item, const QVariantMap& properties);
  void SetPictureSpacing(const Item& item, int spacing);

  TRVDocument* owner_;

private:
  mutable std::vector<Item> items_;
  mutable unsigned indexGeneration_ = ~0u;
};

// The encodings of plain-text files the automatic text filter tells apart.
enum class TRVTextEncoding { Ansi, Utf8, Utf16 };

// A byte order mark decides (UTF-8, UTF-16 LE); without one, zero bytes in the high halves of
// most characters mean UTF-16 LE, and bytes that are valid UTF-8 with characters beyond ASCII
// mean UTF-8; everything else is Windows-1252, which every byte sequence is.
TRVTextEncoding DetectTextEncoding(std::string_view bytes);

class TRVDocument : public TCustomRVData {
public:
  explicit TRVDocument(TRVStyle* style = nullptr);
  ~TRVDocument() override;

  QTextDocument* TextDocument() const { return doc_.get(); }
  TRVStyle* Style() const { return style_; }
  // Switching the sheet restyles the whole document from the new sheet.
  void SetStyle(TRVStyle* style);

  // The QTextCharFormat / QTextBlockFormat that show a style of the sheet (with the style
  // number stored in them). Unknown numbers show as style 0.
  QTextCharFormat CharFormatOfStyle(int styleNo) const;
  QTextBlockFormat BlockFormatOfPara(int paraNo) const;
  // Re-derives every shown format from the sheet (after the sheet changed).
  void RefreshFormats();

  // Caret and selection. The cursor is the document's; moving it needs no notification.
  QTextCursor& Cursor() { return cursor_; }
  const QTextCursor& Cursor() const { return cursor_; }
  // The container that holds the caret (a cell when the caret is inside a table).
  TCustomRVData& CaretData() const;
  int CurTextStyleNo() const;
  int CurParaStyleNo() const;
  bool SelectionExists() const;
  void SelectAll();
  void Deselect();
  WideString GetSelTextW() const;
  AnsiString GetSelText() const;
  // The table that holds a multi-cell selection, or nullptr.
  TRVTableItemInfo* GetPartiallySelectedTable() const;

  // Editing at the caret; each call is one undo step (or part of the open undo group).
  void InsertText(const AnsiString& text);
  void InsertTextW(const WideString& text);
  // What a key types, as InsertTextW; characters typed one after another at the caret make one
  // undo step per word (with the blanks after it) instead of one per character.
  void TypeText(const WideString& text);
  // Enter: a new paragraph; the style after it follows NextStyleNo / NextParaNo.
  void InsertParagraph();
  void InsertPicture(const AnsiString& name, const TRVPictureData& picture,
                     TRVVAlign vAlign = rvvaBaseline);
  void InsertBreak(const TRVBreakData& breakData = {});
  TRVTableItemInfo* InsertTable(int rows, int cols);
  // A page break before the caret's paragraph, and its removal.
  void InsertPageBreak();
  void RemoveCurrentPageBreak();
  // Backspace (forward = false) and Delete: the selection, else one character or item.
  void DeleteChar(bool forward);
  void DeleteSelection();
  void ApplyTextStyle(int styleNo);
  void ApplyParaStyle(int paraNo);
  // Asks OnStyleConversion / OnParaStyleConversion for the new number of every text item
  // (paragraph) in the selection, or the caret's style without a selection.
  void ApplyStyleConversion(int userData);
  void ApplyParaStyleConversion(int userData);
  void SetCurrentItemTag(const AnsiString& tag);
  // Text at the caret (replacing the selection) as one item of a style with a tag; line breaks
  // become blanks (RVObjects.cpp).
  void InsertTaggedText(const WideString& text, int styleNo, const AnsiString& tag);
  // List paragraphs among the selected ones (or the caret's): make them items of list listNo at
  // level (-1 keeps each paragraph's level), the first counting from startFrom when useStart;
  // take them out of their lists; move them by delta levels (0..8).
  void ApplyListStyle(int listNo, int level, int startFrom, bool useStart);
  void RemoveLists();
  void ChangeListLevels(int delta);
  // Sets the text style of the next typed text (as ApplyTextStyle without a selection).
  void SetTypingStyle(int styleNo);

  // Undo and redo. A group collects every change from BeginUndoGroup with SetUndoGroupMode(true)
  // until SetUndoGroupMode(false) into one step.
  void Undo();
  void Redo();
  bool CanUndo() const;
  bool CanRedo() const;
  void ClearUndo();
  void BeginUndoGroup(TRVUndoType type);
  void SetUndoGroupMode(bool on);
  bool UndoGroupMode() const { return groupDepth_ > 0; }

  bool Modified() const;
  void SetModified(bool value);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value) { readOnly_ = value; }

  // Empties the document and its undo history.
  void Clear();

  // Document-level data kept by the document format.
  std::vector<AnsiString>& DocProperties() { return docProperties_; }
  const std::vector<AnsiString>& DocProperties() const { return docProperties_; }
  TColor Color() const { return color_; }
  void SetColor(TColor value) { color_ = value; }
  // The background picture and how it is placed (0 none, 1 stretched, 2 tiled, 3 centred, ...).
  TRVPictureData& BackgroundPicture() { return background_; }
  const TRVPictureData& BackgroundPicture() const { return background_; }
  int BackgroundStyle() const { return backgroundStyle_; }
  void SetBackgroundStyle(int value) { backgroundStyle_ = value; }
  int LeftMargin = 5, TopMargin = 5, RightMargin = 5, BottomMargin = 5;
  int MinTextWidth = 0, MaxTextWidth = 0;
  TRVBiDiMode BiDiMode = rvbdUnspecified;

  // Document format options and how loaded styles meet the sheet.
  TRVFOptions RVFOptions{rvfoSavePicturesBody,  rvfoSaveControlsBody,  rvfoSaveBack,
                         rvfoLoadBack,          rvfoSaveTextStyles,    rvfoSaveParaStyles,
                         rvfoSaveDocProperties, rvfoLoadDocProperties, rvfoSaveLayout,
                         rvfoLoadLayout};
  TRVFReaderStyleMode RVFTextStylesReadMode = rvf_sInsertMerge;
  TRVFReaderStyleMode RVFParaStylesReadMode = rvf_sInsertMerge;
  // The last load error (empty after success).
  const AnsiString& LastError() const { return lastError_; }

  // Our document format. A failed load leaves the document as it was and returns false.
  bool LoadRVF(const AnsiString& fileName);
  bool SaveRVF(const AnsiString& fileName, bool selectionOnly = false);
  bool LoadRVFFromStream(TStream& stream);
  bool SaveRVFToStream(TStream& stream, bool selectionOnly = false);
  // Inserts a document at the caret (replacing the selection), merging its styles into ours.
  bool InsertRVFFromStream(TStream& stream);
  QByteArray SaveRVFToBytes(bool selectionOnly = false);
  bool LoadRVFFromBytes(const QByteArray& bytes);
  bool InsertRVFFromBytes(const QByteArray& bytes);

  // Plain text: ANSI is 1252, Unicode is UTF-16 LE with or without its byte order mark. Lines
  // become paragraphs of paraNo in style styleNo.
  bool LoadText(const AnsiString& fileName, int styleNo, int paraNo);
  bool LoadTextW(const AnsiString& fileName, int styleNo, int paraNo);
  // Plain text in the encoding DetectTextEncoding finds (told in `found` when given).
  bool LoadTextAuto(const AnsiString& fileName, int styleNo, int paraNo,
                    TRVTextEncoding* found = nullptr);
  // Tables, breaks and pictures become lines of their own; lineWidth is the width of a break line.
  bool SaveText(const AnsiString& fileName, int lineWidth);
  bool SaveTextW(const AnsiString& fileName, int lineWidth);
  WideString DocumentTextW(int lineWidth = 80) const;

  // The clipboard: the selection in our format (private type, "RVF Format" to the user) plus
  // its plain text, and insertion from clipboard data.
  static const char* const RVFMimeType;
  std::unique_ptr<QMimeData> SelectionToMimeData();
  bool CanPasteRVF(const QMimeData& data) const;
  bool PasteRVF(const QMimeData& data);

  // Style conversion callbacks (Sender, StyleNo, UserData, AppliedToText, var NewStyleNo).
  TEvent<void(TObject*, int, int, bool, int&)> OnStyleConversion;
  // (Sender, ParaNo, UserData, var NewParaNo).
  TEvent<void(TObject*, int, int, int&)> OnParaStyleConversion;
  // Sender passed to the conversion events (the editor control that shows the document).
  TObject* EventSender = nullptr;
  // After every change of the content.
  TEvent<void(TObject*)> OnChange;

  // Removes the text, paragraph and list styles of the sheet that nothing in the document uses
  // (style 0 of each kind stays, and so does every style a kept style names as its next one);
  // the items take the new numbers. The undo history knows the old numbers and is cleared; the
  // modified flag stays as it was (RVStyleCleanup.cpp). The sheet must be this document's alone.
  void DeleteUnusedStyles(bool textStyles, bool paraStyles, bool listStyles);

  // Drops the item indexes; for code that changes the QTextDocument directly.
  void ItemsChanged();
  // An estimate of the document's laid-out height in pixels at the narrowest layout width, made
  // without a layout (Qt's layout does not finish beyond a height; see RVLimits.h).
  double EstimatedHeight() const;
  // Content of about `height` pixels is about to come in: raises ERVLimitError with the user's
  // message when the document would grow beyond the height limit.
  void CheckGrowth(double height);
  // Raises ERVLimitError when a table of rows x cols at `at` (holding tables `nesting` deep
  // itself, and `cells` cells with its nested ones) would break the table limits.
  void CheckNewTable(const QTextCursor& at, long long rows, long long cols, int nesting = 1,
                     long long cells = -1, long long tables = 1) const;
  // How deep the document's tables nest (0 without tables), and their cells.
  int TableNesting() const;
  long long TableCellCount() const;
  long long TableCount() const;
  // The characters of the longest paragraph.
  int LongestParagraph() const;
  unsigned Generation() const { return generation_; }
  TRVTableItemInfo* TableInfo(QTextTable* table) const;
  TCustomRVData* DataOfPosition(int position) const;

  // The caret and the selection as document positions: where the caret stands, where the
  // selection began, and its first and last position (a selection that reaches out of a table
  // takes in the whole table, so these may lie beyond the anchor).
  int CaretPosition() const { return cursor_.position(); }
  int SelectionAnchor() const { return cursor_.anchor(); }
  int SelectionStart() const { return cursor_.selectionStart(); }
  int SelectionEnd() const { return cursor_.selectionEnd(); }
  // Selects from anchor to position without a notification or scrolling, for a command whose
  // edit of the selection follows at once and notifies (the editor's SelectPositions notifies).
  void SetSelectionPositions(int anchor, int position);

protected:
  QTextFrame::iterator Begin() const override;
  QTextFrame* Frame() const override;
  void Range(int& first, int& last) const override;

private:
  friend class TCustomRVData;
  friend class TRVTableItemInfo;
  friend class TRVTableCellData;
  friend class RVFormatIO;
  friend class RtfFormatIO;
  friend class RVScratchIO;
  // A document that is only built and read (loading, inserting, copying): without a layout,
  // Qt does no layout work on each change.
  struct Detached {};
  TRVDocument(TRVStyle* style, Detached);
  // Connects the QTextDocument's change signal (again after the document was replaced).
  void ConnectDocument();
  // Replaces style numbers everywhere by map[number] (a number outside a map becomes 0).
  void RenumberStyles(const std::vector<int>& textMap, const std::vector<int>& paraMap,
                      const std::vector<int>& listMap);
  bool ReadFile(const AnsiString& fileName, QByteArray& bytes);
  bool WriteFile(const AnsiString& fileName, const QByteArray& bytes);
  // Whether a plain text loaded in place of the document stays within the height limit (else
  // LastError says why).
  bool TextFits(const WideString& text, int styleNo, int paraNo);
  bool TakeText(const WideString& text, int styleNo, int paraNo);
  // Runs an edit of the document as one undo step (or inside the open group).
  void Edit(const std::function<void()>& f);
  int StyleForTyping() const;
  // The selected ranges of the document ([from, to) each; cells one by one); empty without one.
  std::vector<std::pair<int, int>> SelectionRanges() const;
  // convert(style, appliedToText) gives the new number of a style; appliedToText tells whether
  // text takes it (else only the next typed text).
  void ConvertTextStyles(const std::function<int(int, bool)>& convert);
  void ConvertParaStyles(const std::function<int(int)>& convert);
  // Runs change on every paragraph of the selection (or the caret's), as one edit.
  void ForSelectedParagraphs(const std::function<void(QTextCursor&, bool first)>& change);
  // A paragraph format of style paraNo that keeps what belongs to the paragraph, not the style
  // (page break, list membership).
  QTextBlockFormat ComposeBlockFormat(const QTextBlockFormat& old, int paraNo) const;
  void MakeRealParagraph(QTextCursor& c);
  // Inserts a table at c, which stands in an empty placeholder block.
  TRVTableItemInfo* InsertTableAt(QTextCursor& c, int rows, int cols, int paraNo);
  void ApplyListLook(QTextCursor& c);
  void InsertObjectAtCaret(const QTextCharFormat& format);

  std::unique_ptr<QTextDocument> doc_;
  // Context of the connections to the QTextDocument and its tables.
  std::unique_ptr<QObject> guard_;
  QTextCursor cursor_;
  TRVStyle* style_;
  std::unique_ptr<TRVStyle> ownStyle_;
  unsigned generation_ = 0;
  unsigned styleGeneration_ = 0;
  // Typing: the next edit joins the last undo step; where the last typed text ended (the
  // generation right after it: any other change in between begins a new step) and whether it
  // ended in a blank.
  bool joinEdit_ = false;
  unsigned typedGeneration_ = 0;
  int typedEnd_ = -1;
  bool typedBlank_ = false;
  int groupDepth_ = 0;
  TRVUndoType groupType_ = rvutNone;
  QTextCursor groupCursor_;
  bool readOnly_ = false;
  std::vector<AnsiString> docProperties_;
  TColor color_ = clNone;
  TRVPictureData background_;
  int backgroundStyle_ = 0;
  AnsiString lastError_;
  // The running height estimate: grown by the content that comes in, dropped (-1) by changes
  // whose growth is unknown (undo, restyling) and made again from the document when needed.
  double heightEstimate_ = -1;
  // A text style chosen for the next typed text at a caret position that has not moved since.
  int typingStyle_ = -1;
  int typingStylePos_ = -1;
  unsigned typingStyleGen_ = 0;
  mutable std::map<QTextTable*, std::unique_ptr<TRVTableItemInfo>> tables_;

  // Pictures (RVPictures.h): the ones the text may use are held here, a replaced one also by
  // its undo step, so that it is freed once neither the text nor the history can show it.
  std::shared_ptr<rv_pictures::TAnchors> pictures_;
  long long HoldPicture(const QByteArray& bytes);
  void ReplacePicture(int itemNo, TCustomRVData& data, QTextCharFormat format,
                      const QByteArray& bytes);
  // Clears the undo history; then only the text holds pictures.
  void ForgetHistory();
  // Typing and deleting a character change one paragraph of the document or one of its tables:
  // the document's item index follows such an edit instead of being built again
  // (RVItemIndex.cpp). The spot is taken before the edit, followed after it.
  struct EditSpot {
    bool indexed = false;
    unsigned generation = 0;
    int blockStart = 0, blockLength = 0, blockCount = 0, characters = 0, tableStart = -1;
    QPointer<QTextTable> table;
  };
  EditSpot SpotBeforeEdit() const;
  void FollowEdit(const EditSpot& spot);
  // The formats of the sheet's styles as last made, each with the style it was made from: a
  // document is built from a few styles over and over (RVDocument.cpp).
  struct FormatCache;
  mutable std::unique_ptr<FormatCache> formats_;
  FormatCache& Formats() const;
  QTextCharFormat MakeCharFormat(int styleNo) const;
  QTextBlockFormat MakeBlockFormat(int paraNo) const;
  // Raises ERVLimitError when restyling that makes the document `growth` pixels taller would
  // take it past the height limit.
  void CheckRestyle(double growth);
};

// A document position that edits carry along, as they carry the caret: a command that edits in
// many places keeps a place it must come back to. Text inserted exactly at the mark goes behind
// it with keepOnInsert, in front of it without.
class TRVPositionMark {
public:
  TRVPositionMark(const TRVDocument& document, int position, bool keepOnInsert);
  int Position() const { return cursor_.position(); }

private:
  QTextCursor cursor_;
};

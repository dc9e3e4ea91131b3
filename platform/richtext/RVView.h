#pragma once
// The rich-text viewer: a self-drawn control of the GUI layer that shows a TRVDocument. It lays
// the document out with Qt's text layout and paints it through the layer's canvas, with margins,
// a background colour and picture, the layer's scroll bars, mouse selection, and links that
// react to the mouse (hover colours, hand cursor, OnJump). The document's methods are reachable
// on the control under the same names.
#include "platform/richtext/RVDocument.h"
#include "platform/ui/ScrollingControls.h"

#include <memory>
#include <vector>

class QPainter;
class QRectF;
class QAbstractTextDocumentLayout;
class QTextDocument;

// The ordinal is what the document keeps as its background style.
enum TBackgroundStyle {
  bsNoBitmap,
  bsStretched,
  bsTiled,
  bsTiledAndScrolled,
  bsCentered,
  bsTopLeft,
  bsTopRight,
  bsBottomLeft,
  bsBottomRight
};

// A link (jump) was clicked: id numbers the document's links in document order, from 0.
using TJumpEvent = TEvent<void(TObject* sender, int id)>;
// The mouse moved onto a link (id) or off all links (-1).
using TRVMouseMoveEvent = TEvent<void(TObject* sender, int id)>;
// A link read from a document of another format: its target and extras; the handler chooses the
// style, tag and name of the item.
using TRVReadHyperlinkEvent =
    TEvent<void(TObject* Sender, const AnsiString& Target, const AnsiString& Extras,
                TRVLoadFormat DocFormat, int& StyleNo, AnsiString& ItemTag, AnsiString& ItemName)>;
// A link written to a document of another format: the handler gives its target and extras.
using TRVWriteHyperlinkEvent =
    TEvent<void(TObject* Sender, int id, TCustomRVData* RVData, int ItemNo,
                TRVSaveFormat SaveFormat, AnsiString& Target, AnsiString& Extras)>;

// The picture a document of another format refers to: Location as the document gives it, the
// size it declares (0 when none). The handler supplies the picture or leaves Graphic empty.
using TRVImportPictureEvent = TEvent<void(TObject* Sender, const AnsiString& Location, int Width,
                                          int Height, std::unique_ptr<TGraphic>& Graphic)>;

// How RTF reading treats text and styles.
struct TRVRTFReadProperties {
  TRVReaderUnicode UnicodeMode = rvruMixed;
  TRVReaderStyleMode TextStyleMode = rvrsUseClosest;
  TRVReaderStyleMode ParaStyleMode = rvrsUseClosest;
};

class TRVView : public TScrollingWinControl {
  RP_DECLARE_CLASS(TRVView)
public:
  explicit TRVView(TComponent* owner);
  ~TRVView() override;

  // The document the control shows (owned by the control) and its style sheet. Without a sheet
  // of its own the document uses a default one.
  TRVDocument& RVData() const { return *document_; }
  // The container whose items the control answers for: the document, or for the cell editor the
  // cell that holds the caret.
  virtual TCustomRVData& ItemData() const { return *document_; }
  TRVStyle* Style() const { return document_->Style(); }
  void SetStyle(TRVStyle* value);
  // The QTextDocument behind the document (loading may replace it; it is prepared for this
  // control whenever it is asked for).
  QTextDocument* TextDocument() const;
  // Its layout at the control's width: a control that has not shown, painted or been measured
  // yet lays the document out now (Qt's QTextDocument::documentLayout() would not).
  QAbstractTextDocumentLayout* DocumentLayout() const;
  // The caret and the selection.
  QTextCursor& TextCursor() const { return document_->Cursor(); }

  // --- the items of the control's container (see TCustomRVData): the document's, and a cell
  // editor's own cell's; Format shows what was added
  int ItemCount() const { return ItemData().ItemCount(); }
  int GetItemStyle(int itemNo) const { return ItemData().GetItemStyle(itemNo); }
  AnsiString GetItemText(int itemNo) const { return ItemData().GetItemText(itemNo); }
  WideString GetItemTextW(int itemNo) const { return ItemData().GetItemTextW(itemNo); }
  AnsiString GetItemTag(int itemNo) const { return ItemData().GetItemTag(itemNo); }
  void SetItemTag(int itemNo, const AnsiString& tag) { ItemData().SetItemTag(itemNo, tag); }
  int GetItemPara(int itemNo) const { return ItemData().GetItemPara(itemNo); }
  bool IsParaStart(int itemNo) const { return ItemData().IsParaStart(itemNo); }
  bool PageBreaksBeforeItems(int itemNo) const { return ItemData().PageBreaksBeforeItems(itemNo); }
  void AddNL(const AnsiString& text, int styleNo, int paraNo, const AnsiString& tag = {}) {
    ItemData().AddNL(text, styleNo, paraNo, tag);
  }
  void AddTextNL(const AnsiString& text, int styleNo, int firstParaNo, int otherParaNo) {
    ItemData().AddTextNL(text, styleNo, firstParaNo, otherParaNo);
  }
  // Pictures enter as their class and bytes; the graphic stays the caller's.
  void AddPictureEx(const AnsiString& name, TGraphic* graphic, int paraNo,
                    TRVVAlign vAlign = rvvaBaseline, const AnsiString& tag = {});
  void AddHotPicture(const AnsiString& name, TGraphic* graphic, int paraNo,
                     TRVVAlign vAlign = rvvaBaseline, const AnsiString& tag = {});
  void AddBreak() { ItemData().AddBreak(); }
  void AddBreakEx(const TRVBreakData& breakData) { ItemData().AddBreakEx(breakData); }
  TRVTableItemInfo* AddTable(int rows, int cols, int paraNo = 0) {
    return ItemData().AddTable(rows, cols, paraNo);
  }
  void SetListMarker(int paraItemNo, int listNo, int level, int startFrom = -1) {
    ItemData().SetListMarker(paraItemNo, listNo, level, startFrom);
  }
  int GetCurrentItemNo() const { return ItemData().GetCurrentItemNo(); }
  int OffsetInCurItem() const { return ItemData().OffsetInCurItem(); }
  void GetSelectionBounds(int& startItemNo, int& startOffs, int& endItemNo, int& endOffs,
                          bool normalize) const {
    ItemData().GetSelectionBounds(startItemNo, startOffs, endItemNo, endOffs, normalize);
  }
  void SetSelectionBounds(int startItemNo, int startOffs, int endItemNo, int endOffs);

  // --- the document format and plain text; a successful load shows the document
  bool LoadRVF(const AnsiString& fileName) { return Shown(document_->LoadRVF(fileName)); }
  bool SaveRVF(const AnsiString& fileName, bool selectionOnly = false) {
    return document_->SaveRVF(fileName, selectionOnly);
  }
  bool LoadRVFFromStream(TStream& stream) { return Shown(document_->LoadRVFFromStream(stream)); }
  bool SaveRVFToStream(TStream& stream, bool selectionOnly = false) {
    return document_->SaveRVFToStream(stream, selectionOnly);
  }
  bool LoadText(const AnsiString& fileName, int styleNo, int paraNo) {
    return Shown(document_->LoadText(fileName, styleNo, paraNo));
  }
  bool LoadTextW(const AnsiString& fileName, int styleNo, int paraNo) {
    return Shown(document_->LoadTextW(fileName, styleNo, paraNo));
  }
  bool SaveText(const AnsiString& fileName, int lineWidth) {
    return document_->SaveText(fileName, lineWidth);
  }
  bool SaveTextW(const AnsiString& fileName, int lineWidth) {
    return document_->SaveTextW(fileName, lineWidth);
  }

  // Lays the document out for the current width and repaints; keeps the scroll position as
  // far as the new height allows.
  void Format();
  // Empties the document (and its undo history).
  void Clear();

  // Space between the client edges and the text, in pixels (kept by the document).
  int LeftMargin() const { return document_->LeftMargin; }
  void SetLeftMargin(int value);
  int TopMargin() const { return document_->TopMargin; }
  void SetTopMargin(int value);
  int RightMargin() const { return document_->RightMargin; }
  void SetRightMargin(int value);
  int BottomMargin() const { return document_->BottomMargin; }
  void SetBottomMargin(int value);

  // Drawn under the text: the document keeps the picture's class and bytes; nullptr removes it.
  // A picture set without a style is tiled.
  void SetBackgroundBitmap(TGraphic* value);
  bool HasBackgroundBitmap() const { return !document_->BackgroundPicture().Bytes.isEmpty(); }
  TBackgroundStyle BackgroundStyle() const {
    return static_cast<TBackgroundStyle>(document_->BackgroundStyle());
  }
  void SetBackgroundStyle(TBackgroundStyle value);

  // Page breaks show as a dashed line in the style sheet's page-break colour above the
  // paragraph (or table) they stand before.
  bool ShowPageBreaks() const { return showPageBreaks_; }
  void SetShowPageBreaks(bool value);
  // Where the print component ended its pages (the document positions that begin pages 2, 3,
  // ...): drawn as dotted lines above their lines until the document changes.
  void SetSoftPageBreaks(const std::vector<int>& positions);
  const std::vector<int>& SoftPageBreaks() const { return softPageBreaks_; }

  // Vertical scroll position in pixels from the top of the document.
  int VScrollPos() const;
  void SetVScrollPos(int value);
  int HScrollPos() const;
  void SetHScrollPos(int value);
  // The laid-out document's extent with the margins.
  int DocumentHeight() const;
  int DocumentWidth() const;
  // Scrolls so that the caret is visible.
  void ScrollToCaret();

  // Character position in the document under a client point; -1 outside the text.
  int PositionAt(int x, int y, bool exact = false) const;
  // The caret rectangle of a document position in client coordinates.
  TRect PositionRect(int position) const;
  // The laid-out width of the paragraph that holds a document position (inside a table, the
  // width its cell gives the text).
  double ParagraphWidth(int position) const;
  // The link number at a document position; -1 when there is no link there.
  int LinkAt(int position) const;
  // The tag (the target) of link id; false when the document has no such link.
  bool GetJumpTarget(int id, AnsiString& target) const;
  // The link under the mouse (-1 for none).
  int HoveredLink() const { return hoveredLink_; }
  // What the mouse shows over the item at a document position with rvoShowItemHints: the item's
  // "hint" extra property, else a link's target; empty elsewhere (RVItemHints.cpp).
  AnsiString ItemHintAt(int position) const;

  bool SelectionExists() const { return document_->SelectionExists(); }
  AnsiString GetSelText() const;
  void SelectAll();
  void Deselect();

  // Behaviour switches: selection by double click (rvoDblClickSelectsWord), a right click outside
  // the selection removes it (rvoRClickDeselects), item hints under the mouse (rvoShowItemHints),
  // the formats a copy puts on the clipboard (rvoAutoCopy...), link targets kept as item tags
  // (rvoTagsArePChars).
  TRVOptions Options{rvoAllowSelection,   rvoScrollToEnd,         rvoShowPageBreaks,
                     rvoTagsArePChars,    rvoAutoCopyText,        rvoAutoCopyUnicodeText,
                     rvoAutoCopyRVF,      rvoAutoCopyImage,       rvoAutoCopyRTF,
                     rvoFormatInvalidate, rvoDblClickSelectsWord, rvoRClickDeselects,
                     rvoShowItemHints,    rvoFastFormatting};
  TRVRTFOptions RTFOptions{rvrtfSaveStyleSheet};
  TRVRTFReadProperties RTFReadProperties;
  TRVDragDropFormats AcceptDragDropFormats{rvddRVF,         rvddRTF,    rvddText,
                                           rvddUnicodeText, rvddBitmap, rvddFiles};
  TRVPaletteAction DoInPaletteMode = rvpaDoNothing;
  // The characters that end a word (word selection, auto-correction).
  AnsiString Delimiters = DefaultDelimiters();
  static AnsiString DefaultDelimiters();
  // The document format options of the document (kept by the document).
  TRVFOptions& RVFOptions() const { return document_->RVFOptions; }

  TJumpEvent OnJump;
  TRVMouseMoveEvent OnRVMouseMove;
  TRVReadHyperlinkEvent OnReadHyperlink;
  TRVWriteHyperlinkEvent OnWriteHyperlink;
  // The selection changed.
  TNotifyEvent OnSelect;
  // Pictures of imported HTML, and the flag set when one could not be had.
  TRVImportPictureEvent OnImportPicture;
  bool PictureError = false;

  void Dispatch(TMessage& message) override;

protected:
  void PaintWindow(HDC dc) override;
  virtual void Paint(TCanvas* canvas);
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void DblClick() override;
  // Called after the caret or the selection moved (the editor's caret follows it).
  virtual void CaretMoved();
  // A right click outside the selection removes it and puts the caret where it was made.
  void RightClickDeselect(int x, int y);
  // Marks the part of the window between two document positions for repainting (the whole
  // window when a relayout moved what follows).
  void InvalidatePositions(int from, int to);
  // Repaints the rows of a rectangle the layout reports in document coordinates.
  void InvalidateLayoutRect(const QRectF& rect);
  // Repaints after a change of the document: recomputes the scroll range and invalidates.
  void DocumentChanged();
  // Formats after a successful load; passes the result on.
  bool Shown(bool loaded) {
    if (loaded) Format();
    return loaded;
  }
  // A control on the document of another (the cell editor); the other one lays it out.
  TRVView(TComponent* owner, TRVDocument* shared);
  // The client point where the document's (0, 0) lies.
  TPoint ContentOrigin() const;
  // Converts a graphic to the model's picture after the insertion hook had its say.
  static TRVPictureData PictureOf(TGraphic* graphic, bool inserting);
  bool selecting_ = false;

private:
  int LayoutWidth();
  void UpdateLayoutWidth();
  void UpdateRange();
  void DrawBackground(TCanvas* canvas, const TRect& clip);
  void DrawPageBreaks(QPainter& painter, const QRectF& clip);
  void SetHoveredLink(int link);
  void PrepareDocument(QTextDocument* document) const;

  void SelectionChanged(int oldAnchor, int oldPosition);

  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<TRVDocument> ownDocument_;
  // The document shown: the control's own, or the one it shares with the control that owns it.
  TRVDocument* document_ = nullptr;
  std::unique_ptr<TControlCanvas> canvas_;
  int hoveredLink_ = -1;
  int pressedLink_ = -1;
  // The item hint shown as the control's hint, and the mouse moving over the items.
  AnsiString itemHint_;
  void UpdateItemHint(int x, int y);
  bool showPageBreaks_ = true;
  std::vector<int> softPageBreaks_;
  void DrawSoftPageBreaks(QPainter& painter, const QRectF& clip);
};

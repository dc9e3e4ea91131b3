#pragma once
// The rich-text viewer: a self-drawn control of the GUI layer that lays its document out with
// Qt's text layout and paints it through the layer's canvas, with margins, a background colour
// and picture, the layer's scroll bars, mouse selection, and links that react to the mouse.
#include "platform/ui/ScrollingControls.h"

#include <memory>

class QTextDocument;
class QTextCursor;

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

class TRVView : public TScrollingWinControl {
  RP_DECLARE_CLASS(TRVView)
public:
  explicit TRVView(TComponent* owner);
  ~TRVView() override;

  // The document the control shows (owned by the control).
  QTextDocument* TextDocument() const;
  // The caret and the selection.
  QTextCursor& TextCursor() const;

  // Lays the document out for the current width and repaints; keeps the scroll position as
  // far as the new height allows.
  void Format();
  // Empties the document.
  void Clear();

  // Space between the client edges and the text, in pixels.
  int LeftMargin() const { return margins_.Left; }
  void SetLeftMargin(int value);
  int TopMargin() const { return margins_.Top; }
  void SetTopMargin(int value);
  int RightMargin() const { return margins_.Right; }
  void SetRightMargin(int value);
  int BottomMargin() const { return margins_.Bottom; }
  void SetBottomMargin(int value);

  // Drawn under the text (the control keeps a copy; nullptr removes it).
  TBitmap* BackgroundBitmap() const { return background_.get(); }
  void SetBackgroundBitmap(TBitmap* value);
  TBackgroundStyle BackgroundStyle() const { return backgroundStyle_; }
  void SetBackgroundStyle(TBackgroundStyle value);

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
  // The link number at a document position; -1 when there is no link there.
  int LinkAt(int position) const;
  // The link under the mouse (-1 for none).
  int HoveredLink() const { return hoveredLink_; }

  bool SelectionExists() const;
  AnsiString GetSelText() const;
  void SelectAll();
  void Deselect();

  TJumpEvent OnJump;
  TRVMouseMoveEvent OnRVMouseMove;
  // The selection changed.
  TNotifyEvent OnSelect;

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
  // Marks the part of the window between two document positions for repainting (the whole
  // window when a relayout moved what follows).
  void InvalidatePositions(int from, int to);
  // Repaints after a change of the document: recomputes the scroll range and invalidates.
  void DocumentChanged();
  // The client rectangle of the document's text area and the content offset of client (0, 0).
  TPoint ContentOrigin() const;
  bool selecting_ = false;

private:
  void UpdateLayoutWidth();
  void UpdateRange();
  void DrawBackground(TCanvas* canvas, const TRect& clip);
  void SetHoveredLink(int link);
  void SelectionChanged(int oldAnchor, int oldPosition);

  struct Impl;
  std::unique_ptr<Impl> impl_;
  TRect margins_{5, 5, 5, 5};
  std::unique_ptr<TBitmap> background_;
  TBackgroundStyle backgroundStyle_ = bsNoBitmap;
  std::unique_ptr<TControlCanvas> canvas_;
  int hoveredLink_ = -1;
  int pressedLink_ = -1;
};

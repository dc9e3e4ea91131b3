#pragma once
// The document's objects after they were inserted: how a picture stands in its line (vertical
// alignment and the space around it), pictures that act as links (hot pictures), the width and
// colour of a horizontal line, and the document's background (colour, picture, its placing and
// the margins) changed as one undoable step.
#include "platform/richtext/RVDocument.h"

#include <QTextCharFormat>

class TRVView;

namespace RVProp {
// Pixels of free space on every side of a picture (0..kMaxLength).
constexpr int PictureSpacing = QTextFormat::UserProperty + 90;
} // namespace RVProp

// The alignment Qt's layout gives an object of a vertical alignment: on the baseline, its middle
// on the baseline's middle, or flush with the top, the bottom or the middle of the line.
QTextCharFormat::VerticalAlignment LayoutVAlign(TRVVAlign value);
// Writes the alignment and its layout form into an object's format.
void SetObjectVAlign(QTextCharFormat& format, TRVVAlign value);

// The document's background and margins as the background form shows and sets them.
struct TRVBackground {
  TColor Color = clNone; // clNone: the style sheet's colour
  TRVPictureData Picture;
  int Style = 0; // TBackgroundStyle
  int LeftMargin = 5, TopMargin = 5, RightMargin = 5, BottomMargin = 5;
  friend bool operator==(const TRVBackground&, const TRVBackground&) = default;
};
TRVBackground GetBackground(const TRVDocument& document);
// Sets the background of the view's document as one undo step (or part of the open undo
// group); margins and style are held to the document format's ranges. Undo and redo repaint the
// view.
void SetBackground(TRVView& view, const TRVBackground& background);

// A picture as the model keeps it, from a graphic: its class and its file bytes (GraphicBytes).
TRVPictureData PictureDataOfGraphic(TGraphic* graphic);
// The graphic a picture's bytes decode to (GraphicFromBytes: the bytes' signature decides the
// class); EInvalidGraphic when they are no picture.
std::unique_ptr<TGraphic> GraphicOfPictureData(const TRVPictureData& picture);

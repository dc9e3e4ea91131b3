/*
 * Declares the drawing vocabulary to a script: font, pen and brush enumerations, every named
 * colour as an Integer constant, and the classes from TFont to TBitmap. As in the other binding
 * units, each bound function casts the script object with As<T>, converts arguments by position
 * with Integer, Text or ObjectArg, and forwards to the platform's canvas or graphic without
 * keeping state. Its one check of its own guards bitmap sizes: setting a graphic's Width or Height
 * first runs CheckPictureRoom, so an oversize bitmap fails with the out-of-memory error instead of
 * reaching the platform.
 */
#include "script/bindings/fs_igraphicsrtti.h"

#include "platform/ui/Graphics.h"
#include "script/fs_ibinding.h"

using namespace fs_binding;

RP_IMPLEMENT_CLASS(TfsGraphicsRTTI, TComponent) {}

TfsGraphicsRTTI::TfsGraphicsRTTI(TComponent* owner) : TComponent(owner) {}

namespace {

// The third argument must be a graphic object, which ObjectArg narrows to TGraphic before drawing
// at X, Y.
Variant CanvasDraw(TObject* self, TfsMethodHelper& call) {
  As<TCanvas>(self).Draw(Integer(Arg(call, 0)), Integer(Arg(call, 1)),
                         ObjectArg<TGraphic>(Arg(call, 2)));
  return Done();
}
Variant CanvasEllipse(TObject* self, TfsMethodHelper& call) {
  As<TCanvas>(self).Ellipse(Integer(Arg(call, 0)), Integer(Arg(call, 1)), Integer(Arg(call, 2)),
                            Integer(Arg(call, 3)));
  return Done();
}
Variant CanvasRectangle(TObject* self, TfsMethodHelper& call) {
  As<TCanvas>(self).Rectangle(Integer(Arg(call, 0)), Integer(Arg(call, 1)), Integer(Arg(call, 2)),
                              Integer(Arg(call, 3)));
  return Done();
}
Variant CanvasRoundRect(TObject* self, TfsMethodHelper& call) {
  As<TCanvas>(self).RoundRect(Integer(Arg(call, 0)), Integer(Arg(call, 1)), Integer(Arg(call, 2)),
                              Integer(Arg(call, 3)), Integer(Arg(call, 4)), Integer(Arg(call, 5)));
  return Done();
}
Variant CanvasLineTo(TObject* self, TfsMethodHelper& call) {
  As<TCanvas>(self).LineTo(Integer(Arg(call, 0)), Integer(Arg(call, 1)));
  return Done();
}
Variant CanvasMoveTo(TObject* self, TfsMethodHelper& call) {
  As<TCanvas>(self).MoveTo(Integer(Arg(call, 0)), Integer(Arg(call, 1)));
  return Done();
}
Variant CanvasStretchDraw(TObject* self, TfsMethodHelper& call) {
  // X1, Y1, X2, Y2 fill the TRect in its member order, so StretchDraw(10, 10, 110, 60, B) scales B
  // into the area from 10, 10 to 110, 60.
  const TRect r{Integer(Arg(call, 0)), Integer(Arg(call, 1)), Integer(Arg(call, 2)),
                Integer(Arg(call, 3))};
  As<TCanvas>(self).StretchDraw(r, ObjectArg<TGraphic>(Arg(call, 4)));
  return Done();
}
Variant CanvasTextHeight(TObject* self, TfsMethodHelper& call) {
  return Variant(As<TCanvas>(self).TextHeight(Text(Arg(call, 0))));
}
Variant CanvasTextOut(TObject* self, TfsMethodHelper& call) {
  As<TCanvas>(self).TextOut(Integer(Arg(call, 0)), Integer(Arg(call, 1)), Text(Arg(call, 2)));
  return Done();
}
Variant CanvasTextWidth(TObject* self, TfsMethodHelper& call) {
  return Variant(As<TCanvas>(self).TextWidth(Text(Arg(call, 0))));
}
Variant CanvasGetPixel(TObject* self, TfsMethodHelper& call) {
  // The colour comes back wrapped by Int32 as a 32-bit integer, matching the Integer colour
  // constants.
  return Int32(As<TCanvas>(self).Pixels(Integer(Arg(call, 0)), Integer(Arg(call, 1))));
}
void CanvasSetPixel(TObject* self, TfsMethodHelper& call) {
  // The assigned value arrives through Assigned(call) and is taken as Integer before being cast to
  // TColor.
  As<TCanvas>(self).SetPixel(Integer(Arg(call, 0)), Integer(Arg(call, 1)),
                             static_cast<TColor>(Integer(Assigned(call))));
}

// TGraphic and TPicture both offer these members; each template gives one binding per class.
template <class T> Variant LoadFromFile(TObject* self, TfsMethodHelper& call) {
  As<T>(self).LoadFromFile(Text(Arg(call, 0)));
  return Done();
}
template <class T> Variant SaveToFile(TObject* self, TfsMethodHelper& call) {
  As<T>(self).SaveToFile(Text(Arg(call, 0)));
  return Done();
}
template <class T> Variant Width(TObject* self) {
  return Variant(As<T>(self).Width());
}
template <class T> Variant Height(TObject* self) {
  return Variant(As<T>(self).Height());
}
// A bitmap's pixels are the script's memory: a size past the value limit or the run's budget is
// refused with the out-of-memory error before the picture is made (the layer would give an empty
// picture instead).
void CheckPictureRoom(TGraphic& graphic, std::int64_t width, std::int64_t height) {
  // Only bitmaps are checked, and a side of zero or less skips the check, since the area is then
  // empty.
  if (dynamic_cast<TBitmap*>(&graphic) == nullptr || width <= 0 || height <= 0) return;
  // At four bytes per pixel, limit is the most pixels a value may hold; each side and the area are
  // compared with it in 64 bits.
  const std::int64_t limit = static_cast<std::int64_t>(fs_runtime::kMaxValueBytes) / 4;
  // With a limit of 100 pixels, 10 by 10 passes on to the budget check with 400 bytes, while 11 by
  // 10 or a single side of 101 throws here.
  if (width > limit || height > limit || width * height > limit) throw EOutOfMemory(SOutOfMemory());
  fs_runtime::CheckValueSize(static_cast<std::size_t>(width * height * 4));
}
void GraphicSetWidth(TObject* self, const Variant& value) {
  TGraphic& graphic = As<TGraphic>(self);
  // The new width is paired with the current height: on a bitmap 0 pixels high any width passes,
  // and the check takes effect once the second side is set.
  CheckPictureRoom(graphic, Integer(value), graphic.Height());
  graphic.SetWidth(Integer(value));
}
void GraphicSetHeight(TObject* self, const Variant& value) {
  TGraphic& graphic = As<TGraphic>(self);
  CheckPictureRoom(graphic, graphic.Width(), Integer(value));
  graphic.SetHeight(Integer(value));
}
Variant BitmapCanvas(TObject* self) {
  return Handle(As<TBitmap>(self).Canvas());
}

// Registers TFunctions under fs_igraphicsrtti and fmoGraphics at static initialisation.
TfsBindingModuleRegistration<fs_igraphicsrtti::TFunctions> graphicsRegistration("fs_igraphicsrtti",
                                                                                fmoGraphics);

} // namespace

namespace fs_igraphicsrtti {

TFunctions::TFunctions(TfsScript* script) : TfsRTTIModule(script) {
  TfsScript& s = *script;
  s.DeclareScriptEnumSet(kFontStylesNames);
  s.DeclareScriptEnum(kFontPitchNames);
  s.DeclareScriptEnum(kPenStyleNames);
  s.DeclareScriptEnum(kPenModeNames);
  s.DeclareScriptEnum(kBrushStyleNames);
  // Each named colour becomes an Integer constant, its value narrowed to 32 bits.
  for (const TColorIdent& colour : ColorIdents())
    s.DeclareScriptConst(colour.Name, "Integer", Variant(static_cast<std::int32_t>(colour.Value)));

  DeclareClass(s, TFont::StaticClass(), "TPersistent")
      .Constructor("constructor Create", ObjectCreate);
  DeclareClass(s, TPen::StaticClass(), "TPersistent")
      .Constructor("constructor Create", ObjectCreate);
  DeclareClass(s, TBrush::StaticClass(), "TPersistent")
      .Constructor("constructor Create", ObjectCreate);
  DeclareClass(s, TCanvas::StaticClass(), "TPersistent")
      .Constructor("constructor Create", ObjectCreate)
      .Method("procedure Draw(X, Y: Integer; Graphic: TGraphic)", CanvasDraw)
      .Method("procedure Ellipse(X1, Y1, X2, Y2: Integer)", CanvasEllipse)
      .Method("procedure LineTo(X, Y: Integer)", CanvasLineTo)
      .Method("procedure MoveTo(X, Y: Integer)", CanvasMoveTo)
      .Method("procedure Rectangle(X1, Y1, X2, Y2: Integer)", CanvasRectangle)
      .Method("procedure RoundRect(X1, Y1, X2, Y2, X3, Y3: Integer)", CanvasRoundRect)
      .Method("procedure StretchDraw(X1, Y1, X2, Y2: Integer; Graphic: TGraphic)",
              CanvasStretchDraw)
      .Method("function TextHeight(const Text: string): Integer", CanvasTextHeight)
      .Method("procedure TextOut(X, Y: Integer; const Text: string)", CanvasTextOut)
      .Method("function TextWidth(const Text: string): Integer", CanvasTextWidth)
      .Indexed("Pixels", "Integer, Integer", "TColor", CanvasGetPixel, CanvasSetPixel);
  // The graphic class is abstract: Create builds the class named before it (TBitmap.Create).
  DeclareClass(s, TGraphic::StaticClass(), "TPersistent")
      .Constructor("constructor Create", ObjectCreate)
      .Method("procedure LoadFromFile(const Filename: string)", LoadFromFile<TGraphic>)
      .Method("procedure SaveToFile(const Filename: string)", SaveToFile<TGraphic>)
      .Property("Height", "Integer", Height<TGraphic>, GraphicSetHeight)
      .Property("Width", "Integer", Width<TGraphic>, GraphicSetWidth);
  // Width and Height of a picture have no setter here, so they are read-only and never reach the
  // size check.
  DeclareClass(s, TPicture::StaticClass(), "TPersistent")
      .Method("procedure LoadFromFile(const Filename: string)", LoadFromFile<TPicture>)
      .Method("procedure SaveToFile(const Filename: string)", SaveToFile<TPicture>)
      .Property("Height", "Integer", Height<TPicture>)
      .Property("Width", "Integer", Width<TPicture>);
  DeclareClass(s, TMetafile::StaticClass(), "TGraphic");
  // Only TBitmap exposes a Canvas, which the drawing methods above act on.
  DeclareClass(s, TBitmap::StaticClass(), "TGraphic").Property("Canvas", "TCanvas", BitmapCanvas);
}

} // namespace fs_igraphicsrtti

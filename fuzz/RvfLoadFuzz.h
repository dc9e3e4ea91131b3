#pragma once
// Harness: a document file of our format as a user opens it in the letter editor. The bytes are
// loaded into a viewer with the editor's load options; a load that fails must say why and leave
// the document as it was. A loaded document is laid out and painted once into an offscreen
// bitmap, saved, and the saved bytes must load again and save the same (what we write we must
// read). Last, the same bytes go through the plain-text loaders (1252 and UTF-16).
#include "fuzz/FuzzInput.h"
#include "platform/richtext/RVView.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/Graphics.h"

#include <QByteArray>

#include <memory>
#include <stdexcept>
#include <string>

namespace fuzz {

namespace rvf_detail {

// The letter editor's document options.
inline void UseEditorOptions(TRVDocument& doc) {
  doc.RVFOptions = {rvfoSavePicturesBody,  rvfoSaveControlsBody, rvfoSaveBinary,
                    rvfoSaveBack,          rvfoLoadBack,         rvfoSaveTextStyles,
                    rvfoSaveParaStyles,    rvfoSaveLayout,       rvfoLoadLayout,
                    rvfoSaveDocProperties, rvfoLoadDocProperties};
  doc.RVFTextStylesReadMode = rvf_sInsertMerge;
  doc.RVFParaStylesReadMode = rvf_sInsertMerge;
}

// Paint is the viewer's own business; the harness paints it into a bitmap as the window would.
class PaintableView : public TRVView {
public:
  using TRVView::Paint;
  using TRVView::TRVView;
};

// The plain-text loaders read from a path.
inline const PrivateFile& TextInput() {
  static const PrivateFile file("rvffuzz");
  return file;
}

} // namespace rvf_detail

inline void RvfLoadOne(const std::uint8_t* data, std::size_t size) {
  using namespace rvf_detail;
  // One viewer for the whole run: widgets are slow to make. Each input starts from the same
  // small document, so that a finding replays on its own.
  static rvf_detail::PaintableView* view = [] {
    auto* v = new PaintableView(nullptr);
    v->SetBounds(0, 0, 480, 320);
    UseEditorOptions(v->RVData());
    return v;
  }();
  TRVDocument& doc = view->RVData();
  view->Clear();
  doc.AddNL("Sehr geehrte Damen und Herren,", 0, 0);
  const QByteArray before = doc.SaveRVFToBytes();

  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  TMemoryStream stream;
  if (size) stream.WriteBuffer(data, static_cast<std::int64_t>(size));
  stream.SetPosition(0);
  if (!view->LoadRVFFromStream(stream)) {
    Require(!doc.LastError().empty(), "a failed load gives no reason");
    Require(doc.SaveRVFToBytes() == before, "a failed load changed the document");
  } else {
    TBitmap shot;
    shot.SetSize(480, 320);
    view->Paint(shot.Canvas());
    const QByteArray saved = doc.SaveRVFToBytes();
    TRVStyle sheet(nullptr);
    TRVDocument again(&sheet);
    UseEditorOptions(again);
    Require(again.LoadRVFFromBytes(saved),
            "a saved document does not load: " + std::string(again.LastError()));
    Require(again.SaveRVFToBytes() == saved, "a saved document loads as another one");
  }

  TextInput().Write(data, size);
  const AnsiString name = TextInput().Name();
  Require(view->LoadText(name, 0, 0), "a 1252 text does not load");
  if (!view->LoadTextW(name, 0, 0))
    Require(size % 2 == 1 && !doc.LastError().empty(), "a UTF-16 text does not load");
}

} // namespace fuzz

/*
 * Reads a picture file, named by a caller-supplied chooser, into a document picture record and can
 * first prepare it the way the editor prepares an inserted graphic; unreadable files are reported
 * in a message box.
 */
#include "platform/rvpack/RVFormParts.h"

#include "platform/richtext/RVGraphics.h"
#include "platform/richtext/RVObjects.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"

#include <memory>
#include <string>

namespace rv_form {

bool ReadChosenPicture(const std::function<bool(AnsiString& fileName)>& openPicture,
                       bool asInserted, TRVPictureData& picture) {
  AnsiString fileName;
  // No chooser, a cancelled choice or an empty name all return here, before any graphics work,
  // leaving picture untouched.
  if (!openPicture || !openPicture(fileName) || fileName.empty()) return false;
  try {
    RegisterRichTextGraphics();
    TPicture loaded;
    loaded.LoadFromFile(fileName);
    TGraphic* graphic = loaded.Graphic();
    // An empty graphic takes the same message path as a file that failed to load.
    if (graphic == nullptr || graphic->Empty()) throw EInvalidGraphic("Keine Grafik");
    std::unique_ptr<TGraphic> prepared;
    if (asInserted) {
      // The copy is a new graphic of the same class, so the loaded one is untouched; graphic then
      // points into prepared, which outlives the next step.
      prepared = CreateGraphic(graphic->ClassName());
      prepared->Assign(graphic);
      PrepareGraphicForInsertion(prepared.get());
      graphic = prepared.get();
    }
    // picture is assigned only here, so any exception above leaves it as it was.
    picture = PictureDataOfGraphic(graphic);
    return true;
  } catch (const Exception&) {
    Application()->MessageBox(Utf8ToAnsi("Die Datei enthält keine lesbare Grafik."), "Fehler",
                              MB_OK | MB_ICONWARNING);
    return false;
  }
}

} // namespace rv_form

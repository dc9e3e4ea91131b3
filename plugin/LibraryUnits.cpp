#include "plugin/LibraryUnits.h"

#include "common/FileRoutines.h"
#include "common/UColorWrapper.h"
#include "common/IEditButton.h"
#include "common/NumberFormats.h"
#include "common/SMIForms.h"
#include "lettereditor/printing/XPrinters.h"
#include "plugin/UScriptTables.h"
#include "platform/rtl/Handles.h"
#include "platform/rtl/LargeBlocks.h"
#include "platform/ui/Forms.h"

namespace {
struct LibraryUnits {
  LibraryUnits() {
    // The settings-file units and the order-line column names are built on first use. The
    // library's number formats are forced before the plug-in's own units load.
    InitNumberFormats();
    // Messages without a caption of their own take the library's title.
    Application()->SetTitle("Rasterpreise");
    InitBusyCursors();
    InitColorWrapper();
    InitEditButtons();
    // The import shows its status window, parameter dialog and messages.
    InstallImportForms();
    // The script engine registers its grammars and binding modules by itself; the plug-in's
    // field tables come last.
    InitScriptTables();
    // The printers are not listed here: a print server that does not answer held every load
    // (and so every price call) for its whole timeout. Printing and the print dialogs list them
    // when they need them; what they listed goes at unload.
  }
  ~LibraryUnits() {
    FreeXPrinters();
    FreeScriptTables();
    UninstallImportForms();
    FreeColorWrapper();
    // The memory kept for the next large sheet goes with the library.
    ReleaseKeptLargeBlocks();
    // The application and screen objects that a message or a dialog made go as well.
    FreeApplicationAndScreen();
    // Last, the table of object handles that their windows and the modal driver used.
    ReleaseHandleTable();
  }
};
} // namespace

void LoadLibraryUnits() {
  // C++ gives no order between the static objects of different files, so the units' load-time
  // work cannot run from one of them while the others may not exist yet. It runs here, once,
  // before the first export does anything; the object's end at unload runs the unload work.
  static const LibraryUnits units;
}

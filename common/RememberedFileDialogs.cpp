/*
 * Shows open, save and picture dialogs whose last folder, filter index and window size are read
 * from the user settings before the dialog runs and written back after it. OSOpenSaveFile and
 * OSOpenPicture first set the module-wide size key, then create a remembered dialog owned by the
 * active form. When that dialog runs, TRememberedWindow::Prepare hooks a shown callback and a
 * closing callback into its request. Both callbacks capture nothing and read the size key when
 * they run, so the key must be set before Execute is called.
 */
#include "common/RememberedFileDialogs.h"

#include "common/MonitorPlacement.h"
#include "common/uUserMode.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StringLists.h"
#include "platform/ui/Forms.h"

#include <algorithm>

namespace {

// Shared by the entry points and the capture-free callbacks in Prepare. A dialog shown outside the
// entry points uses whatever key the last call left, which is "Default" at start.
AnsiString currentSizeKey = "Default";

const char* const kPrefix = "OSOpenSaveFile.";

// A stored window size: 0 to 1000.
int StoredSize(const char* suffix) {
  // Example: a stored 1500 comes back as 1000, and a missing or negative value comes back as 0. In
  // Prepare, 0 means the dialog keeps its own size.
  return std::clamp(ReadUserInteger(kPrefix + currentSizeKey + suffix, 0), 0, 1000);
}

void SetCurrentSizeKey(const AnsiString& sizeKey) {
  currentSizeKey = sizeKey.empty() ? AnsiString("Default") : sizeKey;
}

int FilterPairs(const AnsiString& filter) {
  // A filter is made of description|pattern pairs, so n pairs hold 2n-1 bars and (2n-1+1)/2 gives
  // n. Example: "Text|*.txt|All|*.*" has 3 bars, giving 2 pairs. An empty filter gives 0, so any
  // stored index is then reset to 1.
  return (static_cast<int>(std::count(filter.begin(), filter.end(), '|')) + 1) / 2;
}

TCustomForm* ActiveForm() {
  // This form becomes the dialog's owner. With no active form it is null, so OwnerForm stays null
  // and the owner-centred handling in Prepare does nothing.
  return Screen()->ActiveForm();
}

// The filter of every picture format the picture class reads or keeps.
AnsiString AllPicturesFilter() {
  // This is the starting filter of every TExOpenPictureDialog; OSOpenPicture replaces it with
  // PictureFilter.
  return Utf8ToAnsi("Alle (*.bmp;*.png;*.jpg;*.jpeg;*.gif;*.emf;*.wmf)|"
                    "*.bmp;*.png;*.jpg;*.jpeg;*.gif;*.emf;*.wmf|"
                    "Bitmaps (*.bmp)|*.bmp|Portable Network Graphics (*.png)|*.png|"
                    "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|"
                    "GIF Image (*.gif)|*.gif|Erweiterte Metadateien (*.emf)|*.emf|"
                    "Metadateien (*.wmf)|*.wmf");
}

AnsiString PictureFilter(int filterSet) {
  // Set 2 offers only fax files. Set 1 adds PNG both to the combined entry and as an entry of its
  // own. Any other value gives the list without PNG.
  if (filterSet == 2) return "Fax-Dateien (*.sff)|*.sff";
  const AnsiString png = filterSet == 1 ? "*.png;" : "";
  AnsiString filter = "Alle Dateien (" + png +
                      "*.umf;*.jpg;*.jpeg;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)|" + png +
                      "*.umf;*.jpg;*.jpeg;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf|";
  if (filterSet == 1) filter += "Portable Network Graphics (*.png)|*.png|";
  filter += "UI Metafile (*.umf)|*.umf|JPEG Image File (*.jpg)|*.jpg|"
            "JPEG Image File (*.jpeg)|*.jpeg|JPEG Bilddatei (*.jpg)|*.jpg|"
            "JPEG Bilddatei (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|Symbole (*.ico)|*.ico|"
            "Erweiterte Metadateien (*.emf)|*.emf|Metadateien (*.wmf)|*.wmf";
  return filter;
}

} // namespace

const AnsiString& CurrentDialogSizeKey() {
  // The reference follows the module state, so it changes with the next call to either entry
  // point.
  return currentSizeKey;
}

void TRememberedWindow::Prepare(TFileDialogRequest& request) const {
  // The form is only used to decide whether the remembered handling applies. With dlgpoDefault, or
  // with no form for the mode, the request is left untouched: the size is neither restored nor
  // stored.
  TCustomForm* form = DlgPosition == dlgpoOwnerFormCenter  ? OwnerForm
                      : DlgPosition == dlgpoMainFormCenter ? Application()->MainForm()
                                                           : nullptr;
  if (form == nullptr) return;
  request.ShowDetails = ShowDetails;
  // The size is read when the dialog is shown, not when the request is prepared, so it uses the
  // size key in force at that moment.
  request.Shown = [](TRect& bounds) {
    const int width = StoredSize(".SWidth");
    const int height = StoredSize(".SHeigth");
    // Both stored values must be non-zero, otherwise the dialog keeps its own size. The position
    // is kept either way; only width and height change.
    if (width != 0 && height != 0) bounds = Bounds(bounds.Left, bounds.Top, width, height);
    if (std::optional<TRect> placed = PlaceWindowOnMonitor(bounds)) bounds = *placed;
  };
  // The raw size is stored here. StoredSize clamps it on the next read, so a dialog closed 1200
  // wide comes back 1000 wide.
  request.Closing = [](TSize size) {
    WriteUserInteger(kPrefix + currentSizeKey + ".SWidth", size.cx);
    WriteUserInteger(kPrefix + currentSizeKey + ".SHeigth", size.cy);
  };
}

// ---- the dialog classes -----------------------------------------------------------------------

#define RP_REMEMBERED_PROPERTIES(T)                                                                \
  c.Property("DlgPosition", &T::DlgPosition, &T::SetDlgPosition, kDlgPositionNames);               \
  c.Property("ShowDetails", &T::ShowDetails, &T::SetShowDetails)

RP_IMPLEMENT_CLASS(TDDOpenDialog, TOpenDialog) {
  RP_REMEMBERED_PROPERTIES(TDDOpenDialog);
}

TDDOpenDialog::TDDOpenDialog(TComponent* owner) : TRememberedDialog(owner) {}

RP_IMPLEMENT_CLASS(TDDSaveDialog, TSaveDialog) {
  RP_REMEMBERED_PROPERTIES(TDDSaveDialog);
}

TDDSaveDialog::TDDSaveDialog(TComponent* owner) : TRememberedDialog(owner) {}

RP_IMPLEMENT_CLASS(TExOpenPictureDialog, TOpenDialog) {}

// OSOpenPicture replaces this filter; direct users of the class keep it.
TExOpenPictureDialog::TExOpenPictureDialog(TComponent* owner) : TOpenDialog(owner) {
  SetFilter(AllPicturesFilter());
}

void TExOpenPictureDialog::PrepareRequest(TFileDialogRequest& request) {
  // The base request is prepared first, so the preview flag is added on top of what the base sets.
  TOpenDialog::PrepareRequest(request);
  request.PicturePreview = true;
}

RP_IMPLEMENT_CLASS(TDDOpenPictureDialog, TExOpenPictureDialog) {
  RP_REMEMBERED_PROPERTIES(TDDOpenPictureDialog);
}

TDDOpenPictureDialog::TDDOpenPictureDialog(TComponent* owner) : TRememberedDialog(owner) {}

RP_IMPLEMENT_CLASS(TExOpenDialog, TOpenDialog) {}

TExOpenDialog::TExOpenDialog(TComponent* owner) : TOpenDialog(owner) {}

RP_IMPLEMENT_CLASS(TExSaveDialog, TSaveDialog) {}

// The base's current options are read, extended and written back, so every other option keeps its
// default.
TExSaveDialog::TExSaveDialog(TComponent* owner) : TSaveDialog(owner) {
  TOpenOptions options = Options();
  options.Include(ofOverwritePrompt);
  SetOptions(options);
}

// ---- the entry points -------------------------------------------------------------------------

bool OSOpenSaveFile(const AnsiString& sizeKey, const AnsiString& folderKey,
                    const AnsiString& filter, AnsiString& fileName, const AnsiString& initialName,
                    TStrings* files, TCustomForm* windowToRaise, bool save,
                    const AnsiString& defaultFolder, const AnsiString& defaultExt) {
  // Cleared first, so a cancelled dialog returns an empty name.
  fileName.clear();
  SetCurrentSizeKey(sizeKey);
  // A generic lambda, so one body serves both dialog types. Each is handed back as a TOpenDialog,
  // the common base both convert to, and is then configured through that one pointer.
  auto remembered = [](auto* dialog) {
    dialog->SetShowDetails(true);
    dialog->SetDlgPosition(dlgpoOwnerFormCenter);
    return std::unique_ptr<TOpenDialog>(dialog);
  };
  std::unique_ptr<TOpenDialog> dialog = save ? remembered(new TDDSaveDialog(ActiveForm()))
                                             : remembered(new TDDOpenDialog(ActiveForm()));
  TOpenOptions options = dialog->Options();
  options.Include(ofOverwritePrompt);
  // Passing a list turns on multiple selection. The list is emptied up front, so a cancelled
  // dialog leaves it empty.
  if (files != nullptr) {
    options.Include(ofAllowMultiSelect);
    files->Clear();
  }
  dialog->SetOptions(options);
  dialog->SetFilter(filter);
  dialog->SetDefaultExt(defaultExt);

  // With no folder key the default folder is used directly, and no folder is read or stored.
  AnsiString folder =
      folderKey.empty() ? defaultFolder : ReadUserString(kPrefix + folderKey, defaultFolder);
  if (!folder.empty()) {
    folder = IncludeTrailingPathDelimiter(folder);
    // The folder is created when missing, so the dialog can open in it.
    if (!DirectoryExists(folder)) ForceDirectories(folder);
  }
  dialog->SetInitialDir(folder);
  if (!initialName.empty()) dialog->SetFileName(initialName);

  // The filter index is remembered under the size key, not the folder key. With an empty size key
  // it starts at 1 and is never stored.
  int filterIndex = sizeKey.empty() ? 1 : ReadUserInteger(kPrefix + sizeKey + ".FI", 1);
  // A stored index of 0 or below (a damaged or hand-edited settings file) would select no filter
  // at all: it counts as the first, as one beyond the last does.
  if (filterIndex > FilterPairs(filter) || filterIndex < 1) filterIndex = 1;
  dialog->SetFilterIndex(filterIndex);

  // Execute runs PrepareRequest, which reaches Prepare; SetCurrentSizeKey above must already have
  // run.
  const bool chosen = dialog->Execute();
  if (chosen) {
    fileName = dialog->FileName();
    if (files != nullptr) files->Assign(dialog->Files());
    // ExtractFilePath keeps the trailing delimiter, so the stored folder ends with one.
    if (!folderKey.empty()) WriteUserString(kPrefix + folderKey, ExtractFilePath(fileName));
    if (!sizeKey.empty()) WriteUserInteger(kPrefix + sizeKey + ".FI", dialog->FilterIndex());
  }
  // The dialog is destroyed before the given window is raised, so that window ends up in front.
  dialog.reset();
  if (windowToRaise != nullptr) windowToRaise->BringToFront();
  return chosen;
}

bool OSOpenPicture(const AnsiString& sizeKey, const AnsiString& folderKey, bool multiSelect,
                   AnsiString& result, int filterSet) {
  SetCurrentSizeKey(sizeKey);
  TDDOpenPictureDialog dialog(ActiveForm());
  // Picture dialogs open without the details view, unlike OSOpenSaveFile.
  dialog.SetShowDetails(false);
  dialog.SetDlgPosition(dlgpoOwnerFormCenter);
  dialog.SetDefaultExt("");
  dialog.SetFilter(PictureFilter(filterSet));
  if (!folderKey.empty()) dialog.SetInitialDir(ReadUserString(kPrefix + folderKey, ""));
  if (multiSelect) {
    TOpenOptions options = dialog.Options();
    options.Include(ofAllowMultiSelect);
    dialog.SetOptions(options);
  }
  // On cancel, result keeps the value it had on entry.
  if (!dialog.Execute()) return false;
  if (multiSelect) {
    result.clear();
    // Example: two chosen files give "a\r\nb\r\n", with a CR LF after the last one too.
    for (int i = 0; i < dialog.Files()->Count(); ++i)
      result += dialog.Files()->Strings(i) + "\r\n";
  } else {
    result = dialog.FileName();
  }
  // The folder comes from the first listed file, falling back to FileName when the list is empty.
  const AnsiString first =
      dialog.Files()->Count() > 0 ? dialog.Files()->Strings(0) : dialog.FileName();
  // An empty path is not written, so the folder remembered earlier survives.
  if (!folderKey.empty() && !ExtractFilePath(first).empty())
    WriteUserString(kPrefix + folderKey, ExtractFilePath(first));
  return true;
}

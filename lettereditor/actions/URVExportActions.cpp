// The export action: a copy of the document in another format (RTF, text, HTML with CSS or
// simple), pictures of an HTML page in a folder beside it.
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVFileActions.h"
#include "lettereditor/actions/URVExportActions.h"

#include "platform/richtext/RVRtf.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/ui/Forms.h"

#include <random>

// The folder name comes from the page's name with its extension replaced. For example,
// "C:\docs\letter.htm" gives "C:\docs\letter.files", and the call answers "letter.files".
AnsiString HtmlImagesFolder(const AnsiString& fileName, bool create, bool& created) {
  created = false;
  // Without `create`, `created` stays false and the empty answer makes ExportFile use the bare
  // ImagePrefix, so the pictures are written beside the page.
  if (!create) return {};
  AnsiString folder = ChangeFileExt(fileName, "") + ".files";
  // Only a plain file in the way leads to a numbered name; an existing folder of that name is
  // reused as it is. Numbers count up from a random start until neither a folder nor a file has
  // the name. For example, with "letter.files" taken and a start of 417, the loop tries
  // "letter.files417", then "letter.files418".
  if (!DirectoryExists(folder) && FileExists(folder)) {
    std::mt19937 random{std::random_device{}()};
    unsigned number = std::uniform_int_distribution<unsigned>(0, 1073741822u)(random);
    const AnsiString base = folder;
    do {
      folder = base + std::to_string(number++);
    } while (DirectoryExists(folder) || FileExists(folder));
  }
  // When CreateDir fails the answer is empty and `created` stays false.
  if (!DirectoryExists(folder)) {
    if (!CreateDir(folder)) return {};
    created = true;
  }
  // Only the last component is returned, so the picture paths written into the page stay relative
  // to the page's folder.
  return ExtractFileName(folder);
}

RP_IMPLEMENT_CLASS(TrvActionExport, TrvActionCustomFileIO) {}

TrvActionExport::TrvActionExport(TComponent* owner) : TrvActionCustomFileIO(owner) {
  SetMessageID(26);
}

bool TrvActionExport::ExportFile(TCustomRVEdit* editor, const AnsiString& fileName,
                                 TrvFileExportFilter format, int customFilterIndex) {
  Screen()->SetCursor(crHourGlass);
  // Both guards run on every way out of the switch, including an exception from a writer.
  TScopeGuard normalCursor([] { Screen()->SetCursor(crDefault); });
  // A copy: the document's modified flag stays what it was, whatever the writer does with it.
  const bool modified = editor->Modified();
  // The flag is read before writing and put back afterwards, so exporting never marks the document
  // as saved or unsaved.
  TScopeGuard keepModified([&] { editor->SetModified(modified); });
  switch (format) {
  case ffeHTMLCSS:
  case ffeHTML: {
    bool created = false;
    const AnsiString folder = HtmlImagesFolder(fileName, CreateDirectoryForHTMLImages, created);
    TRVHtmlSaveParams params;
    params.Css = format == ffeHTMLCSS;
    params.Title = FileTitle.empty() ? ExtractFileName(fileName) : FileTitle;
    // For example, folder "letter.files" and prefix "img" give "letter.files" + PathDelim + "img".
    // An empty folder gives just "img", and a folder that already ends in the delimiter gets no
    // second one.
    params.ImagePrefix = folder.empty() || folder.back() == PathDelim
                             ? folder + ImagePrefix
                             : folder + PathDelim + ImagePrefix;
    params.Options = SaveOptions;
    // Hyperlink targets go through the editor's OnWriteHyperlink with rvsfHTML, so the application
    // can rewrite them. When no handler is assigned, target and extras stay as the writer passed
    // them.
    params.WriteHyperlink = [editor](int id, TCustomRVData& data, int itemNo, AnsiString& target,
                                     AnsiString& extras) {
      if (editor->OnWriteHyperlink.Assigned())
        editor->OnWriteHyperlink(editor, id, &data, itemNo, rvsfHTML, target, extras);
    };
    const bool ok = SaveHTML(editor->RVData(), fileName, params);
    if (created) {
      // HtmlImagesFolder answered only the last component, so the full path is rebuilt from the
      // page's own folder.
      const AnsiString path = ExtractFilePath(fileName) + folder;
      RemoveDir(path); // only when it stayed empty: a folder with files is never removed
    }
    return ok;
  }
  case ffeCustom: {
    // Copies, because the custom operation takes both by reference; whatever the handler writes
    // into them is dropped here.
    TrvFileSaveFilter f = format;
    int index = customFilterIndex;
    return RVAEvents().DoCustomFileOperation(this, editor, fileName, 2, f, index);
  }
  case ffeOfficeConverters:
    return false; // no office converters on this platform
  default:
    // RVF, RTF and the text formats are written by the same routine Save uses, but no registry
    // record is touched.
    return SaveEditorDocument(editor, fileName, format);
  }
}

void TrvActionExport::PerformOnTarget(TObject* target) {
  TCustomRVEdit* editor = GetControl(target);
  if (editor == nullptr) return;
  AnsiString filterText;
  std::vector<int> codes;
  BuildSaveFilter(Filter, RVAControlPanelValues().RVFFilter, CustomFilter, filterText, codes);
  TFileActionDialog dialog{.Save = true,
                           .Title = CaptionToTitle(DialogTitle, 26),
                           .Filter = filterText,
                           .FilterIndex = filterIndex_,
                           .FileName = ChangeFileExt(lastFileName_, ""),
                           .InitialDir = InitialDir,
                           .DefaultExt = RVAControlPanelValues().DefaultExt};
  if (!ExecuteFileDialog(dialog)) return;
  // The chosen filter is remembered even when the export then fails.
  filterIndex_ = dialog.FilterIndex;
  TrvFileExportFilter format;
  int customFilterIndex;
  // Dialog filter indexes start at 1 and `codes` at 0. For example, the second entry (FilterIndex
  // 2) reads codes[1].
  DecodeSaveFilterIndex(codes, dialog.FilterIndex - 1, format, customFilterIndex);
  if (!ExportFile(editor, dialog.FileName, format, customFilterIndex)) {
    RVAMessageBox(RVAMessage(225), RVAMessage(222), MB_OK | MB_ICONERROR);
    return;
  }
  // The remembered name changes only after a successful export.
  if (AutoUpdateFileName) lastFileName_ = dialog.FileName;
}

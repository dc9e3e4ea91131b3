#pragma once
// The export action and the folder an exported HTML page keeps its pictures in.
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVFileActions.h"

// Export (URVExportActions.cpp): writes a copy of the document in any export format; the
// document keeps its file name, registry record and modified flag.
class TrvActionExport : public TrvActionCustomFileIO {
  RP_DECLARE_CLASS(TrvActionExport)
public:
  explicit TrvActionExport(TComponent* owner);
  TrvFileExportFilterSet Filter = TrvFileExportFilterSet::FromBits(255);
  AnsiString FileTitle;
  AnsiString ImagePrefix = "img";
  TRVSaveOptions SaveOptions;
  bool CreateDirectoryForHTMLImages = true;
  AnsiString CustomFilter;
  void PerformOnTarget(TObject* target) override;
  // Writes the copy; False on failure (nothing shown).
  bool ExportFile(TCustomRVEdit* editor, const AnsiString& fileName, TrvFileExportFilter format,
                  int customFilterIndex);
  // The last exported file's name (remembered with AutoUpdateFileName).
  const AnsiString& LastFileName() const { return lastFileName_; }
};

// The folder of an HTML page's pictures: "<name>.files" beside it (a number appended while a
// file of that name is in the way), created when `create`; its last name component, or empty
// without `create` or when it cannot be made (the pictures then go beside the page).
// `created` tells whether this call made the folder.
AnsiString HtmlImagesFolder(const AnsiString& fileName, bool create, bool& created);

/*
 * Excel import source. The reader is chosen by the source file's extension, type detection is
 * switched on so that FillColumns types columns from cell values, and the dialog filter lists
 * Excel kinds ahead of the base component's.
 */
#include "import/SMI2XLS.h"

#include "import/SMXLS.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"

RP_IMPLEMENT_CLASS(TDataImportFromXLS, TDataImportFromCell) {}

TDataImportFromXLS::TDataImportFromXLS(TComponent* owner) : TDataImportFromCell(owner) {
  TableType = teXLS;
  SetSourceFileName("DataImport" + TDataImportFromXLS::DefaultExtension());
}

std::unique_ptr<TSpreadSheetFile> TDataImportFromXLS::CreateSpreadSheetFile() {
  // The extension is upper-cased first, so "book.xlsx" and "BOOK.XLSX" both get TMSExcelX.
  const AnsiString extension = UpperCase(ExtractFileExt(SourceFileName()));
  if (extension == ".XLSX" || extension == ".XLSM" || extension == ".XLSB")
    return std::make_unique<TMSExcelX>(nullptr);
  return std::make_unique<TMSExcel>(nullptr);
}

// FillColumns then types each column from a sample cell instead of leaving it as text.
bool TDataImportFromXLS::DetectDataTypes() {
  return true;
}

AnsiString TDataImportFromXLS::DefaultExtension() {
  return ".XLS";
}

AnsiString TDataImportFromXLS::FileFilter() {
  return SExcelTableFilter() + "|*.XLS|" + SExcelFileFilter() + "|*.XLS|" + SExcel12Filter() +
         "|*.XLSX|" + SExcel12MacroFilter() + "|*.XLSM|" + SExcel12BinaryFilter() + "|*.XLSB|" +
         SExcel12TemplateFilter() + "|*.XLTX|" + SExcel12MacroTemplateFilter() + "|*.XLTM|" +
         TDataImportBaseComponent::FileFilter();
}

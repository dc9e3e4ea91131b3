#pragma once
// Unit SMI2XLS: the import of Excel workbooks, the component the grid-price dialog runs. The
// workbook kinds of the BIFF generations are read by TMSExcel; the XML-based kinds (".XLSX",
// ".XLSM", ".XLSB") get the reader that reads nothing, so they import no rows.
#include "import/SMI2Cell.h"

class TDataImportFromXLS : public TDataImportFromCell {
  RP_DECLARE_CLASS(TDataImportFromXLS)
public:
  explicit TDataImportFromXLS(TComponent* AOwner);

  std::unique_ptr<TSpreadSheetFile> CreateSpreadSheetFile() override;
  bool DetectDataTypes() override;
  AnsiString DefaultExtension() override;
  AnsiString FileFilter() override;
};

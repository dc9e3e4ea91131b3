// libFuzzer target: the workbook reader on bytes from memory. Compound documents go through
// LoadFromStream, everything else through the plain BIFF stream reader; every input must end
// as a loaded workbook or an Exception, never a crash, hang or unbounded allocation.
#include "import/CompoundFile.h"
#include "import/SMXLS.h"

#include <cstddef>
#include <cstdint>

// The container library loses a directory entry or two of some damaged files (see
// tests/import/fixtures/fuzz): its leak, not the reader's.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libgsf\n"
         "leak:libglib\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream stream;
  if (size) stream.Write(data, int64_t(size));
  stream.SetPosition(0);
  try {
    TMSExcel reader(nullptr);
    // Odd sizes read the first sheet only (the grid-price path, which skips sheets by seeking);
    // even sizes read every sheet.
    reader.WantedSheet = (size & 1) ? 0 : -1;
    if (compound::CompoundFile::HasSignature(data, size)) {
      reader.LoadFromStream(stream);
    } else {
      reader.PrepareLoad();
      reader.ReadBiffStream(stream);
    }
    // Walk the model as its users do.
    for (int s = 0; s < reader.Sheets()->Count(); ++s) {
      const TSpreadSheetCells* cells = reader.Sheets()->Sheet(s)->Cells();
      for (int r = 0; r < cells->Count(); ++r) {
        Variant value;
        GetCellValue(cells, cells->ColCount - 1, r, value);
      }
    }
  } catch (const Exception&) {
  }
  return 0;
}

#pragma once
// The printers and their bins as the library lists them at load: one record per entry of the
// printer list ("Default" first), each with the bin names of that printer.
#include "platform/rtl/Strings.h"

#include <vector>

struct TXPrinter {
  std::vector<AnsiString> BinNames;
  AnsiString PrinterName;
};

using TXPrinters = std::vector<TXPrinter>;

// Walks the printer list once; an error ends the walk with the records made so far.
TXPrinters BuildXPrinters();
// The library's list: made by InitXPrinters at load, freed by FreeXPrinters at unload.
void InitXPrinters();
void FreeXPrinters();

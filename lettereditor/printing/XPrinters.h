#pragma once
// The printers and their bins: one record per entry of the printer list ("Default" first), each
// with the bin names of that printer. Nothing lists them at load (a print server that does not
// answer would hold every load); the printer list is made when printing needs it.
#include "platform/rtl/Strings.h"

#include <vector>

struct TXPrinter {
  std::vector<AnsiString> BinNames;
  AnsiString PrinterName;
};

using TXPrinters = std::vector<TXPrinter>;

// Walks the printer list once; an error ends the walk with the records made so far.
TXPrinters BuildXPrinters();
// At unload: frees the printer list that printing and the print dialogs read when they needed it.
void FreeXPrinters();

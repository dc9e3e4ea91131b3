/*
 * Builds one record per printer-list entry by pointing a single setup at each name in turn;
 * ppPrinterList keeps the list until FreeXPrinters.
 */
#include "lettereditor/printing/XPrinters.h"

#include "lettereditor/printing/ppPrinterList.h"
#include "platform/rtl/Exceptions.h"

TXPrinters BuildXPrinters() {
  TXPrinters printers;
  try {
    TppPrinterSetup setup;
    TppPrinterList& list = ppPrinterList();
    for (int i = 0; i < list.Count(); ++i) {
      const AnsiString name = list.Names(i);
      // A name the list cannot find leaves the setup on its previous printer, so that printer's
      // bins are recorded under the new name.
      setup.SetPrinterName(name);
      printers.push_back({setup.BinNames(), name});
    }
  } catch (const std::exception&) {
    // The records made so far stay.
  }
  return printers;
}

void FreeXPrinters() {
  ppFreePrinterList();
}

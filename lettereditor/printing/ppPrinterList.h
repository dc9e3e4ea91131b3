#pragma once
// The printer list of the library: every printer of the print service with its paper bins, read
// once per process. Entry 0 is "Default", which stands for the service's default printer.
#include "platform/rtl/Strings.h"

#include <memory>
#include <optional>
#include <vector>

class TppPrinterCapabilities {
public:
  // Parallel lists: the bins' numbers (decimal texts) and names. "Default" (number 7) comes
  // first unless the printer names a bin so itself.
  std::vector<AnsiString> BinNumbers;
  std::vector<AnsiString> BinNames;
  AnsiString PrinterName;
  // The printer makes more than two copies of a job itself.
  bool Copies = false;
};

class TppPrinterInfo {
public:
  TppPrinterInfo(const AnsiString& name, std::optional<AnsiString> device,
                 std::optional<AnsiString> port, std::optional<AnsiString> driver, bool local);
  const AnsiString& PrinterName() const { return name_; }
  const std::optional<AnsiString>& Device() const { return device_; }
  const std::optional<AnsiString>& Port() const { return port_; }
  const std::optional<AnsiString>& Driver() const { return driver_; }
  bool Created() const { return true; }
  // Read from the print service on the first request.
  const TppPrinterCapabilities& Capabilities();

private:
  AnsiString name_;
  std::optional<AnsiString> device_, port_, driver_;
  bool local_ = true;
  std::unique_ptr<TppPrinterCapabilities> capabilities_;
};

class TppPrinterList {
public:
  // Reads the print service (an unreachable one gives only "Default").
  TppPrinterList();
  int Count() const { return static_cast<int>(entries_.size()); }
  const AnsiString& Names(int index) const {
    return entries_[static_cast<std::size_t>(index)]->PrinterName();
  }
  TppPrinterInfo* Printers(int index) const {
    return entries_[static_cast<std::size_t>(index)].get();
  }
  const AnsiString& DefaultPrinterName() const { return defaultName_; }
  // "Default" means the default printer; a name not listed is read as "DEVICE on PORT" (the part
  // before " on" is the device; a name without " on" is a device as a whole); still not found:
  // the default printer's entry, or nullptr without one.
  TppPrinterInfo* FindPrinter(const AnsiString& name) const;

  // For tests: adds a printer as the list would have read it.
  void AddPrinter(std::unique_ptr<TppPrinterInfo> info) { entries_.push_back(std::move(info)); }
  void SetDefaultDevice(const AnsiString& device);

private:
  int IndexOf(const AnsiString& name) const;
  std::vector<std::unique_ptr<TppPrinterInfo>> entries_;
  AnsiString defaultName_;
};

// The process's printer list, made on first use; ppFreePrinterList frees it (a later request
// reads the service again).
TppPrinterList& ppPrinterList();
void ppFreePrinterList();

enum TppDuplexType { dpNone, dpHorizontal, dpVertical };

class TppPrinterSetup {
public:
  explicit TppPrinterSetup(TppPrinterList& list = ppPrinterList());
  const AnsiString& BinName() const { return binName_; }
  const AnsiString& PrinterName() const { return printerName_; }
  // "Current" means "Default"; a name the list cannot find changes nothing.
  void SetPrinterName(const AnsiString& value);
  TppDuplexType Duplex = dpNone;
  TppPrinterInfo* Printer() const { return printer_; }
  // The selected printer's bins; without one those of a made-up "No Printer Installed".
  std::vector<AnsiString> BinNames() const;

private:
  TppPrinterList& list_;
  AnsiString binName_ = "Default";
  AnsiString printerName_ = "Default";
  TppPrinterInfo* printer_ = nullptr;
};

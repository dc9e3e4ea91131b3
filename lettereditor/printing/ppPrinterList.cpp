/*
 * Keeps one printer list per process, with an entry "Default" first and then one entry for each
 * print-service queue, and resolves printer names against it. The constructor records which entry
 * is the service's default queue. FindPrinter maps "Default", exact names or "DEVICE on PORT"
 * texts to entries. TppPrinterInfo reads its bins on first request by looking its device up among
 * the queues again. TppPrinterSetup holds a reference into the list and a pointer to one entry, so
 * ppFreePrinterList leaves every such setup dangling.
 */
#include "lettereditor/printing/ppPrinterList.h"

#include "platform/ui/Printers.h"

#include <algorithm>

namespace {

const char kDefault[] = "Default";

// The queue of that name as the print service describes it; nullptr when it has none.
const TPrinterQueue* QueueNamed(const AnsiString& name) {
  // Compared with ==, so the match is case-sensitive, unlike IndexOf.
  for (const TPrinterQueue& queue : Printer().Queues())
    if (queue.Name == name) return &queue;
  return nullptr;
}

std::unique_ptr<TppPrinterList>& TheList() {
  // Created empty on the first call and filled by ppPrinterList; it lives until ppFreePrinterList
  // or process exit.
  static std::unique_ptr<TppPrinterList> list;
  return list;
}

} // namespace

TppPrinterInfo::TppPrinterInfo(const AnsiString& name, std::optional<AnsiString> device,
                               std::optional<AnsiString> port, std::optional<AnsiString> driver,
                               bool local)
    : name_(name), device_(std::move(device)), port_(std::move(port)), driver_(std::move(driver)),
      local_(local) {}

const TppPrinterCapabilities& TppPrinterInfo::Capabilities() {
  // Cached after the first call, so queue changes show only after the list is freed and built
  // again.
  if (capabilities_) return *capabilities_;
  capabilities_ = std::make_unique<TppPrinterCapabilities>();
  TppPrinterCapabilities& caps = *capabilities_;
  caps.PrinterName = name_;
  // The service has bins and copies only for a printer it knows by this device.
  if (const TPrinterQueue* queue = device_ ? QueueNamed(*device_) : nullptr) {
    caps.BinNames = queue->Bins;
    for (std::size_t i = 0; i < queue->Bins.size(); ++i)
      caps.BinNumbers.push_back(std::to_string(i + 1));
    // A queue with MaxCopies of 3 or more sets Copies.
    caps.Copies = queue->MaxCopies > 2;
  }
  // Trims both lists to the shorter one so that they stay index-parallel.
  const std::size_t common = std::min(caps.BinNames.size(), caps.BinNumbers.size());
  caps.BinNames.resize(common);
  caps.BinNumbers.resize(common);
  // Example: bins {"Tray 1","Manual"} give numbers {"1","2"}; after the insertion the names are
  // {Default, Tray 1, Manual} and the numbers are {7, 1, 2}.
  if (std::find(caps.BinNames.begin(), caps.BinNames.end(), kDefault) == caps.BinNames.end()) {
    caps.BinNames.insert(caps.BinNames.begin(), kDefault);
    caps.BinNumbers.insert(caps.BinNumbers.begin(), "7");
  }
  return caps;
}

TppPrinterList::TppPrinterList() {
  entries_.push_back(
      std::make_unique<TppPrinterInfo>(kDefault, std::nullopt, std::nullopt, std::nullopt, true));
  Printer().Refresh();
  // Stays empty when no queue is marked default; SetDefaultDevice then looks for "Screen".
  AnsiString defaultDevice;
  for (const TPrinterQueue& queue : Printer().Queues()) {
    // Every queue is a printer of its own whose device is its name (the print service has no
    // separate ports).
    entries_.push_back(std::make_unique<TppPrinterInfo>(queue.Name, queue.Name, AnsiString(),
                                                        AnsiString(), !queue.Network));
    if (queue.IsDefault) defaultDevice = queue.Name;
  }
  SetDefaultDevice(defaultDevice);
}

void TppPrinterList::SetDefaultDevice(const AnsiString& device) {
  // The "Default" entry has no device, so it can never become the default; with no match,
  // defaultName_ stays empty.
  const AnsiString wanted = device.empty() ? AnsiString("Screen") : device;
  defaultName_.clear();
  for (const auto& entry : entries_)
    if (entry->Device() && *entry->Device() == wanted) {
      defaultName_ = entry->PrinterName();
      return;
    }
}

int TppPrinterList::IndexOf(const AnsiString& name) const {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (SameText(entries_[i]->PrinterName(), name)) return static_cast<int>(i);
  return -1;
}

TppPrinterInfo* TppPrinterList::FindPrinter(const AnsiString& name) const {
  // "Default" is looked up through the recorded default name, never as itself, so it yields
  // nullptr when no queue is the default.
  int index = IndexOf(name == kDefault ? defaultName_ : name);
  // The device search runs only when the name contains "on". Example: "HP on LPT1:" finds " on" at
  // 2, so the device is "HP".
  if (index < 0 && name.find("on") != AnsiString::npos) {
    // "DEVICE on PORT": the device names the entry. Without " on" the whole name is the device,
    // so a name like "Canon" is not cut down to nothing.
    const std::size_t on = name.find(" on");
    const AnsiString device = on == AnsiString::npos ? name : name.substr(0, on);
    for (const auto& entry : entries_)
      if (entry->Device() && *entry->Device() == device) {
        index = IndexOf(entry->PrinterName());
        break;
      }
  }
  // Last fallback; it is still nullptr when defaultName_ is empty.
  if (index < 0) index = IndexOf(defaultName_);
  return index < 0 ? nullptr : entries_[static_cast<std::size_t>(index)].get();
}

TppPrinterList& ppPrinterList() {
  // Built on demand; after ppFreePrinterList the next call reads the print service again.
  if (!TheList()) TheList() = std::make_unique<TppPrinterList>();
  return *TheList();
}

void ppFreePrinterList() {
  TheList().reset();
}

TppPrinterSetup::TppPrinterSetup(TppPrinterList& list) : list_(list) {
  printer_ = list_.FindPrinter(kDefault);
}

void TppPrinterSetup::SetPrinterName(const AnsiString& value) {
  const AnsiString name = value == "Current" ? AnsiString(kDefault) : value;
  TppPrinterInfo* found = list_.FindPrinter(name);
  // FindPrinter falls back to the default, so this happens only when there is no default printer
  // either.
  if (found == nullptr) return;
  // Choosing "Default" keeps that name rather than the resolved entry's, so the setup still
  // reports the default printer.
  printerName_ = name == kDefault ? AnsiString(kDefault) : found->PrinterName();
  printer_ = found;
}

std::vector<AnsiString> TppPrinterSetup::BinNames() const {
  if (printer_ != nullptr) return printer_->Capabilities().BinNames;
  // A temporary entry; its device "None" gets bins only if some queue has that name, otherwise
  // just "Default".
  TppPrinterInfo placeholder("No Printer Installed", AnsiString("None"), AnsiString(),
                             AnsiString("None"), true);
  return placeholder.Capabilities().BinNames;
}

/*
 * Reaches the CUPS print service through a library opened only when first needed, and turns its
 * printer list into TPrinterQueue records with bins, papers and copy limits. It also maps media
 * names to paper sizes in millimetres and submits PDF files as print jobs. Each query opens its
 * own Connection, which reads the server from the environment and closes when it leaves scope.
 * TPrinter keeps the queue list after its first Refresh and finds the current printer through the
 * shared PrinterChoice: the chosen name, else the default queue, else the first. Library and
 * service failures end up in LastError or in empty results, not in exceptions.
 */
#include "platform/ui/Printers.h"

#include "platform/ui/CupsLoader.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SharedLibrary.h"

#include <cups/cups.h>
#include <cups/pwg.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace printers_cups {

// The library file the on-demand loader opens unless printers_cups::Load names another; its value
// comes from the PRINTERS_CUPS_LIBRARY macro.
const char* const kRuntimeLibrary = PRINTERS_CUPS_LIBRARY;

} // namespace printers_cups

namespace {

// The entry points the printer queries call, typed by the library's own declarations.
#define PRINTERS_CUPS_ENTRY_POINTS(X)                                                              \
  X(cupsSetServer)                                                                                 \
  X(cupsServer)                                                                                    \
  X(httpConnect2)                                                                                  \
  X(ippPort)                                                                                       \
  X(cupsEncryption)                                                                                \
  X(httpSetTimeout)                                                                                \
  X(httpClose)                                                                                     \
  X(ippGetCount)                                                                                   \
  X(ippGetString)                                                                                  \
  X(cupsDoRequest)                                                                                 \
  X(ippNewRequest)                                                                                 \
  X(ippFindAttribute)                                                                              \
  X(ippDelete)                                                                                     \
  X(ippAddStrings)                                                                                 \
  X(ippFirstAttribute)                                                                             \
  X(ippNextAttribute)                                                                              \
  X(ippGetName)                                                                                    \
  X(ippGetGroupTag)                                                                                \
  X(ippGetInteger)                                                                                 \
  X(ippGetRange)                                                                                   \
  X(pwgMediaForPWG)                                                                                \
  X(pwgMediaForLegacy)                                                                             \
  X(pwgMediaForPPD)                                                                                \
  X(cupsAddOption)                                                                                 \
  X(cupsPrintFile2)                                                                                \
  X(cupsFreeOptions)                                                                               \
  X(cupsLastErrorString)

RP_LIBRARY_ENTRY_POINTS(CupsApi, PRINTERS_CUPS_ENTRY_POINTS)

TLibraryOnDemand<CupsApi> cupsLibrary(printers_cups::kRuntimeLibrary, "Die Druckbibliothek");

// The library, or null when it cannot be opened (error then says why): without it no print
// service can be reached.
const CupsApi* Cups(AnsiString* error = nullptr) {
  // Get reports a library that cannot be opened as an Exception. Catching it here means every
  // caller tests for null instead, and only callers that pass error receive the message.
  try {
    return &cupsLibrary.Get();
  } catch (const Exception& e) {
    if (error != nullptr) *error = e.Message();
    return nullptr;
  }
}

} // namespace

void printers_cups::Load(const char* library) {
  cupsLibrary.Load(library);
}

namespace {

// Ends a stalled answer of the service: the time is up once, and the request gives up.
int GiveUp(http_t*, void*) {
  return 0;
}

// One HTTP connection to the print server for a single query. http stays null when no server is
// configured or the connect fails, so every user checks it first. Copying is deleted so that
// httpClose runs exactly once.
struct Connection {
  const CupsApi& api;
  http_t* http = nullptr;
  Connection(const CupsApi& library, int timeoutMs) : api(library) {
    // The server is read from the environment again on every query, so a program (or a test)
    // that points CUPS_SERVER elsewhere is heard.
    api.cupsSetServer(nullptr);
    const char* server = api.cupsServer();
    if (server == nullptr || *server == 0) return;
    // The connect timeout is at least 1 ms. The read timeout set below is at least 0.2 s: 150 ms
    // gives 0.2 s, and 5000 ms gives 5 s.
    http = api.httpConnect2(server, api.ippPort(), nullptr, AF_UNSPEC, api.cupsEncryption(), 1,
                            std::max(1, timeoutMs), nullptr);
    if (http != nullptr)
      api.httpSetTimeout(http, std::max(0.2, timeoutMs / 1000.0), GiveUp, nullptr);
  }
  ~Connection() {
    if (http != nullptr) api.httpClose(http);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
};

// Collects every string value of a multi-valued attribute, converted from UTF-8, and skips values
// that come back null.
std::vector<AnsiString> Texts(const CupsApi& api, ipp_attribute_t* attribute) {
  std::vector<AnsiString> texts;
  for (int i = 0; i < api.ippGetCount(attribute); ++i)
    if (const char* text = api.ippGetString(attribute, i, nullptr))
      texts.push_back(Utf8ToAnsi(text));
  return texts;
}

std::vector<TPaper> Papers(const CupsApi& api, ipp_attribute_t* attribute) {
  std::vector<TPaper> papers;
  for (int i = 0; i < api.ippGetCount(attribute); ++i) {
    TPaper paper;
    const char* media = api.ippGetString(attribute, i, nullptr);
    // A value that none of the three lookups in PaperOfMedia recognises, or that has no positive
    // size, is dropped. So is every value when the library is missing.
    if (media == nullptr || !PaperOfMedia(media, paper)) continue;
    // Borderless and other variants of a size share its name: the first one stands for it.
    if (std::none_of(papers.begin(), papers.end(),
                     [&](const TPaper& p) { return SameText(p.Name, paper.Name); }))
      papers.push_back(paper);
  }
  return papers;
}

// Asks the server for its default destination. The result is empty when the request fails or names
// none. cupsDoRequest takes ownership of the request it is given, so only the response is deleted
// here.
AnsiString DefaultQueueName(const CupsApi& api, http_t* http) {
  ipp_t* response = api.cupsDoRequest(http, api.ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
  AnsiString name;
  if (response != nullptr) {
    if (ipp_attribute_t* a = api.ippFindAttribute(response, "printer-name", IPP_TAG_NAME))
      name = Utf8ToAnsi(api.ippGetString(a, 0, nullptr));
    api.ippDelete(response);
  }
  return name;
}

} // namespace

// Every failure returns an empty list and reports nothing: no library, no server, or no response.
// Refresh records the library reason separately.
std::vector<TPrinterQueue> QueryPrinterQueues(int timeoutMs) {
  std::vector<TPrinterQueue> queues;
  const CupsApi* library = Cups();
  if (library == nullptr) return queues;
  const CupsApi& api = *library;
  Connection connection(api, timeoutMs);
  if (connection.http == nullptr) return queues;
  ipp_t* request = api.ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  // requested-attributes limits the answer to the fields read in the loop below.
  static const char* const kWanted[] = {"printer-name", "printer-type", "media-source-supported",
                                        "media-supported", "copies-supported"};
  api.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                    static_cast<int>(std::size(kWanted)), nullptr, kWanted);
  ipp_t* response = api.cupsDoRequest(connection.http, request, "/");
  if (response == nullptr) return queues;
  TPrinterQueue queue;
  // The response lists printers as consecutive runs of printer-group attributes, separated by
  // attributes of another group. flush keeps the gathered queue only if it got a name, so a run
  // without printer-name is lost, and then starts a blank one.
  auto flush = [&] {
    if (!queue.Name.empty()) queues.push_back(queue);
    queue = TPrinterQueue{};
  };
  for (ipp_attribute_t* a = api.ippFirstAttribute(response); a != nullptr;
       a = api.ippNextAttribute(response)) {
    const char* name = api.ippGetName(a);
    // A separator, or any attribute outside the printer group, ends the current printer's run.
    if (api.ippGetGroupTag(a) != IPP_TAG_PRINTER || name == nullptr) {
      flush();
      continue;
    }
    if (std::strcmp(name, "printer-name") == 0)
      queue.Name = Utf8ToAnsi(api.ippGetString(a, 0, nullptr));
    else if (std::strcmp(name, "printer-type") == 0)
      queue.Network = (api.ippGetInteger(a, 0) & CUPS_PRINTER_REMOTE) != 0;
    else if (std::strcmp(name, "media-source-supported") == 0)
      queue.Bins = Texts(api, a);
    else if (std::strcmp(name, "media-supported") == 0)
      queue.Papers = Papers(api, a);
    else if (std::strcmp(name, "copies-supported") == 0) {
      // Only the upper bound is kept: a supported range of 1 to 999 gives MaxCopies 999.
      int lower = 0;
      queue.MaxCopies = api.ippGetRange(a, 0, &lower);
    }
  }
  // No separator follows the last printer, so its run is stored here.
  flush();
  api.ippDelete(response);
  // Kept queues always have non-empty names, so an empty default name marks no queue as default.
  const AnsiString defaultName = DefaultQueueName(api, connection.http);
  for (TPrinterQueue& q : queues)
    q.IsDefault = q.Name == defaultName;
  return queues;
}

namespace {

// Fallback sizes in millimetres for a queue that lists no papers and for names unknown to the
// current printer.
const std::vector<TPaper>& StandardPapers() {
  static const std::vector<TPaper> papers{{"A4", {210, 297}},
                                          {"A5", {148, 210}},
                                          {"A3", {297, 420}},
                                          {"Letter", {215.9, 279.4}},
                                          {"Legal", {215.9, 355.6}}};
  return papers;
}

} // namespace

// Tries the PWG name, then the legacy name, then the PPD name. PWG sizes are in hundredths of a
// millimetre, so 21000 by 29700 becomes 210 by 297. Returns false when the library is missing.
bool PaperOfMedia(const char* media, TPaper& paper) {
  const CupsApi* library = Cups();
  if (library == nullptr) return false;
  const CupsApi& api = *library;
  pwg_media_t* found = api.pwgMediaForPWG(media);
  if (found == nullptr) found = api.pwgMediaForLegacy(media);
  if (found == nullptr) found = api.pwgMediaForPPD(media);
  if (found == nullptr || found->width <= 0 || found->length <= 0) return false;
  // The driver's short name ("A4", "Letter") is the one people know; a size without one keeps
  // the service's name.
  paper.Name = Utf8ToAnsi(found->ppd != nullptr ? found->ppd : media);
  paper.Size = {found->width / 100.0, found->length / 100.0};
  paper.Media = Utf8ToAnsi(media);
  return true;
}

// The current printer's papers are searched first, then the standard list; an unknown name gives a
// value-initialised size.
TPaperSize PaperSizeOf(const AnsiString& paperName) {
  for (const TPaper& p : Printer().Papers())
    if (SameText(paperName, p.Name)) return p.Size;
  for (const TPaper& p : StandardPapers())
    if (SameText(paperName, p.Name)) return p.Size;
  return {};
}

// LastError is cleared first so that it holds only this refresh's library failure. read_ is set
// even when the list is empty, so nothing is queried again until the next Refresh.
void TPrinter::Refresh() {
  LastError.clear();
  Cups(&LastError);
  queues_ = QueryPrinterQueues();
  read_ = true;
}

const std::vector<TPrinterQueue>& TPrinter::Queues() {
  if (!read_) Refresh();
  return queues_;
}

std::vector<AnsiString> TPrinter::Printers() {
  std::vector<AnsiString> names;
  for (const TPrinterQueue& q : Queues())
    names.push_back(q.Name);
  return names;
}

// The chosen name wins wherever it appears; otherwise the last queue marked default wins, else
// index 0, and -1 means there are no queues. With queues [A, B(default)] and choice "C", the
// result is 1.
int TPrinter::PrinterIndex() {
  const std::vector<TPrinterQueue>& queues = Queues();
  const AnsiString& chosen = PrinterChoice().PrinterName;
  int fallback = queues.empty() ? -1 : 0;
  for (std::size_t i = 0; i < queues.size(); ++i) {
    if (!chosen.empty() && queues[i].Name == chosen) return static_cast<int>(i);
    if (queues[i].IsDefault) fallback = static_cast<int>(i);
  }
  return fallback;
}

// Bins belong to one queue, so BinName is cleared when the printer changes. An index out of range
// clears the choice, and PrinterIndex then falls back to the default queue.
void TPrinter::SetPrinterIndex(int index) {
  const std::vector<TPrinterQueue>& queues = Queues();
  if (index >= 0 && index < static_cast<int>(queues.size())) {
    if (PrinterChoice().PrinterName != queues[static_cast<std::size_t>(index)].Name)
      BinName.clear();
    PrinterChoice().PrinterName = queues[static_cast<std::size_t>(index)].Name;
  } else {
    PrinterChoice().PrinterName.clear();
    BinName.clear();
  }
}

AnsiString TPrinter::PrinterName() {
  const int index = PrinterIndex();
  return index < 0 ? AnsiString() : Queues()[static_cast<std::size_t>(index)].Name;
}

std::vector<AnsiString> TPrinter::Bins() {
  const int index = PrinterIndex();
  return index < 0 ? std::vector<AnsiString>() : Queues()[static_cast<std::size_t>(index)].Bins;
}

// The name must match exactly. A queue that lists no papers, or a name that matches no queue,
// gives the standard list.
std::vector<TPaper> TPrinter::PapersOf(const AnsiString& printerName) {
  for (const TPrinterQueue& queue : Queues())
    if (queue.Name == printerName && !queue.Papers.empty()) return queue.Papers;
  return StandardPapers();
}

// Landscape swaps the sides: A4 210 × 297 becomes 297 × 210.
TPaperSize TPrinter::PageSizeMM() const {
  TPaperSize size = PaperSizeOf(PaperName());
  if (Orientation() == poLandscape) std::swap(size.WidthMM, size.HeightMM);
  return size;
}

// Returns the service's job id, or 0 with LastError set. It uses the printer PrinterIndex resolves
// and the BinName and paper chosen for it.
int TPrinter::SubmitPdf(const std::string& nativePath, const AnsiString& title, int copies,
                        bool collate) {
  LastError.clear();
  const CupsApi* library = Cups(&LastError);
  if (library == nullptr) return 0;
  const CupsApi& api = *library;
  const AnsiString name = PrinterName();
  if (name.empty()) {
    LastError = Utf8ToAnsi("Kein Drucker installiert");
    return 0;
  }
  Connection connection(api, 5000);
  if (connection.http == nullptr) {
    LastError = Utf8ToAnsi("Der Druckdienst ist nicht erreichbar");
    return 0;
  }
  cups_option_t* options = nullptr;
  int count = 0;
  // A copy count below 1 is sent as 1.
  const std::string copiesText = std::to_string(std::max(1, copies));
  count = api.cupsAddOption("copies", copiesText.c_str(), count, &options);
  count = api.cupsAddOption("collate", collate ? "true" : "false", count, &options);
  const std::string bin = AnsiToUtf8(BinName);
  if (!bin.empty()) count = api.cupsAddOption("media-source", bin.c_str(), count, &options);
  // The paper as the queue names it, so the printer takes that paper instead of fitting the
  // pages onto its default one.
  for (const TPaper& paper : Papers())
    if (!paper.Media.empty() && SameText(paper.Name, PaperName())) {
      const std::string media = AnsiToUtf8(paper.Media);
      count = api.cupsAddOption("media", media.c_str(), count, &options);
      break;
    }
  const std::string title8 = AnsiToUtf8(title.empty() ? AnsiString("Dokument") : title);
  const int job = api.cupsPrintFile2(connection.http, AnsiToUtf8(name).c_str(), nativePath.c_str(),
                                     title8.c_str(), count, options);
  // The options are freed whether or not the job was accepted.
  api.cupsFreeOptions(count, options);
  if (job == 0) LastError = Utf8ToAnsi(api.cupsLastErrorString() ? api.cupsLastErrorString() : "");
  return job;
}

// Function-local statics: one choice and one printer per process, created on first use and shared
// by every caller.
TPrinterChoice& PrinterChoice() {
  static TPrinterChoice choice;
  return choice;
}

TPrinter& Printer() {
  static TPrinter printer;
  return printer;
}

// The printer object against a print service of the test's own (a CUPS scheduler with a queue
// that has paper bins and one that has none), and against services that cannot be reached.
#include "platform/ui/Dialogs.h"
#include "platform/ui/ModalDriver.h"
#include "platform/ui/Printers.h"
#include "platform/ui/CupsLoader.h"
#include "platform/ui/QtBridge.h"
#include "tests/support/CupsScheduler.h"
#include "tests/support/LibraryOnFirstUse.h"
#include "tests/support/TestFolder.h"

#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <thread>

namespace {

// A Unix socket that accepts connections into its backlog but never answers.
class SilentSocket {
public:
  // Binds a socket file inside its own test folder and calls listen with a backlog of 8, but
  // nothing ever accepts or reads, so a client can connect and then waits for an answer that never
  // comes.
  SilentSocket() {
    path_ = folder_.Native() + "/s.sock";
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zero-initialised and at most size minus one bytes are copied, so sun_path
    // always ends in a zero byte; a longer path is cut short.
    path_.copy(address.sun_path, sizeof address.sun_path - 1);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd_, 8);
  }
  ~SilentSocket() { close(fd_); }
  const std::string& Path() const { return path_; }

private:
  TestFolder folder_;
  std::string path_;
  int fd_ = -1;
};

// Points CUPS_SERVER at the given server for as long as the object lives, then puts back the
// earlier value or removes the variable if there was none.
struct ServerOverride {
  explicit ServerOverride(const std::string& server) {
    // The value is copied into a string before setenv runs, because setenv may invalidate the
    // pointer getenv returned.
    if (const char* old = std::getenv("CUPS_SERVER")) old_ = old;
    setenv("CUPS_SERVER", server.c_str(), 1);
  }
  ~ServerOverride() {
    if (old_)
      setenv("CUPS_SERVER", old_->c_str(), 1);
    else
      unsetenv("CUPS_SERVER");
    // Refresh runs after the variable is restored, so the shared printer object stops holding
    // queues it read from the overriding server.
    Printer().Refresh();
  }
  std::optional<std::string> old_;
};

// Qt needs its application object before the painter can draw text, so EnsureApplication runs
// first.
std::string SmallPdf(const std::string& folder) {
  ui_bridge::EnsureApplication();
  const std::string path = folder + "/job.pdf";
  QPdfWriter writer(QString::fromStdString(path));
  writer.setPageSize(QPageSize(QPageSize::A4));
  QPainter painter(&writer);
  painter.drawText(100, 100, QStringLiteral("Probe"));
  // Ending the painter finishes the PDF before its path is handed out.
  painter.end();
  return path;
}

TEST(PrintersTest, TheServiceListsItsQueuesWithTheirBins) {
  // The assertions below expect Buero to be the default with three bins, and Ohne to be neither
  // default nor have bins.
  CupsScheduler cups({{"Buero", true, true}, {"Ohne", false, false}});
  // Without a running scheduler the test is skipped with the scheduler's reason, not failed.
  if (!cups.Running()) GTEST_SKIP() << cups.Why();
  const std::vector<TPrinterQueue> queues = QueryPrinterQueues();
  ASSERT_EQ(queues.size(), 2u);
  // The service may list the queues in either order, so each one is picked by its name.
  const TPrinterQueue& buero = queues[0].Name == "Buero" ? queues[0] : queues[1];
  const TPrinterQueue& ohne = queues[0].Name == "Buero" ? queues[1] : queues[0];
  EXPECT_EQ(buero.Name, "Buero");
  EXPECT_TRUE(buero.IsDefault);
  EXPECT_FALSE(buero.Network);
  EXPECT_EQ(buero.Bins.size(), 3u);
  EXPECT_EQ(ohne.Name, "Ohne");
  EXPECT_FALSE(ohne.IsDefault);
  EXPECT_TRUE(ohne.Bins.empty());
  // The papers each driver offers, with their sizes.
  const auto papers = [](const TPrinterQueue& queue) {
    std::map<AnsiString, std::pair<long, long>> sizes;
    for (const TPaper& p : queue.Papers)
      sizes[p.Name] = {std::lround(p.Size.WidthMM * 10), std::lround(p.Size.HeightMM * 10)};
    return sizes;
  };
  using Sizes = std::map<AnsiString, std::pair<long, long>>;
  EXPECT_EQ(papers(buero),
            (Sizes{{"A4", {2100, 2970}}, {"A5", {1480, 2100}}, {"Letter", {2159, 2794}}}));
  EXPECT_EQ(papers(ohne), (Sizes{{"A4", {2100, 2970}}, {"Letter", {2159, 2794}}}));

  TPrinter& printer = Printer();
  printer.Refresh();
  // With no chosen name, the printer falls back to the service's default queue.
  PrinterChoice().PrinterName.clear();
  EXPECT_EQ(printer.PrinterName(), "Buero"); // the service's default
  EXPECT_EQ(printer.Bins(), buero.Bins);
  EXPECT_EQ(printer.Papers().size(), 3u);
  // Switches to whichever of the two indexes is not current, so the test does not depend on where
  // Buero sits in the list.
  printer.SetPrinterIndex(printer.PrinterIndex() == 0 ? 1 : 0);
  EXPECT_EQ(printer.PrinterName(), "Ohne");
  EXPECT_TRUE(printer.Bins().empty());
  EXPECT_EQ(printer.Papers().size(), 2u);
  // A chosen printer the service no longer has falls back to its default.
  PrinterChoice().PrinterName = "Verschwunden";
  EXPECT_EQ(printer.PrinterName(), "Buero");

  // The printer set-up dialog offers the papers of the printer chosen in it.
  auto driver = TModalDriver::FromText(
      "TPrinterSetupDialog: set Printer=Buero; set Paper=A5; set Printer=Ohne; expect Paper~A4; "
      "click OK\n"
      "TPrinterSetupDialog: set Printer=Buero; set Paper=A5; click OK\n");
  // Each line of the script answers one Execute in turn; the first checks that switching to Ohne,
  // which has no A5, falls back to A4.
  driver->Install();
  TPrinterSetupDialog setup(nullptr);
  EXPECT_TRUE(setup.Execute());
  EXPECT_EQ(PrinterChoice().PrinterName, "Ohne");
  EXPECT_EQ(PrinterChoice().PaperName, "A4");
  EXPECT_TRUE(setup.Execute());
  EXPECT_EQ(PrinterChoice().PaperName, "A5");
  // A5 in portrait orientation is 148 mm wide.
  EXPECT_DOUBLE_EQ(printer.PageSizeMM().WidthMM, 148);
  driver->Uninstall();
  // Failures are read after Uninstall and reported as test failures.
  for (const AnsiString& failure : driver->Failures())
    ADD_FAILURE() << failure;
  // The choice and the printer are shared by every test, so both are reset to the service's
  // defaults.
  PrinterChoice() = TPrinterChoice();
  printer.Refresh();
}

TEST(PrintersTest, AJobReachesTheQueueAndWithoutServiceNothingIsSent) {
  CupsScheduler cups({{"Buero", true, true}});
  if (!cups.Running()) GTEST_SKIP() << cups.Why();
  TPrinter& printer = Printer();
  printer.Refresh();
  PrinterChoice().PrinterName = "Buero";
  // Picks the last bin, or no bin if the queue has none.
  printer.BinName = printer.Bins().empty() ? AnsiString() : printer.Bins().back();
  printer.SetPaperName("A5");
  const TestFolder jobs;
  const std::string folder = jobs.Native();
  const std::string pdf = SmallPdf(folder);
  // A positive result means the job was accepted; otherwise LastError is printed alongside the
  // failure.
  EXPECT_GT(printer.SubmitPdf(pdf, "Brief an Kunden", 2, true), 0) << printer.LastError;
  EXPECT_EQ(cups.WaitForOutput("Buero").substr(0, 5), "%PDF-");
  // The queue's filter was told the title, the copies, the collation and the bin.
  const std::string arguments = cups.JobArguments("Buero");
  EXPECT_EQ(arguments.substr(0, arguments.find('\n')), "Brief an Kunden");
  EXPECT_NE(arguments.find("\n2\n"), std::string::npos) << arguments;
  EXPECT_NE(arguments.find("collate"), std::string::npos) << arguments;
  EXPECT_NE(arguments.find("media-source=" + std::string(printer.BinName)), std::string::npos)
      << arguments;
  // The paper set by name appears as its media name: A5 is sent as iso_a5_148x210mm.
  EXPECT_NE(arguments.find("media=iso_a5_148x210mm"), std::string::npos) << arguments;
  // The shared printer state is put back before the service is switched away.
  printer.BinName.clear();
  printer.SetPaperName("A4");
  PrinterChoice().PrinterName.clear();
  {
    // This socket file is never created, so every connection to it fails.
    ServerOverride gone(folder + "/kein.sock");
    printer.Refresh();
    EXPECT_FALSE(printer.HasPrinters());
    // A result of 0 means nothing was sent, and LastError must say why.
    EXPECT_EQ(printer.SubmitPdf(pdf, "Brief", 1, false), 0);
    EXPECT_FALSE(printer.LastError.empty());
  }
}

TEST(PrintersTest, AServiceThatDoesNotAnswerGivesAnEmptyListAtOnce) {
  SilentSocket silent;
  ServerOverride server(silent.Path());
  const auto start = std::chrono::steady_clock::now();
  // The limit passed in makes the query give up on the silent socket and return an empty list.
  EXPECT_TRUE(QueryPrinterQueues(300).empty());
  // Without its own time limit the client would wait for the service's answer for minutes.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // The second override is destroyed first, so CUPS_SERVER goes back to the silent socket and then
  // to its earlier value.
  ServerOverride missing("/tmp/es-gibt-keinen-druckdienst.sock");
  EXPECT_TRUE(QueryPrinterQueues().empty());
}

TEST(PrintersTest, PaperSizesByName) {
  struct Case {
    const char* Name;
    double Width, Height;
  } cases[] = {{"A4", 210, 297}, {"a5", 148, 210}, {"Letter", 215.9, 279.4}, {"Unsinn", 210, 297}};
  for (const Case& c : cases) {
    const TPaperSize size = PaperSizeOf(c.Name);
    EXPECT_DOUBLE_EQ(size.WidthMM, c.Width) << c.Name;
    EXPECT_DOUBLE_EQ(size.HeightMM, c.Height) << c.Name;
  }
  struct Media {
    const char* Media;
    bool Known;
    const char* Name;
    double Width, Height;
  } media[] = {{"iso_a5_148x210mm", true, "A5", 148, 210},
               {"na_letter_8.5x11in", true, "Letter", 215.9, 279.4},
               {"A4", true, "A4", 210, 297},
               {"custom_90x140mm_90x140mm", true, "90x140mm", 90, 140},
               {"kein-papier", false, "", 0, 0},
               {"", false, "", 0, 0}};
  for (const Media& m : media) {
    TPaper paper;
    ASSERT_EQ(PaperOfMedia(m.Media, paper), m.Known) << m.Media;
    if (!m.Known) continue;
    EXPECT_EQ(paper.Name, m.Name);
    EXPECT_NEAR(paper.Size.WidthMM, m.Width, 0.01) << m.Media;
    EXPECT_NEAR(paper.Size.HeightMM, m.Height, 0.01) << m.Media;
  }
  Printer().SetPaperName("A5");
  // Landscape orientation swaps the sides, so A5 becomes 210 mm wide; portrait and A4 are restored
  // afterwards because the printer is shared.
  Printer().SetOrientation(poLandscape);
  EXPECT_DOUBLE_EQ(Printer().PageSizeMM().WidthMM, 210);
  Printer().SetOrientation(poPortrait);
  Printer().SetPaperName("A4");
}

} // namespace

// The print library (and the score of libraries it brings) is opened by the first query, not by
// every program with windows.
TEST(PrintersTest, ThePrintLibraryIsOpenedByTheFirstQuery) {
  // The query goes to a missing server, so it fails quickly but must still load the library.
  ExpectOpenedOnFirstUse(printers_cups::kRuntimeLibrary, [] {
    ServerOverride missing("/tmp/es-gibt-keinen-druckdienst.sock");
    QueryPrinterQueues(100);
  });
  // Loading under a library name that does not exist must be reported as a missing library.
  ExpectMissingLibraryNamed(printers_cups::Load, "libcups-absent.so.2");
}

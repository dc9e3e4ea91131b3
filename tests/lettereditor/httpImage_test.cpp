/*
 * Tests the download of a picture from a URL into a new temp file. A local HTTP server answers set
 * paths, the fixture points TMPDIR at a scratch folder, and each test checks the name handed back,
 * the bytes written, the server's hit count and the status texts sent to a TOnHTTPDownload sink.
 * The size and time limits are globals that tests lower and restore. Downloads between
 * BeginDownloadSession and EndDownloadSession share one time limit and a cancelled state, and
 * TearDown pumps the event loop and expects no thread still live.
 */
#include "lettereditor/http/httpImage.h"

#include "platform/rtl/Files.h"
#include "platform/rtl/Maths.h"
#include "platform/ui/ModalDriver.h"
#include "tests/lettereditor/support/LocalHttpServer.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Records each status text; onFirst runs before the first text is stored, which lets a test act,
// by pressing Escape or showing a message box, while the download is still waiting.
struct StatusLog : TOnHTTPDownload {
  std::vector<std::string> texts;
  std::function<void()> onFirst;
  void ShowStatus(const AnsiString& text) override {
    if (texts.empty() && onFirst) onFirst();
    texts.push_back(text);
  }
};

// Reads the file as raw bytes; a file that cannot be opened yields an empty string, because the
// stream iterator starts at its end.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Downloads go to a folder of the test's own, set as the temp folder.
struct DownloadFixture : ::testing::Test {
  LocalHttpServer server;
  const TestFolder home;
  const fs::path folder = home.Native();
  std::string oldTemp;
  // Taken when the fixture is built, so TearDown restores the time limit whatever the test set it
  // to.
  unsigned oldLimit = HTTPDownloadTimeLimit;

  void SetUp() override {
    // An empty oldTemp stands for an unset TMPDIR, so TearDown then unsets it rather than setting
    // it to an empty value.
    if (const char* t = std::getenv("TMPDIR")) oldTemp = t;
    setenv("TMPDIR", folder.c_str(), 1);
  }
  void TearDown() override {
    HTTPDownloadTimeLimit = oldLimit;
    if (oldTemp.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", oldTemp.c_str(), 1);
    Application()->ProcessMessages(); // the released host forms go, and with them their threads
    EXPECT_EQ(TacCustomThread::LiveThreads(), 0);
  }
};

TEST_F(DownloadFixture, APictureLandsInANewTempFileNamedAfterItsExtension) {
  const std::string gif = "GIF89a\x01\x00\x01\x00\x00\x00\x00;";
  server.Answer("/bilder/Bild.GIF", {200, "image/gif", gif});
  StatusLog log;
  AnsiString file;
  HTTPDownloadToTempFile(server.Url("/bilder/Bild.GIF"), &log, file);
  const std::string native = ToNativePath(file);
  // The name must be folder + "/tmp" + digits + ".gif"; for folder/tmp48213.gif the middle part is
  // "48213", which the next checks require to be non-empty and all digits.
  const std::string prefix = folder.string() + "/tmp";
  ASSERT_EQ(native.substr(0, prefix.size()), prefix);
  ASSERT_EQ(native.substr(native.size() - 4), ".gif");
  const std::string number = native.substr(prefix.size(), native.size() - prefix.size() - 4);
  EXPECT_FALSE(number.empty());
  EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << native;
  EXPECT_EQ(ReadAll(native), gif);
  EXPECT_EQ(server.Hits("/bilder/Bild.GIF"), 1);
  ASSERT_FALSE(log.texts.empty());
  // An empty last status text shows the status line was cleared when the download ended.
  EXPECT_EQ(log.texts.back(), "");
  DeleteFile(file);
}

TEST_F(DownloadFixture, AFailedOrEndlessDownloadGivesAnEmptyName) {
  struct Case {
    const char* name;
    LocalHttpAnswer answer;
    bool unreachable;
  };
  const Case cases[] = {
      {"404", {404, "text/html", "nix"}, false},
      {"unreachable port", {}, true},
      {"short body", {200, "image/png", "PNG", {}, 50}, false},
      // Headers and a little data, then silence: the wait's time limit ends it.
      {"slow server", {200, "image/png", std::string(500, 'p'), {}, -1, 10}, false},
  };
  // Lowered so the slow-server case ends soon instead of waiting out the usual limit.
  HTTPDownloadTimeLimit = 700;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.Answer("/p.png", c.answer);
    const std::string url =
        c.unreachable
            ? "http://127.0.0.1:" + std::to_string(LocalHttpServer::UnusedPort()) + "/p.png"
            : server.Url("/p.png");
    StatusLog log;
    // Preset to a non-empty value so the check proves a failed download clears the name.
    AnsiString file = "stale";
    HTTPDownloadToTempFile(url, &log, file);
    EXPECT_EQ(file, "");
    ASSERT_FALSE(log.texts.empty());
    EXPECT_EQ(log.texts.back(), "");
  }
  // No download file is left behind (Qt may put its runtime folder into the temp folder too).
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_NE(entry.path().filename().string().rfind("tmp", 0), 0u) << entry.path();
}

TEST_F(DownloadFixture, APictureLargerThanTheLimitIsGivenUp) {
  const std::int64_t oldSize = HTTPDownloadSizeLimit;
  // 4096 lies between the 4000-byte picture that must still come and the bodies that must be given
  // up.
  HTTPDownloadSizeLimit = 4096;
  struct Case {
    const char* name;
    LocalHttpAnswer answer;
  };
  const Case cases[] = {
      // No length said: the body is read until it passes the limit.
      {"keeps sending", {200, "image/png", std::string(200000, 'p'), {}, -2}},
      // A length beyond the limit, then silence: given up at once, not at the time limit.
      {"says too large", {200, "image/png", std::string(100, 'p'), {}, 3000000000LL, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.Answer("/gross.png", c.answer);
    StatusLog log;
    AnsiString file = "stale";
    HTTPDownloadToTempFile(server.Url("/gross.png"), &log, file);
    EXPECT_EQ(file, "");
  }
  // Within the limit a picture still comes.
  server.Answer("/klein.png", {200, "image/png", std::string(4000, 'p')});
  AnsiString file;
  HTTPDownloadToTempFile(server.Url("/klein.png"), nullptr, file);
  EXPECT_NE(file, "");
  DeleteFile(file);
  HTTPDownloadSizeLimit = oldSize;
}

TEST_F(DownloadFixture, ADocumentsDownloadsShareOneTimeLimit) {
  const unsigned oldDocument = HTTPDocumentTimeLimit;
  // The document limit of 700 is far below the per-download 600000, so only the shared session
  // limit can end the stalled /a.png.
  HTTPDocumentTimeLimit = 700;
  HTTPDownloadTimeLimit = 600000;
  server.Answer("/a.png", {200, "image/png", std::string(500, 'p'), {}, -1, 10});
  server.Answer("/b.png", {200, "image/png", "PNG"});
  BeginDownloadSession();
  AnsiString first = "stale", second = "stale";
  HTTPDownloadToTempFile(server.Url("/a.png"), nullptr, first);
  // The document's time is used up: the next picture is not even asked for.
  HTTPDownloadToTempFile(server.Url("/b.png"), nullptr, second);
  EndDownloadSession();
  EXPECT_EQ(first, "");
  EXPECT_EQ(second, "");
  // No hit proves the second picture was never requested once the session's time was used up.
  EXPECT_EQ(server.Hits("/b.png"), 0);
  // Outside a session the limit of one download holds alone.
  AnsiString third;
  HTTPDownloadToTempFile(server.Url("/b.png"), nullptr, third);
  EXPECT_NE(third, "");
  DeleteFile(third);
  HTTPDocumentTimeLimit = oldDocument;
}

TEST_F(DownloadFixture, EscapeStopsTheDownloadsOfTheDocument) {
  HTTPDownloadTimeLimit = 600000;
  server.Answer("/a.png", {200, "image/png", std::string(500, 'p'), {}, -1, 10});
  server.Answer("/b.png", {200, "image/png", "PNG"});
  TForm window(nullptr);
  window.Show();
  BeginDownloadSession();
  StatusLog log;
  // Escape goes to the shown window while the first download waits, since onFirst fires at its
  // first status text.
  log.onFirst = [&] { ui_input::Key(&window, VK_ESCAPE); };
  AnsiString first = "stale", second = "stale";
  HTTPDownloadToTempFile(server.Url("/a.png"), &log, first);
  EXPECT_TRUE(DownloadsCancelled());
  HTTPDownloadToTempFile(server.Url("/b.png"), nullptr, second);
  EndDownloadSession();
  // Ending the session clears the cancelled state, so later downloads are not stopped by it.
  EXPECT_FALSE(DownloadsCancelled());
  EXPECT_EQ(first, "");
  EXPECT_EQ(second, "");
  EXPECT_EQ(server.Hits("/b.png"), 0);
}

TEST_F(DownloadFixture, TheTempFileIsCreatedExclusively) {
  // The name the download tries first, taken by a link to another file beforehand.
  const std::uint32_t seed = RandSeed;
  const std::int32_t first = Random(0x3FFFFFFF) + 1;
  RandSeed = seed;
  const fs::path victim = folder / "victim.txt";
  std::ofstream(victim) << "keep me";
  const fs::path trap = folder / ("tmp" + std::to_string(first) + ".png");
  fs::create_symlink(victim, trap);
  server.Answer("/x.png", {200, "image/png", "PNGBYTES"});
  AnsiString file;
  HTTPDownloadToTempFile(server.Url("/x.png"), nullptr, file);
  // The target of the link keeps its text and the returned name differs, so the download did not
  // write through the existing link.
  EXPECT_EQ(ReadAll(victim.string()), "keep me");
  EXPECT_NE(ToNativePath(file), trap.string());
  EXPECT_EQ(ReadAll(ToNativePath(file)), "PNGBYTES");
}

TEST_F(DownloadFixture, MessageBoxesDuringTheWaitAreAnswered) {
  server.Answer("/m.jpg", {200, "image/jpeg", "JPEG"});
  // The driver expects one message box whose text matches "Bitte warten" and answers it with 1.
  auto driver = TModalDriver::FromText("MessageBox: expect Text~Bitte warten; result 1\n");
  driver->Install();
  int answer = 0;
  StatusLog log;
  // Shown from inside the wait; an answer of 1 and a complete file prove the box was answered and
  // the download still finished.
  log.onFirst = [&] { answer = Application()->MessageBox("Bitte warten", "Download", 0); };
  AnsiString file;
  HTTPDownloadToTempFile(server.Url("/m.jpg"), &log, file);
  EXPECT_EQ(answer, 1);
  EXPECT_TRUE(driver->Succeeded());
  EXPECT_EQ(ReadAll(ToNativePath(file)), "JPEG");
}

TEST(DownloadFileExtension, KeepsDigitsLettersAndDotsLowerCased) {
  // Only digits, letters and dots after the last dot are kept and lowercased: "show.php?id=7"
  // keeps ".php", drops "?" and "=", giving ".phpid7". In "C:\bilder\logo" the last of the three
  // marks is a backslash, so there is no extension.
  const std::pair<const char*, const char*> table[] = {
      {"http://h/bild.gif", ".gif"}, {"http://h/show.php?id=7", ".phpid7"},
      {"http://h/FOTO.JPG", ".jpg"}, {"http://h/a.Png", ".png"},
      {"http://host", ""}, // the last of ".", "\" and ":" is the scheme's colon
      {"C:\\bilder\\logo", ""},
  };
  for (auto [url, ext] : table)
    EXPECT_EQ(DownloadFileExtension(url), ext) << url;
}

} // namespace

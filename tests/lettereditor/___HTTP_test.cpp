/*
 * Tests T___HTTP against a LocalHttpServer, with Recorder logging in order every event a run fires
 * and the body or status it carries. Read(true) returns once the run is over. Read(false) returns
 * at once, and the test polls Busy or a flag with WaitFor. TearDown destroys the component first
 * and then requires that no TacCustomThread is alive, so every test also checks that its worker
 * ended. Free tests cover PrepareRequestURL, ParseHttpDate and the deferred loading of the curl
 * library.
 */
#include "lettereditor/http/___HTTP.h"

#include "lettereditor/http/CurlLoader.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Forms.h"
#include "tests/lettereditor/support/LocalHttpServer.h"
#include "tests/support/LibraryOnFirstUse.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <new>
#include <thread>

namespace {

using namespace std::chrono_literals;

// What one run reported, in order.
struct Recorder {
  // Done is logged with its content type and size, e.g. "Done image/png 10".
  std::vector<std::string> events;
  std::string body;
  int errorCode = 0;
  std::vector<std::string> redirects;

  // Replaces every handler on the component, so reattaching to a new Recorder drops the old one's
  // hooks.
  void Attach(T___HTTP& http) {
    http.OnDone =
        TacDoneEvent(this, [this](TObject*, const AnsiString& type, int size, TStream* s) {
          events.push_back("Done " + type + " " + std::to_string(size));
          body = Contents(s);
        });
    http.OnHTTPError = TacHTTPErrorEvent(this, [this](TObject*, int code, TStream* s) {
      events.push_back("HTTPError");
      errorCode = code;
      body = Contents(s);
    });
    http.OnConnLost = TacConnLostEvent(this, [this](TObject*, const AnsiString&, int, int,
                                                    TStream*) { events.push_back("ConnLost"); });
    http.OnHostUnreachable =
        TNotifyEvent(this, [this](TObject*) { events.push_back("HostUnreachable"); });
    http.OnAnyError = TNotifyEvent(this, [this](TObject*) { events.push_back("AnyError"); });
    http.OnAborted = TNotifyEvent(this, [this](TObject*) { events.push_back("Aborted"); });
    http.OnRedirected = TacRedirectedEvent(
        this, [this](TObject*, const AnsiString& url) { redirects.push_back(url); });
  }
  static std::string Contents(TStream* s) {
    if (s == nullptr) return "<none>";
    std::string text(static_cast<size_t>(s->Size()), '\0');
    // The position is reset so the whole stream is read whatever its current position.
    s->SetPosition(0);
    s->Read(text.data(), s->Size());
    return text;
  }
};

struct HttpFixture : ::testing::Test {
  LocalHttpServer server;
  std::unique_ptr<T___HTTP> http = std::make_unique<T___HTTP>(nullptr);
  Recorder record;
  void SetUp() override {
    http->Proxy.AccessType = atDirect;
    record.Attach(*http);
  }
  void TearDown() override {
    // The component is destroyed before the thread count is checked, giving its destructor the
    // chance to end the worker.
    http.reset();
    EXPECT_EQ(TacCustomThread::LiveThreads(), 0);
  }
  // Starts a transfer that sends its body slowly, in the background; true once it has begun.
  bool StartSlowTransfer() {
    server.Answer("/slow", {200, "image/jpeg", std::string(1000, 'j'), {}, -1, 100});
    http->URL = server.Url("/slow");
    http->OnProgress =
        TacProgressEvent(nullptr, [this](TObject*, const AnsiString&, int, int, int, int,
                                         std::uint8_t, float, TStream*) { progressed = true; });
    http->Read(false);
    // True once the first progress event has arrived, i.e. bytes are flowing.
    return WaitFor([this] { return progressed; });
  }
  bool progressed = false;
};

TEST_F(HttpFixture, FetchesABodyOnTheWorkerAndRefusesASecondRunWhileBusy) {
  server.Answer("/logo.png", {200, "image/png", std::string("\x89PNG\r\n\x1a\n\0\x01", 10)});
  http->URL = server.Url("/logo.png");
  std::thread::id progressThread;
  int lastPercent = -1;
  http->OnProgress = TacProgressEvent(nullptr, [&](TObject*, const AnsiString&, int, int, int, int,
                                                   std::uint8_t percent, float, TStream*) {
    progressThread = std::this_thread::get_id();
    lastPercent = percent;
  });
  EXPECT_TRUE(http->Read(false));
  EXPECT_TRUE(http->Busy());
  // A second Read while the first is busy is refused.
  EXPECT_FALSE(http->Read(false));
  ASSERT_TRUE(WaitFor([&] { return !http->Busy(); }));
  EXPECT_EQ(record.events, std::vector<std::string>{"Done image/png 10"});
  EXPECT_EQ(record.body, std::string("\x89PNG\r\n\x1a\n\0\x01", 10));
  // Progress is delivered on the test's own thread although the transfer runs on the worker.
  EXPECT_EQ(progressThread, std::this_thread::get_id());
  EXPECT_EQ(lastPercent, 100);
  // One hit shows the refused Read never reached the server.
  EXPECT_EQ(server.Hits("/logo.png"), 1);
}

TEST_F(HttpFixture, FailuresReachTheirEventAndThenOnAnyError) {
  struct Case {
    const char* name;
    LocalHttpAnswer answer;
    bool unreachable;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"404", {404, "text/html", "missing"}, false, {"HTTPError", "AnyError"}},
      {"unreachable port", {}, true, {"HostUnreachable", "AnyError"}},
      {"short body", {200, "image/gif", "GIF89a", {}, 100}, false, {"ConnLost", "AnyError"}},
      // A length nobody can reserve: the buffer grows with what arrives instead.
      {"absurd length",
       {200, "image/gif", "GIF89a", {}, 999999999999999LL},
       false,
       {"ConnLost", "AnyError"}},
  };
  // Each case gets a fresh Recorder so events of earlier cases do not mix in.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    record = Recorder();
    record.Attach(*http);
    server.Answer("/case", c.answer);
    // The unreachable case aims at a port with no listener.
    http->URL = c.unreachable
                    ? "http://127.0.0.1:" + std::to_string(LocalHttpServer::UnusedPort()) + "/case"
                    : server.Url("/case");
    EXPECT_TRUE(http->Read(true));
    EXPECT_FALSE(http->Busy());
    EXPECT_EQ(record.events, c.events);
  }
  // The last case's fresh Recorder saw no HTTP error, so its code stays 0.
  EXPECT_EQ(record.errorCode, 0);
}

TEST_F(HttpFixture, A404CarriesItsStatusAndBody) {
  server.Answer("/gone", {404, "text/html", "<p>weg</p>"});
  http->URL = server.Url("/gone");
  http->Read(true);
  EXPECT_EQ(record.errorCode, 404);
  EXPECT_EQ(record.body, "<p>weg</p>");
  EXPECT_EQ(http->StatusCode(), 404);
}

TEST_F(HttpFixture, RedirectsAreFollowedToWebAddressesOnly) {
  server.Answer("/old", {302, "text/html", "", {"Location: /new.png"}});
  server.Answer("/new.png", {200, "image/png", "PNGDATA"});
  // This redirect points at a local file rather than a web address.
  server.Answer("/sneaky", {302, "text/html", "", {"Location: file:///etc/passwd"}});
  http->URL = server.Url("/old");
  http->Read(true);
  EXPECT_EQ(record.events, std::vector<std::string>{"Done image/png 7"});
  EXPECT_EQ(record.body, "PNGDATA");
  EXPECT_EQ(record.redirects, std::vector<std::string>{"/new.png"});

  record = Recorder();
  record.Attach(*http);
  http->URL = server.Url("/sneaky");
  http->Read(true);
  // The refused redirect is reported as an HTTP error with status 302, and no file contents reach
  // the body.
  EXPECT_EQ(record.events, (std::vector<std::string>{"HTTPError", "AnyError"}));
  EXPECT_EQ(record.errorCode, 302);
  EXPECT_EQ(record.body.find("root:"), std::string::npos);
}

TEST_F(HttpFixture, TheRequestCarriesTheSchemeAndAnEscapedQuery) {
  server.Answer("/q", {200, "text/plain", "ok"});
  http->URL = "127.0.0.1:" + std::to_string(server.Port()) + "/q?name=a b&x=1+2";
  http->Read(true);
  EXPECT_EQ(record.events, std::vector<std::string>{"Done text/plain 2"});
  EXPECT_EQ(server.Targets(), std::vector<std::string>{"/q?name=a%20b&x=1%2B2"});
}

TEST_F(HttpFixture, ABodyWithoutLengthSucceedsWithZeroPercent) {
  server.Answer("/stream", {200, "text/plain", "no length here", {}, -2});
  http->URL = server.Url("/stream");
  std::vector<int> percents;
  http->OnProgress = TacProgressEvent(nullptr, [&](TObject*, const AnsiString&, int size, int, int,
                                                   int, std::uint8_t percent, float, TStream*) {
    // Without a length the reported size is 0, and so the percentage stays 0.
    EXPECT_EQ(size, 0);
    percents.push_back(percent);
  });
  http->Read(true);
  EXPECT_EQ(record.events, std::vector<std::string>{"Done text/plain 14"});
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.back(), 0);
}

TEST_F(HttpFixture, ACancelledTransferEndsWithoutAnyFurtherEvent) {
  ASSERT_TRUE(StartSlowTransfer());
  // Busy is false right after Cancel. Pumping messages afterwards shows that no late event is
  // delivered.
  http->Cancel();
  EXPECT_FALSE(http->Busy());
  for (int i = 0; i < 10; ++i)
    Application()->HandleMessage(20);
  EXPECT_TRUE(record.events.empty());
  // A new run starts at once on a fresh thread.
  server.Answer("/fast", {200, "text/plain", "fast"});
  http->URL = server.Url("/fast");
  http->Read(true);
  EXPECT_EQ(record.events, std::vector<std::string>{"Done text/plain 4"});
}

TEST_F(HttpFixture, AStopRequestEndsTheRunWithOnAborted) {
  ASSERT_TRUE(StartSlowTransfer());
  // A stop request on the worker thread ends the run with Aborted as its only event.
  http->Worker()->Terminate(false);
  ASSERT_TRUE(WaitFor([&] { return !http->Busy(); }));
  EXPECT_EQ(record.events, std::vector<std::string>{"Aborted"});
}

TEST_F(HttpFixture, FreeingTheComponentDuringATransferStopsItsThread) {
  server.Answer("/slow", {200, "image/jpeg", std::string(1000, 'j'), {}, -1, 10});
  http->URL = server.Url("/slow");
  http->Read(false);
  // Waits until the server is holding the transfer open, so the component is freed mid-transfer.
  ASSERT_TRUE(WaitFor([&] { return server.Stalled() == 1; }));
  http.reset(); // TearDown checks that no thread is left
  Application()->ProcessMessages();
  EXPECT_TRUE(record.events.empty());
}

// The bad_alloc thrown in a handler on the worker is turned into AnyError as the first event, and
// the component is left idle.
TEST_F(HttpFixture, AnAllocationFailureOnTheWorkerIsReportedNotFatal) {
  server.Answer("/old", {302, "text/html", "", {"Location: /new"}});
  server.Answer("/new", {200, "text/plain", "x"});
  http->OnRedirected =
      TacRedirectedEvent(nullptr, [](TObject*, const AnsiString&) { throw std::bad_alloc(); });
  http->URL = server.Url("/old");
  http->Read(true);
  ASSERT_FALSE(record.events.empty());
  EXPECT_EQ(record.events.front(), "AnyError");
  EXPECT_FALSE(http->Busy());
}

TEST_F(HttpFixture, AHeaderHandlerCanStopTheRun) {
  server.Answer("/h", {200,
                       "text/plain",
                       "body",
                       {"ETag: \"abc\"", "Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT"}});
  http->URL = server.Url("/h");
  AnsiString etag;
  double modified = 0;
  bool interrupted = false;
  http->OnHeaderInfo = TacHeaderInfoEvent(
      nullptr, [&](TObject*, int status, const AnsiString& raw, const AnsiString&,
                   const AnsiString&, const AnsiString&, int length, const AnsiString&, TDateTime,
                   TDateTime lastModified, TDateTime, const AnsiString& tag, bool& carryOn) {
        EXPECT_EQ(status, 200);
        EXPECT_EQ(length, 4);
        EXPECT_NE(raw.find("Content-Type: text/plain\r\n"), AnsiString::npos);
        etag = tag;
        modified = lastModified;
        // Clearing carryOn stops the run. OnDoneInterrupted fires instead of Done.
        carryOn = false;
      });
  http->OnDoneInterrupted = TNotifyEvent(nullptr, [&](TObject*) { interrupted = true; });
  http->Read(true);
  EXPECT_TRUE(interrupted);
  EXPECT_TRUE(record.events.empty());
  EXPECT_EQ(etag, "\"abc\"");
  // The bounds allow for the local time-zone shift of the parsed date.
  EXPECT_GT(modified, EncodeDate(1994, 11, 5));
  EXPECT_LT(modified, EncodeDate(1994, 11, 8));
}

TEST(PrepareRequestURL, AddsTheSchemeAndEscapesTheQuery) {
  const std::pair<const char*, const char*> table[] = {
      {"example.org/a.gif", "http://example.org/a.gif"},
      {"http://h/p?a b", "http://h/p?a%20b"},
      {"http://h/p?a%20b", "http://h/p?a%20b"}, // an escape already there is not doubled
      {"http://h/p?x=<1>*2#3", "http://h/p?x=%3C1%3E%2A2%233"},
      {"https://h/p#frag", "https://h/p"},
      {"http://h/p?\xE4", "http://h/p?%E4"},
  };
  // Each row maps an input to the expected URL. A fragment is dropped, and a byte above 127 is
  // percent-escaped.
  for (auto [in, out] : table)
    EXPECT_EQ(PrepareRequestURL(in), out) << in;
}

// The HTTP library (and the score of libraries it brings) is opened by the first transfer, on the
// worker thread, not by every program with a letter editor.
TEST_F(HttpFixture, TheLibraryIsOpenedByTheFirstTransfer) {
  server.Answer("/a", {200, "text/plain", "x"});
  http->URL = server.Url("/a");
  ExpectOpenedOnFirstUse(http_curl::kRuntimeLibrary, [this] {
    http->Read(true);
    // _Exit ends the process at once, without destructors or test-framework handlers.
    if (record.events != std::vector<std::string>{"Done text/plain 1"}) std::_Exit(3);
  });
  // Loading fails under the given library name when that file is absent.
  ExpectMissingLibraryNamed(http_curl::Load, "libcurl-absent.so.4");
}

TEST(ParseHttpDate, ReadsTheCommonFormsAndRejectsTheRest) {
  std::tm probe{};
  probe.tm_year = 94;
  probe.tm_mon = 10;
  probe.tm_mday = 6;
  probe.tm_hour = 8;
  probe.tm_min = 49;
  probe.tm_sec = 37;
  // timegm reads the broken-down time as UTC. localtime_r turns that instant into local time,
  // which is the form ParseHttpDate is expected to return.
  const std::time_t instant = timegm(&probe);
  std::tm local{};
  localtime_r(&instant, &local);
  // Day number plus the fraction of the day, e.g. 08:49:37 in UTC is 31777 s / 86400 ≈ 0.3678,
  // shifted by the local offset.
  const double expected = EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
                          (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
  // The offset forms name the same instant: 09:49:37 +0100 and 07:49:37 -0100 are both 08:49:37
  // UTC.
  for (const char* text :
       {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT", "Nov 06 1994 08:49:37",
        "Sun, 06 Nov 1994 09:49:37 +0100", "Sun, 06 Nov 1994 07:49:37 -0100"})
    EXPECT_NEAR(ParseHttpDate(text), expected, 1e-6) << text;
  // Empty text, words, an impossible day and an unknown month all yield 0.
  for (const char* text : {"", "gestern", "Sun, 32 Nov 1994 08:49:37 GMT", "06 Foo 1994"})
    EXPECT_EQ(ParseHttpDate(text), 0) << text;
}

} // namespace

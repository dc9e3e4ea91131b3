// The HTTP client over HTTPS against a local TLS server (Python's http.server behind the
// test-only certificate of fixtures/tls): with the authority's file the body arrives; without
// it, or for a name the certificate does not cover, the run fails cleanly with the client's
// error events and leaves no thread behind.
#include "lettereditor/http/___HTTP.h"

#include "platform/rtl/Files.h"
#include "platform/ui/Forms.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

namespace {

const char* const kServer = R"(
import http.server, ssl, sys
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = b"sicher"
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
class Server(http.server.ThreadingHTTPServer):
    def handle_error(self, request, address):
        pass  # refused handshakes are what the test wants
server = Server(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[1], sys.argv[2])
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)";

class HttpsTest : public ::testing::Test {
protected:
  void SetUp() override {
    const QString tls = QStringLiteral(RP_TEST_DIR "/fixtures/tls/");
    server_.start("python3", {"-c", kServer, tls + "server.pem", tls + "server.key"});
    ASSERT_TRUE(server_.waitForStarted(10000));
    ASSERT_TRUE(server_.waitForReadyRead(10000)) << server_.readAllStandardError().toStdString();
    port_ = server_.readLine().trimmed().toInt();
    ASSERT_GT(port_, 0);
    http_->Proxy.AccessType = atDirect;
    http_->OnDone = TacDoneEvent(nullptr, [this](TObject*, const AnsiString&, int, TStream* s) {
      events_.push_back("Done");
      body_.assign(static_cast<size_t>(s->Size()), '\0');
      s->SetPosition(0);
      s->Read(body_.data(), s->Size());
    });
    http_->OnHostUnreachable =
        TNotifyEvent(nullptr, [this](TObject*) { events_.push_back("HostUnreachable"); });
    http_->OnConnLost =
        TacConnLostEvent(nullptr, [this](TObject*, const AnsiString&, int, int, TStream*) {
          events_.push_back("ConnLost");
        });
    http_->OnAnyError = TNotifyEvent(nullptr, [this](TObject*) { events_.push_back("AnyError"); });
  }
  void TearDown() override {
    http_.reset();
    EXPECT_EQ(TacCustomThread::LiveThreads(), 0);
    server_.kill();
    server_.waitForFinished(5000);
  }
  std::string Url(const char* host) const {
    return "https://" + std::string(host) + ":" + std::to_string(port_) + "/brief.txt";
  }

  QProcess server_;
  int port_ = 0;
  std::unique_ptr<T___HTTP> http_ = std::make_unique<T___HTTP>(nullptr);
  std::vector<std::string> events_;
  std::string body_;
};

TEST_F(HttpsTest, TheBodyArrivesOnlyFromACertifiedServer) {
  // The system's authorities do not know the test's: the run fails and says so.
  http_->URL = Url("127.0.0.1");
  EXPECT_TRUE(http_->Read(true));
  EXPECT_FALSE(http_->Success());
  ASSERT_FALSE(events_.empty());
  EXPECT_EQ(events_.back(), "AnyError");
  EXPECT_TRUE(body_.empty());

  events_.clear();
  http_->CAFile = FromNativePath(RP_TEST_DIR "/fixtures/tls/ca.pem");
  EXPECT_TRUE(http_->Read(true));
  EXPECT_TRUE(http_->Success());
  EXPECT_EQ(events_, std::vector<std::string>{"Done"});
  EXPECT_EQ(body_, "sicher");

  // The certificate names 127.0.0.1, not "localhost": the host check refuses it.
  events_.clear();
  body_.clear();
  http_->URL = Url("localhost");
  EXPECT_TRUE(http_->Read(true));
  EXPECT_FALSE(http_->Success());
  ASSERT_FALSE(events_.empty());
  EXPECT_EQ(events_.back(), "AnyError");
  EXPECT_TRUE(body_.empty());
}

} // namespace

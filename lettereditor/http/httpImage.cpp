#include "lettereditor/http/httpImage.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Maths.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

unsigned HTTPDownloadTimeLimit = 60000;
std::int64_t HTTPDownloadSizeLimit = 64LL * 1024 * 1024;
unsigned HTTPDocumentTimeLimit = 60000;

RP_IMPLEMENT_CLASS(TOnHTTPDownload, TObject) {}

void TOnHTTPDownload::ShowStatus(const AnsiString&) {}

namespace {

const AnsiString& StatusText(const char* utf8) {
  // Each status text is converted once.
  static std::vector<std::pair<const char*, AnsiString>> texts;
  for (const auto& entry : texts)
    if (entry.first == utf8) return entry.second;
  texts.emplace_back(utf8, Utf8ToAnsi(utf8));
  return texts.back().second;
}

constexpr const char* kDone = "Download beendet";
constexpr const char* kAborted = "Abbruch";
constexpr const char* kConnectionLost = "Verbindung verloren";
constexpr const char* kNotFound = "URL nicht gefunden";
constexpr const char* kHttpError = "HTTP Fehler";

// A new file "tmp" + number + extension in the temp folder, created exclusively (a name someone
// else made meanwhile is never opened). Returns the open descriptor, -1 when none could be made.
int CreateDownloadFile(const AnsiString& extension, AnsiString& name) {
  const AnsiString base = GetTempDir() + "tmp";
  std::int64_t number = Random(0x3FFFFFFF);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    ++number;
    const AnsiString candidate = base + std::to_string(number) + extension;
    const int fd = open(ToNativePath(candidate).c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      name = candidate;
      return fd;
    }
    if (errno != EEXIST && errno != EINTR) return -1;
  }
  return -1;
}

struct DownloadSession {
  bool Active = false;
  bool Cancelled = false;
  std::chrono::steady_clock::time_point Deadline;
  int Filter = -1;
};

DownloadSession& Session() {
  static DownloadSession session;
  return session;
}

} // namespace

void BeginDownloadSession() {
  DownloadSession& s = Session();
  if (s.Active) return;
  s.Active = true;
  s.Cancelled = false;
  s.Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(HTTPDocumentTimeLimit);
  // Escape while pictures are fetched stops the downloads, not the dialog or the editor.
  s.Filter = Application()->AddMessageFilter([](TMsg& msg) {
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE && Session().Active) {
      CancelDownloads();
      msg.message = WM_NULL;
    }
  });
}

void EndDownloadSession() {
  DownloadSession& s = Session();
  if (!s.Active) return;
  Application()->RemoveMessageFilter(s.Filter);
  s = DownloadSession();
}

void CancelDownloads() {
  Session().Cancelled = true;
}

bool DownloadsCancelled() {
  return Session().Cancelled;
}

AnsiString DownloadFileExtension(const AnsiString& URL) {
  const size_t at = URL.find_last_of(".\\:");
  if (at == AnsiString::npos || URL[at] != '.') return AnsiString();
  static const std::string kKept = "01234567890abcdefghijklmnopqrstuvwxyz.";
  AnsiString result;
  for (size_t i = at; i < URL.size(); ++i) {
    char c = URL[i];
    // Upper-case letters count as their lower-case form, so ".JPG" stays a JPEG's extension.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (kKept.find(c) != std::string::npos) result += c;
  }
  return result;
}

RP_IMPLEMENT_CLASS(TFHTMLRequestImages, TForm) {}

TFHTMLRequestImages::TFHTMLRequestImages(TComponent* owner) : TForm(owner) {
  SetBounds(Left(), Top(), 118, 97);
  Font()->SetName("MS Sans Serif");
  HTTP = new T___HTTP(this);
  FormCreate(this);
}

void TFHTMLRequestImages::FormCreate(TObject*) {
  Done = false;
  HTTP->AcceptTypes = "*/*";
  HTTP->Agent = "Revariz 8472";
  HTTP->OnDone = TacDoneEvent(this, &TFHTMLRequestImages::HTTPDone);
  HTTP->OnProgress = TacProgressEvent(this, &TFHTMLRequestImages::HTTPProgress);
  HTTP->OnAborted = TNotifyEvent(this, [this](TObject*) { Finished(kAborted); });
  HTTP->OnConnLost = TacConnLostEvent(
      this, [this](TObject*, const AnsiString&, int, int, TStream*) { Finished(kConnectionLost); });
  HTTP->OnHostUnreachable = TNotifyEvent(this, [this](TObject*) { Finished(kNotFound); });
  HTTP->OnHTTPError =
      TacHTTPErrorEvent(this, [this](TObject*, int, TStream*) { Finished(kHttpError); });
  // Every other end of a run (an output-file error, a stopped header, an exception on the
  // worker) reports OnAnyError: the wait ends there too instead of running on for ever.
  HTTP->OnAnyError = TNotifyEvent(this, [this](TObject*) { Done = true; });
  HTTP->OnDoneInterrupted = TNotifyEvent(this, [this](TObject*) { Done = true; });
}

void TFHTMLRequestImages::Finished(const char* status) {
  Done = true;
  Status = StatusText(status);
}

void TFHTMLRequestImages::HTTPProgress(TObject*, const AnsiString& ContentType, int DataSize,
                                       int BytesRead, int, int, std::uint8_t PercentsDone, float,
                                       TStream*) {
  // A server that keeps sending would fill the memory: the wait gives the run up.
  if (static_cast<std::int64_t>(DataSize) > HTTPDownloadSizeLimit ||
      static_cast<std::int64_t>(BytesRead) > HTTPDownloadSizeLimit) {
    TooLarge = true;
    Done = true;
    return;
  }
  Status = ContentType + " " + std::to_string(PercentsDone) + "%";
  Application()->ProcessMessages();
}

void TFHTMLRequestImages::HTTPDone(TObject*, const AnsiString&, int, TStream* Stream) {
  if (TooLarge || (Stream != nullptr && Stream->Size() > HTTPDownloadSizeLimit)) {
    TooLarge = true;
    Done = true;
    return;
  }
  AnsiString name;
  const int fd = CreateDownloadFile(DownloadFileExtension(HTTP->URL), name);
  if (fd >= 0) {
    bool written = true;
    if (Stream != nullptr) {
      Stream->SetPosition(0);
      std::vector<char> buffer(64 * 1024);
      for (;;) {
        const std::int64_t got =
            Stream->Read(buffer.data(), static_cast<std::int64_t>(buffer.size()));
        if (got <= 0) break;
        std::int64_t off = 0;
        while (off < got) {
          const ssize_t w = write(fd, buffer.data() + off, static_cast<size_t>(got - off));
          if (w < 0 && errno == EINTR) continue;
          if (w <= 0) {
            written = false;
            break;
          }
          off += w;
        }
        if (!written) break;
      }
    }
    if (close(fd) != 0) written = false;
    if (written)
      FileName = name;
    else
      DeleteFile(name); // a half-written picture is no picture
  }
  Status = StatusText(kDone);
  Done = true;
}

void HTTPDownloadToTempFile(const AnsiString& URL, TOnHTTPDownload* Receiver,
                            AnsiString& FileName) {
  using Clock = std::chrono::steady_clock;
  FileName.clear();
  const DownloadSession& session = Session();
  if (session.Active && (session.Cancelled || Clock::now() >= session.Deadline)) {
    // The user stopped the downloads, or the document's time is up: a stand-in.
    if (Receiver != nullptr) Receiver->ShowStatus(AnsiString());
    return;
  }
  auto* form = new TFHTMLRequestImages(nullptr);
  form->HTTP->URL = URL;
  form->HTTP->Read(false);
  auto deadline = Clock::now() + std::chrono::milliseconds(HTTPDownloadTimeLimit);
  if (session.Active) deadline = std::min(deadline, session.Deadline);
  // Waits for the run's end without spinning: each pass sleeps until a message (the worker's
  // calls among them) arrives or the time is up.
  while (!form->Done && form->HTTP->Busy()) {
    if (Receiver != nullptr) Receiver->ShowStatus(form->Status);
    const auto now = Clock::now();
    if (now >= deadline || Application()->Terminated() || (session.Active && session.Cancelled))
      break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    Application()->HandleMessage(static_cast<unsigned>(std::max<long long>(left, 1)));
  }
  // Given up (time, size, Escape): the run ends here, so no event of it comes any more.
  if (form->HTTP->Busy()) form->HTTP->Cancel();
  FileName = form->FileName;
  form->Release();
  if (Receiver != nullptr) Receiver->ShowStatus(AnsiString());
}

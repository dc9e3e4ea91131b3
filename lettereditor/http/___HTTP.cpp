#include "lettereditor/http/___HTTP.h"

#include "lettereditor/http/CurlLoader.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SharedLibrary.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <exception>
#include <mutex>
#include <sys/stat.h>

namespace http_curl {

const char* const kRuntimeLibrary = HTTP_CURL_LIBRARY;

} // namespace http_curl

namespace {

// The entry points the client calls, typed by the library's own declarations.
#define HTTP_CURL_ENTRY_POINTS(X)                                                                  \
  X(curl_global_init)                                                                              \
  X(curl_global_cleanup)                                                                           \
  X(curl_easy_init)                                                                                \
  X(curl_easy_cleanup)                                                                             \
  X(curl_easy_setopt)                                                                              \
  X(curl_easy_perform)                                                                             \
  X(curl_slist_append)                                                                             \
  X(curl_slist_free_all)

// CurlApi holds the entry points listed above; Curl() hands it to every call site in this file.
RP_LIBRARY_ENTRY_POINTS(CurlApi, HTTP_CURL_ENTRY_POINTS)

// The library's global set-up runs once, with the load, before any transfer can use it; it is
// undone when the module unloads (after the worker threads are joined with their components).
struct CurlLibrary : TLibraryOnDemand<CurlApi> {
  CurlLibrary()
      : TLibraryOnDemand(http_curl::kRuntimeLibrary, "Die HTTP-Bibliothek",
                         [](const CurlApi& api) { api.curl_global_init(CURL_GLOBAL_DEFAULT); }) {}
  ~CurlLibrary() {
    // Checked with Loaded() so that cleanup only runs in a process where the library was opened
    // and its global set-up ran.
    if (Loaded()) Get().curl_global_cleanup();
  }
};

// A single instance at namespace scope, so its destructor runs when the module unloads.
CurlLibrary curlLibrary;

const CurlApi& Curl() {
  return curlLibrary.Get();
}

} // namespace

// Goes to the same instance the transfers use, so a load from the tests and one from the client
// share one library.
void http_curl::Load(const char* library) {
  curlLibrary.Load(library);
}

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Returns -1 for anything that is not a hex digit, so DecodeEscapes can leave a malformed escape
// as it stands.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Turns each "%XX" with two hex digits into that byte: "a%20b" becomes "a b", while "%zz" or a
// trailing "%4" are copied unchanged.
std::string DecodeEscapes(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      // Skips the two digits; the loop's own increment then steps past them.
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Writes every byte up to 32 (space and controls), every byte from 128 up and every character in
// special as "%" and two upper-case hex digits: "a b" gives "a%20b", byte 0xE9 gives "%E9". A NUL
// byte is caught by the first test, before strchr, which would otherwise match special's
// terminator.
std::string Escape(const std::string& text, const char* special) {
  std::string out;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 32 || c > 127 || std::strchr(special, ch) != nullptr) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

// ASCII comparison without regard to case; a text shorter than the prefix never matches.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// Strips spaces and tabs at the start, and at the end also CR and LF, so a header line loses its
// terminator.
std::string TrimHeader(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t'))
    ++b;
  while (e > b &&
         (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r' || text[e - 1] == '\n'))
    --e;
  return std::string(text.substr(b, e - b));
}

// The events take int: a 3,000,000,000-byte length is reported as 2147483647.
int ClampToInt(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

// One run: the settings taken when it started and what it found. The worker writes the
// results; the GUI thread reads them only in synchronized calls and after the run.
struct T___HTTPRun {
  T___CustomHTTP* Component = nullptr; // touched on the GUI thread only

  std::string Url;
  std::string Accept, Agent, Referer, PostData, CAFile;
  std::vector<std::string> HeaderLines;
  bool Post = false;
  std::string User, Password;
  T___HTTPProxy Proxy;
  T___HTTPRange Range;
  T___HTTPTimeouts Timeouts;
  TacInternetOptions Options;
  AnsiString OutputFile;
  TacFileAttributes CompleteAttributes;
  // Replaced by the component's TransferBufferSize in Read; the local-file reader uses at least 1
  // byte, the library between 1 KiB and 512 KiB.
  std::uint32_t BufferSize = 4096;
  bool WorkOffline = false;
  // Whether each handler was assigned when the run started, so the worker decides without reading
  // the component whether a synchronized call is worth making.
  bool WantsHeaderInfo = false, WantsProgress = false, WantsPassword = false,
       WantsProxyAuth = false;
  TacRedirectedEvent OnRedirected;

  // -1 stands for no response at all; Finish reports it as an unreachable host.
  int StatusCode = -1;
  AnsiString ContentType;
  std::int64_t ContentLength = 0;
  std::int64_t BytesRead = 0;
  std::chrono::steady_clock::time_point Start;
  std::string RawHeaders, Location, Language, Encoding, ETag, Date, LastModified, Expires,
      Authenticate;
  // Cleared when the header-info handler declines the body; Finish then reports an interrupted
  // download.
  bool ContinueDownload = true;
  bool Success = false;
  bool WritingFile = false;
  bool Aborted = false;
  // Set once the final response's header block is in; Body discards everything that arrives before
  // it.
  bool HeadersDone = false;
  bool TransferFailed = false;
  // 401 or 407 when the refusal waits for a handler, asked after the transfer returns; 0
  // otherwise.
  int PendingAuthentication = 0;
  std::unique_ptr<TStream> Stream;
  // An exception caught in a library callback, raised again by Execute once the library has
  // returned.
  std::exception_ptr Error;

  void Execute();
  void FetchLocalFile();
  void FetchFromNetwork();
  void ResetResponse();
  size_t Header(const char* data, size_t size);
  size_t Body(const char* data, size_t size);
  bool HeadersComplete(CURL* curl);
  void OpenTarget();
  void Progress();
  void Abort();
};

// Runs on the worker thread. Success needs status 200 or 206, an unbroken body, and either no
// announced length, no stream, or exactly the announced length: 998 bytes of an announced 1000
// make the run unsuccessful, which Finish reports as a lost connection.
void T___HTTPRun::Execute() {
  StatusCode = -1;
  ContentType.clear();
  Start = std::chrono::steady_clock::now();
  ContinueDownload = true;
  if (StartsWithNoCase(Url, "file://"))
    FetchLocalFile();
  else
    FetchFromNetwork();
  // Raised on the worker thread after the transfer, so the exception handler set in the
  // constructor sees it rather than the library.
  if (Error != nullptr) std::rethrow_exception(Error);
  if (Aborted) return;
  Success = (StatusCode == 200 || StatusCode == 206) && !TransferFailed &&
            (ContentLength == 0 || Stream == nullptr || ContentLength == BytesRead);
}

// The stream is released before DeleteFile so the output file is closed when it is removed.
void T___HTTPRun::Abort() {
  // The run was asked to stop: nothing of the body stays.
  Aborted = true;
  const bool wasWriting = WritingFile;
  Stream.reset();
  if (wasWriting) DeleteFile(OutputFile);
  WritingFile = false;
  TacEventThread::Synchronize([self = this] {
    if (self->Component != nullptr) self->Component->OnAborted(self->Component);
  });
}

void T___HTTPRun::FetchLocalFile() {
  const std::string path = DecodeEscapes(Url.substr(std::strlen("file://")));
  auto file = std::make_unique<TMemoryStream>();
  const int handle = FileOpen(FromNativePath(path), fmOpenRead | fmShareDenyNone);
  // An unopenable file gives status 404 with no stream, which Finish reports as an HTTP error.
  if (handle < 0) {
    StatusCode = 404;
    ContentLength = 0;
    return;
  }
  StatusCode = 200;
  // Seeking to the end (origin 2) yields the size; a failed seek counts as 0.
  ContentLength = std::max<std::int64_t>(0, FileSeek(handle, 0, 2));
  FileSeek(handle, Range.StartRange, 0);
  // There are no headers for a local file; setting this lets Body accept the data.
  HeadersDone = true;
  OpenTarget();
  std::vector<char> buffer(std::max<std::uint32_t>(BufferSize, 1));
  for (;;) {
    // Checked before each buffer, so a stop request ends the read within one buffer.
    if (TacEventThread::CurrentTerminated()) {
      FileClose(handle);
      Abort();
      return;
    }
    const std::int64_t got =
        FileRead(handle, buffer.data(), static_cast<std::int64_t>(buffer.size()));
    if (got <= 0) break;
    // Body takes less than it was given only when there is no stream to write to.
    if (Body(buffer.data(), static_cast<size_t>(got)) != static_cast<size_t>(got)) break;
  }
  FileClose(handle);
}

// Each new status line (a redirect, a 100 Continue, a retried login) starts these over, so only
// the last response's headers reach OnHeaderInfo; BytesRead is left alone.
void T___HTTPRun::ResetResponse() {
  RawHeaders.clear();
  Location.clear();
  Language.clear();
  Encoding.clear();
  ETag.clear();
  Date.clear();
  LastModified.clear();
  Expires.clear();
  Authenticate.clear();
  ContentType.clear();
  ContentLength = 0;
}

// Called for each header line, status line and closing blank line included. "HTTP/1.1 404 Not
// Found" gives atoi("404 Not Found"), i.e. 404; a status line without a blank keeps the previous
// status.
size_t T___HTTPRun::Header(const char* data, size_t size) {
  std::string_view line(data, size);
  if (StartsWithNoCase(line, "HTTP/")) {
    ResetResponse();
    const size_t blank = line.find(' ');
    StatusCode = blank == std::string_view::npos
                     ? StatusCode
                     : std::atoi(std::string(line.substr(blank + 1)).c_str());
  }
  // Every line, the blank one too, is stored re-terminated with CRLF.
  RawHeaders.append(TrimHeader(line));
  RawHeaders.append("\r\n");
  const size_t colon = line.find(':');
  if (colon != std::string_view::npos) {
    const std::string_view name = line.substr(0, colon);
    const std::string value = TrimHeader(line.substr(colon + 1));
    // Compares the whole name without regard to case, so "content-length" matches and
    // "Content-Lengthx" does not.
    auto is = [&](std::string_view n) {
      return name.size() == n.size() && StartsWithNoCase(name, n);
    };
    if (is("Content-Type"))
      ContentType = value;
    else if (is("Content-Length"))
      ContentLength = std::max<long long>(0, std::atoll(value.c_str()));
    else if (is("Content-Language"))
      Language = value;
    else if (is("Content-Encoding"))
      Encoding = value;
    else if (is("Location"))
      Location = value;
    else if (is("ETag"))
      ETag = value;
    else if (is("Date"))
      Date = value;
    else if (is("Last-Modified"))
      LastModified = value;
    else if (is("Expires"))
      Expires = value;
    else if (is("WWW-Authenticate"))
      Authenticate = value;
  }
  // Always takes the whole line; HeaderCallback decides whether the transfer stops.
  return size;
}

// Called when a header block ends; false makes HeaderCallback return 0, which stops the transfer
// with an error.
bool T___HTTPRun::HeadersComplete(CURL* curl) {
  (void)curl;
  // An interim 1xx response: another header block follows.
  if (StatusCode >= 100 && StatusCode < 200) return true;
  const bool redirect = StatusCode == 301 || StatusCode == 302 || StatusCode == 303 ||
                        StatusCode == 307 || StatusCode == 308;
  // A redirect the library follows by itself (the same option sets CURLOPT_FOLLOWLOCATION);
  // HeadersDone stays false so its body is discarded. OnRedirected is called here on the worker
  // thread, not through Synchronize.
  if (redirect && !Location.empty() && !Options.Contains(ioNoAutoRedirect)) {
    if (OnRedirected) OnRedirected(Component, Location);
    return true;
  }
  // The refusal's body is discarded; FetchFromNetwork asks the handler once the transfer has
  // returned.
  if ((StatusCode == 401 && WantsPassword) || (StatusCode == 407 && WantsProxyAuth)) {
    PendingAuthentication = StatusCode;
    return true;
  }
  HeadersDone = true;
  if (WantsHeaderInfo) {
    bool carryOn = true;
    // The handler sees the parsed dates and may clear carryOn to decline the body.
    TacEventThread::Synchronize([self = this, &carryOn] {
      T___CustomHTTP* c = self->Component;
      if (c == nullptr) return;
      c->OnHeaderInfo(c, self->StatusCode, self->RawHeaders, self->ContentType, self->Language,
                      self->Encoding, ClampToInt(self->ContentLength), self->Location,
                      ParseHttpDate(self->Date), ParseHttpDate(self->LastModified),
                      ParseHttpDate(self->Expires), self->ETag, carryOn);
    });
    ContinueDownload = carryOn;
    if (!carryOn) return false;
  }
  OpenTarget();
  // An output file that cannot be created for a body of known length ends the run.
  return Stream != nullptr || ContentLength == 0;
}

// Only a 200 or 206 with an output file name is written to disk; any other response, an error page
// for instance, goes to memory and reaches OnHTTPError.
void T___HTTPRun::OpenTarget() {
  if ((StatusCode == 200 || StatusCode == 206) && !OutputFile.empty()) {
    try {
      DeleteFile(OutputFile); // a read-only file in the way is replaced, as the platform does
      Stream = std::make_unique<TFileStream>(OutputFile, fmCreate);
      WritingFile = true;
      return;
    } catch (const std::exception&) {
      // With a known length the stream stays empty and the run ends; with no announced length the
      // body falls back to memory.
      if (ContentLength != 0) return;
    }
  }
  // The body grows as it arrives: a server's Content-Length is no reason to reserve memory.
  Stream = std::make_unique<TMemoryStream>();
}

size_t T___HTTPRun::Body(const char* data, size_t size) {
  if (!HeadersDone) return size; // the body of a response that is retried or followed
  // Returning 0 makes the library end the transfer with a write error.
  if (Stream == nullptr) return 0;
  Stream->WriteBuffer(data, static_cast<std::int64_t>(size));
  BytesRead += static_cast<std::int64_t>(size);
  if (WantsProgress) Progress();
  return size;
}

// Works in whole seconds. After 4 s with 250 of 1000 bytes: percent 25, left lround(1000 / 250 *
// 4) - 4 = 12, rate 250 / 1024 / 4 KiB per second. Without an announced length percent is 0.
void T___HTTPRun::Progress() {
  const auto elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - Start)
                             .count();
  const int elapsed = static_cast<int>(elapsedMs / 1000);
  const int percent = ContentLength == 0
                          ? 0
                          : static_cast<int>(std::lround(static_cast<double>(BytesRead) * 100.0 /
                                                         static_cast<double>(ContentLength)));
  const int left = BytesRead == 0
                       ? 0
                       : static_cast<int>(std::lround(static_cast<double>(ContentLength) /
                                                      static_cast<double>(BytesRead) * elapsed)) -
                             elapsed;
  float rate = static_cast<float>(BytesRead) / 1024.0f;
  if (elapsed != 0) rate /= static_cast<float>(elapsed);
  // The figures are computed on the worker thread and captured by value; the stream is passed as
  // it stands.
  TacEventThread::Synchronize([self = this, elapsed, percent, left, rate] {
    T___CustomHTTP* c = self->Component;
    if (c == nullptr) return;
    c->OnProgress(c, self->ContentType, ClampToInt(self->ContentLength),
                  ClampToInt(self->BytesRead), elapsed, left,
                  static_cast<std::uint8_t>(std::clamp(percent, 0, 255)), rate, self->Stream.get());
  });
}

namespace {

size_t HeaderCallback(char* data, size_t size, size_t count, void* user) {
  auto* run = static_cast<T___HTTPRun*>(user);
  // Nothing may unwind through the library: a failure is kept and raised after the transfer.
  try {
    const size_t bytes = size * count;
    run->Header(data, bytes);
    // A line of at most two bytes that starts with CR or LF ("\r\n" or "\n") closes a header
    // block.
    if (bytes <= 2 && (bytes == 0 || data[0] == '\r' || data[0] == '\n'))
      return run->HeadersComplete(nullptr) ? bytes : 0;
    return bytes;
  } catch (...) {
    run->Error = std::current_exception();
    return 0;
  }
}

// Returning fewer bytes than given makes the library end with a write error.
size_t BodyCallback(char* data, size_t size, size_t count, void* user) {
  auto* run = static_cast<T___HTTPRun*>(user);
  try {
    return run->Body(data, size * count);
  } catch (...) {
    run->Error = std::current_exception();
    return 0;
  }
}

// The transfer's own check of a stop request: the library calls it at least once a second, so a
// cancelled run ends soon even while the server is silent.
int TransferInfoCallback(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return TacEventThread::CurrentTerminated() ? 1 : 0;
}

// Frees the header list and then the easy handle on every return from FetchFromNetwork.
struct CurlHandles {
  CURL* Easy = Curl().curl_easy_init();
  curl_slist* Headers = nullptr;
  ~CurlHandles() {
    Curl().curl_slist_free_all(Headers);
    if (Easy != nullptr) Curl().curl_easy_cleanup(Easy);
  }
};

std::string Utf8(const AnsiString& text) {
  return AnsiToUtf8(text);
}

} // namespace

void T___HTTPRun::FetchFromNetwork() {
  const CurlApi& api = Curl();
  CurlHandles handles;
  CURL* curl = handles.Easy;
  // Without a handle StatusCode stays -1, reported as an unreachable host.
  if (curl == nullptr) return;
  api.curl_easy_setopt(curl, CURLOPT_URL, Url.c_str());
  api.curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // Only http and https, for the first request and for every redirect.
  api.curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  api.curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // Certificates and host names are always checked, whatever the options ask.
  api.curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  api.curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!CAFile.empty()) api.curl_easy_setopt(curl, CURLOPT_CAINFO, CAFile.c_str());
  api.curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, Options.Contains(ioNoAutoRedirect) ? 0L : 1L);
  // More than 20 redirects ends the transfer with an error; the redirect status is kept.
  api.curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 20L);
  api.curl_easy_setopt(curl, CURLOPT_USERAGENT, Agent.c_str());
  if (!Referer.empty()) api.curl_easy_setopt(curl, CURLOPT_REFERER, Referer.c_str());
  // 4096 stays 4096, 100 becomes 1024, 1,000,000 becomes 524288.
  api.curl_easy_setopt(curl, CURLOPT_BUFFERSIZE,
                       static_cast<long>(std::clamp<std::uint32_t>(BufferSize, 1024, 512 * 1024)));
  api.curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, HeaderCallback);
  api.curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
  api.curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, BodyCallback);
  api.curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
  // Turns on the transfer-info callback, the stop check.
  api.curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  api.curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, TransferInfoCallback);
  if (!Options.Contains(ioKeepConnection)) api.curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  // An empty cookie file name turns on the library's cookie handling without reading a file, so
  // cookies carry across the redirects of this transfer.
  if (!Options.Contains(ioNoCookies)) api.curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
  if (!User.empty() || !Password.empty()) {
    api.curl_easy_setopt(curl, CURLOPT_USERNAME, User.c_str());
    api.curl_easy_setopt(curl, CURLOPT_PASSWORD, Password.c_str());
  }
  // Lets the library pick whichever method the server offers.
  if (!Options.Contains(ioNoAuthentication))
    api.curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_ANY);

  std::string proxy;
  switch (Proxy.AccessType) {
  case atPreconfig:
    break; // the environment's proxy settings, as the library reads them
  case atDirect:
    // An empty proxy name turns off any proxy the environment sets.
    api.curl_easy_setopt(curl, CURLOPT_PROXY, "");
    break;
  case atUseProxy: {
    // Server "host" on port 8080 gives "host:8080".
    proxy = Utf8(Proxy.ProxyServer) + ":" + std::to_string(Proxy.ProxyPort);
    api.curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
    break;
  }
  }
  std::string bypass = Utf8(Proxy.ProxyBypass);
  // The bypass list's separators become commas: "a;b" gives "a,b".
  std::replace(bypass.begin(), bypass.end(), ';', ',');
  if (Proxy.AccessType == atUseProxy && !bypass.empty())
    api.curl_easy_setopt(curl, CURLOPT_NOPROXY, bypass.c_str());
  std::string proxyUser = Utf8(Proxy.ProxyUsername), proxyPassword = Utf8(Proxy.ProxyPassword);
  // Sets the proxy login only when name and password are both non-empty and a proxy may be used;
  // run again after a 407 with the handler's answer.
  auto setProxyLogin = [&] {
    if (Proxy.AccessType != atDirect && !proxyUser.empty() && !proxyPassword.empty()) {
      api.curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxyUser.c_str());
      api.curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxyPassword.c_str());
    }
  };
  setProxyLogin();
  if (Timeouts.ConnectTimeout != 0)
    api.curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(Timeouts.ConnectTimeout));
  // The longer of the receive and send timeouts becomes a stall limit: under 1 byte per second for
  // that many seconds, rounded up, ends the transfer; 2500 ms gives 3 s.
  const std::uint32_t quiet = std::max(Timeouts.ReceiveTimeout, Timeouts.SendTimeout);
  if (quiet != 0) {
    api.curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    api.curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>((quiet + 999) / 1000));
  }
  for (const std::string& line : HeaderLines)
    handles.Headers = api.curl_slist_append(handles.Headers, line.c_str());
  if (!Accept.empty())
    handles.Headers = api.curl_slist_append(handles.Headers, ("Accept: " + Accept).c_str());
  if (Range.StartRange != 0 || Range.EndRange != 0) {
    // Start 100 and no end gives "bytes=100-"; start 0 and end 499 give "bytes=0-499".
    std::string range = "Range: bytes=" + std::to_string(Range.StartRange) + "-";
    if (Range.EndRange != 0) range += std::to_string(Range.EndRange);
    handles.Headers = api.curl_slist_append(handles.Headers, range.c_str());
  }
  if (Post) {
    handles.Headers =
        api.curl_slist_append(handles.Headers, "Content-Type: application/x-www-form-urlencoded");
    api.curl_easy_setopt(curl, CURLOPT_POST, 1L);
    api.curl_easy_setopt(curl, CURLOPT_POSTFIELDS, PostData.c_str());
    api.curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(PostData.size()));
  }
  if (handles.Headers != nullptr) api.curl_easy_setopt(curl, CURLOPT_HTTPHEADER, handles.Headers);
  // StatusCode stays -1, so Finish reports an unreachable host.
  if (WorkOffline) return; // no connection at all: nothing cached here to serve it

  // One pass per request; the loop repeats only when a login handler asks to try again.
  for (;;) {
    PendingAuthentication = 0;
    HeadersDone = false;
    const CURLcode result = api.curl_easy_perform(curl);
    if (Error != nullptr) return;
    // A stop request counts as an abort only while the body was still wanted; a declined body is
    // reported as an interruption instead.
    if (TacEventThread::CurrentTerminated() && ContinueDownload) {
      Abort();
      return;
    }
    if (!ContinueDownload) {
      Stream.reset();
      return;
    }
    if (result != CURLE_OK) {
      if (HeadersDone) {
        // The body broke off. (Without a stream the output file could not be created, which
        // the finish step reports as such.)
        if (Stream != nullptr) TransferFailed = true;
      } else if (StatusCode < 300 || StatusCode >= 400) {
        // No complete response. A redirect that could not be followed (to a scheme other than
        // http and https, or too many) keeps its status.
        StatusCode = -1;
      }
      return;
    }
    // No refusal is waiting: the transfer's result stands.
    if (PendingAuthentication == 0) return;
    bool tryAgain = false;
    if (PendingAuthentication == 401) {
      std::string realm;
      // 'Basic realm="Mail"' gives the text after '="', 'Mail"', and pop_back drops the closing
      // quote.
      const size_t at = Authenticate.find("=\"");
      if (at != std::string::npos) {
        realm = Authenticate.substr(at + 2);
        if (!realm.empty()) realm.pop_back();
      }
      AnsiString user, password;
      // The handler may change the component's user name and password; they are read back inside
      // the same synchronized call.
      TacEventThread::Synchronize([self = this, &realm, &tryAgain, &user, &password] {
        T___CustomHTTP* c = self->Component;
        if (c == nullptr) return;
        c->OnPasswordRequest(c, Utf8ToAnsi(realm), tryAgain);
        user = c->Username();
        password = c->Password();
      });
      User = Utf8(user);
      Password = Utf8(password);
      // The new login goes onto the same handle, so the next perform sends it.
      api.curl_easy_setopt(curl, CURLOPT_USERNAME, User.c_str());
      api.curl_easy_setopt(curl, CURLOPT_PASSWORD, Password.c_str());
    } else {
      TacEventThread::Synchronize([self = this, &tryAgain] {
        T___CustomHTTP* c = self->Component;
        if (c == nullptr) return;
        // What the handler leaves in the run's proxy name and password is applied before the
        // retry.
        c->OnProxyAuthenticationRequest(c, self->Proxy.ProxyUsername, self->Proxy.ProxyPassword,
                                        tryAgain);
      });
      proxyUser = Utf8(Proxy.ProxyUsername);
      proxyPassword = Utf8(Proxy.ProxyPassword);
      setProxyLogin();
    }
    if (!tryAgain) {
      // The refusal stands as the answer; its body is not kept.
      HeadersDone = true;
      return;
    }
    // The retry starts with no body and no byte count.
    Stream.reset();
    BytesRead = 0;
  }
}

// ---- T___CustomHTTP -------------------------------------------------------------------------

RP_IMPLEMENT_CLASS(T___CustomHTTP, TacLoginComponent) {}

// The worker thread belongs to the component; an exception on it is reported as OnAnyError.
T___CustomHTTP::T___CustomHTTP(TComponent* owner)
    : TacLoginComponent(owner), thread_(new TacCustomThread(this)) {
  thread_->SetOnException(TacExceptionEvent(this, [this] { ExceptionReport(); }));
  thread_->OnWaitTimeoutExpired = TacWaitTimeoutEvent(this, &T___CustomHTTP::WaitTimeoutExpired);
}

T___CustomHTTP::~T___CustomHTTP() {
  // No event may reach this object from now on, and no thread of it outlives it.
  delete thread_;
  thread_ = nullptr;
}

void T___CustomHTTP::Cancel() {
  // Only while a run is out; Cleanup then lets Read start a new one.
  if (!busy_) return;
  thread_->Terminate(true);
  Cleanup();
}

bool T___CustomHTTP::Read(bool wait) {
  // Returns false while a run is out: one run per component at a time.
  if (busy_) return false;
  // The settings are copied here, so changes to the component during the run do not reach it.
  auto run = std::make_shared<T___HTTPRun>();
  run->Component = this;
  // The URL is escaped first and converted to UTF-8 afterwards.
  run->Url = AnsiToUtf8(PrepareRequestURL(URL));
  run->Accept = AnsiToUtf8(AcceptTypes);
  run->Agent = AnsiToUtf8(Agent);
  run->Referer = AnsiToUtf8(Referer);
  if (!CAFile.empty()) run->CAFile = ToNativePath(CAFile);
  run->PostData = AnsiToUtf8(POSTData);
  for (int i = 0; i < AddHeaders.Count(); ++i)
    if (!AddHeaders.Strings(i).empty())
      run->HeaderLines.push_back(AnsiToUtf8(AddHeaders.Strings(i)));
  // POST when asked for, or with auto-detect whenever there is POST data.
  run->Post = RequestMethod == rmPOST || (RequestMethod == rmAutoDetect && !POSTData.empty());
  run->User = AnsiToUtf8(Username());
  run->Password = AnsiToUtf8(Password());
  run->Proxy = Proxy;
  run->Range = Range;
  run->Timeouts = Timeouts;
  run->Options = InternetOptions;
  run->OutputFile = OutputFileName;
  run->CompleteAttributes = OutputFileAttributes.Complete;
  run->BufferSize = TransferBufferSize;
  run->WorkOffline = WorkOffline;
  run->WantsHeaderInfo = OnHeaderInfo.Assigned();
  run->WantsProgress = OnProgress.Assigned();
  run->WantsPassword = OnPasswordRequest.Assigned();
  run->WantsProxyAuth = OnProxyAuthenticationRequest.Assigned();
  run->OnRedirected = OnRedirected;

  busy_ = true;
  active_ = true;
  statusCode_ = -1;
  success_ = false;
  bytesRead_ = 0;
  contentLength_ = 0;
  contentType_.clear();
  stream_.reset();
  run_ = run;
  thread_->SetPriority(ThreadPriority);
  // Both handlers hold the shared run, so the run outlives Cleanup's release of run_ while the
  // worker still uses it.
  thread_->SetOnExecute(TNotifyEvent(this, [run](TObject*) { run->Execute(); }));
  thread_->SetOnFinish(TNotifyEvent(this, [this, run](TObject*) { Finish(*run); }));
  thread_->WaitTimeout = WaitTimeout;
  const bool waitBefore = thread_->WaitThread;
  // A wait asked for by this call holds only for it; the previous setting is put back below.
  thread_->WaitThread = wait || WaitThread;
  std::weak_ptr<int> alive = alive_;
  const bool result = thread_->Execute();
  // A handler may have freed this component while the wait handled messages.
  if (!alive.expired()) thread_->WaitThread = waitBefore;
  return result;
}

void T___CustomHTTP::ExceptionReport() {
  OnAnyError(this);
}

// A handler that sets terminate ends the run; the component then counts as idle.
void T___CustomHTTP::WaitTimeoutExpired(TObject*, bool& terminate) {
  OnWaitTimeoutExpired(this, terminate);
  if (terminate) Cleanup();
}

// Releasing stream_ here means the stream handed to OnDone or the error events is only valid
// during that event.
void T___CustomHTTP::Cleanup() {
  stream_.reset();
  run_.reset();
  busy_ = false;
  active_ = false;
}

// Copies the results into the component before any event, so handlers can read them.
void T___CustomHTTP::Finish(T___HTTPRun& run) {
  // Keeps the run (and so its stream) alive while the events look at it.
  std::shared_ptr<T___HTTPRun> keep = run_;
  active_ = false;
  statusCode_ = run.StatusCode;
  contentType_ = run.ContentType;
  contentLength_ = ClampToInt(run.ContentLength);
  bytesRead_ = ClampToInt(run.BytesRead);
  success_ = run.Success;
  stream_ = std::move(run.Stream);
  // Rewound so handlers read the body from its start.
  if (stream_ != nullptr) stream_->SetPosition(0);
  if (run.Aborted) {
    // An abort was already reported through OnAborted.
    Cleanup();
    return;
  }
  if (!run.ContinueDownload) {
    Cleanup();
    OnDoneInterrupted(this);
    return;
  }
  if (run.Success) {
    // A successful run with no stream: the output file could not be created.
    if (stream_ == nullptr) {
      OnAnyError(this);
      OnOutputFileError(this);
      busy_ = false;
      run_.reset();
      return;
    }
    // The file is closed before its permissions become read-only for all (r--r--r--); OnDone then
    // gets no stream.
    if (run.WritingFile && run.CompleteAttributes.Contains(atrReadOnly)) {
      stream_.reset();
      chmod(ToNativePath(run.OutputFile).c_str(), S_IRUSR | S_IRGRP | S_IROTH);
    }
    OnDone(this, contentType_, bytesRead_, stream_.get());
  } else {
    // A 200 or 206 that fell short is a lost connection, -1 an unreachable host, anything else an
    // HTTP error with the response body.
    if (statusCode_ == 200 || statusCode_ == 206)
      OnConnLost(this, contentType_, contentLength_, bytesRead_, stream_.get());
    else if (statusCode_ == -1)
      OnHostUnreachable(this);
    else
      OnHTTPError(this, statusCode_, stream_.get());
    OnAnyError(this);
  }
  Cleanup();
}

RP_IMPLEMENT_CLASS(T___HTTP, T___CustomHTTP) {}

T___HTTP::T___HTTP(TComponent* owner) : T___CustomHTTP(owner) {}

// ---- utilities ----------------------------------------------------------------------------------

AnsiString PrepareRequestURL(const AnsiString& url) {
  std::string text = url;
  if (text.find("://") == std::string::npos) text = "http://" + text;
  const size_t query = text.find('?');
  std::string head = query == std::string::npos ? text : text.substr(0, query);
  std::string extra = query == std::string::npos ? std::string() : text.substr(query + 1);
  // A fragment without a query is not part of the request.
  if (query == std::string::npos) {
    const size_t hash = head.find('#');
    if (hash != std::string::npos) head.resize(hash);
  }
  // The part before the query only gets controls, spaces and non-ASCII bytes escaped.
  std::string result = Escape(head, "");
  // The query is decoded first so existing escapes are not escaped twice: "q=a+b%20c" becomes
  // "q=a%2Bb%20c".
  if (query != std::string::npos) result += "?" + Escape(DecodeEscapes(extra), "#%*+<>");
  return result;
}

// Returns 0 for text it cannot read, and the time converted to the machine's local time otherwise.
TDateTime ParseHttpDate(const AnsiString& text) {
  static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
  static const char* const kDays[] = {"su", "mo", "tu", "we", "th", "fr", "sa"};
  std::string s = text;
  std::replace(s.begin(), s.end(), ',', ' ');
  std::vector<std::string> words;
  std::string word;
  // Splits at spaces, dashes and tabs (commas are spaces by now), so "06-Nov-94" gives three
  // words.
  for (char c : s + " ") {
    if (c == ' ' || c == '-' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  size_t i = 0;
  // A leading weekday name, full or short, is skipped.
  if (i < words.size() && words[i].size() >= 2 &&
      std::isalpha(static_cast<unsigned char>(words[i][0])))
    for (const char* day : kDays)
      if (StartsWithNoCase(words[i], day)) {
        ++i;
        break;
      }
  auto monthOf = [&](const std::string& w) {
    for (int m = 0; m < 12; ++m)
      if (w.size() >= 3 && StartsWithNoCase(w, kMonths[m])) return m + 1;
    return 0;
  };
  auto allDigits = [](const std::string& w) {
    return !w.empty() &&
           std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // Day, month and year need three words.
  if (i + 3 > words.size()) return 0;
  int day = 0, month = 0;
  // Accepts the day before or after the month name.
  if (allDigits(words[i]) && (month = monthOf(words[i + 1])) != 0)
    day = std::atoi(words[i].c_str());
  else if ((month = monthOf(words[i])) != 0 && allDigits(words[i + 1]))
    day = std::atoi(words[i + 1].c_str());
  else
    return 0;
  i += 2;
  if (!allDigits(words[i])) return 0;
  int year = std::atoi(words[i].c_str());
  // Two-digit years below 80 go to the 2000s, the others to the 1900s: 79 gives 2079, 80 gives
  // 1980.
  if (words[i].size() <= 2) year += year < 80 ? 2000 : 1900;
  ++i;
  int hour = 0, minute = 0, second = 0;
  // The time is optional and needs at least hours and minutes.
  if (i < words.size() && words[i].find(':') != std::string::npos) {
    if (std::sscanf(words[i].c_str(), "%d:%d:%d", &hour, &minute, &second) < 2) return 0;
    ++i;
  }
  long zone = 0;
  if (i < words.size() && (words[i][0] == '+') && words[i].size() == 5 &&
      allDigits(words[i].substr(1))) {
    const int v = std::atoi(words[i].c_str() + 1);
    // "+0130" gives 5400 seconds east.
    zone = (v / 100) * 3600 + (v % 100) * 60;
  }
  // The Part's "-hhmm" shares the splitting dash; it appears as a plain 4-digit word then.
  else if (i < words.size() && words[i].size() == 4 && allDigits(words[i]) &&
           s.find("-" + words[i]) != std::string::npos) {
    const int v = std::atoi(words[i].c_str());
    zone = -((v / 100) * 3600 + (v % 100) * 60);
  }
  TDateTime date;
  // Seconds up to 60 pass, for a leap second.
  if (!TryEncodeDate(year, month, day, date) || hour > 23 || minute > 59 || second > 60) return 0;
  std::tm utc{};
  utc.tm_year = year - 1900;
  utc.tm_mon = month - 1;
  utc.tm_mday = day;
  utc.tm_hour = hour;
  utc.tm_min = minute;
  utc.tm_sec = second;
  // timegm reads the fields as UTC; subtracting the offset moves a "+0100" time one hour earlier.
  const std::time_t instant = timegm(&utc) - zone;
  std::tm local{};
  localtime_r(&instant, &local);
  TDateTime result;
  if (!TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, result)) return 0;
  // Days plus the fraction of the day: 12:00:00 adds 0.5.
  return result + (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
}

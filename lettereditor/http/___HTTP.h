#pragma once
// T___HTTP: fetches one URL per run on a worker thread (___Thread) and reports the outcome
// through events on the GUI thread. HTTP and HTTPS go through libcurl with its certificate and
// host checks always on; redirects are followed to http and https addresses only.
#include "lettereditor/http/___Classes.h"
#include "lettereditor/http/___Thread.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Events.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringLists.h"

#include <cstdint>
#include <memory>

enum TacRequestMethod { rmAutoDetect, rmGET, rmPOST };
enum TacProxyAccessType { atPreconfig, atDirect, atUseProxy };
enum TacCacheOption {
  coAlwaysReload,
  coReloadIfNoExpireInformation,
  coReloadUpdatedObjects,
  coPragmaNoCache,
  coNoCacheWrite,
  coCreateTempFilesIfCantCache,
  coUseCacheIfNetFail
};
using TacCacheOptions = TSet<TacCacheOption>;
enum TacInternetOption {
  ioIgnoreCertificateInvalid,
  ioIgnoreCertificateDateInvalid,
  ioIgnoreRedirectToHTTP,
  ioIgnoreRedirectToHTTPS,
  ioKeepConnection,
  ioNoAuthentication,
  ioNoAutoRedirect,
  ioNoCookies
};
using TacInternetOptions = TSet<TacInternetOption>;
enum TacFileAttribute { atrArchive, atrHidden, atrReadOnly, atrSystem, atrTemporary, atrOffline };
using TacFileAttributes = TSet<TacFileAttribute>;

struct T___HTTPProxy {
  TacProxyAccessType AccessType = atPreconfig;
  int ProxyPort = 8080;
  AnsiString ProxyServer;
  AnsiString ProxyBypass = "127.0.0.1;";
  AnsiString ProxyUsername;
  AnsiString ProxyPassword;
};

struct T___HTTPRange {
  std::uint32_t StartRange = 0;
  std::uint32_t EndRange = 0;
};

// Milliseconds; 0 leaves the library's default.
struct T___HTTPTimeouts {
  std::uint32_t ConnectTimeout = 0;
  std::uint32_t ReceiveTimeout = 0;
  std::uint32_t SendTimeout = 0;
};

// Kept for the forms that set them; the file system here has no such attributes except
// read-only, which a completed file gets when Complete holds it.
struct TacOutputFileAttributes {
  TacFileAttributes Complete{atrArchive};
  TacFileAttributes Incomplete{atrArchive, atrTemporary};
};

using TacHeaderInfoEvent = TEvent<void(
    TObject* Sender, int ErrorCode, const AnsiString& RawHeadersCRLF, const AnsiString& ContentType,
    const AnsiString& ContentLanguage, const AnsiString& ContentEncoding, int ContentLength,
    const AnsiString& Location, TDateTime Date, TDateTime LastModified, TDateTime Expires,
    const AnsiString& ETag, bool& ContinueDownload)>;
using TacProgressEvent = TEvent<void(
    TObject* Sender, const AnsiString& ContentType, int DataSize, int BytesRead, int ElapsedTime,
    int EstimatedTimeLeft, std::uint8_t PercentsDone, float TransferRate, TStream* Stream)>;
using TacRedirectedEvent = TEvent<void(TObject* Sender, const AnsiString& NewURL)>;
using TacDoneEvent =
    TEvent<void(TObject* Sender, const AnsiString& ContentType, int FileSize, TStream* Stream)>;
using TacConnLostEvent = TEvent<void(TObject* Sender, const AnsiString& ContentType, int FileSize,
                                     int BytesRead, TStream* Stream)>;
using TacHTTPErrorEvent = TEvent<void(TObject* Sender, int ErrorCode, TStream* Stream)>;
using TacPasswordRequestEvent =
    TEvent<void(TObject* Sender, const AnsiString& Realm, bool& TryAgain)>;
using TacProxyAuthenticationRequestEvent = TEvent<void(TObject* Sender, AnsiString& ProxyUsername,
                                                       AnsiString& ProxyPassword, bool& TryAgain)>;

struct T___HTTPRun; // one run's settings and results, shared with its worker

class T___CustomHTTP : public TacLoginComponent {
  RP_DECLARE_CLASS(T___CustomHTTP)
public:
  explicit T___CustomHTTP(TComponent* owner);
  // Cancels a running transfer (no events follow) and waits for its thread.
  ~T___CustomHTTP() override;

  // Starts a run. False (and nothing changes) while a run is busy; otherwise the worker's
  // Execute result (with Wait the call returns when the run has ended or its wait gave up).
  bool Read(bool wait = false);
  // Gives up the running transfer: no event of it fires any more.
  void Cancel();

  bool Busy() const { return busy_; }
  bool Active() const { return active_; }
  // The last run's status (-1 without any) and figures; valid in the events and after the run.
  int StatusCode() const { return statusCode_; }
  const AnsiString& ContentType() const { return contentType_; }
  int ContentLength() const { return contentLength_; }
  int BytesRead() const { return bytesRead_; }
  bool Success() const { return success_; }
  // The run's generation (Part of the worker; counts the runs of this component).
  unsigned Generation() const { return thread_->Generation(); }
  TacCustomThread* Worker() const { return thread_; }

  AnsiString URL;
  AnsiString AcceptTypes = "text/html, */*";
  AnsiString Agent = "Revariz 8472";
  TStringList AddHeaders;
  AnsiString Referer;
  // The certificate authorities HTTPS servers are checked against: a PEM file, or the system's
  // store when empty. The checks themselves are never switched off.
  AnsiString CAFile;
  AnsiString POSTData;
  TacRequestMethod RequestMethod = rmAutoDetect;
  T___HTTPProxy Proxy;
  T___HTTPRange Range;
  T___HTTPTimeouts Timeouts;
  TacCacheOptions CacheOptions{coReloadIfNoExpireInformation, coReloadUpdatedObjects,
                               coCreateTempFilesIfCantCache};
  TacInternetOptions InternetOptions{ioKeepConnection};
  AnsiString OutputFileName;
  TacOutputFileAttributes OutputFileAttributes;
  std::uint32_t TransferBufferSize = 4096;
  TThreadPriority ThreadPriority = tpNormal;
  bool WaitThread = false;
  int WaitTimeout = 0;
  bool WorkOffline = false;

  TacHeaderInfoEvent OnHeaderInfo;
  TacProgressEvent OnProgress;
  // Runs on the worker thread: a handler must not touch the user interface.
  TacRedirectedEvent OnRedirected;
  TacDoneEvent OnDone;
  TNotifyEvent OnDoneInterrupted;
  TNotifyEvent OnOutputFileError;
  TacConnLostEvent OnConnLost;
  TacHTTPErrorEvent OnHTTPError;
  TNotifyEvent OnHostUnreachable;
  TNotifyEvent OnAnyError;
  TNotifyEvent OnAborted;
  TacPasswordRequestEvent OnPasswordRequest;
  TacProxyAuthenticationRequestEvent OnProxyAuthenticationRequest;
  TacWaitTimeoutEvent OnWaitTimeoutExpired;

private:
  friend struct T___HTTPRun;
  void Finish(T___HTTPRun& run);
  void Cleanup();
  void WaitTimeoutExpired(TObject* sender, bool& terminate);
  void ExceptionReport();

  TacCustomThread* thread_; // owned as a component
  std::shared_ptr<T___HTTPRun> run_;
  std::unique_ptr<TStream> stream_;
  bool busy_ = false;
  bool active_ = false;
  int statusCode_ = -1;
  AnsiString contentType_;
  int contentLength_ = 0;
  int bytesRead_ = 0;
  bool success_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

class T___HTTP : public T___CustomHTTP {
  RP_DECLARE_CLASS(T___HTTP)
public:
  explicit T___HTTP(TComponent* owner);
};

// ---- the utility functions the client uses -----------------------------------------------------

// The URL as it is sent: "http://" put in front when it has no "://", and in the query (from the
// first "?") every blank, "#", "%", "*", "+", "<", ">" and every character below 32 or above 127
// written as "%" and two upper-case hex digits, after its existing escapes have been decoded.
AnsiString PrepareRequestURL(const AnsiString& url);
// A header date ("Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT", with a zone
// "+hhmm" or "-hhmm") in local time; 0 when it cannot be read.
TDateTime ParseHttpDate(const AnsiString& text);

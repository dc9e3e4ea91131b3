#pragma once
// The picture download of imported HTML: one URL into a new file in the temp folder, with the
// run's status texts passed to a receiver while the GUI thread waits (handling messages).
#include "lettereditor/http/___HTTP.h"
#include "platform/ui/Forms.h"

// Receives each status text of a download and finally an empty text.
class TOnHTTPDownload : public TObject {
  RP_DECLARE_CLASS(TOnHTTPDownload)
public:
  virtual void ShowStatus(const AnsiString& Text);
};

// The hidden host of one download: its HTTP component and the run's outcome.
class TFHTMLRequestImages : public TForm {
  RP_DECLARE_CLASS(TFHTMLRequestImages)
public:
  explicit TFHTMLRequestImages(TComponent* owner);

  T___HTTP* HTTP;
  AnsiString Status;
  bool Done = false;
  AnsiString FileName;
  // The body is (or says it is) larger than HTTPDownloadSizeLimit.
  bool TooLarge = false;

private:
  void FormCreate(TObject* Sender);
  void HTTPDone(TObject* Sender, const AnsiString& ContentType, int FileSize, TStream* Stream);
  void HTTPProgress(TObject* Sender, const AnsiString& ContentType, int DataSize, int BytesRead,
                    int ElapsedTime, int EstimatedTimeLeft, std::uint8_t PercentsDone,
                    float TransferRate, TStream* Stream);
  void Finished(const char* status);
};

// Fetches URL into "tmp" + number + extension in the temp folder (created exclusively, never
// reusing a name) and returns its name in FileName; empty when the download failed or did not end
// within HTTPDownloadTimeLimit.
void HTTPDownloadToTempFile(const AnsiString& URL, TOnHTTPDownload* Receiver, AnsiString& FileName);

// The longest wait of one download in milliseconds (the wait then gives the run up).
extern unsigned HTTPDownloadTimeLimit;
// The largest picture a download takes, in bytes: a body that says it is larger, or grows
// larger, ends the run (the picture then is one that cannot be had).
extern std::int64_t HTTPDownloadSizeLimit;
// The longest wait of all downloads of one document operation in milliseconds.
extern unsigned HTTPDocumentTimeLimit;

// One document operation's downloads (opening, inserting or pasting a page): between Begin and
// End every download waits at most until HTTPDocumentTimeLimit after Begin, and Escape (or
// CancelDownloads) gives the running download up and lets no further one start, so the
// document comes in with stand-ins. Sessions do not nest: an inner Begin is ignored.
void BeginDownloadSession();
void EndDownloadSession();
void CancelDownloads();
bool DownloadsCancelled();

// The extension a download's file gets: from the URL's last ".", "\" or ":" when that is a ".",
// lower-cased, keeping digits, "a".."z" and ".".
AnsiString DownloadFileExtension(const AnsiString& URL);

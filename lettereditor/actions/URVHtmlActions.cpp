// HTML coming into a letter editor: InsertHtml (paste, paste special, insert file), the open
// action's HTML load, and ImportHtmlPicture, the picture import that the file and clipboard
// actions install for the time of one operation.
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVHtmlActions.h"
#include "lettereditor/actions/URVActionsHtmlPictures.h"
#include "lettereditor/http/httpImage.h"

#include "platform/richtext/RVGraphics.h"
#include "platform/richtext/RVHtmlImport.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/Clipbrd.h"

#include <algorithm>

namespace {

// Forwards the download's status texts to the control panel's OnDownload.
class TOnHTTPDownloadA : public TOnHTTPDownload {
public:
  TrvAction* Action = nullptr;
  void ShowStatus(const AnsiString& text) override { RVAEvents().DoDownload(Action, text); }
};

bool StartsWithNoCase(const AnsiString& text, const char* prefix) {
  const std::size_t n = std::char_traits<char>::length(prefix);
  return text.size() >= n && LowerCase(text.substr(0, n)) == prefix;
}

// A picture file: kept with its class and bytes when the layer knows the format, else read by
// its extension (the platform's picture loader).
std::unique_ptr<TGraphic> LoadPictureFile(const AnsiString& fileName) {
  {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    const std::int64_t size = stream.Size();
    // Beyond the pictures' memory limit no picture decodes anyway.
    if (size <= 0 || size > kPictureMemoryLimitMB * 1024LL * 1024LL) return nullptr;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    stream.ReadBuffer(bytes.data(), size);
    if (std::unique_ptr<TGraphic> graphic = GraphicFromBytes(bytes)) return graphic;
  }
  TPicture picture;
  picture.LoadFromFile(fileName);
  if (picture.Graphic() == nullptr || picture.Graphic()->Empty()) return nullptr;
  std::unique_ptr<TGraphic> copy = CreateGraphic(picture.Graphic()->ClassName());
  copy->Assign(picture.Graphic());
  return copy;
}

// The web picture of one location: from the operation's cache, else downloaded once.
std::unique_ptr<TGraphic> WebPicture(const AnsiString& location) {
  TRVAEvents& events = RVAEvents();
  std::string bytes;
  if (events.CachedPicture(location, bytes)) return GraphicFromBytes(bytes);
  const AnsiString url = HtmlPictureDownloadURL(location);
  events.DoDownload(events.CacheAction(), url);
  std::unique_ptr<TGraphic> graphic;
  {
    TOnHTTPDownloadA receiver;
    receiver.Action = events.CacheAction();
    AnsiString file;
    HTTPDownloadToTempFile(url, &receiver, file);
    if (!file.empty() && FileExists(file)) {
      try {
        graphic = LoadPictureFile(file);
      } catch (const Exception&) {
        graphic.reset();
      }
      DeleteFile(file);
    }
  }
  events.DoDownload(nullptr, location);
  if (graphic != nullptr) events.CachePicture(location, GraphicBytes(graphic.get()));
  return graphic;
}

std::unique_ptr<TGraphic> LocalPicture(const AnsiString& location) {
  // file:///abs/p.png, file://localhost/abs/p.png and file:/abs/p.png name /abs/p.png.
  const AnsiString path = PictureFilePath(location);
  if (!ExtractFileExt(path).empty()) return LoadPictureFile(path);
  // Without an extension the system's picture loader decides, and the picture comes in as a
  // bitmap of its size.
  TIPicture system;
  system.LoadFromFile(path);
  if (system.Empty() || system.Width() <= 0 || system.Height() <= 0) return nullptr;
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetSize(system.Width(), system.Height());
  bitmap->Canvas()->StretchDraw(TRect{0, 0, system.Width(), system.Height()}, &system);
  return bitmap;
}

// HTML of a file or the clipboard into the editor: read in a hidden viewer on a copy of the
// editor's sheet, then inserted in our own format as one undoable step.
bool InsertHtmlPage(TCustomRVEdit* editor, const std::function<bool(TRvHtmlImporter&)>& read) {
  auto* importer = dynamic_cast<TRvHtmlImporter*>(RVAHTMLImporter());
  if (importer == nullptr) return false;
  TCustomRVEdit* inner = InnermostEditor(editor);
  TRVStyle sheet(nullptr);
  sheet.AssignStyles(*inner->Style());
  TCustomRVEdit hidden(nullptr);
  hidden.SetStyle(&sheet);
  hidden.Options = inner->Options;
  hidden.RVFOptions() = inner->RVFOptions();
  hidden.RVData().DocProperties() = inner->RVData().DocProperties();
  // A cell editor has no handlers of its own: those of the editor that holds the table answer.
  hidden.OnImportPicture =
      inner->OnImportPicture.Assigned() ? inner->OnImportPicture : editor->OnImportPicture;
  hidden.OnReadHyperlink =
      inner->OnReadHyperlink.Assigned() ? inner->OnReadHyperlink : editor->OnReadHyperlink;
  TScopeGuard release([importer] { importer->SetRVData(nullptr); });
  importer->SetRVData(&hidden);
  bool ok = false;
  try {
    ok = read(*importer);
    if (hidden.PictureError) editor->PictureError = true;
    if (ok && hidden.ItemCount() > 0) {
      if (inner->RTFReadProperties.UnicodeMode == rvruOnlyUnicode)
        ConvertDocumentToUnicode(&hidden);
      TStringStream stream;
      hidden.RVData().SaveRVFToStream(stream);
      stream.SetPosition(0);
      ok = inner->InsertRVFFromStream(stream);
    }
  } catch (const Exception&) {
    ok = false;
  }
  return ok;
}

} // namespace

bool TRVAEvents::CachedPicture(const AnsiString& location, std::string& bytes) const {
  if (!cacheActive_) return false;
  auto it = cache_.find(LowerCase(location));
  if (it == cache_.end()) return false;
  bytes.assign(it->second.begin(), it->second.end());
  return true;
}

void TRVAEvents::CachePicture(const AnsiString& location, const std::string& bytes) {
  if (cacheActive_) cache_[LowerCase(location)].assign(bytes.begin(), bytes.end());
}

TGraphic* HtmlInvalidPicture() {
  return InvalidPictureGraphic();
}

void ImportHtmlPicture(TObject* Sender, const AnsiString& Location, int Width, int Height,
                       std::unique_ptr<TGraphic>& Graphic) {
  Graphic.reset();
  // A data: picture comes here only when it did not decode: it gets the stand-in.
  const bool inPage = StartsWithNoCase(Location, "data:");
  if (StartsWithNoCase(Location, "http://") || StartsWithNoCase(Location, "https://")) {
    try {
      Graphic = WebPicture(Location);
    } catch (const Exception&) {
      Graphic.reset();
    }
  }
  if (Graphic == nullptr && !inPage) {
    try {
      Graphic = LocalPicture(Location);
    } catch (const Exception&) {
      Graphic.reset();
    }
  }
  if (Graphic != nullptr) return;
  if (auto* view = dynamic_cast<TRVView*>(Sender)) view->PictureError = true;
  Graphic = MissingHtmlPicture(HtmlInvalidPicture(), Width, Height);
}

THtmlPictureImport::THtmlPictureImport(TrvAction* action, TCustomRVEdit* editor) : editor_(editor) {
  if (editor_ == nullptr || editor_->OnImportPicture.Assigned()) return;
  installed_ = true;
  RVAEvents().BeginPictureCache(action);
  editor_->OnImportPicture = TRVImportPictureEvent(nullptr, &ImportHtmlPicture);
}

THtmlPictureImport::~THtmlPictureImport() {
  if (!installed_) return;
  RVAEvents().EndPictureCache();
  editor_->OnImportPicture = nullptr;
}

bool ClipboardHasImportableHtml() {
  return RVAHTMLImporter() != nullptr &&
         Clipboard()->HasFormat(RegisterClipboardFormat("HTML Format"));
}

bool ClipboardHasPlainFormats() {
  SetClipboardFormatMimeType("RVF Format", TRVDocument::RVFMimeType);
  const TClipboard* clipboard = Clipboard();
  for (unsigned format :
       {static_cast<unsigned>(CF_HDROP), static_cast<unsigned>(CF_UNICODETEXT),
        static_cast<unsigned>(CF_TEXT), static_cast<unsigned>(CF_BITMAP),
        static_cast<unsigned>(CF_METAFILEPICT), RegisterClipboardFormat("RVF Format"),
        RegisterClipboardFormat("Rich Text Format")})
    if (clipboard->HasFormat(format)) return true;
  return false;
}

bool InsertHtml(TCustomRVEdit* Editor, const AnsiString* Text) {
  if (Editor == nullptr) return false;
  return InsertHtmlPage(Editor, [&](TRvHtmlImporter& importer) {
    return Text != nullptr ? importer.LoadHtml(*Text) : importer.LoadFromClipboard();
  });
}

bool InsertHtmlFile(TCustomRVEdit* Editor, const AnsiString& FileName, const AnsiString& Bytes) {
  return InsertHtmlPage(Editor, [&](TRvHtmlImporter& importer) {
    const AnsiString basePath = importer.BasePath;
    importer.BasePath = ExtractFilePath(FileName);
    const bool ok = importer.LoadHtml(Bytes);
    importer.BasePath = basePath;
    return ok;
  });
}

bool LoadHtmlFile(TCustomRVEdit* Editor, const AnsiString& FileName, const AnsiString& Bytes) {
  auto* importer = dynamic_cast<TRvHtmlImporter*>(RVAHTMLImporter());
  if (importer == nullptr || Editor == nullptr) return false;
  TScopeGuard release([importer, basePath = importer->BasePath] {
    importer->SetRVData(nullptr);
    importer->BasePath = basePath;
  });
  importer->SetRVData(Editor);
  importer->BasePath = ExtractFilePath(FileName);
  try {
    if (!importer->LoadHtml(Bytes)) return false;
  } catch (const Exception&) {
    return false;
  }
  if (Editor->RTFReadProperties.UnicodeMode == rvruOnlyUnicode) ConvertDocumentToUnicode(Editor);
  return true;
}

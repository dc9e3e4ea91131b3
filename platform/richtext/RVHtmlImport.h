#pragma once
// HTML import. Qt's HTML parser reads the page into a scratch QTextDocument; the reader maps
// what it built onto the document model: every character and paragraph format becomes a style
// of the target's sheet (an equal style is found, a missing one added, so a second import adds
// nothing), lists become list styles, links pass through the viewer's link-reading event,
// pictures through its picture-import event, tables keep their spans. The result goes into the
// document in our own format, whose reader enforces the document limits, so an imported
// document always saves and opens again.
//
// Input from other programs is hostile at times: tag nesting deeper than the parser handles in
// reasonable time is flattened (the text stays), tables nest at most as deep as the model allows
// (deeper ones give their cells' text as paragraphs), sizes and lengths are clamped to the
// model's limits, and paragraphs longer than the model allows are cut into several.
#include "platform/richtext/RVView.h"

#include <QString>

#include <memory>
#include <string>

struct TRVHtmlImportSettings {
  // For text whose page names no font, and for fixed-pitch text (pre, code, tt).
  AnsiString DefaultFontName = "Tahoma";
  AnsiString DefaultCFontName = "Courier New";
  int DefaultFontSize = 10;
  // The folder that relative picture locations start from (when no handler supplies pictures).
  AnsiString BasePath;
  // Sender of the events (the viewer whose document is read).
  TObject* Sender = nullptr;
  TRVImportPictureEvent OnImportPicture;
  TRVReadHyperlinkEvent OnReadHyperlink;
  // The bytes all pictures of the page may take decoded (4 per pixel): without a bound, a page of
  // many large pictures takes gigabytes. Pictures past it come in as the stand-in
  // (InvalidPictureGraphic) at the size the page asks.
  long long PictureBudget = 256LL * 1024 * 1024;
  // Set when a picture could not be had.
  bool PictureError = false;
};

// Replaces the document's content by the page. With fragmentOnly, only the part between the
// fragment markers (see MarkHtmlFragment) comes in. False (the document unchanged) when the
// result would break the document limits (LastError tells).
bool LoadHtmlIntoDocument(TRVDocument& document, const QString& html,
                          TRVHtmlImportSettings& settings, bool fragmentOnly = false);

// The text of an HTML file: a byte order mark, else the charset the page declares, else UTF-8
// when the bytes are valid UTF-8, else Windows-1252.
QString DecodeHtmlBytes(const std::string& bytes);

// The file a picture location names: a "file:" URL (file:///abs/p.png, file://localhost/abs/p.png,
// file:/abs/p.png, file:///C:/Bilder/p.png) becomes its path; "%20" becomes a blank and "\" a
// "/" in every location. Other host names and other schemes stay as they are.
AnsiString PictureFilePath(const AnsiString& location);

// Clipboard HTML ("HTML Format"): the description header with its byte offsets
// (StartHTML/EndHTML/StartFragment/EndFragment) when present, else the whole text; UTF-16 data
// is recognised. The fragment's bounds (the header's offsets, or the <!--StartFragment--> and
// <!--EndFragment--> comments) are marked in the returned page; `hasFragment` tells whether they
// were. Offsets that lie outside the data, in the wrong order or inside a tag are ignored.
QString ClipboardHtmlToPage(const std::string& data, bool& hasFragment);

// The fragment markers of a page: private-use characters the reader takes as the fragment's
// bounds and drops.
constexpr char16_t kHtmlFragmentStart = 0xE000;
constexpr char16_t kHtmlFragmentEnd = 0xE001;

// The page with tags nested deeper than `maxDepth` left out (their text stays): Qt's parser
// needs time that grows with the square of the nesting.
QString LimitHtmlNesting(const QString& html, int maxDepth);

// The page with the rules of its style sheets that name classes applied by the reader's own
// matching, so that Qt, which tries every such rule on every element, reads a page of many classes
// in time that grows with the page: each element with matched class rules gets an id of its own
// as its first attribute, and the rules for that id repeat its class rules in Qt's order. Pages
// with fewer than `fewest` class selectors, and pages whose sheets have another shape (other
// selectors, at-rules, a sheet after the first element with a class) come back as they are. Qt
// makes the same formats of both, apart from the anchor names the ids add.
constexpr int kClassSelectorsWorthResolving = 32;
QString ResolveClassRules(const QString& page, int fewest = kClassSelectorsWorthResolving);

// The HTML importer component: reads pages into the viewer given as RVData.
class TRvHtmlImporter : public TComponent {
  RP_DECLARE_CLASS(TRvHtmlImporter)
public:
  explicit TRvHtmlImporter(TComponent* owner);
  ~TRvHtmlImporter() override;

  // The viewer that receives the pages (free-notified).
  TRVView* RVData() const { return view_; }
  void SetRVData(TRVView* value);
  AnsiString DefaultFontName = "Tahoma";
  AnsiString DefaultCFontName = "Courier New";
  int DefaultFontSize = 10;
  AnsiString BasePath;

  // Reads a page (UTF-8, or decoded as DecodeHtmlBytes says) into RVData, replacing its
  // content; the viewer's picture-import and link-reading events answer, and its PictureError
  // is set when a picture could not be had. False without RVData or when the page breaks the
  // document limits.
  bool LoadHtml(const std::string& bytes);
  // The clipboard's "HTML Format": only its fragment when it marks one.
  bool LoadFromClipboard();

  void Notification(TComponent* component, TOperation operation) override;

private:
  bool Load(const QString& html, bool fragmentOnly);
  TRVView* view_ = nullptr;
};

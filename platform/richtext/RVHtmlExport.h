#pragma once
// HTML export of the document model, in two forms: with CSS (text and paragraph styles as
// classes of a style sheet in the page's head) and simple (font tags and element attributes).
//
// The page is UTF-8 with its meta charset; text is escaped (&, <, >, quotes), blank runs and
// empty paragraphs are kept. Pictures become files beside the page, named with the image prefix
// and a number; the prefix may name one sub-folder of the page's folder and nothing else, so
// no document or caller can make the export write outside the page's folder. Link targets pass
// through a link-writing callback (the editor's OnWriteHyperlink).
#include "platform/richtext/RVDocument.h"
#include "platform/rtl/Objects.h"

#include <functional>
#include <string>
#include <vector>

// Save options of the HTML export.
enum TRVSaveOption {
  // Existing picture files of the same name are replaced (else the next free number is taken).
  rvsoOverrideImages,
  // Tables, cells and pictures take their look from CSS as well (else from element attributes).
  rvsoForceNonTextCSS,
  // Styles are written into each element instead of as classes in the page's head.
  rvsoInlineCSS,
};
using TRVSaveOptions = TSet<TRVSaveOption>;

// A link target as written: (id in document order from 0, container, item, var target, var
// extra attributes); the target starts as the item's tag.
using TRVHtmlLinkWriter = std::function<void(int id, TCustomRVData& data, int itemNo,
                                             AnsiString& target, AnsiString& extras)>;

struct TRVHtmlSaveParams {
  bool Css = true;
  AnsiString Title;
  // Picture file names: prefix + number + extension, relative to the page ("letter.files\img").
  AnsiString ImagePrefix = "img";
  TRVSaveOptions Options;
  TRVHtmlLinkWriter WriteHyperlink;
};

// A picture file of the page: its name relative to the page's folder ("/" between parts) and
// its bytes.
struct TRVHtmlPicture {
  std::string FileName;
  QByteArray Bytes;
};

// The page as UTF-8 text; the pictures it refers to go into `pictures`. `taken` tells whether a
// picture file name (relative, as in TRVHtmlPicture) is in use; such names are skipped unless
// rvsoOverrideImages.
std::string SaveHTMLToString(const TRVDocument& document, const TRVHtmlSaveParams& params,
                             std::vector<TRVHtmlPicture>* pictures = nullptr,
                             const std::function<bool(const std::string&)>& taken = {});
// The picture prefix made safe: its parts split at "\" and "/", empty, "." and ".." parts and a
// drive dropped; at most one folder before the file part.
std::string SafeImagePrefix(const AnsiString& prefix);
// Writes the page and its pictures (each file replaced in one step). False when any file cannot
// be written; the page is written last, so it never refers to a picture that is missing.
bool SaveHTML(const TRVDocument& document, const AnsiString& fileName,
              const TRVHtmlSaveParams& params);

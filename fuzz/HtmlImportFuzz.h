#pragma once
// Harness: an HTML page as a user opens it in the letter editor, or HTML from the clipboard. The
// file's bytes are decoded as the editor decodes them; pictures other than data: ones reach a
// handler that has none to give (a fuzzed location must not make the harness read files). A
// refused page says why and leaves the document as it was; a read one holds no broken
// characters and saves and opens again in our format.
#include "fuzz/RichTextChecks.h"
#include "platform/richtext/RVHtmlImport.h"

#include <memory>
#include <string>

namespace fuzz {

inline void HtmlImportOne(const std::uint8_t* data, std::size_t size) {
  // The input is the file as it is (the seeds are real pages); clipboard data begins with its
  // description header.
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const bool clipboard = bytes.rfind("Version:", 0) == 0;
  static TRVStyle* sheet = new TRVStyle(nullptr);
  TRVDocument doc(sheet);
  StartDocument(doc);
  const QByteArray before = doc.SaveRVFToBytes();
  TRVHtmlImportSettings settings;
  settings.OnImportPicture =
      TRVImportPictureEvent(nullptr, [](TObject*, const AnsiString&, int, int,
                                        std::unique_ptr<TGraphic>& graphic) { graphic.reset(); });
  bool fragmentOnly = false;
  const QString page =
      clipboard ? ClipboardHtmlToPage(bytes, fragmentOnly) : DecodeHtmlBytes(bytes);
  if (!LoadHtmlIntoDocument(doc, page, settings, fragmentOnly)) {
    RequireCleanRefusal(doc, before);
    return;
  }
  RequireCleanText(doc);
  RequireRvfRoundTrip(doc);
}

} // namespace fuzz

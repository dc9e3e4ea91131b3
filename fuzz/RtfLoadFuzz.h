#pragma once
// Harness: an RTF file as a user opens it in the letter editor (or pastes it). A refused file
// says why and leaves the document as it was; a read document holds no broken characters, saves
// in our format and opens again, and the RTF we write of it reads again.
#include "fuzz/RichTextChecks.h"
#include "platform/richtext/RVRtf.h"

#include <string>

namespace fuzz {

inline void RtfLoadOne(const std::uint8_t* data, std::size_t size) {
  // The input is the file as it is (the seeds are real files); its length chooses the mode.
  const std::string rtf(reinterpret_cast<const char*>(data), size);
  const std::size_t mode = size;
  static TRVStyle* sheet = new TRVStyle(nullptr);
  TRVDocument doc(sheet);
  StartDocument(doc);
  const QByteArray before = doc.SaveRVFToBytes();
  const TRVReaderUnicode unicode = mode % 3 == 0   ? rvruMixed
                                   : mode % 3 == 1 ? rvruNoUnicode
                                                   : rvruOnlyUnicode;
  if (!LoadRTFFromString(doc, rtf, unicode)) {
    RequireCleanRefusal(doc, before);
    return;
  }
  RequireCleanText(doc);
  RequireRvfRoundTrip(doc);
  const std::string written = SaveRTFToString(doc);
  TRVStyle otherSheet(nullptr);
  TRVDocument again(&otherSheet);
  Require(LoadRTFFromString(again, written),
          "the RTF written of a read document does not read: " + std::string(again.LastError()));
}

} // namespace fuzz

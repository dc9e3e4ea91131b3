#pragma once
// Harness: a text file as a user opens it in the letter editor with the automatic text filter.
// Every byte sequence is some text: the load succeeds unless the text breaks a document limit
// (then it says why and leaves the document as it was); the encoding found fits the bytes, and
// the document holds no broken characters and saves and opens again in our format.
#include "fuzz/RichTextChecks.h"

#include <QStringDecoder>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace fuzz {

namespace text_detail {

inline const PrivateFile& Input() {
  static const PrivateFile file("textfuzz");
  return file;
}

inline bool ValidUtf8(const std::string& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString ignored = decoder.decode(QByteArrayView(bytes.data(), bytes.size()));
  return !decoder.hasError();
}

} // namespace text_detail

inline void TextLoadOne(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  text_detail::Input().Write(data, size);

  const TRVTextEncoding detected = DetectTextEncoding(bytes);
  if (detected == TRVTextEncoding::Utf8)
    Require(bytes.rfind("\xEF\xBB\xBF", 0) == 0 || text_detail::ValidUtf8(bytes),
            "bytes that are no UTF-8 taken as UTF-8");
  const bool nonAscii = std::any_of(bytes.begin(), bytes.end(),
                                    [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  if (detected == TRVTextEncoding::Ansi)
    Require(!nonAscii || !text_detail::ValidUtf8(bytes),
            "UTF-8 with characters beyond ASCII taken as 1252");

  static TRVStyle* sheet = new TRVStyle(nullptr);
  TRVDocument doc(sheet);
  StartDocument(doc);
  const QByteArray before = doc.SaveRVFToBytes();
  TRVTextEncoding found = TRVTextEncoding::Ansi;
  if (!doc.LoadTextAuto(text_detail::Input().Name(), 0, 0, &found)) {
    RequireCleanRefusal(doc, before);
    return;
  }
  Require(found == detected, "the load found another encoding than the detection");
  RequireCleanText(doc);
  RequireRvfRoundTrip(doc);
}

} // namespace fuzz

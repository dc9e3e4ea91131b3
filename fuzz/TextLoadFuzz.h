#pragma once
// Harness: a text file as a user opens it in the letter editor with the automatic text filter.
// Every byte sequence is some text: the load succeeds unless the text breaks a document limit
// (then it says why and leaves the document as it was); the encoding found fits the bytes, and
// the document holds no broken characters and saves and opens again in our format.
#include "fuzz/RichTextChecks.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace fuzz {

namespace text_detail {

// A private file, removed with the process.
inline const std::string& FileName() {
  static const struct Folder {
    Folder() {
      const char* base = std::getenv("TMPDIR");
      folder = std::string(base && *base ? base : "/tmp") + "/textfuzz-XXXXXX";
      if (!mkdtemp(folder.data())) throw std::runtime_error("no temporary folder");
      file = folder + "/input.txt";
    }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
    std::string folder, file;
  } folder;
  return folder.file;
}

inline bool ValidUtf8(const std::string& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString ignored = decoder.decode(QByteArrayView(bytes.data(), bytes.size()));
  return !decoder.hasError();
}

} // namespace text_detail

inline void TextLoadOne(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::FILE* file = std::fopen(text_detail::FileName().c_str(), "wb");
  if (!file) throw std::runtime_error("cannot write " + text_detail::FileName());
  if (size) std::fwrite(data, 1, size, file);
  std::fclose(file);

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
  if (!doc.LoadTextAuto(text_detail::FileName(), 0, 0, &found)) {
    RequireCleanRefusal(doc, before);
    return;
  }
  Require(found == detected, "the load found another encoding than the detection");
  RequireCleanText(doc);
  RequireRvfRoundTrip(doc);
}

} // namespace fuzz

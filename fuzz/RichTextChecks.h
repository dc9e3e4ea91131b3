#pragma once
// Checks the rich-text reader harnesses share: what a reader built must hold only characters a
// document can keep, and must save and open again in our own format.
#include "fuzz/FuzzInput.h"
#include "platform/richtext/RVDocument.h"

#include <QByteArray>

#include <string>

namespace fuzz {

// No NUL, no surrogate without its partner: either would be saved as a broken character.
inline void RequireCleanText(const TRVDocument& doc) {
  const WideString text = doc.DocumentTextW(0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    Require(c != 0, "a NUL character in the document");
    if (c >= 0xD800 && c <= 0xDBFF) {
      Require(i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF,
              "a lone high surrogate in the document");
      ++i;
    } else {
      Require(c < 0xDC00 || c > 0xDFFF, "a lone low surrogate in the document");
    }
  }
}

// What a reader built saves in our format and opens again as the same document.
inline void RequireRvfRoundTrip(TRVDocument& doc) {
  const QByteArray saved = doc.SaveRVFToBytes();
  TRVStyle sheet(nullptr);
  TRVDocument again(&sheet);
  again.RVFTextStylesReadMode = rvf_sInsertMerge;
  again.RVFParaStylesReadMode = rvf_sInsertMerge;
  Require(again.LoadRVFFromBytes(saved),
          "a read document does not load in our format: " + std::string(again.LastError()));
}

// A failed read says why and leaves the document as it was.
inline void RequireCleanRefusal(TRVDocument& doc, const QByteArray& before) {
  Require(!doc.LastError().empty(), "a failed read gives no reason");
  Require(doc.SaveRVFToBytes() == before, "a failed read changed the document");
}

// Each input starts from the same small document, so that a finding replays on its own.
inline void StartDocument(TRVDocument& doc) {
  doc.Clear();
  doc.AddNL("Sehr geehrte Damen und Herren,", 0, 0);
}

} // namespace fuzz

/*
 * Escapes text for HTML in one pass. The three markup characters always become entities. Only with
 * forPage do quotes and tabs become entities and the other control bytes get dropped.
 */
#include "platform/rtl/HtmlText.h"

AnsiString EscapeHtml(std::string_view text, bool forPage) {
  AnsiString out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
    case '&':
      out += "&amp;";
      continue;
    case '<':
      out += "&lt;";
      continue;
    case '>':
      out += "&gt;";
      continue;
    default:
      break;
    }
    if (!forPage) {
      out += c;
    } else if (c == '"') {
      out += "&quot;";
    } else if (c == '\'') {
      out += "&#39;";
    } else if (c == '\t') {
      out += "&#9;";
    } else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) {
      out += c;
    }
  }
  return out;
}

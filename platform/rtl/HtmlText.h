#pragma once
// Outside text put into HTML markup, by the HTML label and the rich-text layer's page writer.
#include "platform/rtl/Strings.h"

#include <string_view>

// Text put into HTML: "&", "<" and ">" become their entities, so it shows as it is and never
// opens a tag. For a page written to a file (forPage) the quotes become entities too, so the
// text may stand in attribute values, a tab becomes "&#9;" and other control characters, which
// have no place in HTML, are dropped. Bytes from 0x80 on pass as they are (any encoding).
AnsiString EscapeHtml(std::string_view text, bool forPage = false);

#pragma once
// The clipboard's picture format (the platform's bitmap format); its text lives in Windows.h.
// A picture of another kind goes onto the clipboard as the bitmap it draws.
#include "platform/ui/Graphics.h"

#include <utility>
#include <vector>

// True while the clipboard holds a picture.
bool ClipboardHasPicture();
void SetClipboardPicture(TGraphic* graphic);
// Reads the clipboard's picture into bitmap; False (bitmap untouched) when it holds none.
bool GetClipboardPicture(TBitmap& bitmap);

// ---------------------------------------------------------------------------------------------
// Clipboard formats by the platform's numbers, on Qt's clipboard: the standard formats and the
// registered ones map onto MIME types (text and Unicode text are both Qt's text; "Rich Text
// Format" is text/rtf, also read from text/richtext and application/rtf; "HTML Format"
// text/html, "RVF Format" the document layer's private type, pictures Qt's image, metafiles a
// private type holding TMetafile's stream, file lists text/uri-list of local files).
enum : unsigned {
  CF_TEXT = 1,
  CF_BITMAP = 2,
  CF_METAFILEPICT = 3,
  CF_DIB = 8,
  CF_UNICODETEXT = 13,
  CF_ENHMETAFILE = 14,
  CF_HDROP = 15,
};
// The number of a named format (the same number for the same name, from 0xC000 on).
unsigned RegisterClipboardFormat(const AnsiString& name);
// The MIME type a format number stands for (empty for an unknown number). A named format
// without a MIME type of its own gets one made from its name; a layer that keeps a format under
// a type of its own names it here first.
AnsiString ClipboardFormatMimeType(unsigned format);
void SetClipboardFormatMimeType(const AnsiString& name, const AnsiString& mimeType);

class TClipboard {
public:
  // Whether the clipboard holds data of the format (a file list only with at least one file).
  bool HasFormat(unsigned format) const;
  AnsiString AsText() const;
  void SetAsText(const AnsiString& text);
  WideString AsTextW() const;
  // The raw bytes of a format that is not text or picture (RTF, HTML, the document format).
  AnsiString GetBytes(unsigned format) const;
  // Puts several formats at once (replacing what the clipboard held): format number to bytes;
  // text formats take 1252 bytes (CF_TEXT) or UTF-16 LE (CF_UNICODETEXT).
  void SetFormats(const std::vector<std::pair<unsigned, AnsiString>>& formats);
  // The files of a file list (native paths, 1252), empty without one.
  std::vector<AnsiString> Files() const;
  void SetFiles(const std::vector<AnsiString>& files);
  void Clear();
};
TClipboard* Clipboard();

#pragma once
// HTML coming into a letter editor: the picture import, HTML at the caret (from text, the
// clipboard or a file) and the clipboard tests of the paste actions.
#include "lettereditor/actions/URVActions.h"

// HTML coming in (URVHtmlActions.cpp): the picture import of imported HTML, installed for one
// operation on an editor that has no picture-import handler of its own, with the picture cache.
void ImportHtmlPicture(TObject* Sender, const AnsiString& Location, int Width, int Height,
                       std::unique_ptr<TGraphic>& Graphic);
// The picture shown in place of one that cannot be had.
TGraphic* HtmlInvalidPicture();
class THtmlPictureImport {
public:
  THtmlPictureImport(TrvAction* action, TCustomRVEdit* editor);
  ~THtmlPictureImport();
  THtmlPictureImport(const THtmlPictureImport&) = delete;
  THtmlPictureImport& operator=(const THtmlPictureImport&) = delete;

private:
  TCustomRVEdit* editor_;
  bool installed_ = false;
};
// HTML at the caret through the control panel's importer: Text (UTF-8 or 1252 bytes), or the
// clipboard's "HTML Format" (only its fragment) when Text is nullptr. One undoable step; False
// when nothing came in (no importer, an error: exceptions end it silently).
bool InsertHtml(TCustomRVEdit* Editor, const AnsiString* Text);
// The clipboard holds "HTML Format" data and the control panel has an HTML importer.
bool ClipboardHasImportableHtml();
// The clipboard holds a format that comes before HTML: files, text, a picture, "RVF Format" or
// "Rich Text Format".
bool ClipboardHasPlainFormats();
// An HTML file's bytes at the caret, and in place of the document; pictures are relative to
// the file's folder.
bool InsertHtmlFile(TCustomRVEdit* Editor, const AnsiString& FileName, const AnsiString& Bytes);
bool LoadHtmlFile(TCustomRVEdit* Editor, const AnsiString& FileName, const AnsiString& Bytes);

// The file actions: new, open, save, save as and insert file, with the registry of open
// documents that the save action keeps (file name and format per editor, the save questions).
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVFileActions.h"
#include "lettereditor/actions/URVHtmlActions.h"

#include "platform/richtext/RVLimits.h"
#include "platform/richtext/RVRtf.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatString.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

#include <algorithm>

namespace {

// False for anything that is not a regular file and for any Exception while opening or reading. An
// empty file answers true with empty bytes.
bool ReadWholeFile(const AnsiString& fileName, AnsiString& bytes) {
  try {
    if (!IsRegularFile(fileName)) return false;
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    const std::int64_t size = stream.Size();
    // The buffer is sized first and then filled in one read; a size of 0 skips the read.
    bytes.assign(static_cast<std::size_t>(size), '\0');
    if (size > 0) stream.ReadBuffer(bytes.data(), size);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// Reads the bytes as little-endian UTF-16 and skips a leading FF FE mark. Each pair gives one unit
// and an odd last byte is dropped. For example, FF FE 41 00 42 gives "A".
WideString DecodeUnicodeText(const AnsiString& bytes) {
  std::size_t start = 0;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE)
    start = 2;
  WideString text;
  for (std::size_t i = start; i + 1 < bytes.size(); i += 2)
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                  (static_cast<unsigned char>(bytes[i + 1]) << 8));
  return text;
}

// RTF replaces the editor's document; a file that is no RTF leaves it as it was.
bool LoadRTFFile(TCustomRVEdit* editor, const AnsiString& fileName) {
  AnsiString bytes;
  // The short-circuit means an unreadable file never reaches the RTF reader, so the document is
  // not touched.
  return ReadWholeFile(fileName, bytes) &&
         LoadRTFFromString(editor->RVData(), bytes, editor->RTFReadProperties.UnicodeMode);
}

bool SaveRTFFile(TCustomRVEdit* editor, const AnsiString& fileName) {
  // The whole RTF is built in memory and then written in one call.
  const std::string rtf = SaveRTFToString(editor->RVData(), editor->RTFOptions);
  return WriteWholeFile(fileName, rtf.data(), rtf.size());
}

void ShowError(int messageID) {
  RVAMessageBox(RVAMessage(messageID), RVAMessage(222), MB_OK | MB_ICONERROR);
}

// A file refused because its content is too large is not damaged: the message says what is too
// large and the limit, instead of the message that blames the file.
void ShowReadError(TCustomRVEdit* editor) {
  // The reason is the one left by the editor's last failed read.
  const AnsiString& why = editor->RVData().LastError();
  if (rv_limits::IsLimitMessage(why))
    RVAMessageBox(why, RVAMessage(222), MB_OK | MB_ICONERROR);
  else
    ShowError(223);
}

// An explicitly set partner wins; otherwise the owner is searched for a component of class T.
// Callers treat a null answer as no partner.
template <class T> T* Partner(TComponent* self, T* property) {
  if (property != nullptr) return property;
  return static_cast<T*>(FindOwnedComponentOfClass(self->Owner(), T::StaticClass()));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Filters

void BuildOpenFilter(TrvFileImportFilterSet filter, const AnsiString& rvfFilter,
                     const AnsiString& customFilter, AnsiString& text, std::vector<int>& codes) {
  text.clear();
  codes.clear();
  // `text` and `codes` grow together, one code per dialog entry, so FilterIndex-1 indexes `codes`.
  auto add = [&](const AnsiString& entry, int code) {
    if (!text.empty()) text += '|';
    text += entry;
    codes.push_back(code);
  };
  // With RVFLocalizable the localized message replaces the caller's rvfFilter text.
  const bool localizable = RVAControlPanelValues().RVFLocalizable;
  if (filter.Contains(ffiRVF)) add(localizable ? RVAMessage(226) : rvfFilter, ffiRVF);
  if (filter.Contains(ffiRTF)) add(RVAMessage(227), ffiRTF);
  if (filter.Contains(ffiTextAuto)) add(RVAMessage(231), ffiTextAuto);
  if (filter.Contains(ffiTextANSI)) add(RVAMessage(229), ffiTextANSI);
  if (filter.Contains(ffiTextUnicode)) add(RVAMessage(230), ffiTextUnicode);
  // HTML is offered only while an HTML importer is installed.
  if (filter.Contains(ffiHTML) && RVAHTMLImporter() != nullptr) add(RVAMessage(232), ffiHTML);
  if (filter.Contains(ffiCustom) && !customFilter.empty()) {
    const int bars = static_cast<int>(std::count(customFilter.begin(), customFilter.end(), '|'));
    // A custom filter is "name|mask" pairs joined by bars. For example, "Letter|*.ltr|Memo|*.mem"
    // has 3 bars, so n = (3+1)/2 = 2 and the codes are -1, -2.
    const int n = (bars + 1) / 2;
    for (int i = 1; i <= n; ++i)
      codes.push_back(-i);
    if (!text.empty()) text += '|';
    // The custom text is appended unchanged; its entries are numbered only through the negative
    // codes.
    text += customFilter;
  }
}

// The request is both input and output. Only on OK are FileName and FilterIndex written back;
// Cancel leaves it unchanged and answers false.
bool ExecuteFileDialog(TFileActionDialog& request) {
  std::unique_ptr<TOpenDialog> dialog = request.Save ? std::make_unique<TSaveDialog>(Application())
                                                     : std::make_unique<TOpenDialog>(Application());
  dialog->SetTitle(request.Title);
  dialog->SetFilter(request.Filter);
  // A FilterIndex of 0 keeps the dialog's own default entry.
  if (request.FilterIndex > 0) dialog->SetFilterIndex(request.FilterIndex);
  dialog->SetDefaultExt(request.DefaultExt);
  dialog->SetFileName(request.FileName);
  // A save name that already carries a folder keeps that folder; otherwise, and always when
  // opening, InitialDir is used.
  if (!request.Save || ExtractFilePath(request.FileName).empty())
    dialog->SetInitialDir(request.InitialDir);
  if (request.Save)
    dialog->SetOptions(
        {ofOverwritePrompt, ofHideReadOnly, ofPathMustExist, ofNoReadOnlyReturn, ofEnableSizing});
  else
    dialog->SetOptions({ofHideReadOnly, ofPathMustExist, ofFileMustExist, ofEnableSizing});
  if (!dialog->Execute()) return false;
  // The active form is repainted once the dialog has closed, before the caller starts its slower
  // work.
  if (TCustomForm* form = Screen()->ActiveCustomForm()) form->Repaint();
  request.FileName = dialog->FileName();
  request.FilterIndex = dialog->FilterIndex();
  return true;
}

// Works like BuildOpenFilter, but for export formats: there is no automatic text entry, and both
// HTML entries are always offered when the set contains them.
void BuildSaveFilter(TrvFileExportFilterSet filter, const AnsiString& rvfFilter,
                     const AnsiString& customFilter, AnsiString& text, std::vector<int>& codes) {
  text.clear();
  codes.clear();
  auto add = [&](const AnsiString& entry, int code) {
    if (!text.empty()) text += '|';
    text += entry;
    codes.push_back(code);
  };
  const bool localizable = RVAControlPanelValues().RVFLocalizable;
  if (filter.Contains(ffeRVF)) add(localizable ? RVAMessage(226) : rvfFilter, ffeRVF);
  if (filter.Contains(ffeRTF)) add(RVAMessage(227), ffeRTF);
  if (filter.Contains(ffeTextANSI)) add(RVAMessage(229), ffeTextANSI);
  if (filter.Contains(ffeTextUnicode)) add(RVAMessage(230), ffeTextUnicode);
  if (filter.Contains(ffeHTMLCSS)) add(RVAMessage(233), ffeHTMLCSS);
  if (filter.Contains(ffeHTML)) add(RVAMessage(234), ffeHTML);
  if (filter.Contains(ffeCustom) && !customFilter.empty()) {
    const int bars = static_cast<int>(std::count(customFilter.begin(), customFilter.end(), '|'));
    const int n = (bars + 1) / 2;
    for (int i = 1; i <= n; ++i)
      codes.push_back(-i);
    if (!text.empty()) text += '|';
    text += customFilter;
  }
}

namespace {
// A filter index names a listed format, a custom filter (negative code) or, past the list, an
// office converter; opening and saving decode it alike into their own format enumerations.
template <typename Format>
void DecodeFilterIndex(const std::vector<int>& codes, int index, Format converters, Format custom,
                       Format& format, int& customFilterIndex) {
  customFilterIndex = 0;
  // A negative index is treated as the first entry.
  if (index < 0) index = 0;
  // Past the list, the distance beyond it becomes customFilterIndex. For example, with 4 codes,
  // index 5 gives the converters with index 1.
  if (index >= static_cast<int>(codes.size())) {
    format = converters;
    customFilterIndex = index - static_cast<int>(codes.size());
    return;
  }
  const int code = codes[static_cast<std::size_t>(index)];
  // A negative code is a custom entry. For example, codes[2] = -1 gives the custom format with
  // customFilterIndex 1.
  if (code < 0) {
    format = custom;
    customFilterIndex = -code;
    return;
  }
  format = static_cast<Format>(code);
}

// After New and Open the styles the previous document left in the sheet go, unless the panel
// says otherwise; the editor shows the renumbered items at once.
void DeleteUnusedStylesIfWanted(TCustomRVEdit* editor) {
  if (!RVAControlPanelValues().AutoDeleteUnusedStyles) return;
  // The editor is repainted right away because deleting styles renumbers the items.
  editor->RVData().DeleteUnusedStyles(true, true, true);
  editor->Invalidate();
}
} // namespace

void DecodeOpenFilterIndex(const std::vector<int>& codes, int index, TrvFileImportFilter& format,
                           int& customFilterIndex) {
  DecodeFilterIndex(codes, index, ffiOfficeConverters, ffiCustom, format, customFilterIndex);
}

void DecodeSaveFilterIndex(const std::vector<int>& codes, int index, TrvFileExportFilter& format,
                           int& customFilterIndex) {
  DecodeFilterIndex(codes, index, ffeOfficeConverters, ffeCustom, format, customFilterIndex);
}

bool SaveEditorDocument(TCustomRVEdit* editor, const AnsiString& fileName,
                        TrvFileSaveFilter format) {
  switch (format) {
  case ffeRVF:
    return editor->SaveRVF(fileName);
  case ffeTextANSI:
    return editor->SaveText(fileName, 80);
  case ffeTextUnicode:
    return editor->SaveTextW(fileName, 80);
  case ffeRTF:
    return SaveRTFFile(editor, fileName);
  // Custom, converter and HTML formats answer false here; Save's custom case and ExportFile's HTML
  // branch do not reach this call.
  default:
    // HTML writing comes with the other formats.
    return false;
  }
}

// ---------------------------------------------------------------------------------------------
// New

RP_IMPLEMENT_CLASS(TrvActionNew, TrvAction) {}

TrvActionNew::TrvActionNew(TComponent* owner) : TrvAction(owner) {
  SetMessageID(18);
}

void TrvActionNew::SetActionSave(TrvActionSave* value) {
  SetPartner(this, actionSave_, value);
}

void TrvActionNew::Notification(TComponent* component, TOperation operation) {
  TrvAction::Notification(component, operation);
  // The partner pointer is cleared when that component is destroyed, so it never points at a freed
  // action.
  if (operation == opRemove && component == actionSave_) actionSave_ = nullptr;
}

TrvActionSave* TrvActionNew::SavePartner() {
  TrvActionSave* save = Partner(this, actionSave_);
  // Having no Save partner is a setup error and is raised as an exception rather than ignored.
  if (save == nullptr) throw Exception("TrvActionSave object is not assigned!");
  return save;
}

// An editor without a record gets one under the default name and with no file name, so AskToSave
// has a name for its question. An existing record is left as it is.
void TrvActionNew::EnsureRecord(TrvActionSave* save, TCustomRVEdit* editor) {
  if (save->FindDocument(editor) < 0)
    save->RegisterDocument(editor, RVAControlPanelValues().DefaultFileName, false, false, false, 0,
                           RVAControlPanelValues().DefaultFileFormat);
}

void TrvActionNew::ResetDocument(TCustomRVEdit* editor) {
  const TRVAControlPanelValues& v = RVAControlPanelValues();
  editor->RVData().SetColor(v.DefaultColor);
  editor->SetLeftMargin(v.DefaultMargin);
  editor->SetRightMargin(v.DefaultMargin);
  editor->SetTopMargin(v.DefaultMargin);
  editor->SetBottomMargin(v.DefaultMargin);
  editor->SetBackgroundBitmap(nullptr);
  editor->SetBackgroundStyle(bsNoBitmap);
  OnNew(this);
}

void TrvActionNew::PerformOnTarget(TObject* target) {
  TCustomRVEdit* editor = GetControl(target);
  if (editor == nullptr) return;
  TrvActionSave* save = SavePartner();
  EnsureRecord(save, editor);
  // A Cancel, or a save that fails, stops here before anything is cleared.
  if (!save->AskToSave(editor)) return;
  editor->Clear();
  ResetDocument(editor);
  editor->Format();
  RVAEvents().DoMarginsChanged(this, editor);
  DeleteUnusedStylesIfWanted(editor);
  const TRVAControlPanelValues& v = RVAControlPanelValues();
  // Registering again clears HasFileName, so the next Save goes through Save As instead of
  // overwriting the previous file.
  save->RegisterDocument(editor, v.DefaultFileName, false, false, false, 0, v.DefaultFileFormat);
  // Both events fire so that whatever shows the current styles reads the reset document.
  editor->OnCurTextStyleChanged(editor);
  editor->OnCurParaStyleChanged(editor);
}

// ---------------------------------------------------------------------------------------------
// Open

RP_IMPLEMENT_CLASS(TrvActionOpen, TrvActionNew) {}

TrvActionOpen::TrvActionOpen(TComponent* owner) : TrvActionNew(owner) {
  SetMessageID(20);
}

void TrvActionOpen::PerformOnTarget(TObject* target) {
  TCustomRVEdit* editor = GetControl(target);
  if (editor == nullptr) return;
  TrvActionSave* save = SavePartner();
  EnsureRecord(save, editor);
  // Asking before the file dialog means that cancelling either one leaves the current document
  // untouched.
  if (!save->AskToSave(editor)) return;
  AnsiString filterText;
  std::vector<int> codes;
  BuildOpenFilter(Filter, RVAControlPanelValues().RVFFilter, CustomFilter, filterText, codes);
  TFileActionDialog dialog{.Title = CaptionToTitle(DialogTitle, 20),
                           .Filter = filterText,
                           .FilterIndex = filterIndex_,
                           .InitialDir = InitialDir,
                           .DefaultExt = RVAControlPanelValues().DefaultExt};
  if (!ExecuteFileDialog(dialog)) return;
  TrvFileImportFilter format;
  int customFilterIndex;
  DecodeOpenFilterIndex(codes, dialog.FilterIndex - 1, format, customFilterIndex);
  // The chosen filter is remembered even if loading then fails.
  filterIndex_ = dialog.FilterIndex;
  LoadFile(editor, dialog.FileName, format, customFilterIndex);
}

void TrvActionOpen::LoadFile(TCustomRVEdit* editor, const AnsiString& fileName,
                             TrvFileOpenFilter format, int customFilterIndex) {
  TrvActionSave* save = SavePartner();
  bool ok = false;
  TrvFileSaveFilter stored = ffeRVF;
  {
    TBusyCursor busy;
    // The current style numbers are taken before Clear and raised to at least 0 (for example, -1
    // becomes 0); only the text loads use them.
    const int textStyle = std::max(0, editor->CurTextStyleNo());
    const int paraStyle = std::max(0, editor->CurParaStyleNo());
    editor->Clear();
    ResetDocument(editor);
    switch (format) {
    case ffiRVF:
      ok = editor->LoadRVF(fileName);
      stored = ffeRVF;
      break;
    case ffiTextANSI:
      ok = editor->LoadText(fileName, textStyle, paraStyle);
      stored = ffeTextANSI;
      break;
    case ffiTextUnicode:
      ok = editor->LoadTextW(fileName, textStyle, paraStyle);
      stored = ffeTextUnicode;
      break;
    case ffiTextAuto: {
      // UTF-8 is saved again as Unicode text: 1252 would lose what it has no characters for.
      TRVTextEncoding found = TRVTextEncoding::Ansi;
      ok = editor->RVData().LoadTextAuto(fileName, textStyle, paraStyle, &found);
      // Anything detected as other than ANSI is recorded as Unicode text.
      stored = found == TRVTextEncoding::Ansi ? ffeTextANSI : ffeTextUnicode;
      break;
    }
    case ffiRTF:
      ok = LoadRTFFile(editor, fileName);
      stored = ffeRTF;
      break;
    case ffiCustom: {
      // `stored` is preset to the custom format; the handler may change it and customFilterIndex,
      // since both are passed by reference, and the record keeps what it leaves.
      stored = ffeCustom;
      ok = RVAEvents().DoCustomFileOperation(this, editor, fileName, 0, stored, customFilterIndex);
      break;
    }
    case ffiHTML: {
      // `pictures` is held for as long as the HTML load runs.
      THtmlPictureImport pictures(this, editor);
      AnsiString bytes;
      ok = ReadWholeFile(fileName, bytes) && LoadHtmlFile(editor, fileName, bytes);
      stored = ffeHTMLCSS;
      break;
    }
    default:
      // HTML and the converters come with the other formats.
      stored = ffeRTF;
      ok = false;
      break;
    }
  }
  if (ok) {
    // Success records the real name with HasFileName true and the format found, so Save writes the
    // file back in that format.
    save->RegisterDocument(editor, fileName, false, false, true, customFilterIndex, stored);
  } else {
    // What is left is not the file the user wanted: under its name, Ctrl+S or "Ja" to the save
    // question would overwrite that file with an empty document. Saving goes through save-as.
    const TRVAControlPanelValues& v = RVAControlPanelValues();
    save->RegisterDocument(editor, v.DefaultFileName, false, false, false, 0, v.DefaultFileFormat);
    ShowReadError(editor);
    // Marking the document modified makes the next New, Open or close ask before it is dropped.
    editor->SetModified(true);
  }
  // These steps run after both success and failure, and OnOpenFile is fired either way.
  editor->Format();
  RVAEvents().DoMarginsChanged(this, editor);
  DeleteUnusedStylesIfWanted(editor);
  OnOpenFile(this, editor, fileName, format, customFilterIndex);
  editor->OnCurTextStyleChanged(editor);
  editor->OnCurParaStyleChanged(editor);
}

// ---------------------------------------------------------------------------------------------
// Save and the document registry

RP_IMPLEMENT_CLASS(TrvActionSave, TrvAction) {}

TrvActionSave::TrvActionSave(TComponent* owner) : TrvAction(owner) {
  SetMessageID(22);
}

TrvActionSave::~TrvActionSave() {
  // Each registered editor is told to stop notifying this action before it is destroyed.
  for (const TrvaDocumentInfo& info : documents_)
    if (info.Editor != nullptr) info.Editor->RemoveFreeNotification(this);
}

void TrvActionSave::SetActionSaveAs(TrvActionSaveAs* value) {
  SetPartner(this, actionSaveAs_, value);
}

TrvActionSaveAs* TrvActionSave::SaveAsPartner() {
  TrvActionSaveAs* saveAs = Partner(this, actionSaveAs_);
  if (saveAs == nullptr) throw Exception("TrvActionSaveAs object is not assigned!");
  return saveAs;
}

void TrvActionSave::Notification(TComponent* component, TOperation operation) {
  TrvAction::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == actionSaveAs_) actionSaveAs_ = nullptr;
  // A destroyed editor's record is erased, so no record ever points at a freed editor.
  documents_.erase(std::remove_if(documents_.begin(), documents_.end(),
                                  [component](const TrvaDocumentInfo& info) {
                                    return info.Editor == component;
                                  }),
                   documents_.end());
}

const TrvaDocumentInfo& TrvActionSave::Documents(int index) const {
  if (index < 0 || index >= DocumentCount())
    throw EListError(FormatErrorText(SListIndexError(), {index}));
  return documents_[static_cast<std::size_t>(index)];
}

int TrvActionSave::FindDocument(TCustomRVEdit* editor) const {
  // Linear search; -1 means the editor has no record.
  for (std::size_t i = 0; i < documents_.size(); ++i)
    if (documents_[i].Editor == editor) return static_cast<int>(i);
  return -1;
}

int TrvActionSave::RegisterDocument(TCustomRVEdit* editor, const AnsiString& fileName,
                                    bool noWarning, bool saveNow, bool hasFileName,
                                    int customFilterIndex, TrvFileSaveFilter format) {
  int index = FindDocument(editor);
  // A new record registers for the editor's destruction once; later calls only overwrite its
  // fields.
  if (index < 0) {
    documents_.push_back({});
    index = DocumentCount() - 1;
    documents_.back().Editor = editor;
    editor->FreeNotification(this);
  }
  TrvaDocumentInfo& info = documents_[static_cast<std::size_t>(index)];
  info.FileName = fileName;
  info.Format = format;
  info.CustomFilterIndex = customFilterIndex;
  info.HasFileName = hasFileName;
  // With saveNow, SaveDocument fires the change event itself, so the event fires exactly once
  // either way.
  if (saveNow)
    SaveDocument(index, noWarning);
  else
    FireDocumentFileChange(index);
  return index;
}

void TrvActionSave::FireDocumentFileChange(int index) {
  if (!OnDocumentFileChange.Assigned() || index < 0 || index >= DocumentCount()) return;
  // The record is copied, because the handler may register or remove documents and move the
  // vector.
  const TrvaDocumentInfo info = documents_[static_cast<std::size_t>(index)];
  OnDocumentFileChange(this, info.Editor, info.FileName,
                       static_cast<TrvFileSaveFilter>(info.Format), !info.HasFileName);
}

bool TrvActionSave::SaveDocument(int index, bool noWarning) {
  if (index < 0 || index >= DocumentCount()) return false;
  TCustomRVEdit* editor = documents_[static_cast<std::size_t>(index)].Editor;
  if (!documents_[static_cast<std::size_t>(index)].HasFileName) {
    // Save As may change or remove the record, so it is looked up again. The answer is whether the
    // editor now has a file name.
    SaveAsPartner()->PerformOnTarget(editor);
    index = FindDocument(editor);
    return index >= 0 && documents_[static_cast<std::size_t>(index)].HasFileName;
  }
  // The record is copied because the dialog, the writer and the events may change `documents_`.
  const TrvaDocumentInfo info = documents_[static_cast<std::size_t>(index)];
  const auto format = static_cast<TrvFileSaveFilter>(info.Format);
  // Save As passes noWarning after asking itself, so this question is not asked twice.
  if (!noWarning && LostFormatWarning.Contains(format)) {
    const AnsiString question = Format(RVAMessage(220), {ExtractFileName(info.FileName)});
    if (RVAMessageBox(question, RVAMessage(219), MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
  }
  bool ok = false;
  {
    TBusyCursor busy;
    if (format == ffeCustom) {
      TrvFileSaveFilter f = format;
      int cfi = info.CustomFilterIndex;
      ok = RVAEvents().DoCustomFileOperation(this, editor, info.FileName, 1, f, cfi);
    } else {
      ok = SaveEditorDocument(editor, info.FileName, format);
    }
  }
  // The editor may have been destroyed and unregistered while saving; the result is then returned
  // without touching the record.
  index = FindDocument(editor);
  if (index < 0) return ok;
  if (ok) {
    editor->SetModified(false);
  } else {
    // After a failed write the name no longer counts as a known file, so the next Save asks for
    // one.
    documents_[static_cast<std::size_t>(index)].HasFileName = false;
    ShowError(225);
  }
  FireDocumentFileChange(index);
  return ok;
}

bool TrvActionSave::AskToSave(TCustomRVEdit* editor) {
  int index = FindDocument(editor);
  if (index < 0) {
    const TRVAControlPanelValues& v = RVAControlPanelValues();
    index =
        RegisterDocument(editor, v.DefaultFileName, false, false, false, 0, v.DefaultFileFormat);
  }
  // An unmodified document needs no question and always lets the caller go on.
  if (!editor->Modified()) return true;
  const AnsiString question = Format(
      RVAMessage(218), {ExtractFileName(documents_[static_cast<std::size_t>(index)].FileName)});
  // Yes answers the save's result, No goes on without saving, and Cancel or any other answer stops
  // the caller.
  switch (RVAMessageBox(question, RVAMessage(219), MB_YESNOCANCEL | MB_ICONQUESTION)) {
  case IDYES:
    return SaveDocument(index, false);
  case IDNO:
    return true;
  default:
    return false;
  }
}

void TrvActionSave::PerformOnTarget(TObject* target) {
  TCustomRVEdit* editor = GetControl(target);
  if (editor == nullptr) return;
  const int index = FindDocument(editor);
  if (index < 0) {
    // An editor with no record has no known file, so saving goes through Save As.
    SaveAsPartner()->PerformOnTarget(editor);
    return;
  }
  SaveDocument(index, false);
}

// ---------------------------------------------------------------------------------------------
// Save as, insert file

RP_IMPLEMENT_CLASS(TrvActionCustomIO, TrvAction) {}
TrvActionCustomIO::TrvActionCustomIO(TComponent* owner) : TrvAction(owner) {}

RP_IMPLEMENT_CLASS(TrvActionCustomFileIO, TrvActionCustomIO) {}
TrvActionCustomFileIO::TrvActionCustomFileIO(TComponent* owner) : TrvActionCustomIO(owner) {}

RP_IMPLEMENT_CLASS(TrvActionSaveAs, TrvActionCustomFileIO) {}

TrvActionSaveAs::TrvActionSaveAs(TComponent* owner) : TrvActionCustomFileIO(owner) {
  SetMessageID(24);
}

void TrvActionSaveAs::SetActionSave(TrvActionSave* value) {
  SetPartner(this, actionSave_, value);
}

void TrvActionSaveAs::Notification(TComponent* component, TOperation operation) {
  TrvActionCustomFileIO::Notification(component, operation);
  if (operation == opRemove && component == actionSave_) actionSave_ = nullptr;
}

void TrvActionSaveAs::PerformOnTarget(TObject* target) {
  TCustomRVEdit* editor = GetControl(target);
  if (editor == nullptr) return;
  TrvActionSave* save = Partner(this, actionSave_);
  if (save == nullptr) throw Exception("TrvActionSave object is not assigned!");
  const int index = save->FindDocument(editor);
  AnsiString filterText;
  std::vector<int> codes;
  BuildSaveFilter(Filter, RVAControlPanelValues().RVFFilter, CustomFilter, filterText, codes);
  TFileActionDialog dialog{.Save = true,
                           .Title = CaptionToTitle(DialogTitle, 24),
                           .Filter = filterText,
                           .InitialDir = InitialDir,
                           .DefaultExt = RVAControlPanelValues().DefaultExt};
  if (index >= 0) {
    const TrvaDocumentInfo& info = save->Documents(index);
    dialog.FileName = ChangeFileExt(info.FileName, "");
    // The entry for the recorded format is preselected. For example, codes [RVF, RTF, text] with
    // RTF stored gives FilterIndex 2. A format not in the list, such as a custom one with its
    // negative codes, keeps the dialog default.
    auto it = std::find(codes.begin(), codes.end(), info.Format);
    if (it != codes.end()) dialog.FilterIndex = 1 + static_cast<int>(it - codes.begin());
  }
  if (!ExecuteFileDialog(dialog)) return;
  TrvFileExportFilter format;
  int customFilterIndex;
  DecodeSaveFilterIndex(codes, dialog.FilterIndex - 1, format, customFilterIndex);
  if (save->LostFormatWarning.Contains(format)) {
    const AnsiString question = Format(RVAMessage(220), {ExtractFileName(dialog.FileName)});
    if (RVAMessageBox(question, RVAMessage(219), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  }
  // The new name and format are recorded before the write. saveNow writes at once, with noWarning
  // because the question was already asked above.
  save->RegisterDocument(editor, dialog.FileName, true, true, true, customFilterIndex, format);
}

RP_IMPLEMENT_CLASS(TrvActionInsertFile, TrvActionCustomFileIO) {}

TrvActionInsertFile::TrvActionInsertFile(TComponent* owner) : TrvActionCustomFileIO(owner) {
  SetMessageID(56);
}

void TrvActionInsertFile::RefreshEnabled(TObject* target) {
  TCustomRVEdit* editor = BaseEnabled() ? GetControl(target) : nullptr;
  // Disabled while no editor serves, the editor is read-only, or a table is only partly selected.
  SetEnabled(editor != nullptr && !editor->ReadOnly() &&
             editor->RVData().GetPartiallySelectedTable() == nullptr);
}

bool TrvActionInsertFile::InsertFile(TCustomRVEdit* editor, const AnsiString& fileName,
                                     TrvFileImportFilter format, int customFilterIndex) {
  TBusyCursor busy;
  // The custom handler gets only the name and reads the file itself, so the file is never read
  // here.
  if (format == ffiCustom) {
    TrvFileSaveFilter f = ffeCustom;
    return RVAEvents().DoCustomFileOperation(this, editor, fileName, 3, f, customFilterIndex);
  }
  AnsiString bytes;
  if (!ReadWholeFile(fileName, bytes)) return false;
  // Inserts go to the editor that InnermostEditor answers, while HTML below gets the outer editor.
  TCustomRVEdit* inner = InnermostEditor(editor);
  switch (format) {
  case ffiRVF: {
    TStringStream stream(bytes);
    return inner->InsertRVFFromStream(stream);
  }
  case ffiTextANSI:
    inner->InsertText(bytes);
    return true;
  case ffiTextUnicode:
    inner->InsertTextW(DecodeUnicodeText(bytes));
    return true;
  case ffiTextAuto:
    // Auto-detected text is decoded by its encoding before insertion; ANSI bytes go in unchanged.
    switch (DetectTextEncoding(bytes)) {
    case TRVTextEncoding::Utf16:
      inner->InsertTextW(rv_limits::KeepableText(DecodeUnicodeText(bytes)));
      break;
    case TRVTextEncoding::Utf8: {
      WideString text = Utf8ToWide(bytes);
      // A UTF-8 byte order mark decodes to U+FEFF and would otherwise be inserted as a character.
      if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
      inner->InsertTextW(rv_limits::KeepableText(text));
      break;
    }
    case TRVTextEncoding::Ansi:
      inner->InsertText(bytes);
      break;
    }
    return true;
  case ffiRTF:
    return inner->InsertRTF(bytes);
  case ffiHTML: {
    THtmlPictureImport pictures(this, editor);
    return InsertHtmlFile(editor, fileName, bytes);
  }
  default:
    return false;
  }
}

void TrvActionInsertFile::PerformOnTarget(TObject* target) {
  TCustomRVEdit* editor = GetControl(target);
  if (editor == nullptr) return;
  AnsiString filterText;
  std::vector<int> codes;
  BuildOpenFilter(Filter, RVAControlPanelValues().RVFFilter, CustomFilter, filterText, codes);
  TFileActionDialog dialog{.Title = CaptionToTitle(DialogTitle, 56),
                           .Filter = filterText,
                           .FilterIndex = filterIndex_,
                           .FileName = lastFileName_,
                           .InitialDir = InitialDir};
  if (!ExecuteFileDialog(dialog)) return;
  filterIndex_ = dialog.FilterIndex;
  TrvFileImportFilter format;
  int customFilterIndex;
  DecodeOpenFilterIndex(codes, dialog.FilterIndex - 1, format, customFilterIndex);
  if (!InsertFile(editor, dialog.FileName, format, customFilterIndex)) {
    // Part of the file may already be in the document, so it is formatted before the error shows.
    // The reason comes from the editor that received the insert.
    editor->Format();
    ShowReadError(InnermostEditor(editor));
    return;
  }
  // The remembered name and the filter above are kept for the next dialog, the name only after
  // success.
  if (AutoUpdateFileName) lastFileName_ = dialog.FileName;
}

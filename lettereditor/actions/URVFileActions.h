#pragma once
// The file actions of the letter editor: new, open, save, save as and insert file, with what
// they share: the document record of an editor, the file dialog and its filters, and the writer
// of the save formats.
#include "lettereditor/actions/URVActions.h"

// File actions

struct TrvaDocumentInfo {
  TCustomRVEdit* Editor = nullptr;
  AnsiString FileName;
  int Format = ffeRVF; // TrvFileSaveFilter
  int CustomFilterIndex = 0;
  bool HasFileName = false;
};

using TRVFileChangeEvent =
    TEvent<void(TObject* Sender, TCustomRVEdit* Editor, const AnsiString& FileName,
                TrvFileSaveFilter FileFormat, bool IsNew)>;
using TRVOpenFileEvent =
    TEvent<void(TObject* Sender, TCustomRVEdit* Editor, const AnsiString& FileName,
                TrvFileOpenFilter FileFormat, int CustomFilterIndex)>;

// The filter text of an open (save) dialog and the format code of each entry.
void BuildOpenFilter(TrvFileImportFilterSet filter, const AnsiString& rvfFilter,
                     const AnsiString& customFilter, AnsiString& text, std::vector<int>& codes);
void BuildSaveFilter(TrvFileExportFilterSet filter, const AnsiString& rvfFilter,
                     const AnsiString& customFilter, AnsiString& text, std::vector<int>& codes);
// A chosen 0-based entry as (format, custom filter index).
void DecodeOpenFilterIndex(const std::vector<int>& codes, int index, TrvFileImportFilter& format,
                           int& customFilterIndex);
void DecodeSaveFilterIndex(const std::vector<int>& codes, int index, TrvFileExportFilter& format,
                           int& customFilterIndex);
// The file dialog of the file actions: an open dialog, or with Save a save dialog that asks
// before overwriting. The start folder goes in unless a save dialog's name has a folder of its
// own; FilterIndex 0 leaves the first entry chosen. False when cancelled; on OK the form below
// the dialog is repainted and FileName and FilterIndex hold the choice.
struct TFileActionDialog {
  bool Save = false;
  AnsiString Title;
  AnsiString Filter;
  int FilterIndex = 0;
  AnsiString FileName;
  AnsiString InitialDir;
  AnsiString DefaultExt;
};
bool ExecuteFileDialog(TFileActionDialog& request);

class TrvActionNew : public TrvAction {
  RP_DECLARE_CLASS(TrvActionNew)
public:
  explicit TrvActionNew(TComponent* owner);
  TrvActionSave* ActionSave() const { return actionSave_; }
  void SetActionSave(TrvActionSave* value);
  void PerformOnTarget(TObject* target) override;
  void Notification(TComponent* component, TOperation operation) override;
  TNotifyEvent OnNew;

protected:
  // The save partner; raises when there is none.
  TrvActionSave* SavePartner();
  // Background, margins, OnNew.
  void ResetDocument(TCustomRVEdit* editor);
  // Registers the editor's record when missing.
  void EnsureRecord(TrvActionSave* save, TCustomRVEdit* editor);

private:
  TrvActionSave* actionSave_ = nullptr;
};

class TrvActionOpen : public TrvActionNew {
  RP_DECLARE_CLASS(TrvActionOpen)
public:
  explicit TrvActionOpen(TComponent* owner);
  AnsiString DialogTitle;
  AnsiString InitialDir;
  TrvFileOpenFilterSet Filter = TrvFileOpenFilterSet::FromBits(63);
  AnsiString CustomFilter;
  TRVOpenFileEvent OnOpenFile;
  void PerformOnTarget(TObject* target) override;
  // Reads a file into the editor (the open action's load step).
  void LoadFile(TCustomRVEdit* editor, const AnsiString& fileName, TrvFileOpenFilter format,
                int customFilterIndex);

private:
  int filterIndex_ = 1;
};

class TrvActionSave : public TrvAction {
  RP_DECLARE_CLASS(TrvActionSave)
public:
  explicit TrvActionSave(TComponent* owner);
  ~TrvActionSave() override;
  TrvActionSaveAs* ActionSaveAs() const { return actionSaveAs_; }
  void SetActionSaveAs(TrvActionSaveAs* value);
  TRVFileChangeEvent OnDocumentFileChange;
  TrvFileSaveFilterSet LostFormatWarning = TrvFileSaveFilterSet::FromBits(30);

  void PerformOnTarget(TObject* target) override;
  int FindDocument(TCustomRVEdit* editor) const;
  int RegisterDocument(TCustomRVEdit* editor, const AnsiString& fileName, bool noWarning,
                       bool saveNow, bool hasFileName, int customFilterIndex,
                       TrvFileSaveFilter format);
  bool SaveDocument(int index, bool noWarning);
  // True: go on; False: the user cancelled.
  bool AskToSave(TCustomRVEdit* editor);
  void FireDocumentFileChange(int index);
  int DocumentCount() const { return static_cast<int>(documents_.size()); }
  const TrvaDocumentInfo& Documents(int index) const;
  void Notification(TComponent* component, TOperation operation) override;

  // The save-as partner; raises when there is none.
  TrvActionSaveAs* SaveAsPartner();

private:
  TrvActionSaveAs* actionSaveAs_ = nullptr;
  std::vector<TrvaDocumentInfo> documents_;
};

class TrvActionCustomIO : public TrvAction {
  RP_DECLARE_CLASS(TrvActionCustomIO)
public:
  explicit TrvActionCustomIO(TComponent* owner);
  AnsiString DialogTitle;
  AnsiString InitialDir;
  bool AutoUpdateFileName = true;

protected:
  int filterIndex_ = 1;
  AnsiString lastFileName_;
};

class TrvActionCustomFileIO : public TrvActionCustomIO {
  RP_DECLARE_CLASS(TrvActionCustomFileIO)
public:
  explicit TrvActionCustomFileIO(TComponent* owner);
};

class TrvActionSaveAs : public TrvActionCustomFileIO {
  RP_DECLARE_CLASS(TrvActionSaveAs)
public:
  explicit TrvActionSaveAs(TComponent* owner);
  TrvFileSaveFilterSet Filter = TrvFileSaveFilterSet::FromBits(31);
  AnsiString CustomFilter;
  TrvActionSave* ActionSave() const { return actionSave_; }
  void SetActionSave(TrvActionSave* value);
  void PerformOnTarget(TObject* target) override;
  void Notification(TComponent* component, TOperation operation) override;

private:
  TrvActionSave* actionSave_ = nullptr;
};

class TrvActionInsertFile : public TrvActionCustomFileIO {
  RP_DECLARE_CLASS(TrvActionInsertFile)
public:
  explicit TrvActionInsertFile(TComponent* owner);
  TrvFileImportFilterSet Filter = TrvFileImportFilterSet::FromBits(255);
  AnsiString CustomFilter;
  void RefreshEnabled(TObject* target) override;
  void PerformOnTarget(TObject* target) override;
  // Inserts a file at the caret; False on failure (nothing shown).
  bool InsertFile(TCustomRVEdit* editor, const AnsiString& fileName, TrvFileImportFilter format,
                  int customFilterIndex);
};
// Writes the editor's document in a save format (RVF, ANSI or Unicode text); False on failure.
bool SaveEditorDocument(TCustomRVEdit* editor, const AnsiString& fileName,
                        TrvFileSaveFilter format);

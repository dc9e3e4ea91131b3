#pragma once
// The letter editor's actions: the shared editor actions that menu items, toolbar buttons and
// the context menu are bound to, the actions module that holds one instance of each, the control
// panel whose values every action reads, and the events object behind the panel's events.
//
// Every action works on one rich-text editor: its own Control, else the current editor (the
// panel's DefaultControl), else the target the action machinery passes. An action invoked inside
// a table cell works on the editor that holds the table; the state queries go to the innermost
// editor (the cell's), which the editor's own calls answer.
#include "platform/richtext/RVEdit.h"
#include "platform/richtext/RVHtmlExport.h"
#include "platform/rvpack/RVAMessages.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/Dialogs.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class TColorDialog;
class TFont;
class TrvAction;
class TrvActionSave;
class TrvActionSaveAs;
class TrvActionPrintPreview;
class TrvActionPrint;
class TrvActionQuickPrint;
class TrvActionPageSetup;

using TCustomRVEdit = TRVEdit;

// ---------------------------------------------------------------------------------------------
// File formats of the file actions (the numeric value of each member is its position).

enum TrvFileImportFilter {
  ffiRVF,
  ffiRTF,
  ffiTextANSI,
  ffiTextUnicode,
  ffiTextAuto,
  ffiCustom,
  ffiHTML,
  ffiOfficeConverters
};
using TrvFileOpenFilter = TrvFileImportFilter; // ffiRVF..ffiCustom
enum TrvFileExportFilter {
  ffeRVF,
  ffeRTF,
  ffeTextANSI,
  ffeTextUnicode,
  ffeCustom,
  ffeHTMLCSS,
  ffeHTML,
  ffeOfficeConverters
};
using TrvFileSaveFilter = TrvFileExportFilter; // ffeRVF..ffeCustom
using TrvFileImportFilterSet = TSet<TrvFileImportFilter>;
using TrvFileOpenFilterSet = TrvFileImportFilterSet;
using TrvFileExportFilterSet = TSet<TrvFileExportFilter>;
using TrvFileSaveFilterSet = TrvFileExportFilterSet;

enum TRVASearchScope { rvssFromCursor, rvssAskUser, rvssGlobal };

// ---------------------------------------------------------------------------------------------
// The events object (one for the unit): the control panel's events and the picture cache of one
// document operation.

using TRVAAddStyleEvent = TEvent<void(TrvAction* Sender, TFontInfo* StyleInfo)>;
using TRVAStyleNeededEvent =
    TEvent<void(TrvAction* Sender, TRVStyle* RVStyle, TFontInfo* StyleInfo, int& StyleNo)>;
using TRVAEditEvent = TEvent<void(TrvAction* Sender, TCustomRVEdit* Edit)>;
using TRVACustomFileOperationEvent =
    TEvent<void(TrvAction* Sender, TCustomRVEdit* Edit, const AnsiString& FileName, int Operation,
                TrvFileSaveFilter& SaveFormat, int& CustomFilterIndex, bool& Success)>;
using TRVADownloadEvent = TEvent<void(TrvAction* Sender, const AnsiString& Source)>;

class TRVAEvents : public TObject {
public:
  TRVAEvents();
  ~TRVAEvents() override;

  void DoAddStyle(TrvAction* action, TFontInfo* styleInfo);
  // -1 when the event is unassigned.
  int DoStyleNeeded(TrvAction* action, TRVStyle* style, TFontInfo* styleInfo);
  void DoMarginsChanged(TrvAction* action, TCustomRVEdit* edit);
  // False when unassigned or when the handler raises; the format and index come back only for
  // a successful open (operation 0).
  bool DoCustomFileOperation(TrvAction* action, TCustomRVEdit* edit, const AnsiString& fileName,
                             int operation, TrvFileSaveFilter& saveFormat, int& customFilterIndex);
  void DoDownload(TrvAction* action, const AnsiString& source);
  // The picture cache of one document operation (pictures of imported HTML by location).
  void BeginPictureCache(TrvAction* action);
  void EndPictureCache();
  TrvAction* CacheAction() const { return cacheAction_; }
  // A picture's bytes by location (letter case ignored), while the cache exists.
  bool CachedPicture(const AnsiString& location, std::string& bytes) const;
  void CachePicture(const AnsiString& location, const std::string& bytes);

  TRVAAddStyleEvent OnAddStyle;
  TRVAStyleNeededEvent OnStyleNeeded;
  TRVAEditEvent OnMarginsChanged;
  TRVACustomFileOperationEvent OnCustomFileOperation;
  TRVADownloadEvent OnDownload;

private:
  bool cacheActive_ = false;
  TrvAction* cacheAction_ = nullptr;
  std::map<AnsiString, std::vector<unsigned char>> cache_;
};

// The unit's events object.
TRVAEvents& RVAEvents();

// ---------------------------------------------------------------------------------------------
// The control panel: every property is a unit-wide value, shared by all panels and outliving
// them. Component references are dropped when the component is destroyed.

class TRVAControlPanel : public TComponent {
  RP_DECLARE_CLASS(TRVAControlPanel)
public:
  explicit TRVAControlPanel(TComponent* owner);
  ~TRVAControlPanel() override;

  bool UseXPThemes() const;
  void SetUseXPThemes(bool value);
  AnsiString DialogFontName() const;
  void SetDialogFontName(const AnsiString& value);
  TCustomRVEdit* DefaultControl() const;
  void SetDefaultControl(TCustomRVEdit* value);
  TColorDialog* ColorDialog() const;
  void SetColorDialog(TColorDialog* value);
  TPenStyle TableGridStyle() const;
  void SetTableGridStyle(TPenStyle value);
  AnsiString RVFFilter() const;
  void SetRVFFilter(const AnsiString& value);
  AnsiString DefaultExt() const;
  void SetDefaultExt(const AnsiString& value);
  AnsiString RVFormatTitle() const;
  void SetRVFormatTitle(const AnsiString& value);
  AnsiString DefaultFileName() const;
  void SetDefaultFileName(const AnsiString& value);
  TrvFileSaveFilter DefaultFileFormat() const;
  void SetDefaultFileFormat(TrvFileSaveFilter value);
  bool AutoDeleteUnusedStyles() const;
  void SetAutoDeleteUnusedStyles(bool value);
  // The spell, thesaurus, HTML-import and print components (kept as components: this unit only
  // holds and forwards them).
  TComponent* RVSpell3() const;
  void SetRVSpell3(TComponent* value);
  TComponent* RVThesaurus3() const;
  void SetRVThesaurus3(TComponent* value);
  TComponent* RVHTMLImporter() const;
  void SetRVHTMLImporter(TComponent* value);
  TComponent* RVPrint() const;
  void SetRVPrint(TComponent* value);
  bool ActionsEnabled() const;
  void SetActionsEnabled(bool value);
  bool UseHelpFiles() const;
  void SetUseHelpFiles(bool value);
  bool AddColorNameToHints() const;
  void SetAddColorNameToHints(bool value);
  int DefaultMargin() const;
  void SetDefaultMargin(int value);
  TColor DefaultColor() const;
  void SetDefaultColor(TColor value);
  bool ShowSoftPageBreaks() const;
  void SetShowSoftPageBreaks(bool value);
  AnsiString Language() const;
  void SetLanguage(const AnsiString& value);
  bool RVFLocalizable() const;
  void SetRVFLocalizable(bool value);
  bool XMLLocalizable() const;
  void SetXMLLocalizable(bool value);
  TRVASearchScope SearchScope() const;
  void SetSearchScope(TRVASearchScope value);

  // Kept in the events object.
  TRVAStyleNeededEvent OnStyleNeeded() const;
  void SetOnStyleNeeded(const TRVAStyleNeededEvent& value);
  TRVAAddStyleEvent OnAddStyle() const;
  void SetOnAddStyle(const TRVAAddStyleEvent& value);
  TRVAEditEvent OnMarginsChanged() const;
  void SetOnMarginsChanged(const TRVAEditEvent& value);
  TRVACustomFileOperationEvent OnCustomFileOperation() const;
  void SetOnCustomFileOperation(const TRVACustomFileOperationEvent& value);
  TRVADownloadEvent OnDownload() const;
  void SetOnDownload(const TRVADownloadEvent& value);

  void Loaded() override;
};

// The unit-wide values as the actions read them (the panel's properties write them).
struct TRVAControlPanelValues {
  bool UseXPThemes = true;
  AnsiString DialogFontName = "MS Sans Serif";
  TPenStyle TableGridStyle = psDot;
  AnsiString RVFFilter = "RVF Files (*.rvf)|*.rvf";
  AnsiString DefaultExt = "rvf";
  AnsiString RVFormatTitle = "RVF Format";
  AnsiString DefaultFileName = "Untitled.rvf";
  TrvFileSaveFilter DefaultFileFormat = ffeRVF;
  bool AutoDeleteUnusedStyles = true;
  bool ActionsEnabled = true;
  bool UseHelpFiles = true;
  bool AddColorNameToHints = true;
  int DefaultMargin = 5;
  TColor DefaultColor = clWindow;
  bool ShowSoftPageBreaks = true;
  bool RVFLocalizable = true;
  bool XMLLocalizable = true;
  TRVASearchScope SearchScope = rvssAskUser;
  // The start page number of the page-setup dialog.
  int StartPageNumber = 1;
};
TRVAControlPanelValues& RVAControlPanelValues();
// The current editor (the panel's DefaultControl) and the component references; nullptr once
// the component is destroyed.
TCustomRVEdit* RVADefaultControl();
TColorDialog* RVAColorDialog();
TComponent* RVASpell3();
TComponent* RVAHTMLImporter();
TComponent* RVAPrint();
// The table grid style the rich-text editor draws (psClear: grid lines switched off).
TPenStyle RVTableGridStyle();
void SetRVTableGridStyle(TPenStyle value);

// ---------------------------------------------------------------------------------------------
// Action bases

class TrvCustomAction : public TAction {
  RP_DECLARE_CLASS(TrvCustomAction)
public:
  explicit TrvCustomAction(TComponent* owner);

  // Never enabled while set.
  bool Disabled() const { return disabled_; }
  void SetDisabled(bool value) { disabled_ = value; }
  // The caption's number in the message table (the hint is the next); 0: not localised.
  std::uint16_t MessageID() const { return messageID_; }
  void SetMessageID(std::uint16_t value) { messageID_ = value; }
  // Caption and hint from the message table.
  virtual void Localize();

private:
  bool disabled_ = false;
  std::uint16_t messageID_ = 0;
};

class TrvAction : public TrvCustomAction {
  RP_DECLARE_CLASS(TrvAction)
public:
  explicit TrvAction(TComponent* owner);
  ~TrvAction() override;

  // A fixed target editor (nullptr: the current one); dropped when the editor is destroyed.
  TCustomRVEdit* Control() const { return control_; }
  void SetControl(TCustomRVEdit* value);

  // The target operations. The action machinery's names map onto them.
  virtual bool AcceptsTarget(TObject* target);
  virtual void RefreshEnabled(TObject* target);
  virtual void PerformOnTarget(TObject* target);
  // The editor to work on: Control, else the current editor, else target; a cell editor is
  // replaced by the editor that holds the table. nullptr when none; an object of another class
  // raises EInvalidCast.
  virtual TCustomRVEdit* GetControl(TObject* target);
  virtual void ProcessItem(TCustomRVData& data, int itemNo, TCustomRVEdit* editor, void* state);
  virtual bool ContinueIteration(void* state);

  bool HandlesTarget(TObject* target) final { return AcceptsTarget(target); }
  void UpdateTarget(TObject* target) final { RefreshEnabled(target); }
  // An update no target took (no active form, or one without an editor) still asks the
  // action itself: it has an execute handler in library mode, which alone would enable it.
  bool Update() override;
  void ExecuteTarget(TObject* target) final { PerformOnTarget(target); }

  // Items FirstItemNo..LastItemNo of data (sub-documents before their container), or only the
  // selected cells when data holds a multi-cell selection.
  void IterateItems(TCustomRVData& data, TCustomRVEdit* editor, int firstItemNo, int lastItemNo,
                    void* state);

  void Notification(TComponent* component, TOperation operation) override;

protected:
  // ActionsEnabled and not Disabled.
  bool BaseEnabled() const;
  // The control resolved for a target (Control, DefaultControl, target), without the cast.
  TObject* ResolveTarget(TObject* target) const;

private:
  TCustomRVEdit* control_ = nullptr;
};

// The innermost editor of an editor: its cell editor while the caret stands in a table cell.
TCustomRVEdit* InnermostEditor(TCustomRVEdit* editor);
// The container the innermost editor works on (a cell, or the document); while cells of a table
// are selected, the container that holds that table.
TCustomRVData& InnermostData(TCustomRVEdit* editor);

// ---------------------------------------------------------------------------------------------
// Shared routines

TComponent* FindOwnedComponentOfClass(TComponent* owner, TClass cls);
// The selected items of the innermost editor (the caret item twice without selection).
void GetSelectedItemRange(TCustomRVEdit* editor, int& firstItemNo, int& lastItemNo);
// The one selected item, or -1.
int GetSingleSelectedItem(TCustomRVEdit* editor);
using TRVStyleConversionEvent = TEvent<void(TObject*, int, int, bool, int&)>;
using TRVParaStyleConversionEvent = TEvent<void(TObject*, int, int, int&)>;
// Installs the handler on the editor and its chain of cell editors (an unassigned handler clears
// them); the action is what the handler works for.
void SetStyleConversionHandler(TCustomRVEdit* editor, const TRVStyleConversionEvent& handler,
                               TrvAction* action);
void SetParaStyleConversionHandler(TCustomRVEdit* editor,
                                   const TRVParaStyleConversionEvent& handler, TrvAction* action);
// Runs the editor's text-style (paragraph-style) conversion with handler installed for action;
// the handlers installed before come back afterwards, also on failure.
void ApplyStyleConversionWith(TCustomRVEdit* editor, const TRVStyleConversionEvent& handler,
                              TrvAction* action, int userData);
void ApplyParaStyleConversionWith(TCustomRVEdit* editor, const TRVParaStyleConversionEvent& handler,
                                  TrvAction* action, int userData);
// The sheet of the editor that asks a conversion of style styleNo (paraNo), and that editor; nullptr
// when the style stays as it is: unknown, protected, or (for the next typed text only) a text
// style that does not switch automatically.
TRVStyle* TextStyleToConvert(TObject* sender, int styleNo, bool appliedToText,
                             TCustomRVEdit*& editor);
TRVStyle* ParaStyleToConvert(TObject* sender, int paraNo, TCustomRVEdit*& editor);
// The number of a text style like info for action: OnStyleNeeded's choice, else preferStyleNo when
// equal, else an equal style of the sheet, else a new one (taking nextStyleNo when setNext),
// announced by OnAddStyle.
int FindOrAddTextStyleFor(TrvAction* action, TRVStyle* style, TFontInfo& info, int preferStyleNo,
                          int nextStyleNo = -1, bool setNext = false);
// The number of a paragraph style like converted (within the limits): paraNo when equal to it,
// else an equal style, else a new one. withEvents: OnStyleNeeded chooses first and OnAddStyle
// announces a new style.
int FindOrAddParaStyleFor(TrvAction* action, TRVStyle* style, int paraNo,
                          const TParaInfo& converted, bool withEvents);
void ConvertItemsToUnicode(TCustomRVData& data);
void ConvertDocumentToUnicode(TCustomRVEdit* editor);
// The dialog title of a file action: its DialogTitle, else its caption message without "&"
// and a trailing "...".
AnsiString CaptionToTitle(const AnsiString& dialogTitle, int messageID);
void DrawLineWidthItem(TCanvas* canvas, const TRect& rect, int width, TColor colour, bool selected);
void DrawBorderWidthItem(TCanvas* canvas, const TRect& rect, int count, TColor topLeftColour,
                         TColor bottomRightColour, bool selected);
// Localises every TrvCustomAction owned by owner, in component order.
void LocalizeActions(TComponent* owner);
// Clipboard and undo commands for plain edit boxes: 0 handles, 1 has selection, 2 can paste,
// 3 can undo, 4 copy, 5 cut, 6 paste, 7 undo.
bool StandardEditCommand(TObject* control, int command);

// Message boxes of the actions (answerable by the modal driver): the text and caption of two
// message numbers.
int RVAMessageBox(const AnsiString& text, const AnsiString& caption, unsigned flags);

// ---------------------------------------------------------------------------------------------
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

// Export (URVExportActions.cpp): writes a copy of the document in any export format; the
// document keeps its file name, registry record and modified flag.
class TrvActionExport : public TrvActionCustomFileIO {
  RP_DECLARE_CLASS(TrvActionExport)
public:
  explicit TrvActionExport(TComponent* owner);
  TrvFileExportFilterSet Filter = TrvFileExportFilterSet::FromBits(255);
  AnsiString FileTitle;
  AnsiString ImagePrefix = "img";
  TRVSaveOptions SaveOptions;
  bool CreateDirectoryForHTMLImages = true;
  AnsiString CustomFilter;
  void PerformOnTarget(TObject* target) override;
  // Writes the copy; False on failure (nothing shown).
  bool ExportFile(TCustomRVEdit* editor, const AnsiString& fileName, TrvFileExportFilter format,
                  int customFilterIndex);
  // The last exported file's name (remembered with AutoUpdateFileName).
  const AnsiString& LastFileName() const { return lastFileName_; }
};

// The folder of an HTML page's pictures: "<name>.files" beside it (a number appended while a
// file of that name is in the way), created when `create`; its last name component, or empty
// without `create` or when it cannot be made (the pictures then go beside the page).
// `created` tells whether this call made the folder.
AnsiString HtmlImagesFolder(const AnsiString& fileName, bool create, bool& created);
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

// Writes the editor's document in a save format (RVF, ANSI or Unicode text); False on failure.
bool SaveEditorDocument(TCustomRVEdit* editor, const AnsiString& fileName,
                        TrvFileSaveFilter format);

// ---------------------------------------------------------------------------------------------
// Editing actions

class TrvCustomEditAction : public TrvAction {
  RP_DECLARE_CLASS(TrvCustomEditAction)
public:
  explicit TrvCustomEditAction(TComponent* owner);
  bool AcceptsTarget(TObject* target) override;
  void RefreshEnabled(TObject* target) override;

protected:
  // The plain edit box the action serves, when it serves one (not a rich-text editor).
  TObject* PlainTarget(TObject* target) const;
};

class TrvActionUndo : public TrvCustomEditAction {
  RP_DECLARE_CLASS(TrvActionUndo)
public:
  explicit TrvActionUndo(TComponent* owner);
  void RefreshEnabled(TObject* target) override;
  void PerformOnTarget(TObject* target) override;
};

class TrvActionRedo : public TrvAction {
  RP_DECLARE_CLASS(TrvActionRedo)
public:
  explicit TrvActionRedo(TComponent* owner);
  void RefreshEnabled(TObject* target) override;
  void PerformOnTarget(TObject* target) override;
};

class TrvActionCut : public TrvCustomEditAction {
  RP_DECLARE_CLASS(TrvActionCut)
public:
  explicit TrvActionCut(TComponent* owner);
  void PerformOnTarget(TObject* target) override;
};

class TrvActionCopy : public TrvCustomEditAction {
  RP_DECLARE_CLASS(TrvActionCopy)
public:
  explicit TrvActionCopy(TComponent* owner);
  void PerformOnTarget(TObject* target) override;
};

class TrvActionPaste : public TrvCustomEditAction {
  RP_DECLARE_CLASS(TrvActionPaste)
public:
  explicit TrvActionPaste(TComponent* owner);
  void RefreshEnabled(TObject* target) override;
  void PerformOnTarget(TObject* target) override;
};

// Paste in a format chosen from those on the clipboard (the pack's list form).
class TrvActionPasteSpecial : public TrvActionPaste {
  RP_DECLARE_CLASS(TrvActionPasteSpecial)
public:
  explicit TrvActionPasteSpecial(TComponent* owner);
  void PerformOnTarget(TObject* target) override;
};

class TrvActionSelectAll : public TrvAction {
  RP_DECLARE_CLASS(TrvActionSelectAll)
public:
  explicit TrvActionSelectAll(TComponent* owner);
  void PerformOnTarget(TObject* target) override;
};

class TrvActionCharCase : public TrvAction {
  RP_DECLARE_CLASS(TrvActionCharCase)
public:
  explicit TrvActionCharCase(TComponent* owner);
  void RefreshEnabled(TObject* target) override;
  void PerformOnTarget(TObject* target) override;
};

// ---------------------------------------------------------------------------------------------
// Text-style actions: they never change a style in place; the editor asks, style by style,
// which style the selected text gets, and the action finds an equal style or adds one.

class TrvActionTextStyles : public TrvAction {
  RP_DECLARE_CLASS(TrvActionTextStyles)
public:
  explicit TrvActionTextStyles(TComponent* owner);
  void PerformOnTarget(TObject* target) override;
  // The one way the family changes text.
  void ApplyToEditor(TCustomRVEdit* editor, int userData);
  // The editor's style conversion handler while the action applies itself.
  void StyleConversion(TObject* sender, int styleNo, int userData, bool appliedToText,
                       int& newStyleNo);
  // Changes the copy of a style the way the action means.
  virtual void ConvertFont(TCustomRVEdit* editor, TFontInfo& styleInfo, int userData,
                           int styleNo) = 0;

protected:
  // The style that stands for a changed copy: the events' choice, an equal one, or a new one.
  int FindOrAddStyle(TRVStyle* style, TFontInfo& info, int preferStyleNo, int nextStyleNo,
                     bool setNext);
};

// A style check of the toggles: whether a text style has the action's value.
class TrvActionFontToggle : public TrvActionTextStyles {
  RP_DECLARE_CLASS(TrvActionFontToggle)
public:
  explicit TrvActionFontToggle(TComponent* owner);
  void RefreshEnabled(TObject* target) override;
  void ProcessItem(TCustomRVData& data, int itemNo, TCustomRVEdit* editor, void* state) override;
  bool ContinueIteration(void* state) override;
  virtual bool StyleHasValue(const TFontInfo& info) const = 0;
};

class TrvActionFontStyle : public TrvActionFontToggle {
  RP_DECLARE_CLASS(TrvActionFontStyle)
public:
  TrvActionFontStyle(TComponent* owner, TFontStyle fontStyle);
  bool StyleHasValue(const TFontInfo& info) const override;
  void ConvertFont(TCustomRVEdit* editor, TFontInfo& styleInfo, int userData, int styleNo) override;

private:
  TFontStyle fontStyle_;
};

class TrvActionFontBold : public TrvActionFontStyle {
  RP_DECLARE_CLASS(TrvActionFontBold)
public:
  explicit TrvActionFontBold(TComponent* owner);
};
class TrvActionFontItalic : public TrvActionFontStyle {
  RP_DECLARE_CLASS(TrvActionFontItalic)
public:
  explicit TrvActionFontItalic(TComponent* owner);
};
class TrvActionFontUnderline : public TrvActionFontStyle {
  RP_DECLARE_CLASS(TrvActionFontUnderline)
public:
  explicit TrvActionFontUnderline(TComponent* owner);
};
class TrvActionFontStrikeout : public TrvActionFontStyle {
  RP_DECLARE_CLASS(TrvActionFontStrikeout)
public:
  explicit TrvActionFontStrikeout(TComponent* owner);
};

class TrvActionFontStyleEx : public TrvActionFontToggle {
  RP_DECLARE_CLASS(TrvActionFontStyleEx)
public:
  TrvActionFontStyleEx(TComponent* owner, TRVFontStyle styleEx);
  bool StyleHasValue(const TFontInfo& info) const override;
  void ConvertFont(TCustomRVEdit* editor, TFontInfo& styleInfo, int userData, int styleNo) override;

private:
  TRVFontStyle styleEx_;
};

class TrvActionFontOverline : public TrvActionFontStyleEx {
  RP_DECLARE_CLASS(TrvActionFontOverline)
public:
  explicit TrvActionFontOverline(TComponent* owner);
};
class TrvActionFontAllCaps : public TrvActionFontStyleEx {
  RP_DECLARE_CLASS(TrvActionFontAllCaps)
public:
  explicit TrvActionFontAllCaps(TComponent* owner);
};

class TrvActionTextBiDi : public TrvActionFontToggle {
  RP_DECLARE_CLASS(TrvActionTextBiDi)
public:
  TrvActionTextBiDi(TComponent* owner, TRVBiDiMode mode);
  bool StyleHasValue(const TFontInfo& info) const override;
  void ConvertFont(TCustomRVEdit* editor, TFontInfo& styleInfo, int userData, int styleNo) override;

private:
  TRVBiDiMode mode_;
};

class TrvActionTextLTR : public TrvActionTextBiDi {
  RP_DECLARE_CLASS(TrvActionTextLTR)
public:
  explicit TrvActionTextLTR(TComponent* owner);
};
class TrvActionTextRTL : public TrvActionTextBiDi {
  RP_DECLARE_CLASS(TrvActionTextRTL)
public:
  explicit TrvActionTextRTL(TComponent* owner);
};

class TrvActionFonts : public TrvActionTextStyles {
  RP_DECLARE_CLASS(TrvActionFonts)
public:
  explicit TrvActionFonts(TComponent* owner);
  ~TrvActionFonts() override;
  bool UserInterface = true;
  // The font to apply.
  TFont* Font() const { return font_.get(); }
  void PerformOnTarget(TObject* target) override;
  void ConvertFont(TCustomRVEdit* editor, TFontInfo& styleInfo, int userData, int styleNo) override;

private:
  std::unique_ptr<TFont> font_;
};

// What the extended font form shows and gives back: mask bits 0 font name, 1 size, 2 charset,
// 3 bold, 4 italic, 5 underline, 6 strike-out, 7 overline, 8 all capitals, 9 vertical shift,
// 10 colour, 11 character scale, 12 character spacing.
struct TRVFontFormData {
  unsigned Mask = 0;
  TFontInfo Font;
  AnsiString PreviewText;
  TColorDialog* ColorDialog = nullptr;
};
// The extended font form (TfrmRVFont) as the pack's form unit installs it: shows data, and on
// OK writes the determined values and their mask back and answers True.
extern std::function<bool(TRVFontFormData& data)> RVAShowFontForm;
// The list form (TfrmRVList): title, label, entries; the chosen index on OK.
extern std::function<bool(const AnsiString& title, const AnsiString& label,
                          const std::vector<AnsiString>& items, int& index)>
    RVAShowListForm;

constexpr unsigned kFontMaskAll = (1u << 13) - 1;

class TrvActionFontEx : public TrvActionFonts {
  RP_DECLARE_CLASS(TrvActionFontEx)
public:
  explicit TrvActionFontEx(TComponent* owner);
  // The values and mask to apply (the form fills them).
  TRVFontFormData Values;
  void PerformOnTarget(TObject* target) override;
  void ProcessItem(TCustomRVData& data, int itemNo, TCustomRVEdit* editor, void* state) override;
  bool ContinueIteration(void* state) override;
  void ConvertFont(TCustomRVEdit* editor, TFontInfo& styleInfo, int userData, int styleNo) override;
  // Gathers the properties the selected text shares into Values.
  void GatherValues(TCustomRVEdit* editor);
};

class TrvActionFontShrinkGrow : public TrvActionTextStyles {
  RP_DECLARE_CLASS(TrvActionFontShrinkGrow)
public:
  explicit TrvActionFontShrinkGrow(TComponent* owner);
  int Percent = 10;
};

class TrvActionFontGrow : public TrvActionFontShrinkGrow {
  RP_DECLARE_CLASS(TrvActionFontGrow)
public:
  explicit TrvActionFontGrow(TComponent* owner);
  int MaxSize = 100;
  void ConvertFont(TCustomRVEdit* editor, TFontInfo& styleInfo, int userData, int styleNo) override;
};

class TrvActionFontShrink : public TrvActionFontShrinkGrow {
  RP_DECLARE_CLASS(TrvActionFontShrink)
public:
  explicit TrvActionFontShrink(TComponent* owner);
  int MinSize = 1;
  void ConvertFont(TCustomRVEdit* editor, TFontInfo& styleInfo, int userData, int styleNo) override;
};

class TrvActionFontGrowOnePoint : public TrvActionTextStyles {
  RP_DECLARE_CLASS(TrvActionFontGrowOnePoint)
public:
  explicit TrvActionFontGrowOnePoint(TComponent* owner);
  int MaxSize = 100;
  void ConvertFont(TCustomRVEdit* editor, TFontInfo& styleInfo, int userData, int styleNo) override;
};

class TrvActionFontShrinkOnePoint : public TrvActionTextStyles {
  RP_DECLARE_CLASS(TrvActionFontShrinkOnePoint)
public:
  explicit TrvActionFontShrinkOnePoint(TComponent* owner);
  int MinSize = 1;
  void ConvertFont(TCustomRVEdit* editor, TFontInfo& styleInfo, int userData, int styleNo) override;
};

// The size steps as pure functions (sizes in points; a negative size is kept negative).
int GrowFontSize(int size, int percent, int maxSize);
int ShrinkFontSize(int size, int percent, int minSize);
int GrowFontSizeOnePoint(int size, int maxSize);
int ShrinkFontSizeOnePoint(int size, int minSize);

// ---------------------------------------------------------------------------------------------
// Hyperlinks: the services the controller's key handling calls, and the link action itself.

enum TRVHyperlinkProperty {
  rvhlBold,
  rvhlItalic,
  rvhlUnderline,
  rvhlStrikeout,
  rvhlColor,
  rvhlBackColor,
  rvhlHoverColor,
  rvhlHoverBackColor,
  rvhlCursor,
  rvhlJump
};
using TRVHyperlinkProperties = TSet<TRVHyperlinkProperty>;

using TRVApplyHyperlinkToItemEvent =
    TEvent<void(TObject* Sender, TCustomRVEdit* Editor, TCustomRVData* RVData, int ItemNo,
                const AnsiString& Target)>;
using TRVGetHyperlinkTargetFromItem = TEvent<void(
    TObject* Sender, TCustomRVEdit* Editor, TCustomRVData* RVData, int ItemNo, AnsiString& Target)>;

class TrvActionInsertHyperlink : public TrvActionTextStyles {
  RP_DECLARE_CLASS(TrvActionInsertHyperlink)
public:
  explicit TrvActionInsertHyperlink(TComponent* owner);
  TColor Color = static_cast<TColor>(16711680);
  TColor HoverColor = static_cast<TColor>(16711680);
  TColor BackColor = clNone;
  TColor HoverBackColor = clNone;
  TFontStyles Style{fsUnderline};
  int Cursor = 101;
  TRVHyperlinkProperties ValidProperties = TRVHyperlinkProperties::FromBits(1012);
  bool SetToPictures = true;
  AnsiString SpaceFiller = " ";
  TRVApplyHyperlinkToItemEvent OnApplyHyperlinkToItem;
  TRVGetHyperlinkTargetFromItem OnGetHyperlinkTargetFromItem;

  void RefreshEnabled(TObject* target) override;
  void PerformOnTarget(TObject* target) override;
  void ConvertFont(TCustomRVEdit* editor, TFontInfo& styleInfo, int userData, int styleNo) override;

  bool ShowHyperlinkDialog(bool insertMode, AnsiString& text, AnsiString& target);
  bool GetSelectionTarget(TCustomRVEdit* editor, AnsiString& target);
  void ApplyHyperlink(TCustomRVEdit* editor, const AnsiString& target);
  AnsiString EncodeTarget(const AnsiString& target) const;
  int GetHyperlinkStyleNo(TCustomRVEdit* editor, int styleNo = -1);
  int GetNormalStyleNo(TCustomRVEdit* editor, int styleNo = -1);
  void DetectURL(TCustomRVEdit* editor);
  void TerminateHyperlink(TCustomRVEdit* editor);

private:
  // The reference style while links are removed (-1 otherwise).
  int referenceStyleNo_ = -1;
};

// The platform's two tests of a typed word.
bool RVIsEmailAddress(const WideString& word);
bool RVIsURL(const WideString& word);
// What the hyperlink property dialog shows and gives back.
struct TRVHyperlinkDialogData {
  bool InsertMode = true; // False: editing a selection (the text box is disabled)
  bool ReadOnlyMode = false;
  AnsiString Text;
  AnsiString Target;
  TColor TextColor = clNone, TextBackColor = clNone;
  TColor HoverTextColor = clNone, HoverTextBackColor = clNone;
};
// A property dialog of an action, registered by name ("TTRVActionPropertyHyperLink") by the
// unit that provides it: runs modally and answers True for OK. An unassigned runner when none is
// registered.
using TRVActionPropertyDialog = std::function<bool(TRVHyperlinkDialogData& data)>;
void RegisterActionPropertyClass(const AnsiString& name, TRVActionPropertyDialog dialog);
TRVActionPropertyDialog FindActionPropertyClass(const AnsiString& name);

// ---------------------------------------------------------------------------------------------
// Paragraph and list actions: like the text-style actions they never change a style in place;
// each selected paragraph's style is copied, changed and replaced by an equal style of the
// sheet (added when missing). The list actions choose list styles so that the sheet does not
// fill with duplicates.

class TrvActionParaStyles : public TrvAction {
  RP_DECLARE_CLASS(TrvActionParaStyles)
public:
  explicit TrvActionParaStyles(TComponent* owner);
  void PerformOnTarget(TObject* target) override;
  void ApplyToEditor(TCustomRVEdit* editor, int userData);
  // The editor's paragraph conversion handler while the action applies itself.
  void StyleConversion(TObject* sender, int paraNo, int userData, int& newParaNo);
  virtual void ConvertPara(TCustomRVEdit* editor, TParaInfo& paraInfo, int userData,
                           int paraNo) = 0;
};

// A paragraph value the button shows checked: set on every paragraph of a multi-cell selection
// (word wrap: on at least one), else on the caret's paragraph.
class TrvActionParaToggle : public TrvActionParaStyles {
  RP_DECLARE_CLASS(TrvActionParaToggle)
public:
  explicit TrvActionParaToggle(TComponent* owner);
  void RefreshEnabled(TObject* target) override;
  void ProcessItem(TCustomRVData& data, int itemNo, TCustomRVEdit* editor, void* state) override;
  bool ContinueIteration(void* state) override;
  virtual bool ParaHasValue(const TParaInfo& info) const = 0;

protected:
  // Checked when any paragraph has the value instead of all.
  bool checkAny_ = false;
};

class TrvActionAlignment : public TrvActionParaToggle {
  RP_DECLARE_CLASS(TrvActionAlignment)
public:
  TrvActionAlignment(TComponent* owner, TRVAlignment alignment);
  TRVAlignment Alignment() const { return alignment_; }
  bool ParaHasValue(const TParaInfo& info) const override;
  void ConvertPara(TCustomRVEdit* editor, TParaInfo& paraInfo, int userData, int paraNo) override;

private:
  TRVAlignment alignment_;
};
class TrvActionAlignLeft : public TrvActionAlignment {
  RP_DECLARE_CLASS(TrvActionAlignLeft)
public:
  explicit TrvActionAlignLeft(TComponent* owner);
};
class TrvActionAlignRight : public TrvActionAlignment {
  RP_DECLARE_CLASS(TrvActionAlignRight)
public:
  explicit TrvActionAlignRight(TComponent* owner);
};
class TrvActionAlignCenter : public TrvActionAlignment {
  RP_DECLARE_CLASS(TrvActionAlignCenter)
public:
  explicit TrvActionAlignCenter(TComponent* owner);
};
class TrvActionAlignJustify : public TrvActionAlignment {
  RP_DECLARE_CLASS(TrvActionAlignJustify)
public:
  explicit TrvActionAlignJustify(TComponent* owner);
};

class TrvActionParaBiDi : public TrvActionParaToggle {
  RP_DECLARE_CLASS(TrvActionParaBiDi)
public:
  TrvActionParaBiDi(TComponent* owner, TRVBiDiMode mode);
  bool ParaHasValue(const TParaInfo& info) const override;
  // A changed direction swaps left and right alignment.
  void ConvertPara(TCustomRVEdit* editor, TParaInfo& paraInfo, int userData, int paraNo) override;

private:
  TRVBiDiMode mode_;
};
class TrvActionParaLTR : public TrvActionParaBiDi {
  RP_DECLARE_CLASS(TrvActionParaLTR)
public:
  explicit TrvActionParaLTR(TComponent* owner);
};
class TrvActionParaRTL : public TrvActionParaBiDi {
  RP_DECLARE_CLASS(TrvActionParaRTL)
public:
  explicit TrvActionParaRTL(TComponent* owner);
};

class TrvActionIndent : public TrvActionParaStyles {
  RP_DECLARE_CLASS(TrvActionIndent)
public:
  explicit TrvActionIndent(TComponent* owner);
  int IndentStep = 24;
  // One undo group for the paragraphs, then the list levels move by ListLevelDelta.
  void PerformOnTarget(TObject* target) override;

protected:
  virtual int ListLevelDelta() const = 0;
  // The side the indent is on: the paragraph's direction, else the editor's.
  static bool RightToLeft(TCustomRVEdit* editor, const TParaInfo& info);
};
class TrvActionIndentInc : public TrvActionIndent {
  RP_DECLARE_CLASS(TrvActionIndentInc)
public:
  explicit TrvActionIndentInc(TComponent* owner);
  int IndentMax = 200;
  // An indent already above IndentMax stays: increasing never decreases.
  void ConvertPara(TCustomRVEdit* editor, TParaInfo& paraInfo, int userData, int paraNo) override;

protected:
  int ListLevelDelta() const override { return 1; }
};
class TrvActionIndentDec : public TrvActionIndent {
  RP_DECLARE_CLASS(TrvActionIndentDec)
public:
  explicit TrvActionIndentDec(TComponent* owner);
  void ConvertPara(TCustomRVEdit* editor, TParaInfo& paraInfo, int userData, int paraNo) override;

protected:
  int ListLevelDelta() const override { return -1; }
};

class TrvActionWordWrap : public TrvActionParaToggle {
  RP_DECLARE_CLASS(TrvActionWordWrap)
public:
  explicit TrvActionWordWrap(TComponent* owner);
  bool ParaHasValue(const TParaInfo& info) const override;
  void ConvertPara(TCustomRVEdit* editor, TParaInfo& paraInfo, int userData, int paraNo) override;
};

class TrvActionLineSpacing : public TrvActionParaToggle {
  RP_DECLARE_CLASS(TrvActionLineSpacing)
public:
  TrvActionLineSpacing(TComponent* owner, int percent);
  int LineSpacing() const { return percent_; }
  bool ParaHasValue(const TParaInfo& info) const override;
  void ConvertPara(TCustomRVEdit* editor, TParaInfo& paraInfo, int userData, int paraNo) override;

private:
  int percent_;
};
class TrvActionLineSpacing100 : public TrvActionLineSpacing {
  RP_DECLARE_CLASS(TrvActionLineSpacing100)
public:
  explicit TrvActionLineSpacing100(TComponent* owner);
};
class TrvActionLineSpacing150 : public TrvActionLineSpacing {
  RP_DECLARE_CLASS(TrvActionLineSpacing150)
public:
  explicit TrvActionLineSpacing150(TComponent* owner);
};
class TrvActionLineSpacing200 : public TrvActionLineSpacing {
  RP_DECLARE_CLASS(TrvActionLineSpacing200)
public:
  explicit TrvActionLineSpacing200(TComponent* owner);
};

// What the paragraph form (TfrmRVPara) shows and gives back. Mask bits 0 first indent, 1 left
// indent, 2 right indent, 3 space before, 4 space after, 5 alignment, 6 line spacing, 7 keep
// lines together, 8 keep with next, 9 tabs; the form's border page gives bit 10 (border) and
// its background page bit 11 (background colour and padding) when they were changed.
struct TRVParaFormData {
  unsigned Mask = 0;
  TParaInfo Para;
  // The editor's margins: the left and right indents may go down to minus these.
  int LeftMargin = 5;
  int RightMargin = 5;
  TColorDialog* ColorDialog = nullptr;
};
constexpr unsigned kParaMaskTabs = 1u << 9;
constexpr unsigned kParaMaskBorder = 1u << 10;
constexpr unsigned kParaMaskBackground = 1u << 11;
extern std::function<bool(TRVParaFormData& data)> RVAShowParaForm;

class TrvActionParagraph : public TrvActionParaStyles {
  RP_DECLARE_CLASS(TrvActionParagraph)
public:
  explicit TrvActionParagraph(TComponent* owner);
  bool UserInterface = true;
  // The values to apply and which of them (see TRVParaFormData).
  unsigned Mask = 0;
  TParaInfo Values;
  std::vector<TRVTabInfo> Tabs; // tabs to add (Values.Tabs is not used)
  std::vector<int> DeletedTabs; // positions of tabs to delete
  bool DeleteAllTabs = false;
  void PerformOnTarget(TObject* target) override;
  void ProcessItem(TCustomRVData& data, int itemNo, TCustomRVEdit* editor, void* state) override;
  bool ContinueIteration(void* state) override;
  void ConvertPara(TCustomRVEdit* editor, TParaInfo& paraInfo, int userData, int paraNo) override;
  // Gathers the values the selected paragraphs share into Mask and Values.
  void GatherValues(TCustomRVEdit* editor);
};

class TrvActionParaBorder : public TrvActionParaStyles {
  RP_DECLARE_CLASS(TrvActionParaBorder)
public:
  explicit TrvActionParaBorder(TComponent* owner);
  bool UserInterface = true;
  TRVBorder Border;
  TRVBackgroundRect Background;
  // Carries nothing out.
  void PerformOnTarget(TObject* target) override;
  void ConvertPara(TCustomRVEdit* editor, TParaInfo& paraInfo, int userData, int paraNo) override;
};

// What the list gallery (TfrmRVListGallery) gives back: no list, or a list style with the number
// of the equal list of the document (-1: a new one), and where the numbering starts.
struct TRVListGalleryData {
  TRVStyle* Style = nullptr; // the editor's sheet
  // In: the list of the caret's paragraph (-1 none) and its level.
  int CurrentListNo = -1;
  bool None = false;
  TRVListInfo List;
  int ListNo = -1;
  bool UseStart = false;
  int StartFrom = 1;
};
extern std::function<bool(TRVListGalleryData& data)> RVAShowListGallery;

class TrvActionCustomParaListSwitcher;

class TrvActionParaList : public TrvAction {
  RP_DECLARE_CLASS(TrvActionParaList)
public:
  explicit TrvActionParaList(TComponent* owner);
  bool UpdateSwitchers = true;
  TrvActionCustomParaListSwitcher* BulletsSwitcher() const { return bullets_; }
  void SetBulletsSwitcher(TrvActionCustomParaListSwitcher* value);
  TrvActionCustomParaListSwitcher* NumberingSwitcher() const { return numbering_; }
  void SetNumberingSwitcher(TrvActionCustomParaListSwitcher* value);
  void PerformOnTarget(TObject* target) override;
  // What the gallery reported, carried out on the editor.
  void ApplyGalleryResult(TCustomRVEdit* editor, const TRVListGalleryData& result);
  void Notification(TComponent* component, TOperation operation) override;

private:
  void UpdateSwitcherLevels(bool numbered, const TRVListInfo& list);
  TrvActionCustomParaListSwitcher* bullets_ = nullptr;
  TrvActionCustomParaListSwitcher* numbering_ = nullptr;
};

class TrvActionCustomParaListSwitcher : public TrvAction {
  RP_DECLARE_CLASS(TrvActionCustomParaListSwitcher)
public:
  explicit TrvActionCustomParaListSwitcher(TComponent* owner);
  std::vector<TRVListLevel> ListLevels;
  virtual void InitListLevels(std::vector<TRVListLevel>& levels) = 0;
  void RefreshEnabled(TObject* target) override;
  // The list number the action applies (finding or adding the list style).
  virtual int ChooseListNo(TCustomRVEdit* editor) = 0;
  void PerformOnTarget(TObject* target) override;
  // Whether the selected paragraphs form one list of ListLevels.
  bool SelectionIsThisList(TCustomRVEdit* editor);

protected:
  // Fills ListLevels with the defaults (after construction, when the class is complete).
  void InitDefaults();
};
class TrvActionParaBullets : public TrvActionCustomParaListSwitcher {
  RP_DECLARE_CLASS(TrvActionParaBullets)
public:
  explicit TrvActionParaBullets(TComponent* owner);
  void InitListLevels(std::vector<TRVListLevel>& levels) override;
  int ChooseListNo(TCustomRVEdit* editor) override;
};
class TrvActionParaNumbering : public TrvActionCustomParaListSwitcher {
  RP_DECLARE_CLASS(TrvActionParaNumbering)
public:
  explicit TrvActionParaNumbering(TComponent* owner);
  void InitListLevels(std::vector<TRVListLevel>& levels) override;
  int ChooseListNo(TCustomRVEdit* editor) override;
};

// The paragraph and list actions of the actions module (created by its constructor), and the
// toolbar pictures they show, appended to the module's image lists.
struct TrvParaActions {
  TrvActionParagraph* rvActionParagraph1 = nullptr;
  TrvActionAlignLeft* rvActionAlignLeft1 = nullptr;
  TrvActionAlignCenter* rvActionAlignCenter = nullptr;
  TrvActionAlignRight* rvActionAlignRight1 = nullptr;
  TrvActionAlignJustify* rvActionAlignJustify1 = nullptr;
  TrvActionParaLTR* rvActionParaLTR1 = nullptr;
  TrvActionParaRTL* rvActionParaRTL1 = nullptr;
  TrvActionIndentInc* rvActionIndentInc1 = nullptr;
  TrvActionIndentDec* rvActionIndentDec1 = nullptr;
  TrvActionWordWrap* rvActionWordWrap1 = nullptr;
  TrvActionLineSpacing100* rvActionLineSpacing1001 = nullptr;
  TrvActionLineSpacing150* rvActionLineSpacing1501 = nullptr;
  TrvActionLineSpacing200* rvActionLineSpacing2001 = nullptr;
  TrvActionParaBorder* rvActionParaBorder1 = nullptr;
  TrvActionParaList* rvActionParaList1 = nullptr;
  TrvActionParaBullets* rvActionParaBullets1 = nullptr;
  TrvActionParaNumbering* rvActionParaNumbering1 = nullptr;
};
class TrvActionsResource;
TrvParaActions CreateParaActions(TrvActionsResource* module);
// Search and replace (URVSearchActions.cpp): the find and replace actions own one modeless
// dialog each; "find next" repeats the find dialog's last search.

class TrvActionFind;
class TrvActionReplace;

// The dialogs keep their action; the action's destructor clears the reference, and a destroyed
// dialog clears the action's (free notification), so either may go first.
class TrvaFindDialog : public TFindDialog {
  RP_DECLARE_CLASS(TrvaFindDialog)
public:
  explicit TrvaFindDialog(TComponent* owner);
  TrvAction* Action = nullptr;
};

class TrvaReplaceDialog : public TReplaceDialog {
  RP_DECLARE_CLASS(TrvaReplaceDialog)
public:
  explicit TrvaReplaceDialog(TComponent* owner);
  TrvAction* Action = nullptr;
};

using TRVAReplacingEvent =
    TEvent<void(TObject* Sender, TCustomRVEdit* Editor, const AnsiString& NewText)>;

class TrvActionFind : public TrvAction {
  RP_DECLARE_CLASS(TrvActionFind)
public:
  explicit TrvActionFind(TComponent* owner);
  ~TrvActionFind() override;
  TrvActionReplace* ActionReplace() const { return actionReplace_; }
  void SetActionReplace(TrvActionReplace* value);
  void RefreshEnabled(TObject* target) override;
  void PerformOnTarget(TObject* target) override;
  void Notification(TComponent* component, TOperation operation) override;
  // The search step of the dialog's "find next" in the editor the dialog was opened for.
  void SearchAgain();
  // The dialog (nullptr before the first use) and the editor it searches.
  TrvaFindDialog* Dialog() const { return dialog_; }
  TCustomRVEdit* DialogEditor() const { return editor_; }
  // The replace partner: the property, else the first one the owner holds.
  TrvActionReplace* ReplacePartner() const;

private:
  void SetEditor(TCustomRVEdit* editor);
  TrvActionReplace* actionReplace_ = nullptr;
  TrvaFindDialog* dialog_ = nullptr;
  TCustomRVEdit* editor_ = nullptr;
};

class TrvActionFindNext : public TrvAction {
  RP_DECLARE_CLASS(TrvActionFindNext)
public:
  explicit TrvActionFindNext(TComponent* owner);
  TrvActionFind* ActionFind() const { return actionFind_; }
  void SetActionFind(TrvActionFind* value);
  void RefreshEnabled(TObject* target) override;
  void PerformOnTarget(TObject* target) override;
  void Notification(TComponent* component, TOperation operation) override;

private:
  TrvActionFind* actionFind_ = nullptr;
};

class TrvActionReplace : public TrvAction {
  RP_DECLARE_CLASS(TrvActionReplace)
public:
  explicit TrvActionReplace(TComponent* owner);
  ~TrvActionReplace() override;
  bool ShowReplaceAllSummary = true;
  TrvActionFind* ActionFind() const { return actionFind_; }
  void SetActionFind(TrvActionFind* value);
  TRVAReplacingEvent OnReplacing;
  TRVAEditEvent OnReplaceAllStart;
  TRVAEditEvent OnReplaceAllEnd;

  void RefreshEnabled(TObject* target) override;
  void PerformOnTarget(TObject* target) override;
  void Notification(TComponent* component, TOperation operation) override;
  TrvaReplaceDialog* Dialog() const { return dialog_; }
  TCustomRVEdit* DialogEditor() const { return editor_; }
  // The dialog's "find next", "replace" and "replace all".
  void SearchAgain();
  void ReplaceStep();
  // The find partner: the property, else the first one the owner holds.
  TrvActionFind* FindPartner() const;

private:
  void SetEditor(TCustomRVEdit* editor);
  // False when the document took no change (read-only).
  bool ReplaceSelection(TCustomRVEdit* editor, const AnsiString& text, bool down);
  void ReplaceAll(TCustomRVEdit* editor);
  TrvActionFind* actionFind_ = nullptr;
  TrvaReplaceDialog* dialog_ = nullptr;
  TCustomRVEdit* editor_ = nullptr;
};

// The dialog's options as the editor's search options.
TRVSearchOptions RVSearchOptionsOf(TFindOptions options);

// ---------------------------------------------------------------------------------------------
// Colours (URVColorActions.cpp): text colour, text background, paragraph background, document
// background, and the fill-colour dialog.

class TfrmColor;

enum TrvaColorInterface { rvacNone, rvacColorDialog, rvacAdvanced };

// "Transparent" for clNone, "Auto" for the window, window-text and button-face colours, the
// name of a colour of the named-colour table, else "RGB(r,g,b)".
AnsiString GetColorName(TColor color);

class TrvActionCustomColor : public TrvAction {
  RP_DECLARE_CLASS(TrvActionCustomColor)
public:
  explicit TrvActionCustomColor(TComponent* owner);
  ~TrvActionCustomColor() override;

  // The button under which the picker opens; dropped when it is destroyed.
  TControl* CallerControl() const { return callerControl_; }
  void SetCallerControl(TControl* value);
  TColor Color() const { return color_; }
  // Re-localises the action when the hints name the colour.
  void SetColor(TColor value);
  TrvaColorInterface UserInterface = rvacAdvanced;
  TNotifyEvent OnShowColorPicker;
  TNotifyEvent OnHideColorPicker;

  void Localize() override;
  void PerformOnTarget(TObject* target) override;
  void Notification(TComponent* component, TOperation operation) override;
  virtual void ApplyColor(TCustomRVEdit* editor, int userData) = 0;
  virtual TColor GetCurrentColor(TCustomRVEdit* editor) = 0;

  // The colour the picker offers as its default choice.
  TColor DefaultColor() const { return defaultColor_; }
  // The open picker (nullptr when none) and the editor it was opened for.
  TfrmColor* Picker() const { return picker_; }
  TCustomRVEdit* PickerEditor() const { return pickerEditor_; }

protected:
  TColor defaultColor_ = clNone;

private:
  void PickerClosed(bool chosen, TColor color);
  TControl* callerControl_ = nullptr;
  TColor color_ = clNone;
  TfrmColor* picker_ = nullptr;
  TCustomRVEdit* pickerEditor_ = nullptr;
};

class TrvActionFontCustomColor : public TrvActionCustomColor {
  RP_DECLARE_CLASS(TrvActionFontCustomColor)
public:
  explicit TrvActionFontCustomColor(TComponent* owner);
  void ApplyColor(TCustomRVEdit* editor, int userData) override;
  virtual void SetStyleColor(TCustomRVEdit* editor, TFontInfo& styleInfo, int userData,
                             int styleNo) = 0;
  // The editor's style conversion handler while the action applies its colour.
  void StyleConversion(TObject* sender, int styleNo, int userData, bool appliedToText,
                       int& newStyleNo);
};

class TrvActionFontColor : public TrvActionFontCustomColor {
  RP_DECLARE_CLASS(TrvActionFontColor)
public:
  explicit TrvActionFontColor(TComponent* owner);
  TColor GetCurrentColor(TCustomRVEdit* editor) override;
  void SetStyleColor(TCustomRVEdit* editor, TFontInfo& styleInfo, int userData,
                     int styleNo) override;
};

class TrvActionFontBackColor : public TrvActionFontCustomColor {
  RP_DECLARE_CLASS(TrvActionFontBackColor)
public:
  explicit TrvActionFontBackColor(TComponent* owner);
  TColor GetCurrentColor(TCustomRVEdit* editor) override;
  void SetStyleColor(TCustomRVEdit* editor, TFontInfo& styleInfo, int userData,
                     int styleNo) override;
};

class TrvActionParaCustomColor : public TrvActionCustomColor {
  RP_DECLARE_CLASS(TrvActionParaCustomColor)
public:
  explicit TrvActionParaCustomColor(TComponent* owner);
  void ApplyColor(TCustomRVEdit* editor, int userData) override;
  virtual void SetStyleColor(TCustomRVEdit* editor, TParaInfo& styleInfo, int userData,
                             int styleNo) = 0;
  void StyleConversion(TObject* sender, int styleNo, int userData, int& newStyleNo);
};

class TrvActionParaColor : public TrvActionParaCustomColor {
  RP_DECLARE_CLASS(TrvActionParaColor)
public:
  explicit TrvActionParaColor(TComponent* owner);
  TColor GetCurrentColor(TCustomRVEdit* editor) override;
  void SetStyleColor(TCustomRVEdit* editor, TParaInfo& styleInfo, int userData,
                     int styleNo) override;
};

// Sides of a rectangle that take part (left, top, right, bottom).
struct TRVBooleanRect {
  bool Left = true, Top = true, Right = true, Bottom = true;
  bool operator==(const TRVBooleanRect&) const = default;
};

class TrvActionParaColorAndPadding : public TrvActionParaColor {
  RP_DECLARE_CLASS(TrvActionParaColorAndPadding)
public:
  explicit TrvActionParaColorAndPadding(TComponent* owner);
  TRect Padding{0, 0, 0, 0};
  TRVBooleanRect PaddingSides;
  void SetStyleColor(TCustomRVEdit* editor, TParaInfo& styleInfo, int userData,
                     int styleNo) override;
};

class TrvActionColor : public TrvActionCustomColor {
  RP_DECLARE_CLASS(TrvActionColor)
public:
  explicit TrvActionColor(TComponent* owner);
  void ApplyColor(TCustomRVEdit* editor, int userData) override;
  TColor GetCurrentColor(TCustomRVEdit* editor) override;
};

enum TRVAFillColorApplyTo { rvafcaText, rvafcaParagraph, rvafcaCell, rvafcaTable };
using TRVAFillColorApplyToSet = TSet<TRVAFillColorApplyTo>;

// What the fill-colour form shows and gives back.
struct TRVFillColorFormData {
  // "Apply to" entries: text and code (1 table, 2 cell, 3 paragraph, 4 text).
  std::vector<std::pair<AnsiString, int>> Entries;
  int Selected = -1; // index into Entries
  bool ColorChosen = false;
  TColor Color = clNone;
  TRect Padding{0, 0, 0, 0};
  TRVBooleanRect PaddingSides;
  TColorDialog* ColorDialog = nullptr;
};
// The fill-colour form (TfrmRVFillColor) as the pack's form unit installs it: True for OK.
extern std::function<bool(TRVFillColorFormData& data)> RVAShowFillColorForm;

class TrvActionFillColor : public TrvAction {
  RP_DECLARE_CLASS(TrvActionFillColor)
public:
  explicit TrvActionFillColor(TComponent* owner);
  TRVAFillColorApplyToSet AllowApplyingTo{rvafcaText, rvafcaParagraph, rvafcaCell, rvafcaTable};
  void PerformOnTarget(TObject* target) override;
  void ProcessItem(TCustomRVData& data, int itemNo, TCustomRVEdit* editor, void* state) override;

private:
  struct Gathered {
    TColor TextColor = clNone;
    bool TextFound = false, TextMixed = false;
    TColor ParaColor = clNone;
    bool ParaFound = false, ParaMixed = false;
    TRect Padding{0, 0, 0, 0};
    TRVBooleanRect PaddingSides;
  };
  Gathered gathered_;
};

class TrvActionsResource;
// Creates the module's search, replace and colour actions with their images.
void CreateSearchAndColorActions(TrvActionsResource* module);

// Insert, object, background and display actions (URVInsertActions.cpp, URVObjectActions.cpp)

class TrvActionInsertPicture : public TrvActionCustomIO {
  RP_DECLARE_CLASS(TrvActionInsertPicture)
public:
  explicit TrvActionInsertPicture(TComponent* owner);
  // Kept for the published interface; the file dialog is the program's remembered picture dialog.
  AnsiString Filter;
  AnsiString DefaultExt = "bmp";
  TRVVAlign VAlign = rvvaBaseline;
  bool StoreFileName = false;
  void RefreshEnabled(TObject* target) override;
  void PerformOnTarget(TObject* target) override;
  // Inserts the picture file at the caret; false (with the loading error shown) on failure.
  bool InsertPictureFile(TCustomRVEdit* editor, const AnsiString& fileName);
};

class TrvActionInsertHLine : public TrvAction {
  RP_DECLARE_CLASS(TrvActionInsertHLine)
public:
  explicit TrvActionInsertHLine(TComponent* owner);
  TColor Color = clWindowText;
  int Width = 1;
  void RefreshEnabled(TObject* target) override;
  void PerformOnTarget(TObject* target) override;
};

enum TRVInsertSymbolType { rvisBoth, rvisUnicode, rvisSingleByte };

class TrvActionInsertSymbol : public TrvAction {
  RP_DECLARE_CLASS(TrvActionInsertSymbol)
public:
  explicit TrvActionInsertSymbol(TComponent* owner);
  TRVInsertSymbolType SymbolType = rvisBoth;
  bool AlwaysInsertUnicode = false;
  bool DisplayUnicodeBlocks = true;
  void RefreshEnabled(TObject* target) override;
};

class TrvActionInsertPageBreak : public TrvAction {
  RP_DECLARE_CLASS(TrvActionInsertPageBreak)
public:
  explicit TrvActionInsertPageBreak(TComponent* owner);
  void RefreshEnabled(TObject* target) override;
  void PerformOnTarget(TObject* target) override;
};

class TrvActionRemovePageBreak : public TrvAction {
  RP_DECLARE_CLASS(TrvActionRemovePageBreak)
public:
  explicit TrvActionRemovePageBreak(TComponent* owner);
  void RefreshEnabled(TObject* target) override;
  void PerformOnTarget(TObject* target) override;
};

// What the item-property and background forms get from the actions.
struct TRVObjectFormContext {
  TCustomRVEdit* Editor = nullptr;
  TColorDialog* ColorDialog = nullptr;
  AnsiString GraphicFilter;
  AnsiString BackgroundGraphicFilter;
  TrvAction* Action = nullptr;
};
// The pack's item-property form (TfrmRVItemProp) on the innermost editor's caret item, and its
// background form (TfrmRVBack); each applies its values on OK and answers True. Installed by
// the pack's form unit; unassigned, the actions do nothing.
extern std::function<bool(const TRVObjectFormContext& context)> RVAShowItemPropForm;
extern std::function<bool(const TRVObjectFormContext& context)> RVAShowBackForm;

class TrvActionItemProperties : public TrvAction {
  RP_DECLARE_CLASS(TrvActionItemProperties)
public:
  explicit TrvActionItemProperties(TComponent* owner);
  AnsiString GraphicFilter;
  AnsiString BackgroundGraphicFilter;
  void RefreshEnabled(TObject* target) override;
  void PerformOnTarget(TObject* target) override;
};

class TrvActionBackground : public TrvAction {
  RP_DECLARE_CLASS(TrvActionBackground)
public:
  explicit TrvActionBackground(TComponent* owner);
  void PerformOnTarget(TObject* target) override;
};

class TrvActionShowSpecialCharacters : public TrvAction {
  RP_DECLARE_CLASS(TrvActionShowSpecialCharacters)
public:
  explicit TrvActionShowSpecialCharacters(TComponent* owner);
  void RefreshEnabled(TObject* target) override;
  void PerformOnTarget(TObject* target) override;
};

// Table actions (URVTableActions.cpp)

class TrvActionsResource;
class TRVTableItemInfo;
class TRVTableCellData;
class TfrmRVTableSize;
using TRVAInsertTableEvent = TEvent<void(TObject* Sender, TRVTableItemInfo* Table)>;

// The platform's integer dialog: True and the new value on OK. The value is held to
// minimum..maximum.
bool AskInteger(const AnsiString& caption, const AnsiString& label, int& value, int minimum = 1,
                int maximum = 10000);
// Whether the main cell of some selected place spans more than one row (column).
bool SelectionHasRowSpan(TRVTableItemInfo* table);
bool SelectionHasColSpan(TRVTableItemInfo* table);
// Repaints every rich-text control under control, and on every form of the screen.
void InvalidateRVViews(TControl* control);
void InvalidateAllRVViews();
// The common colour of the selected cells (True when they all have one), and the colour of the
// selected cells and the edited one as one undoable step (the fill-colour dialog's cell entry).
bool GetSelectedCellsColor(TRVTableItemInfo* table, TColor& color);
void SetSelectedCellsColor(TCustomRVEdit* editor, TRVTableItemInfo* table, TColor color);
// The table at the caret (the innermost one) and its item number in its container.
bool GetTableAtCaret(TCustomRVEdit* editor, TRVTableItemInfo*& table, int& itemNo);

class TrvActionInsertTable : public TrvAction {
  RP_DECLARE_CLASS(TrvActionInsertTable)
public:
  explicit TrvActionInsertTable(TComponent* owner);
  ~TrvActionInsertTable() override;
  int RowCount = 2;
  int ColCount = 2;
  TRVTableOptions TableOptions = TRVTableOptions::FromBits(31);
  TRVTablePrintOptions TablePrintOptions = TRVTablePrintOptions::FromBits(3);
  int BestWidth = -100; // negative: percent of the available width
  TColor Color = clNone;
  int HeadingRowCount = 0;
  int BorderWidth = 0;
  TColor BorderColor = clWindowText;
  TColor BorderLightColor = clBtnHighlight;
  TRVTableBorderStyle BorderStyle = rvtbColor;
  int BorderVSpacing = 2;
  int BorderHSpacing = 2;
  int CellBorderWidth = 1;
  TColor CellBorderColor = clWindowText;
  TColor CellBorderLightColor = clBtnHighlight;
  int CellPadding = 1;
  TRVTableBorderStyle CellBorderStyle = rvtbColor;
  int VRuleWidth = 0;
  TColor VRuleColor = clWindowText;
  int HRuleWidth = 0;
  TColor HRuleColor = clWindowText;
  int CellVSpacing = 1;
  int CellHSpacing = 1;
  bool VOutermostRule = false;
  bool HOutermostRule = false;
  AnsiString ItemText;
  TRVAInsertTableEvent OnInserting;
  TNotifyEvent OnCloseTableSizeDialog;
  // The letter-editor settings' key prefix.
  AnsiString SettingsPrefix;

  void RefreshEnabled(TObject* target) override;
  void PerformOnTarget(TObject* target) override;
  // The quick-insert grid of the toolbar's table button, at a screen point.
  void ShowTableSizePopup(TCustomRVEdit* editor, int x, int y);
  TfrmRVTableSize* TableSizePopup() const { return popup_; }
  // A new table of rows x cols at the caret of editor's innermost editor, set up as above; the
  // caret goes into its first cell. nullptr when it could not be inserted (the user was told).
  TRVTableItemInfo* InsertTableAt(TCustomRVEdit* editor, int rows, int cols, int bestWidth);
  void ApplyTableSettings(TRVTableItemInfo* table, int bestWidth);
  // Equal best widths of the cells for a table of automatic width; a width below 1 gives 0
  // (automatic) instead of a negative value, which would read as a percentage.
  static void SetEqualCellWidths(TRVTableItemInfo* table, int width);
  void Notification(TComponent* component, TOperation operation) override;

private:
  void TableSizeClosed(TObject* sender);
  TfrmRVTableSize* popup_ = nullptr;
  TCustomRVEdit* popupEditor_ = nullptr;
};

// Actions that change the table at the caret, inside the editor's item-modification bracket.
class TrvActionTableCell : public TrvAction {
  RP_DECLARE_CLASS(TrvActionTableCell)
public:
  explicit TrvActionTableCell(TComponent* owner);
  void RefreshEnabled(TObject* target) override;
  void PerformOnTarget(TObject* target) override;
  // True when the table changed (the bracket then ends with a reformat and the notification).
  virtual bool DoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int itemNo) = 0;
  virtual bool CanDoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int itemNo) = 0;
};

class TrvActionTableRCBase : public TrvActionTableCell {
  RP_DECLARE_CLASS(TrvActionTableRCBase)
public:
  using TrvActionTableCell::TrvActionTableCell;
  bool CanDoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int itemNo) override;
};

#define RV_TABLE_ACTION(Name, Base)                                                                \
  class Name : public Base {                                                                       \
    RP_DECLARE_CLASS(Name)                                                                         \
  public:                                                                                          \
    explicit Name(TComponent* owner);                                                              \
    bool DoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int itemNo) override;       \
  };
RV_TABLE_ACTION(TrvActionTableInsertRowsAbove, TrvActionTableRCBase)
RV_TABLE_ACTION(TrvActionTableInsertColLeft, TrvActionTableRCBase)
RV_TABLE_ACTION(TrvActionTableInsertColRight, TrvActionTableRCBase)
RV_TABLE_ACTION(TrvActionTableDeleteRows, TrvActionTableRCBase)
RV_TABLE_ACTION(TrvActionTableDeleteCols, TrvActionTableRCBase)
RV_TABLE_ACTION(TrvActionTableSelectRows, TrvActionTableRCBase)
RV_TABLE_ACTION(TrvActionTableSelectCols, TrvActionTableRCBase)
#undef RV_TABLE_ACTION

class TrvActionTableInsertRowsBelow : public TrvActionTableRCBase {
  RP_DECLARE_CLASS(TrvActionTableInsertRowsBelow)
public:
  explicit TrvActionTableInsertRowsBelow(TComponent* owner);
  bool AllowMultiple = true;
  bool DoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int itemNo) override;
};

#define RV_TABLE_ACTION(Name)                                                                      \
  class Name : public TrvActionTableCell {                                                         \
    RP_DECLARE_CLASS(Name)                                                                         \
  public:                                                                                          \
    explicit Name(TComponent* owner);                                                              \
    bool DoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int itemNo) override;       \
    bool CanDoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int itemNo) override;    \
  };
RV_TABLE_ACTION(TrvActionTableDeleteTable)
RV_TABLE_ACTION(TrvActionTableMergeCells)
RV_TABLE_ACTION(TrvActionTableSplitCells)
RV_TABLE_ACTION(TrvActionTableSelectTable)
RV_TABLE_ACTION(TrvActionTableSelectCell)
#undef RV_TABLE_ACTION

class TrvActionTableProperties : public TrvActionTableCell {
  RP_DECLARE_CLASS(TrvActionTableProperties)
public:
  explicit TrvActionTableProperties(TComponent* owner);
  AnsiString BackgroundGraphicFilter;
  bool DoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int itemNo) override;
  bool CanDoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int itemNo) override;
};

// Attributes of the target cells: the selected cells and the cell being edited.
class TrvActionTableMultiCellAttributes : public TrvActionTableCell {
  RP_DECLARE_CLASS(TrvActionTableMultiCellAttributes)
public:
  using TrvActionTableCell::TrvActionTableCell;
  // Mode 1 tests (False stops the walk), 2 sets, 3 clears.
  virtual bool ProcessCell(TRVTableItemInfo* table, bool first, int mode, int col, int row);
  void ForEachTargetCell(TRVTableItemInfo* table, int mode);
};

class TrvActionTableCellVAlign : public TrvActionTableMultiCellAttributes {
  RP_DECLARE_CLASS(TrvActionTableCellVAlign)
public:
  TrvActionTableCellVAlign(TComponent* owner, TRVCellVAlign value, int messageID);
  TRVCellVAlign VAlign() const { return value_; }
  bool ProcessCell(TRVTableItemInfo* table, bool first, int mode, int col, int row) override;
  bool DoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int itemNo) override;
  bool CanDoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int itemNo) override;

private:
  TRVCellVAlign value_;
  bool result_ = false;
};

#define RV_TABLE_ACTION(Name)                                                                      \
  class Name : public TrvActionTableCellVAlign {                                                   \
    RP_DECLARE_CLASS(Name)                                                                         \
  public:                                                                                          \
    explicit Name(TComponent* owner);                                                              \
  };
RV_TABLE_ACTION(TrvActionTableCellVAlignTop)
RV_TABLE_ACTION(TrvActionTableCellVAlignMiddle)
RV_TABLE_ACTION(TrvActionTableCellVAlignBottom)
RV_TABLE_ACTION(TrvActionTableCellVAlignDefault)
#undef RV_TABLE_ACTION

class TrvActionTableCellBorder : public TrvActionTableMultiCellAttributes {
  RP_DECLARE_CLASS(TrvActionTableCellBorder)
public:
  using TrvActionTableMultiCellAttributes::TrvActionTableMultiCellAttributes;
  // The side (sides) of a cell this action shows or hides.
  virtual bool GetSide(const TRVTableCellData& cell) = 0;
  virtual void SetSide(TRVTableItemInfo* table, int row, bool value, int col) = 0;
  bool ProcessCell(TRVTableItemInfo* table, bool first, int mode, int col, int row) override;
  bool DoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int itemNo) override;
  bool CanDoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int itemNo) override;

protected:
  bool result_ = false;
};

#define RV_TABLE_ACTION(Name)                                                                      \
  class Name : public TrvActionTableCellBorder {                                                   \
    RP_DECLARE_CLASS(Name)                                                                         \
  public:                                                                                          \
    explicit Name(TComponent* owner);                                                              \
    bool GetSide(const TRVTableCellData& cell) override;                                           \
    void SetSide(TRVTableItemInfo* table, int row, bool value, int col) override;                  \
  };
RV_TABLE_ACTION(TrvActionTableCellLeftBorder)
RV_TABLE_ACTION(TrvActionTableCellRightBorder)
RV_TABLE_ACTION(TrvActionTableCellTopBorder)
RV_TABLE_ACTION(TrvActionTableCellBottomBorder)
RV_TABLE_ACTION(TrvActionTableCellAllBorders)
#undef RV_TABLE_ACTION

class TrvActionTableCellNoBorders : public TrvActionTableCellBorder {
  RP_DECLARE_CLASS(TrvActionTableCellNoBorders)
public:
  explicit TrvActionTableCellNoBorders(TComponent* owner);
  bool GetSide(const TRVTableCellData& cell) override;
  void SetSide(TRVTableItemInfo* table, int row, bool value, int col) override;
  bool DoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int itemNo) override;
  bool CanDoTableAction(TCustomRVEdit* editor, TRVTableItemInfo* table, int itemNo) override;
};

// Grid lines of borderless tables on or off; it has no target editor.
class TrvActionTableGrid : public TrvCustomAction {
  RP_DECLARE_CLASS(TrvActionTableGrid)
public:
  explicit TrvActionTableGrid(TComponent* owner);
  bool HandlesTarget(TObject* target) override;
  void UpdateTarget(TObject* target) override;
  void ExecuteTarget(TObject* target) override;
};

// Creates the table actions of the actions module.
void CreateTableActions(TrvActionsResource* module);

// Spelling (URVSpellActions.cpp): the control panel's spell component checks the target editor
// with its dialogs; disabled while table cells are selected or without a spell component.

class TrvActionSpell3 : public TrvAction {
  RP_DECLARE_CLASS(TrvActionSpell3)
public:
  explicit TrvActionSpell3(TComponent* owner);
  void RefreshEnabled(TObject* target) override;
  void PerformOnTarget(TObject* target) override;
};

// ---------------------------------------------------------------------------------------------
// The actions module: one instance of each action in ActionList1, the images they show.

class TrvActionsResource : public TComponent {
  RP_DECLARE_CLASS(TrvActionsResource)
public:
  explicit TrvActionsResource(TComponent* owner);
  ~TrvActionsResource() override;

  TActionList* ActionList1 = nullptr;
  // The toolbar images (16 x 16) and their disabled look.
  TImageList* ImageList1 = nullptr;
  TImageList* DisabledImageList1 = nullptr;

  TrvActionNew* rvActionNew1 = nullptr;
  TrvActionOpen* rvActionOpen1 = nullptr;
  TrvActionSave* rvActionSave1 = nullptr;
  TrvActionSaveAs* rvActionSaveAs1 = nullptr;
  TrvActionExport* rvActionExport1 = nullptr;
  TrvActionInsertFile* rvActionInsertFile1 = nullptr;
  TrvActionUndo* rvActionUndo1 = nullptr;
  TrvActionRedo* rvActionRedo1 = nullptr;
  TrvActionCut* rvActionCut1 = nullptr;
  TrvActionCopy* rvActionCopy1 = nullptr;
  TrvActionPaste* rvActionPaste1 = nullptr;
  TrvActionPasteSpecial* rvActionPasteSpecial1 = nullptr;
  TrvActionSelectAll* rvActionSelectAll1 = nullptr;
  TrvActionCharCase* rvActionCharCase1 = nullptr;
  TrvActionFonts* rvActionFonts1 = nullptr;
  TrvActionFontEx* rvActionFontEx1 = nullptr;
  TrvActionFontBold* rvActionFontBold1 = nullptr;
  TrvActionFontItalic* rvActionFontItalic1 = nullptr;
  TrvActionFontUnderline* rvActionFontUnderline1 = nullptr;
  TrvActionFontStrikeout* rvActionFontStrikeout1 = nullptr;
  TrvActionFontAllCaps* rvActionFontAllCaps1 = nullptr;
  TrvActionFontOverline* rvActionFontOverline1 = nullptr;
  TrvActionTextLTR* rvActionTextLTR1 = nullptr;
  TrvActionTextRTL* rvActionTextRTL1 = nullptr;
  TrvActionFontGrow* rvActionFontGrow1 = nullptr;
  TrvActionFontShrink* rvActionFontShrink1 = nullptr;
  TrvActionFontGrowOnePoint* rvActionFontGrowOnePoint1 = nullptr;
  TrvActionFontShrinkOnePoint* rvActionFontShrinkOnePoint1 = nullptr;
  TrvActionInsertHyperlink* rvActionInsertHyperlink1 = nullptr;
  // Paragraph and list actions.
  TrvParaActions Para;
  // Search, replace and colours (URVSearchActions.cpp, URVColorActions.cpp).
  TrvActionFind* rvActionFind1 = nullptr;
  TrvActionFindNext* rvActionFindNext1 = nullptr;
  TrvActionReplace* rvActionReplace1 = nullptr;
  TrvActionFontColor* rvActionFontColor1 = nullptr;
  TrvActionFontBackColor* rvActionFontBackColor1 = nullptr;
  TrvActionParaColor* rvActionParaColor1 = nullptr;
  TrvActionColor* rvActionColor1 = nullptr;
  TrvActionFillColor* rvActionFillColor1 = nullptr;
  // The print actions (URVPrintActions.h).
  TrvActionPrintPreview* rvActionPrintPreview1 = nullptr;
  TrvActionPrint* rvActionPrint1 = nullptr;
  TrvActionQuickPrint* rvActionQuickPrint1 = nullptr;
  TrvActionPageSetup* rvActionPageSetup1 = nullptr;
  // Insert, object, background and display actions.
  TrvActionInsertPicture* rvActionInsertPicture1 = nullptr;
  TrvActionInsertHLine* rvActionInsertHLine1 = nullptr;
  TrvActionInsertSymbol* rvActionInsertSymbol1 = nullptr;
  TrvActionInsertPageBreak* rvActionInsertPageBreak1 = nullptr;
  TrvActionRemovePageBreak* rvActionRemovePageBreak1 = nullptr;
  TrvActionItemProperties* rvActionItemProperties1 = nullptr;
  TrvActionBackground* rvActionBackground1 = nullptr;
  TrvActionShowSpecialCharacters* rvActionShowSpecialCharacters1 = nullptr;
  // Table actions
  TrvActionInsertTable* rvActionInsertTable1 = nullptr;
  TrvActionTableInsertRowsAbove* rvActionTableInsertRowsAbove1 = nullptr;
  TrvActionTableInsertRowsBelow* rvActionTableInsertRowsBelow1 = nullptr;
  TrvActionTableInsertColLeft* rvActionTableInsertColLeft1 = nullptr;
  TrvActionTableInsertColRight* rvActionTableInsertColRight1 = nullptr;
  TrvActionTableDeleteRows* rvActionTableDeleteRows1 = nullptr;
  TrvActionTableDeleteCols* rvActionTableDeleteCols1 = nullptr;
  TrvActionTableDeleteTable* rvActionTableDeleteTable1 = nullptr;
  TrvActionTableMergeCells* rvActionTableMergeCells1 = nullptr;
  TrvActionTableSplitCells* rvActionTableSplitCells1 = nullptr;
  TrvActionTableSelectTable* rvActionTableSelectTable1 = nullptr;
  TrvActionTableSelectRows* rvActionTableSelectRows1 = nullptr;
  TrvActionTableSelectCols* rvActionTableSelectCols1 = nullptr;
  TrvActionTableSelectCell* rvActionTableSelectCell1 = nullptr;
  TrvActionTableCellVAlignTop* rvActionTableCellVAlignTop1 = nullptr;
  TrvActionTableCellVAlignMiddle* rvActionTableCellVAlignMiddle1 = nullptr;
  TrvActionTableCellVAlignBottom* rvActionTableCellVAlignBottom1 = nullptr;
  TrvActionTableCellVAlignDefault* rvActionTableCellVAlignDefault1 = nullptr;
  TrvActionTableProperties* rvActionTableProperties1 = nullptr;
  TrvActionTableGrid* rvActionTableGrid1 = nullptr;
  TrvActionTableCellLeftBorder* rvActionTableCellLeftBorder1 = nullptr;
  TrvActionTableCellRightBorder* rvActionTableCellRightBorder1 = nullptr;
  TrvActionTableCellTopBorder* rvActionTableCellTopBorder1 = nullptr;
  TrvActionTableCellBottomBorder* rvActionTableCellBottomBorder1 = nullptr;
  TrvActionTableCellAllBorders* rvActionTableCellAllBorders1 = nullptr;
  TrvActionTableCellNoBorders* rvActionTableCellNoBorders1 = nullptr;
  TrvActionSpell3* rvActionSpell31 = nullptr;
};

// Creates an action of class A in the module's list with its name, category, image and short
// cut. Until it is localised, an action shows its table text.
template <class A>
A* AddModuleAction(TrvActionsResource* module, const char* name, const char* category,
                   int imageIndex, TShortCut shortCut = 0) {
  auto* action = new A(module);
  action->SetName(name);
  action->SetCategory(category);
  action->SetImageIndex(imageIndex);
  action->SetShortCut(shortCut);
  action->SetActionList(module->ActionList1);
  action->Localize();
  return action;
}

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
#include "platform/rvpack/RVAMessages.h"
#include "platform/ui/ActnList.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class TColorDialog;
class TFont;
class TrvAction;
class TrvActionSave;
class TrvActionSaveAs;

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
  bool PictureCacheActive() const { return cacheActive_; }
  TrvAction* CacheAction() const { return cacheAction_; }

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
  TFontStyle FontStyle() const { return fontStyle_; }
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
  TrvActionSpell3* rvActionSpell31 = nullptr;
};

#pragma once
// The letter editor's actions: what the shared editor actions that menu items, toolbar buttons and
// the context menu are bound to have in common (their bases and shared routines), the actions
// module that holds one instance of each, the control panel whose values every action reads, and
// the events object behind the panel's events. Each family of actions has a header of its own
// (URVFileActions.h, URVEditActions.h, ...).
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
// The actions the module holds; each family of actions has a header of its own.

class TrvActionParagraph;
class TrvActionAlignLeft;
class TrvActionAlignCenter;
class TrvActionAlignRight;
class TrvActionAlignJustify;
class TrvActionParaLTR;
class TrvActionParaRTL;
class TrvActionIndentInc;
class TrvActionIndentDec;
class TrvActionWordWrap;
class TrvActionLineSpacing100;
class TrvActionLineSpacing150;
class TrvActionLineSpacing200;
class TrvActionParaBorder;
class TrvActionParaList;
class TrvActionParaBullets;
class TrvActionParaNumbering;
class TrvActionNew;
class TrvActionOpen;
class TrvActionExport;
class TrvActionInsertFile;
class TrvActionUndo;
class TrvActionRedo;
class TrvActionCut;
class TrvActionCopy;
class TrvActionPaste;
class TrvActionPasteSpecial;
class TrvActionSelectAll;
class TrvActionCharCase;
class TrvActionFonts;
class TrvActionFontEx;
class TrvActionFontBold;
class TrvActionFontItalic;
class TrvActionFontUnderline;
class TrvActionFontStrikeout;
class TrvActionFontAllCaps;
class TrvActionFontOverline;
class TrvActionTextLTR;
class TrvActionTextRTL;
class TrvActionFontGrow;
class TrvActionFontShrink;
class TrvActionFontGrowOnePoint;
class TrvActionFontShrinkOnePoint;
class TrvActionInsertHyperlink;
class TrvActionFind;
class TrvActionFindNext;
class TrvActionReplace;
class TrvActionFontColor;
class TrvActionFontBackColor;
class TrvActionParaColor;
class TrvActionColor;
class TrvActionFillColor;
class TrvActionInsertPicture;
class TrvActionInsertHLine;
class TrvActionInsertSymbol;
class TrvActionInsertPageBreak;
class TrvActionRemovePageBreak;
class TrvActionItemProperties;
class TrvActionBackground;
class TrvActionShowSpecialCharacters;
class TrvActionInsertTable;
class TrvActionTableInsertRowsAbove;
class TrvActionTableInsertRowsBelow;
class TrvActionTableInsertColLeft;
class TrvActionTableInsertColRight;
class TrvActionTableDeleteRows;
class TrvActionTableDeleteCols;
class TrvActionTableDeleteTable;
class TrvActionTableMergeCells;
class TrvActionTableSplitCells;
class TrvActionTableSelectTable;
class TrvActionTableSelectRows;
class TrvActionTableSelectCols;
class TrvActionTableSelectCell;
class TrvActionTableCellVAlignTop;
class TrvActionTableCellVAlignMiddle;
class TrvActionTableCellVAlignBottom;
class TrvActionTableCellVAlignDefault;
class TrvActionTableProperties;
class TrvActionTableGrid;
class TrvActionTableCellLeftBorder;
class TrvActionTableCellRightBorder;
class TrvActionTableCellTopBorder;
class TrvActionTableCellBottomBorder;
class TrvActionTableCellAllBorders;
class TrvActionTableCellNoBorders;
class TrvActionSpell3;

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

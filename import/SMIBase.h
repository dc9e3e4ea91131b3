#pragma once
// Unit SMIBase: the import component. TDataImportBaseComponent copies the rows of a source into
// a data set: for every source row it evaluates the source side of each field mapping (lines
// "field=expression" of Mappings, expressions of the SMIPars language), converts the values for
// the target fields and appends, updates or deletes records, or writes SQL statements instead.
// Subclasses supply the source through the virtual row operations (SMI2Cell for spreadsheets).
//
// Besides the run itself the unit holds the import's settings objects (data formats, load
// conditions, SQL options), its statistics, the source columns and the specification files
// (".SMI"). The status window and the parameter dialog belong to the GUI; the import reaches
// them through TSMIUserInterface, whose default shows nothing.
#include "import/ImpCnst.h"
#include "import/SMCells.h"
#include "import/SMIPars.h"
#include "platform/data/DB.h"
#include "platform/rtl/Collections.h"
#include "platform/rtl/Components.h"
#include "platform/rtl/Events.h"
#include "platform/rtl/StringLists.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Variant.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

class TDataImportBaseComponent;
class TStringField;

enum TSMIActionKind { akDatasetApply, akGenerateSQL };
inline constexpr TEnumNames<TSMIActionKind> kSMIActionKindNames{"TSMIActionKind",
                                                                "akDatasetApply, akGenerateSQL"};
enum TSMICharacterSet { csiANSI_WINDOWS, csiASCII_MSDOS, csiEBCDIC, csiMIXEDUTF8ANSI };
inline constexpr TEnumNames<TSMICharacterSet> kSMICharacterSetNames{
    "TSMICharacterSet", "csiANSI_WINDOWS, csiASCII_MSDOS, csiEBCDIC, csiMIXEDUTF8ANSI"};
enum TImportMode { imAppend, imUpdate, imAppendUpdate, imDelete, imCopy, imAppendNewOnly };
inline constexpr TEnumNames<TImportMode> kImportModeNames{
    "TImportMode", "imAppend, imUpdate, imAppendUpdate, imDelete, imCopy, imAppendNewOnly"};
enum TSMIOption {
  soShowMessage,
  soExtendedStatistic,
  soSkipEmptyRow,
  soUseAnimatedControl,
  soWaitCursor,
  soAutoCloseStatistic
};
inline constexpr TEnumNames<TSMIOption> kSMIOptionsNames{
    "TSMIOptions", "soShowMessage, soExtendedStatistic, soSkipEmptyRow, soUseAnimatedControl, "
                   "soWaitCursor, soAutoCloseStatistic"};
using TSMIOptions = TSet<TSMIOption>;
enum TSMITrimSpaces { tsNoTrim, tsTrimRight, tsTrimLeft, tsTrimLeftRight };
inline constexpr TEnumNames<TSMITrimSpaces> kSMITrimSpacesNames{
    "TSMITrimSpaces", "tsNoTrim, tsTrimRight, tsTrimLeft, tsTrimLeftRight"};
enum TSMIDataType {
  itString,
  itInteger,
  itFloat,
  itDateTime,
  itDate,
  itTime,
  itBoolean,
  itBLOB,
  itMEMO,
  itGraphic
};
inline constexpr TEnumNames<TSMIDataType> kSMIDataTypeNames{
    "TSMIDataType", "itString, itInteger, itFloat, itDateTime, itDate, itTime, itBoolean, itBLOB, "
                    "itMEMO, itGraphic"};
enum TSMIAction { iaUnknown, iaAdd, iaUpdate, iaDelete };
inline constexpr TEnumNames<TSMIAction> kSMIActionNames{"TSMIAction",
                                                        "iaUnknown, iaAdd, iaUpdate, iaDelete"};
enum TSMIResult { irUnknown, irExecuted, irCanceled, irFailed };
inline constexpr TEnumNames<TSMIResult> kSMIResultNames{
    "TSMIResult", "irUnknown, irExecuted, irCanceled, irFailed"};
enum TSMIDateOrder { doMDY, doDMY, doYMD, doYDM, doDYM, doMYD };
inline constexpr TEnumNames<TSMIDateOrder> kSMIDateOrderNames{
    "TSMIDateOrder", "doMDY, doDMY, doYMD, doYDM, doDYM, doMYD"};
enum TSMIFieldCharCase { ifcNormal, ifcUpperCase, ifcLowerCase, ifcProper };
inline constexpr TEnumNames<TSMIFieldCharCase> kSMIFieldCharCaseNames{
    "TSMIFieldCharCase", "ifcNormal, ifcUpperCase, ifcLowerCase, ifcProper"};
// A fixed underlying type, because a specification file may name a kind that does not exist:
// the component then holds no valid kind (teNone) and no kind-specific behaviour applies.
enum TTableTypeImport : int {
  teNone = -1,
  teParadox = 0,
  teDBase,
  teText,
  teHTML,
  teXLS,
  teWKS,
  teQuattro,
  teXML,
  teAccess,
  teWord,
  teADO,
  teSPSS,
  teADT,
  teDBISAM,
  teClarion,
  teClipboard,
  teWAB,
  teVCalendar
};
// The kind's name without its "te" prefix ("XLS"); empty for teNone.
AnsiString TableTypeName(TTableTypeImport Value);
// teNone for a name that is no kind ("te" + Name, ASCII letter case ignored).
TTableTypeImport TableTypeFromName(std::string_view Name);

// Kinds of the text-file settings that only specification files carry.
enum TSMIDelimiterKind { dkNone, dkTab, dkBlank, dkComma, dkSemicolon, dkOther };
enum TSMIRecordSeparatorKind { rsCRLF, rsCR, rsLF, rsOther };

// ---- settings objects ------------------------------------------------------------------------
class TSMIDataFormats : public TPersistent {
  RP_DECLARE_CLASS(TSMIDataFormats)
public:
  TSMIDataFormats();
  void Assign(TPersistent* Source) override;
  // Separators, currency text, date order and the date flags from the process-wide format
  // settings; BooleanTrue and BooleanFalse stay.
  void FillFromLocale();

  TSMIDateOrder DateOrder = doMDY;
  AnsiChar DateSeparator = 0;
  AnsiChar TimeSeparator = 0;
  bool FourDigitYear = false;
  bool LeadingZerosInDate = false; // stored and copied; no conversion reads it
  AnsiString CustomDateTimeFormat;
  AnsiChar ThousandSeparator = 0;
  AnsiChar DecimalSeparator = 0;
  AnsiString CurrencyString;
  AnsiString BooleanTrue;
  AnsiString BooleanFalse;
  bool UseRegionalSettings = false;
};

class TSMILoadCondition : public TPersistent {
  RP_DECLARE_CLASS(TSMILoadCondition)
public:
  TSMILoadCondition() = default;
  void Assign(TPersistent* Source) override;

  AnsiString LoadWhen;
  AnsiString SkipIf;
};

class TSMISQLFieldNameOptions : public TPersistent {
  RP_DECLARE_CLASS(TSMISQLFieldNameOptions)
public:
  TSMISQLFieldNameOptions() = default;
  void Assign(TPersistent* Source) override;

  AnsiChar SQLQuoteOpen = '[';
  AnsiChar SQLQuoteClose = ']';
};

class TSMISQLOptions : public TPersistent {
  RP_DECLARE_CLASS(TSMISQLOptions)
public:
  TSMISQLOptions();
  ~TSMISQLOptions() override;
  void Assign(TPersistent* Source) override;

  TSMISQLFieldNameOptions* FieldNameOptions() const { return fieldNameOptions_.get(); }
  // Copies the given object's two characters.
  void SetFieldNameOptions(TSMISQLFieldNameOptions* Value);

  TSMIFieldCharCase FieldNameCharCase = ifcNormal;
  AnsiChar SQLQuote = '"';
  AnsiString SQLTerm = ";"; // stored and copied; the statements built do not end with it

private:
  std::unique_ptr<TSMISQLFieldNameOptions> fieldNameOptions_;
};

class TSMIStatistic : public TPersistent {
  RP_DECLARE_CLASS(TSMIStatistic)
public:
  TSMIStatistic() = default;
  void Assign(TPersistent* Source) override;
  // The seven counters 0, no last action, no statement.
  void Reset();

  int TotalCount = 0;
  int TotalImported = 0;
  int TotalAdded = 0;
  int TotalDeleted = 0;
  int TotalUpdated = 0;
  int TotalErrors = 0;
  int TotalSkipped = 0;
  int UpdateStep = 1;
  TSMIAction LastAction = iaUnknown;
  TSMIResult Result = irUnknown;
  // The statement of the last record in SQL mode.
  WideString SQLText;
};

// ---- source columns ------------------------------------------------------------------------
class TSMIColumn : public TCollectionItem {
  RP_DECLARE_CLASS(TSMIColumn)
public:
  explicit TSMIColumn(TCollection* Collection);
  // From another column: all six values, inside one update of the collection.
  void Assign(TPersistent* Source) override;

  TAlignment Alignment = taLeftJustify;
  AnsiString FieldName;
  AnsiString Caption;
  TSMIDataType DataType = itString;
  int Size = 0;
  int Precision = 0;
};

class TSMIColumns : public TOwnedCollection {
  RP_DECLARE_CLASS(TSMIColumns)
public:
  explicit TSMIColumns(TPersistent* Owner);
  TSMIColumn* Add() { return static_cast<TSMIColumn*>(TCollection::Add()); }
  TSMIColumn* GetItem(int Index) const { return static_cast<TSMIColumn*>(Items(Index)); }
};

TSMIDataType FieldTypeToDataType(TFieldType FieldType);

// ---- events ----------------------------------------------------------------------------------
using TErrorEvent = TEvent<void(TObject* Sender, Exception& Error, bool& Abort)>;
using TGetCellParamsEvent = TEvent<void(TObject* Sender, TField* Field, Variant& Value)>;
using TSMIParsedValue = TEvent<void(TObject* Sender, TField* Field, Variant& Value)>;
using TBeforeRecordEvent =
    TEvent<void(TObject* Sender, const AnsiString& Fields, Variant& Values, bool& Accept)>;
using TAfterRecordEvent = TEvent<void(TObject* Sender, bool& Abort)>;
using TBeforeFieldEvent =
    TEvent<void(TObject* Sender, TField* Field, Variant& Value, bool& Accept)>;
using TSMISpecificationEvent = TEvent<void(TObject* Sender, AnsiString& AFileName)>;
using TLocateRecordEvent = TEvent<void(TObject* Sender, const AnsiString& KeyFields,
                                       const Variant& Values, bool& Exist, bool& ExecuteLocate)>;
using TSMIOnCreateStructure = TEvent<void(TObject* Sender, TSMIColumns* Columns)>;

// ---- what the import shows -----------------------------------------------------------------
// The status window of a run: progress, six counters, a cancel button that becomes "&OK" at the
// end.
class TSMIStatusWindow {
public:
  virtual ~TSMIStatusWindow();
  // The progress range 0..Max (the bar is hidden while it is 0..0).
  virtual void SetRange(int Max) = 0;
  // Status text, position and counters; the window processes messages here.
  virtual void Refresh(const AnsiString& Status, int Position, const TSMIStatistic& Statistic) = 0;
  // True once the user pressed the cancel button.
  virtual bool Canceled() const = 0;
  // Shows the result and the final counters; with WaitForButton waits (processing messages)
  // until the button is pressed.
  virtual void Finish(const AnsiString& ResultText, const TSMIStatistic& Statistic,
                      bool WaitForButton) = 0;
};

// The import's windows and boxes. The default shows nothing: no status window, parameters are
// kept as computed (as if the dialog was confirmed unchanged), no message boxes, no cursor, no
// forms.
class TSMIUserInterface {
public:
  virtual ~TSMIUserInterface();
  // A new status window for Import (its Options, TitleStatus and Statistic say what to show);
  // nullptr for none. An Exception raised here makes the import show "Kann den Prozess-Dialog
  // nicht erzeugen" and run without a window.
  virtual std::unique_ptr<TSMIStatusWindow> OpenStatusWindow(TDataImportBaseComponent& Import);
  // The parameter dialog for the asked parameters (their Value holds the current value, which
  // the dialog replaces by the editor's text on OK). False for Cancel. The dialog's own errors
  // (a value that is no Boolean for a check box, no item chosen) are raised to the caller.
  virtual bool AskParameters(TDataImportBaseComponent& Import,
                             const std::vector<TSMIParameter*>& Asked);
  virtual void ShowInformation(const AnsiString& Text);
  virtual void ShowError(const AnsiString& Text);
  virtual void SetWaitCursor(bool Busy);
  // A form of the application by name (for the LOOKUP function's "Form.Component"); nullptr when
  // there is none.
  virtual TComponent* FindForm(const AnsiString& Name);
  // The application title written into specification files.
  virtual AnsiString ApplicationTitle();
};

// The process-wide user interface of the import (the silent default unless one is set).
TSMIUserInterface& ImportUserInterface();
// Sets the user interface (nullptr: the silent default) and returns the previous one (nullptr
// when it was the default). The caller keeps ownership.
TSMIUserInterface* SetImportUserInterface(TSMIUserInterface* Value);

// ---- the import component ------------------------------------------------------------------
// One entry of MappingArray, KeyArray or SourceArray: field name (upper case), source
// expression, value of the current row, and an index (mapping and key entries: the position of
// their source entry; source entries: the data-set field index, -1 when none).
struct TSMIArrayEntry {
  AnsiString FieldName;
  AnsiString Expression;
  Variant Value;
  int Index = -1;
};

class TDataImportBaseComponent : public TComponent {
  RP_DECLARE_CLASS(TDataImportBaseComponent)
public:
  explicit TDataImportBaseComponent(TComponent* AOwner);
  ~TDataImportBaseComponent() override;

  // From another import component: the settings, mappings, parameters, handlers and statistic.
  void Assign(TPersistent* Source) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // The import run. Missing required properties raise; every other Exception of the run ends
  // it as failed (Statistic.Result irFailed, ResultText "Fehler beim Datenimport." CR LF and
  // the message) without reaching the caller.
  void Execute();
  // True once the status window was cancelled.
  bool Canceled() const;
  bool CanContinue() const { return true; }

  // ---- the virtual operations, in slot order ----
  virtual void ImportRows();
  virtual void OpenSource();
  virtual void CloseSource();
  virtual void BuildSourceArray();
  virtual void BuildMappingArrays();
  // Evaluates the current row; answers whether it is accepted.
  virtual bool FetchRow();
  virtual void FirstRow();
  virtual void NextRow();
  virtual bool HasRow();
  virtual int SourceRowCount();
  virtual void GetSourceByIndex(int Index, Variant& Value);
  virtual void GetSourceValue(const AnsiString& Name, Variant& Value);
  virtual void EvaluateMapping(const AnsiString& Expression, Variant& Result);
  virtual bool TruncateSourceNames();
  virtual bool MissingRequiredProperty(AnsiString& Name);
  virtual bool EncodedBLOBs();
  virtual void ExecuteFromStream(TStream* Stream);
  virtual AnsiString DefaultExtension();
  virtual AnsiString FileFilter();
  virtual void FillColumns();
  virtual void GenerateMappings();
  virtual void LoadSpecification(TStrings* Lines);
  virtual void SaveSpecification(TStream& Stream, const AnsiString& SpecName);

  // ---- properties ----
  const AnsiString& About() const { return about_; }
  void SetAbout(const AnsiString&) { about_.clear(); }
  TSMIDataFormats* DataFormats() const { return dataFormats_.get(); }
  void SetDataFormats(TSMIDataFormats* Value) { dataFormats_->Assign(Value); }
  TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(TDataSet* Value);
  TSMILoadCondition* LoadCondition() const { return loadCondition_.get(); }
  void SetLoadCondition(TSMILoadCondition* Value) { loadCondition_->Assign(Value); }
  TSMISQLOptions* SQLOptions() const { return sqlOptions_.get(); }
  void SetSQLOptions(TSMISQLOptions* Value) { sqlOptions_->Assign(Value); }
  TStrings* Mappings() const { return mappings_.get(); }
  void SetMappings(TStrings* Value) { mappings_->Assign(Value); }
  TSMIParameters* Parameters() const { return parameters_.get(); }
  void SetParameters(TSMIParameters* Value) { parameters_->Assign(Value); }
  TSMIStatistic* Statistic() const { return statistic_.get(); }
  void SetStatistic(TSMIStatistic* Value) { statistic_->Assign(Value); }
  TSMIColumns* Columns() const { return columns_.get(); }

  bool AbortOnProblem = true;
  TSMIActionKind ActionKind = akDatasetApply;
  bool AnimatedStatus = true;
  TSMICharacterSet CharacterSet = csiANSI_WINDOWS;
  AnsiString DatasetKeys;
  TImportMode Mode = imAppend;
  TSMIOptions Options{soShowMessage, soExtendedStatistic, soUseAnimatedControl, soWaitCursor,
                      soAutoCloseStatistic};
  AnsiString TableName;
  AnsiString TitleStatus;
  AnsiString SpecificationDir;
  bool UseDisplayNames = false;
  TSMITrimSpaces TrimSpaces = tsNoTrim;
  int CommitCount = 300;

  TErrorEvent OnErrorEvent;
  TGetCellParamsEvent OnGetCellParams;
  TSMIParsedValue OnParsedValue;
  TNotifyEvent OnBeforeExecute;
  TNotifyEvent OnAfterExecute;
  TBeforeRecordEvent OnBeforeRecordEvent;
  TAfterRecordEvent OnAfterRecordEvent;
  TNotifyEvent OnBeforeUpdate;
  TBeforeFieldEvent OnBeforeFieldUpdate;
  TSMISpecificationEvent OnBeforeLoadSpecification;
  TSMISpecificationEvent OnAfterLoadSpecification;
  TSMISpecificationEvent OnBeforeSaveSpecification;
  TSMISpecificationEvent OnAfterSaveSpecification;
  TLocateRecordEvent OnLocateRecord;
  TNotifyEvent OnStartTransaction;
  TNotifyEvent OnFinishTransaction;
  TSMIOnCreateStructure OnCreateStructure;

  // ---- further fields ----
  TTableTypeImport TableType = teText;
  TStream* SourceStream = nullptr; // not owned
  int CurrentFieldIndex = -1;
  bool RecordAbort = false;
  bool InTransaction = false;

  // The three arrays as the platform's values: variant arrays of four-element variant arrays.
  Variant MappingArray() const { return EntriesToVariant(MappingEntries()); }
  Variant KeyArray() const { return EntriesToVariant(KeyEntries()); }
  Variant SourceArray() const { return EntriesToVariant(SourceEntries()); }
  const std::vector<TSMIArrayEntry>& MappingEntries() const {
    SettleEntries();
    return mappingEntries_;
  }
  const std::vector<TSMIArrayEntry>& KeyEntries() const {
    SettleEntries();
    return keyEntries_;
  }
  const std::vector<TSMIArrayEntry>& SourceEntries() const {
    SettleEntries();
    return sourceEntries_;
  }

  // The result text of the last run (success, cancel, or failure with its message).
  const AnsiString& ResultText() const { return resultText_; }

  // Text-file settings, carried only by specification files.
  AnsiChar FieldDelimiter() const { return fieldDelimiter_; }
  void SetFieldDelimiter(AnsiChar Value) { fieldDelimiter_ = Value; }
  TSMIDelimiterKind FieldDelimiterKind() const;
  AnsiChar TextQualifier() const { return textQualifier_; }
  void SetTextQualifier(AnsiChar Value) { textQualifier_ = Value; }
  const AnsiString& RecordSeparator() const { return recordSeparator_; }
  void SetRecordSeparator(const AnsiString& Value) { recordSeparator_ = Value; }
  TSMIRecordSeparatorKind RecordSeparatorKind() const;
  bool FixedWidth() const { return fixedWidth_; }
  void SetFixedWidth(bool Value) { fixedWidth_ = Value; }

  // The masks the date and time conversions parse with.
  AnsiString DateTimeFormatText() const;
  AnsiString TimeFormatText() const;

  // The identifier resolver (the OnEvaluate handler of every mapping expression).
  void ResolveIdentifier(TObject* Sender, const AnsiString& Eval, std::span<const Variant> Args,
                         int ArgCount, bool IsChild, Variant& Value, bool& Done);

protected:
  // The source's row limit for TotalCount (the spreadsheet source's last row); none here.
  virtual int LastRowLimit() { return INT32_MAX; }
  // The row loop's direct road for mappings that are a plain column name ("A"), for a source
  // that serves the current row as cells by column, as GetSourceValue reads them. Asked once per
  // row: the column count the names stand against (-1: no such source); the column a name
  // stands for at that count (-1: none); the current row's values in the given columns (nullptr:
  // no cell, read as Null; a column below 0 is left out).
  virtual int DirectColumnCount() { return -1; }
  virtual int DirectColumn(const AnsiString& Name, int ColumnCount);
  virtual void DirectCells(std::span<const int> Columns, std::span<const Variant*> Cells);
  // Gives the entries the values of the row last fetched when FetchRow left them in its cells
  // (see entriesDeferred_). A source that frees a row's cells calls it first.
  void SettleEntries() const {
    if (entriesDeferred_) const_cast<TDataImportBaseComponent*>(this)->FillDeferredEntries();
  }
  // The parameter step before a run; False ends the run before it starts.
  bool PrepareParameters();
  // Writes the record of an accepted row: key lookup, mode, SQL or data-set change.
  void WriteRecord();
  // The settings every specification file holds, and what is read back from them.
  void WriteSpecificationText(AnsiString& Text, const AnsiString& SpecName);

  // Kept by the base class for the subclasses that publish them (the spreadsheet source) and for
  // specification files.
  AnsiString sourceFileName_;
  int rowFirst_ = 1;
  int rowLast_ = INT32_MAX;
  int rowFieldNames_ = 1;

private:
  struct CompiledExpression;
  static Variant EntriesToVariant(const std::vector<TSMIArrayEntry>& Entries);
  // The modes that look a record up by its keys (asked for at every row).
  bool KeyMode() const {
    return Mode == imUpdate || Mode == imAppendUpdate || Mode == imDelete ||
           Mode == imAppendNewOnly;
  }
  TField* FieldAt(int Index) const {
    if (dataSet_ == nullptr || Index < 0 || Index >= dataSet_->FieldCount()) return nullptr;
    return dataSet_->Fields()->Fields(Index);
  }
  void ConvertForField(TField* Field, Variant& Value);
  void ResolveLookup(std::span<const Variant> Args, Variant& Value);
  // ResolveIdentifier once the name is known; BuiltInName tells which of the resolver's own names
  // it is (the ordinal of SMIBase.cpp's BuiltInName, 0 for none).
  void ResolveName(const AnsiString& Name, int BuiltInName, std::span<const Variant> Args,
                   int ArgCount, bool IsChild, Variant& Value);
  // ResolveName's last steps for a value found: trimming, emptiness, the field's conversion.
  void FinishResolvedValue(bool IsChild, Variant& Value);
  // The compiled tree of an expression (compiled on first use; raises for a text that does not
  // compile).
  const CompiledExpression& CompiledFor(const AnsiString& Expression);
  // Which source entries FetchRow reads straight from their column (see DirectColumnCount).
  void PlanDirectColumns(int ColumnCount);
  // Whether a row may leave its values in its cells: every source entry is a plain column bound
  // for a plain text field and nothing reads the entries on the way to the record.
  bool RowRouteApplies();
  // The value FetchRow gives the source entry at Position from its plain column when nothing but
  // emptiness and the own-name check can change it: the cell itself, Scratch (a value converted
  // on the general road) or nullptr for Null.
  const Variant* DirectCellValue(size_t Position, TField* Field, Variant& Scratch);
  void FillDeferredEntries();
  // The source entry at Position takes DirectCellValue's value.
  void TakeDirectCell(size_t Position, TField* Field);
  // One field write of the row route: the mapping entry, its source entry and, when the field is
  // a string field of the plain kind, the field and the lengths of the texts the own-name check
  // compares a cell's text with.
  struct RouteWrite {
    TStringField* field;
    size_t entry;
    size_t position;
    size_t expressionLength;
    size_t nameLength;
  };
  // Writes the deferred row's cell of Write to its field as SetValue would, for the values the
  // grid road meets, while no OnBeforeFieldUpdate handler is assigned; False leaves it to the
  // general road.
  bool WriteCellText(const RouteWrite& Write);
  // Writes one mapping entry's value (or, for a deferred row, its cell's) to its field.
  void WriteEntry(const TSMIArrayEntry& Entry);
  // The accepted row's values from the source entries to the mapping (and key) entries.
  void TakeSourceValues();
  AnsiString SQLFieldName(const TField* Field) const;
  AnsiString SQLValue(const TField* Field, const Variant& Value) const;
  AnsiString SQLTableName() const;
  AnsiString SQLKeyConditions() const;
  void EmptyTarget();
  // The counters, the emptying of imCopy and the loop over the rows (ImportRows wraps it).
  void ImportRowLoop(TDataSet* DataSet);
  void CloseStatusWindow();
  void ClearCompiled();
  void RefreshStatus();

  AnsiString about_;
  std::unique_ptr<TSMIDataFormats> dataFormats_;
  TDataSet* dataSet_ = nullptr;
  std::unique_ptr<TSMILoadCondition> loadCondition_;
  std::unique_ptr<TSMISQLOptions> sqlOptions_;
  std::unique_ptr<TStringList> mappings_;
  std::unique_ptr<TSMIParameters> parameters_;
  std::unique_ptr<TSMIStatistic> statistic_;
  std::unique_ptr<TSMIColumns> columns_;

  std::vector<TSMIArrayEntry> mappingEntries_;
  std::vector<TSMIArrayEntry> keyEntries_;
  std::vector<TSMIArrayEntry> sourceEntries_;

  AnsiChar fieldDelimiter_ = '\t';
  AnsiChar textQualifier_ = '"';
  AnsiString recordSeparator_ = "\r\n";
  bool fixedWidth_ = false;

  AnsiString resultText_;
  std::unique_ptr<TSMIStatusWindow> statusWindow_;
  // Which counter the row being written has raised (taken back when writing fails).
  TSMIAction countedAction_ = iaUnknown;

  // Every mapping expression is compiled once per run and evaluated for each row; the parser
  // that owns the trees resolves their identifiers through ResolveIdentifier.
  std::unique_ptr<TSMIParser> evaluator_;
  std::unordered_map<AnsiString, std::unique_ptr<CompiledExpression>> compiled_;
  std::vector<std::pair<const AnsiString*, const CompiledExpression*>> recentExpressions_;
  // The tree of each source entry's expression (nullptr until first used), and the entry whose
  // expression FetchRow is evaluating (-1: none).
  std::vector<const CompiledExpression*> sourceCompiled_;
  int evaluatingSource_ = -1;
  // The column of each source entry that is a plain column name (-1: evaluated), planned for a
  // column count, a state of the parser's function list and a table type.
  struct DirectPlan {
    std::vector<int> columns;
    std::vector<const Variant*> cells; // the current row's, by source entry
    int columnCount = -1;
    std::uint64_t functionsGeneration = 0;
    TTableTypeImport tableType = teNone;
    // What the row route found out about the entries' fields, for a state of the field list:
    // whether every entry is a plain column bound for a plain text field, and the field write of
    // each mapping entry.
    const TFields* fieldList = nullptr;
    std::uint64_t fieldChanges = 0;
    bool allPlainText = false;
    std::vector<RouteWrite> writes; // by mapping entry
  };
  DirectPlan direct_;
  // Whether the mapping and the key entries already carry their source entries' names and
  // expressions.
  bool mappingsAligned_ = false;
  bool keysAligned_ = false;
  // The grid road writes hundreds of thousands of cells: a row whose every value comes straight
  // from a cell leaves its values there (direct_.cells) and the record is written from them; the
  // entries receive them only when someone asks for them (SettleEntries) or the run ends.
  bool entriesDeferred_ = false;
};

/*
 * Imports source rows into a dataset, through Append, Edit and Delete or as INSERT, UPDATE and
 * DELETE text kept in the statistic. Execute checks the required properties, prepares parameters,
 * opens the source and, when there are no mappings, derives them from the dataset's fields.
 * ImportRows then builds the mapping, key and source entry arrays and runs the row loop, where
 * FetchRow fills the source entries and WriteRecord locates keys and writes. A source value comes
 * either straight from a planned source cell or from a compiled expression whose names ResolveName
 * turns into parameters, statistics, lookups or converted source values. Compiled trees, the
 * direct-column plan and the entry arrays are state shared for one run and dropped by
 * ClearCompiled.
 */
#include "import/SMIBase.h"

#include "platform/data/FieldTypes.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/VariantKinds.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <typeinfo>
#include <type_traits>

namespace {

// The position of a name is the TTableTypeImport value it stands for: TableTypeName indexes this
// array with the value and TableTypeFromName casts the found index back, so reordering the names
// changes which type a saved specification's TableType line loads as.
constexpr std::array<const char*, 18> tableTypeNames = {
    "Paradox", "DBase", "Text", "HTML", "XLS",    "WKS",     "Quattro",   "XML", "Access",
    "Word",    "ADO",   "SPSS", "ADT",  "DBISAM", "Clarion", "Clipboard", "WAB", "VCalendar"};

// Data members published as properties: the getter is the member itself, the setter assigns.
template <class T, class V> auto Setter(V T::*member) {
  // The returned lambda keeps the member pointer and assigns through it. For example,
  // Setter(&T::DateOrder) gives a setter that stores its value into object.DateOrder, while the
  // property's getter reads the same member.
  return [member](T& object, V value) { object.*member = value; };
}

// ftLargeint counts as an integer here, so ConvertForField treats it like the other integer types.
// FieldTypeToDataType, however, maps it to itString, and IsSQLNumberType leaves it out, so its SQL
// values are quoted.
bool IsIntegerType(TFieldType type) {
  return type == ftSmallint || type == ftInteger || type == ftWord || type == ftAutoInc ||
         type == ftLargeint;
}

// ftFMTBcd is not a float type here. IsNumericOrDateType adds it separately, so it skips the
// character-set conversion but gets none of the float text handling in ConvertForField.
bool IsFloatType(TFieldType type) {
  return type == ftFloat || type == ftCurrency || type == ftBCD;
}

bool IsDateTimeType(TFieldType type) {
  return type == ftDate || type == ftTime || type == ftDateTime || type == ftTimeStamp;
}

// Types whose values the character-set conversion leaves alone.
bool IsNumericOrDateType(TFieldType type) {
  // FetchRow uses this test to leave numeric and date fields out of the OEM, EBCDIC and mixed
  // UTF-8 text conversions.
  return IsIntegerType(type) || IsFloatType(type) || type == ftFMTBcd || IsDateTimeType(type);
}

// Types whose SQL values are written as numbers.
bool IsSQLNumberType(TFieldType type) {
  // SQLValue writes the value unquoted only for these types, and only when its text passes the
  // number test. Every other type, ftLargeint and ftFMTBcd included, is written as a quoted text.
  return type == ftSmallint || type == ftInteger || type == ftWord || type == ftFloat ||
         type == ftCurrency || type == ftBCD || type == ftAutoInc;
}

// ftMemo and ftFmtMemo appear both here and in IsTextType. IsPlainTextType therefore excludes
// them, and WriteRecord leaves every type listed here out of generated SQL.
bool IsBlobType(TFieldType type) {
  return type == ftBlob || type == ftMemo || type == ftGraphic || type == ftFmtMemo ||
         type == ftParadoxOle || type == ftDBaseOle || type == ftTypedBinary || type == ftOraBlob ||
         type == ftOraClob;
}

// The value's text, or an empty text for the values that have none (Null, Empty) and for those
// whose conversion fails (arrays, objects): the emptiness tests of the row loop must not raise
// where the original's text conversion answered an empty text.
AnsiString SafeText(const Variant& value) {
  // The conversion is attempted once. Any Exception it raises turns into an empty text instead of
  // leaving the row loop.
  try {
    return VarToStr(value);
  } catch (const Exception&) {
    return AnsiString();
  }
}

// The emptiness test of the row loop without making the text of a number.
bool HasEmptyText(const Variant& value) {
  // Integer and float kinds are never empty, so numbers never cost a text conversion here.
  const std::uint16_t type = value.Type();
  if (IsIntegerKind(type) || IsFloatKind(type)) return false;
  switch (type) {
  case varEmpty:
  case varNull:
    return true;
  case varString:
    // Raw access reads the stored text as it is, without making a copy or converting it.
    return value.RawString().empty();
  case varOleStr:
    return value.RawWideString().empty();
  case varCurrency:
  case varDate:
  case varBoolean:
    return false;
  default:
    // Other kinds, such as arrays or objects, fall back to their text, and a failed conversion
    // counts as empty.
    return SafeText(value).empty();
  }
}

// The arguments of an identifier that has none.
const TSMIArgArray NoArguments{};

// A value with static lifetime, so that WriteEntry can point at it when a deferred cell gives no
// value.
const Variant NullValue = Null();

// Whether a text value equals text (exactly, or ignoring letter case), without converting a
// wide value unless the lengths allow a match.
bool TextValueEquals(const Variant& value, const AnsiString& text, bool ignoreCase) {
  // A narrow value is compared directly, with AnsiSameText when letter case is ignored.
  if (value.Type() == varString) {
    const AnsiString& own = value.RawString();
    return ignoreCase ? AnsiSameText(own, text) : own == text;
  }
  if (value.Type() == varOleStr) {
    const auto& own = value.RawWideString();
    // A wide value whose number of units differs from text's length is taken as no match, and the
    // narrowing step is skipped.
    if (own.size() != text.size()) return false;
    AnsiString narrow = WideToAnsi(own);
    return ignoreCase ? AnsiSameText(narrow, text) : narrow == text;
  }
  return false;
}

// One enclosing pair removed: both the first and the last character must match.
void StripEnclosing(AnsiString& text, AnsiChar open, AnsiChar close) {
  // Only a full pair is removed. With '[' and ']', "[Unit Price]" becomes "Unit Price", while
  // "[Unit" stays. With open and close both '"', a lone '"' becomes empty.
  if (text.size() >= 2 && text.front() == open && text.back() == close) {
    text.pop_back();
    text.erase(0, 1);
  } else if (text.size() == 1 && open == close && text.front() == open) {
    text.clear();
  }
}

// These values travel to ResolveName as int and are cast back there. Their numbers only need to
// agree within this unit.
enum class BuiltInName {
  None,
  Lookup,
  Substitute,
  TotalCount,
  TotalImported,
  TotalAdded,
  TotalDeleted,
  TotalUpdated,
  ErrorCount,
  TotalSkipped
};

// The resolver's own names (ASCII letter case ignored). Column names are short, so most names
// are turned away by their length.
BuiltInName FindBuiltInName(const AnsiString& name) {
  // Every built-in name has at least six letters ("LOOKUP" is the shortest), so a shorter text
  // cannot match any of them and is turned away before the scan.
  if (name.size() < 6) return BuiltInName::None;
  static const std::pair<const char*, BuiltInName> names[] = {
      {"LOOKUP", BuiltInName::Lookup},
      {"SUBSTITUTE", BuiltInName::Substitute},
      {"STATTOTALCOUNT", BuiltInName::TotalCount},
      {"STATTOTALIMPORTED", BuiltInName::TotalImported},
      {"STATTOTALADDED", BuiltInName::TotalAdded},
      {"STATTOTALDELETED", BuiltInName::TotalDeleted},
      {"STATTOTALUPDATED", BuiltInName::TotalUpdated},
      {"STATERRORCOUNT", BuiltInName::ErrorCount},
      {"STATTOTALSKIPPED", BuiltInName::TotalSkipped}};
  // A linear scan with a case-insensitive compare, so "lookup" and "Lookup" also resolve to
  // BuiltInName::Lookup.
  for (const auto& [text, id] : names)
    if (SameText(name, text)) return id;
  return BuiltInName::None;
}

// Whether a text value begins with prefix (ASCII), without converting a wide value.
bool TextValueStartsWith(const Variant& value, std::string_view prefix) {
  // A narrow text shorter than the prefix compares as unequal. For example, "[CD" does not start
  // with "[CDATA[".
  if (value.Type() == varString) return value.RawString().compare(0, prefix.size(), prefix) == 0;
  if (value.Type() != varOleStr) return false;
  const auto& text = value.RawWideString();
  if (text.size() < prefix.size()) return false;
  // Each wide unit must equal the prefix byte widened as unsigned, which is exact for an ASCII
  // prefix.
  for (size_t i = 0; i < prefix.size(); ++i)
    if (text[i] != char16_t(static_cast<unsigned char>(prefix[i]))) return false;
  return true;
}

bool IsTextType(TFieldType type) {
  // The memo types are text and blob at the same time. This overlap is what IsPlainTextType and
  // FinishResolvedValue tell apart.
  return type == ftString || type == ftWideString || type == ftFixedChar || type == ftMemo ||
         type == ftFmtMemo || type == ftGuid;
}

// A text field that takes every value as it is (no blob: those convert their texts).
bool IsPlainTextType(TFieldType type) {
  // The direct cell routes accept only these types, because their fields take a value without any
  // conversion by ConvertForField.
  return IsTextType(type) && !IsBlobType(type);
}

AnsiString BoolText(bool value) {
  // Flags are written as "1" or "0". LoadSpecification reads only "1" as true, so any other text,
  // or a missing line, loads as false.
  return value ? "1" : "0";
}

AnsiString HexOfChar(AnsiChar c) {
  // Characters are written through HexText with true, and LoadSpecification turns them back with
  // HexText and false.
  return HexText(AnsiString(1, c), true);
}

void AddLine(AnsiString& text, const AnsiString& line) {
  // Each specification line ends with CR LF.
  text += line;
  text += "\r\n";
}

} // namespace

AnsiString TableTypeName(TTableTypeImport value) {
  // A value outside the array gives an empty name. Read back, an empty name matches nothing and
  // loads as teNone.
  int index = static_cast<int>(value);
  if (index < 0 || index >= static_cast<int>(tableTypeNames.size())) return AnsiString();
  return tableTypeNames[size_t(index)];
}

TTableTypeImport TableTypeFromName(std::string_view name) {
  // The comparison ignores letter case. An unknown or empty name gives teNone.
  for (size_t i = 0; i < tableTypeNames.size(); ++i)
    if (SameText(name, tableTypeNames[i])) return static_cast<TTableTypeImport>(i);
  return teNone;
}

TSMIDataType FieldTypeToDataType(TFieldType fieldType) {
  // Types not listed here, including ftLargeint, the memo and blob types and ftString, are
  // reported as itString.
  switch (fieldType) {
  case ftSmallint:
  case ftInteger:
  case ftWord:
  case ftAutoInc:
    return itInteger;
  case ftBoolean:
    return itBoolean;
  case ftFloat:
  case ftCurrency:
  case ftBCD:
    return itFloat;
  case ftDate:
    return itDate;
  case ftTime:
    return itTime;
  case ftDateTime:
    return itDateTime;
  default:
    return itString;
  }
}

// ===== settings objects =========================================================================

RP_IMPLEMENT_CLASS(TSMIDataFormats, TPersistent) {
  using T = TSMIDataFormats;
  // Enumeration properties pass a table of value names. Plain members use the member as getter and
  // Setter for assignment.
  c.Property("DateOrder", &T::DateOrder, Setter(&T::DateOrder), kSMIDateOrderNames);
  c.Property("DateSeparator", &T::DateSeparator, Setter(&T::DateSeparator));
  c.Property("TimeSeparator", &T::TimeSeparator, Setter(&T::TimeSeparator));
  c.Property("FourDigitYear", &T::FourDigitYear, Setter(&T::FourDigitYear));
  c.Property("LeadingZerosInDate", &T::LeadingZerosInDate, Setter(&T::LeadingZerosInDate));
  c.Property("CustomDateTimeFormat", &T::CustomDateTimeFormat, Setter(&T::CustomDateTimeFormat));
  c.Property("ThousandSeparator", &T::ThousandSeparator, Setter(&T::ThousandSeparator));
  c.Property("DecimalSeparator", &T::DecimalSeparator, Setter(&T::DecimalSeparator));
  c.Property("CurrencyString", &T::CurrencyString, Setter(&T::CurrencyString));
  c.Property("BooleanTrue", &T::BooleanTrue, Setter(&T::BooleanTrue));
  c.Property("BooleanFalse", &T::BooleanFalse, Setter(&T::BooleanFalse));
  c.Property("UseRegionalSettings", &T::UseRegionalSettings, Setter(&T::UseRegionalSettings));
}

// A new settings object starts with the separators, currency text and date order of the current
// locale.
TSMIDataFormats::TSMIDataFormats() {
  FillFromLocale();
}

void TSMIDataFormats::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TSMIDataFormats*>(source);
  // A source of another class goes to the base Assign, which decides what to do with it.
  if (other == nullptr) return TPersistent::Assign(source);
  DateOrder = other->DateOrder;
  DateSeparator = other->DateSeparator;
  TimeSeparator = other->TimeSeparator;
  FourDigitYear = other->FourDigitYear;
  LeadingZerosInDate = other->LeadingZerosInDate;
  CustomDateTimeFormat = other->CustomDateTimeFormat;
  ThousandSeparator = other->ThousandSeparator;
  DecimalSeparator = other->DecimalSeparator;
  CurrencyString = other->CurrencyString;
  BooleanTrue = other->BooleanTrue;
  BooleanFalse = other->BooleanFalse;
  UseRegionalSettings = other->UseRegionalSettings;
}

void TSMIDataFormats::FillFromLocale() {
  // The locale's separators and currency text are copied as they are, and the date pattern is read
  // below.
  const TFormatSettings& locale = FormatSettings();
  DateSeparator = locale.DateSeparator;
  TimeSeparator = locale.TimeSeparator;
  DecimalSeparator = locale.DecimalSeparator;
  ThousandSeparator = locale.ThousandSeparator;
  CurrencyString = locale.CurrencyString;
  // The pattern is upper-cased, so the letter tests below do not depend on how the locale writes
  // it.
  AnsiString format = UpperCase(locale.ShortDateFormat);
  // doMDY stays the order when the separator is zero or when the letters found match none of the
  // six orders.
  DateOrder = doMDY;
  if (DateSeparator != 0) {
    // The first letters of the three parts between the separators.
    AnsiString letters;
    size_t start = 0;
    // Running while start <= size also visits the part after the last separator. Each part
    // contributes its first letter, or a blank when it is empty. For example, "DD.MM.YYYY" with
    // '.' gives the parts DD, MM and YYYY, the letters "DMY", and so doDMY. A pattern with a
    // fourth part gives four letters and keeps doMDY.
    while (start <= format.size()) {
      size_t end = format.find(DateSeparator, start);
      if (end == AnsiString::npos) end = format.size();
      letters += end > start ? format[start] : ' ';
      start = end + 1;
    }
    static const std::pair<const char*, TSMIDateOrder> orders[] = {{"DMY", doDMY}, {"DYM", doDYM},
                                                                   {"MDY", doMDY}, {"MYD", doMYD},
                                                                   {"YMD", doYMD}, {"YDM", doYDM}};
    // At most one text can equal letters, so the missing break changes nothing.
    for (const auto& [text, order] : orders)
      if (letters == text) DateOrder = order;
  }
  // Both flags are simple substring tests. "YYYY" anywhere sets the four-digit year, and "DD"
  // anywhere sets leading zeros.
  FourDigitYear = format.find("YYYY") != AnsiString::npos;
  LeadingZerosInDate = format.find("DD") != AnsiString::npos;
  // With the custom format empty, DateTimeFormatText builds its format from the order, the
  // separators and the year flag.
  CustomDateTimeFormat.clear();
}

RP_IMPLEMENT_CLASS(TSMILoadCondition, TPersistent) {
  using T = TSMILoadCondition;
  c.Property("LoadWhen", &T::LoadWhen, Setter(&T::LoadWhen));
  c.Property("SkipIf", &T::SkipIf, Setter(&T::SkipIf));
}

void TSMILoadCondition::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TSMILoadCondition*>(source);
  if (other == nullptr) return TPersistent::Assign(source);
  LoadWhen = other->LoadWhen;
  SkipIf = other->SkipIf;
}

RP_IMPLEMENT_CLASS(TSMISQLFieldNameOptions, TPersistent) {
  using T = TSMISQLFieldNameOptions;
  c.Property("SQLQuoteOpen", &T::SQLQuoteOpen, Setter(&T::SQLQuoteOpen));
  c.Property("SQLQuoteClose", &T::SQLQuoteClose, Setter(&T::SQLQuoteClose));
}

void TSMISQLFieldNameOptions::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TSMISQLFieldNameOptions*>(source);
  if (other == nullptr) return TPersistent::Assign(source);
  SQLQuoteOpen = other->SQLQuoteOpen;
  SQLQuoteClose = other->SQLQuoteClose;
}

RP_IMPLEMENT_CLASS(TSMISQLOptions, TPersistent) {
  using T = TSMISQLOptions;
  c.Property("FieldNameCharCase", &T::FieldNameCharCase, Setter(&T::FieldNameCharCase),
             kSMIFieldCharCaseNames);
  c.Property("SQLQuote", &T::SQLQuote, Setter(&T::SQLQuote));
  c.Property("SQLTerm", &T::SQLTerm, Setter(&T::SQLTerm));
  c.Property("FieldNameOptions", &T::FieldNameOptions, &T::SetFieldNameOptions);
}

// The field name options are owned by this object for its whole life. Their setter copies values
// into them and never replaces them.
TSMISQLOptions::TSMISQLOptions() : fieldNameOptions_(std::make_unique<TSMISQLFieldNameOptions>()) {}

TSMISQLOptions::~TSMISQLOptions() = default;

void TSMISQLOptions::SetFieldNameOptions(TSMISQLFieldNameOptions* value) {
  // Assign copies the quote characters into the owned object, so the caller keeps ownership of
  // value.
  fieldNameOptions_->Assign(value);
}

void TSMISQLOptions::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TSMISQLOptions*>(source);
  if (other == nullptr) return TPersistent::Assign(source);
  FieldNameCharCase = other->FieldNameCharCase;
  SQLQuote = other->SQLQuote;
  SQLTerm = other->SQLTerm;
  // The nested options are copied through their own Assign, not by sharing a pointer.
  fieldNameOptions_->Assign(other->FieldNameOptions());
}

RP_IMPLEMENT_CLASS(TSMIStatistic, TPersistent) {
  using T = TSMIStatistic;
  c.Property("TotalCount", &T::TotalCount, Setter(&T::TotalCount));
  c.Property("TotalImported", &T::TotalImported, Setter(&T::TotalImported));
  c.Property("TotalAdded", &T::TotalAdded, Setter(&T::TotalAdded));
  c.Property("TotalDeleted", &T::TotalDeleted, Setter(&T::TotalDeleted));
  c.Property("TotalUpdated", &T::TotalUpdated, Setter(&T::TotalUpdated));
  c.Property("TotalErrors", &T::TotalErrors, Setter(&T::TotalErrors));
  c.Property("TotalSkipped", &T::TotalSkipped, Setter(&T::TotalSkipped));
  c.Property("UpdateStep", &T::UpdateStep, Setter(&T::UpdateStep));
  c.Property("LastAction", &T::LastAction, Setter(&T::LastAction), kSMIActionNames);
  c.Property("Result", &T::Result, Setter(&T::Result), kSMIResultNames);
}

void TSMIStatistic::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TSMIStatistic*>(source);
  if (other == nullptr) return TPersistent::Assign(source);
  TotalCount = other->TotalCount;
  TotalImported = other->TotalImported;
  TotalAdded = other->TotalAdded;
  TotalDeleted = other->TotalDeleted;
  TotalUpdated = other->TotalUpdated;
  TotalErrors = other->TotalErrors;
  TotalSkipped = other->TotalSkipped;
  UpdateStep = other->UpdateStep;
  LastAction = other->LastAction;
  Result = other->Result;
  // SQLText is copied as well, even though it is not a published property.
  SQLText = other->SQLText;
}

void TSMIStatistic::Reset() {
  // Reset clears the counters, the last action and the SQL text. UpdateStep and Result keep their
  // values across runs.
  TotalCount = TotalImported = TotalAdded = TotalDeleted = TotalUpdated = TotalErrors =
      TotalSkipped = 0;
  LastAction = iaUnknown;
  SQLText.clear();
}

// ===== columns ==================================================================================

RP_IMPLEMENT_CLASS(TSMIColumn, TCollectionItem) {
  using T = TSMIColumn;
  c.Property("Alignment", &T::Alignment, Setter(&T::Alignment), kAlignmentNames);
  c.Property("FieldName", &T::FieldName, Setter(&T::FieldName));
  c.Property("Caption", &T::Caption, Setter(&T::Caption));
  c.Property("DataType", &T::DataType, Setter(&T::DataType), kSMIDataTypeNames);
  c.Property("Size", &T::Size, Setter(&T::Size));
  c.Property("Precision", &T::Precision, Setter(&T::Precision));
}

TSMIColumn::TSMIColumn(TCollection* collection) : TCollectionItem(collection) {}

void TSMIColumn::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TSMIColumn*>(source);
  if (other == nullptr) return TCollectionItem::Assign(source);
  TCollection* owner = Collection();
  // BeginUpdate and EndUpdate bracket the six assignments, so the owning collection handles them
  // as one change.
  if (owner != nullptr) owner->BeginUpdate();
  Alignment = other->Alignment;
  FieldName = other->FieldName;
  Caption = other->Caption;
  DataType = other->DataType;
  Size = other->Size;
  Precision = other->Precision;
  if (owner != nullptr) owner->EndUpdate();
}

RP_IMPLEMENT_CLASS(TSMIColumns, TOwnedCollection) {}

TSMIColumns::TSMIColumns(TPersistent* owner) : TOwnedCollection(owner, TSMIColumn::StaticClass()) {}

// ===== user interface ===========================================================================

TSMIStatusWindow::~TSMIStatusWindow() = default;
// The base interface is a silent one: no status window, parameters accepted as they stand,
// messages dropped, no forms found and an empty application title.
TSMIUserInterface::~TSMIUserInterface() = default;

std::unique_ptr<TSMIStatusWindow> TSMIUserInterface::OpenStatusWindow(TDataImportBaseComponent&) {
  // Returning null leaves statusWindow_ empty. Canceled then reports false and every refresh is
  // skipped.
  return nullptr;
}

bool TSMIUserInterface::AskParameters(TDataImportBaseComponent&,
                                      const std::vector<TSMIParameter*>&) {
  // Returning true accepts the parameters with the values PrepareParameters gave them.
  return true;
}

void TSMIUserInterface::ShowInformation(const AnsiString&) {}
void TSMIUserInterface::ShowError(const AnsiString&) {}
void TSMIUserInterface::SetWaitCursor(bool) {}

TComponent* TSMIUserInterface::FindForm(const AnsiString&) {
  return nullptr;
}

AnsiString TSMIUserInterface::ApplicationTitle() {
  return AnsiString();
}

namespace {
// A function-local static holds the installed interface pointer. It is set only through
// SetImportUserInterface and is not owned.
TSMIUserInterface*& CurrentUserInterface() {
  static TSMIUserInterface* current = nullptr;
  return current;
}
} // namespace

TSMIUserInterface& ImportUserInterface() {
  // With nothing installed, every caller gets the same silent default instance.
  static TSMIUserInterface silent;
  TSMIUserInterface* current = CurrentUserInterface();
  return current != nullptr ? *current : silent;
}

// The previous pointer is returned, so the caller can put it back after installing its own
// interface.
TSMIUserInterface* SetImportUserInterface(TSMIUserInterface* value) {
  TSMIUserInterface* previous = CurrentUserInterface();
  CurrentUserInterface() = value;
  return previous;
}

// ===== the import component =====================================================================

struct TDataImportBaseComponent::CompiledExpression {
  // The tree points into the tokenizer's tokens, so both live together.
  explicit CompiledExpression(TSMIParser* owner, const AnsiString& text)
      : text(text), tokenizer(text), root(owner, nullptr) {
    // The empty loop only drives the tokenizer until it reports no more tokens. The tokens collect
    // in tokenizer.Tokens().
    for (const TExpToken* token = tokenizer.FirstToken(); token != nullptr;
         token = tokenizer.Tokenize()) {
    }
    // root gets raw pointers to tokens owned by tokenizer. tokenizer is declared before root, so
    // it is built first and destroyed last.
    for (const auto& token : tokenizer.Tokens())
      root.Tokens.push_back(token.get());
    // Compile can raise for text that does not parse. CompiledFor then stores nothing for that
    // text.
    root.Compile();
    // A lone name (the common mapping "A") is resolved without walking the tree; what the tree
    // would do for it is: its default value, eleven empty arguments, the owner's resolution.
    const TExpToken* token = root.NodeToken;
    // A lone word without children counts as a single name. GETDATE is kept on the tree so that
    // its evaluation stays with the parser.
    singleName = !root.Tokens.empty() && token != nullptr && token->Kind == ekWord &&
                 root.Children.empty() && !SameText(token->Text, "GETDATE");
    if (singleName) {
      // ResolveIdentifier's first steps for that value, done once: the text with one pair of
      // brackets and one pair of quotes removed, and the value it then holds.
      defaultValue = Variant(DefaultIdentifierValue(token->Text));
      // Example: the token ["A"] gives the default value "A" (one bracket pair dropped). Stripping
      // once more gives A, whose length differs, so startValue becomes the text A, just as
      // ResolveIdentifier would turn its incoming value.
      name = defaultValue.RawString();
      StripEnclosing(name, '[', ']');
      StripEnclosing(name, '"', '"');
      startValue = name.size() != defaultValue.RawString().size() ? Variant(name) : defaultValue;
      // The built-in kind is looked up once here, instead of at every evaluation of the name.
      builtIn = FindBuiltInName(name);
    }
  }
  // The identifier's text with one leading and one trailing quote or bracket removed.
  static AnsiString DefaultIdentifierValue(const AnsiString& text) {
    // Each end is trimmed on its own. "Price" in quotes and [Price both give Price, and a lone
    // quote gives an empty text, because begin moves past it before the end test.
    size_t begin = 0, end = text.size();
    if (end > begin && (text[begin] == '"' || text[begin] == '[')) ++begin;
    if (end > begin && (text[end - 1] == '"' || text[end - 1] == ']')) --end;
    return text.substr(begin, end - begin);
  }
  // The text is kept for the address-cache check in EvaluateMapping, which compares it with the
  // caller's string.
  AnsiString text;
  TExpParser tokenizer;
  TExpNode root;
  bool singleName = false;
  Variant defaultValue;
  AnsiString name;
  Variant startValue;
  BuiltInName builtIn = BuiltInName::None;
  // The user function of the lone name, as found at functionGeneration.
  mutable TSMIParserFunction* function = nullptr;
  // These two members are mutable because EvaluateMapping refreshes this cache through a const
  // reference whenever the parser's function generation changes.
  mutable std::uint64_t functionGeneration = UINT64_MAX;
};

RP_IMPLEMENT_CLASS(TDataImportBaseComponent, TComponent) {
  using T = TDataImportBaseComponent;
  // Sub-objects are published with Set methods that copy into the owned instances, so the
  // component never takes over a caller's object.
  c.Property("About", &T::About, &T::SetAbout);
  c.Property("AbortOnProblem", &T::AbortOnProblem, Setter(&T::AbortOnProblem));
  c.Property("ActionKind", &T::ActionKind, Setter(&T::ActionKind), kSMIActionKindNames);
  c.Property("AnimatedStatus", &T::AnimatedStatus, Setter(&T::AnimatedStatus));
  c.Property("CharacterSet", &T::CharacterSet, Setter(&T::CharacterSet), kSMICharacterSetNames);
  c.Property("DataFormats", &T::DataFormats, &T::SetDataFormats);
  c.Property("DataSet", &T::DataSet, &T::SetDataSet);
  c.Property("DatasetKeys", &T::DatasetKeys, Setter(&T::DatasetKeys));
  c.Property("LoadCondition", &T::LoadCondition, &T::SetLoadCondition);
  c.Property("SQLOptions", &T::SQLOptions, &T::SetSQLOptions);
  c.Property("Mappings", &T::Mappings, &T::SetMappings);
  c.Property("Mode", &T::Mode, Setter(&T::Mode), kImportModeNames);
  c.Property("Options", &T::Options, Setter(&T::Options), kSMIOptionsNames);
  c.Property("Parameters", &T::Parameters, &T::SetParameters);
  c.Property("TableName", &T::TableName, Setter(&T::TableName));
  c.Property("TitleStatus", &T::TitleStatus, Setter(&T::TitleStatus));
  c.Property("Statistic", &T::Statistic, &T::SetStatistic);
  c.Property("SpecificationDir", &T::SpecificationDir, Setter(&T::SpecificationDir));
  c.Property("UseDisplayNames", &T::UseDisplayNames, Setter(&T::UseDisplayNames));
  c.Property("TrimSpaces", &T::TrimSpaces, Setter(&T::TrimSpaces), kSMITrimSpacesNames);
  c.Property("CommitCount", &T::CommitCount, Setter(&T::CommitCount));
  c.Event("OnErrorEvent", "TErrorEvent", &T::OnErrorEvent);
  c.Event("OnGetCellParams", "TGetCellParamsEvent", &T::OnGetCellParams);
  c.Event("OnParsedValue", "TSMIParsedValue", &T::OnParsedValue);
  c.Event("OnBeforeExecute", "TNotifyEvent", &T::OnBeforeExecute);
  c.Event("OnAfterExecute", "TNotifyEvent", &T::OnAfterExecute);
  c.Event("OnBeforeRecordEvent", "TBeforeRecordEvent", &T::OnBeforeRecordEvent);
  c.Event("OnAfterRecordEvent", "TAfterRecordEvent", &T::OnAfterRecordEvent);
  c.Event("OnBeforeUpdate", "TNotifyEvent", &T::OnBeforeUpdate);
  c.Event("OnBeforeFieldUpdate", "TBeforeFieldEvent", &T::OnBeforeFieldUpdate);
  c.Event("OnBeforeLoadSpecification", "TSMISpecificationEvent", &T::OnBeforeLoadSpecification);
  c.Event("OnAfterLoadSpecification", "TSMISpecificationEvent", &T::OnAfterLoadSpecification);
  c.Event("OnBeforeSaveSpecification", "TSMISpecificationEvent", &T::OnBeforeSaveSpecification);
  c.Event("OnAfterSaveSpecification", "TSMISpecificationEvent", &T::OnAfterSaveSpecification);
  c.Event("OnLocateRecord", "TLocateRecordEvent", &T::OnLocateRecord);
  c.Event("OnStartTransaction", "TNotifyEvent", &T::OnStartTransaction);
  c.Event("OnFinishTransaction", "TNotifyEvent", &T::OnFinishTransaction);
  c.Event("OnCreateStructure", "TSMIOnCreateStructure", &T::OnCreateStructure);
}

// Every sub-object is created here and owned for the component's life. parameters_ and columns_
// get this component as their owner.
TDataImportBaseComponent::TDataImportBaseComponent(TComponent* owner)
    : TComponent(owner), dataFormats_(std::make_unique<TSMIDataFormats>()),
      loadCondition_(std::make_unique<TSMILoadCondition>()),
      sqlOptions_(std::make_unique<TSMISQLOptions>()), mappings_(std::make_unique<TStringList>()),
      parameters_(std::make_unique<TSMIParameters>(this)),
      statistic_(std::make_unique<TSMIStatistic>()), columns_(std::make_unique<TSMIColumns>(this)) {
  // The Boolean texts and the status title start from the unit's resource texts.
  dataFormats_->BooleanTrue = SBooleanTrue();
  dataFormats_->BooleanFalse = SBooleanFalse();
  TitleStatus = STitleStatus();
}

TDataImportBaseComponent::~TDataImportBaseComponent() {
  // The compiled trees refer to the evaluator; they go first.
  ClearCompiled();
  // evaluator_ is created only by CompiledFor, so it may already be null here.
  evaluator_.reset();
}

void TDataImportBaseComponent::SetDataSet(TDataSet* value) {
  SetPartner(this, dataSet_, value);
}

void TDataImportBaseComponent::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // Clearing the pointer when the dataset is freed keeps dataSet_ from pointing at a destroyed
  // component.
  if (operation == opRemove && component == dataSet_) dataSet_ = nullptr;
}

void TDataImportBaseComponent::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TDataImportBaseComponent*>(source);
  // Settings, mappings, parameters, the sub-objects and most events are copied. OnBeforeExecute,
  // OnAfterExecute and the specification events keep this component's handlers.
  if (other == nullptr) return TComponent::Assign(source);
  TableType = other->TableType;
  AnimatedStatus = other->AnimatedStatus;
  ActionKind = other->ActionKind;
  SetDataSet(other->DataSet());
  DatasetKeys = other->DatasetKeys;
  fieldDelimiter_ = other->fieldDelimiter_;
  textQualifier_ = other->textQualifier_;
  recordSeparator_ = other->recordSeparator_;
  fixedWidth_ = other->fixedWidth_;
  UseDisplayNames = other->UseDisplayNames;
  rowFirst_ = other->rowFirst_;
  rowLast_ = other->rowLast_;
  rowFieldNames_ = other->rowFieldNames_;
  mappings_->Clear();
  // The mapping lines are copied one by one into this component's own list.
  for (int i = 0; i < other->Mappings()->Count(); ++i)
    mappings_->Add(other->Mappings()->Strings(i));
  parameters_->Assign(other->Parameters());
  Mode = other->Mode;
  Options = other->Options;
  sourceFileName_ = other->sourceFileName_;
  CharacterSet = other->CharacterSet;
  TrimSpaces = other->TrimSpaces;
  TitleStatus = other->TitleStatus;
  OnCreateStructure = other->OnCreateStructure;
  OnErrorEvent = other->OnErrorEvent;
  OnGetCellParams = other->OnGetCellParams;
  OnParsedValue = other->OnParsedValue;
  OnBeforeRecordEvent = other->OnBeforeRecordEvent;
  OnAfterRecordEvent = other->OnAfterRecordEvent;
  OnLocateRecord = other->OnLocateRecord;
  OnBeforeUpdate = other->OnBeforeUpdate;
  OnBeforeFieldUpdate = other->OnBeforeFieldUpdate;
  OnStartTransaction = other->OnStartTransaction;
  OnFinishTransaction = other->OnFinishTransaction;
  statistic_->Assign(other->Statistic());
  dataFormats_->Assign(other->DataFormats());
  loadCondition_->Assign(other->LoadCondition());
  sqlOptions_->Assign(other->SQLOptions());
  CommitCount = other->CommitCount;
}

TSMIDelimiterKind TDataImportBaseComponent::FieldDelimiterKind() const {
  // Any character not listed, including a printable one such as '|', reports dkOther.
  switch (fieldDelimiter_) {
  case '\0':
    return dkNone;
  case '\t':
    return dkTab;
  case ' ':
    return dkBlank;
  case ',':
    return dkComma;
  case ';':
    return dkSemicolon;
  default:
    return dkOther;
  }
}

TSMIRecordSeparatorKind TDataImportBaseComponent::RecordSeparatorKind() const {
  // The comparison is exact, so "\n\r" or a doubled separator reports rsOther.
  if (recordSeparator_ == "\r\n") return rsCRLF;
  if (recordSeparator_ == "\r") return rsCR;
  if (recordSeparator_ == "\n") return rsLF;
  return rsOther;
}

bool TDataImportBaseComponent::Canceled() const {
  // Without a status window there is nothing to cancel, and this reports false.
  return statusWindow_ != nullptr && statusWindow_->Canceled();
}

Variant TDataImportBaseComponent::EntriesToVariant(const std::vector<TSMIArrayEntry>& entries) {
  // The array is zero-based, with one element per entry, and each element is itself [FieldName,
  // Expression, Value, Index]. For no entries the bounds {0, -1} give an empty array. FetchRow
  // reads element 2 back as the value.
  Variant result = VarArrayCreate({0, static_cast<std::int32_t>(entries.size()) - 1}, varVariant);
  for (size_t i = 0; i < entries.size(); ++i) {
    const TSMIArrayEntry& e = entries[i];
    result.PutElement({static_cast<std::int32_t>(i)},
                      VarArrayOf({Variant(e.FieldName), Variant(e.Expression), e.Value,
                                  Variant(static_cast<std::int32_t>(e.Index))}));
  }
  return result;
}

// ---- base behaviour of the virtual operations ------------------------------------------------

void TDataImportBaseComponent::OpenSource() {
  // With UseRegionalSettings set, every run starts again from the current locale and discards any
  // separators loaded or assigned.
  if (dataFormats_->UseRegionalSettings) dataFormats_->FillFromLocale();
}

void TDataImportBaseComponent::CloseSource() {}
void TDataImportBaseComponent::FirstRow() {}
void TDataImportBaseComponent::NextRow() {}

bool TDataImportBaseComponent::HasRow() {
  // The base source has no rows, so the row loop of a plain base component ends at once.
  return false;
}

int TDataImportBaseComponent::SourceRowCount() {
  return 0;
}

void TDataImportBaseComponent::GetSourceByIndex(int, Variant& value) {
  // An index read from the base source is always Null.
  value = Null();
}

void TDataImportBaseComponent::GetSourceValue(const AnsiString& name, Variant& value) {
  // The base source answers a name with its own text. FetchRow's own-name check then turns that
  // answer into Null.
  value = Variant(name);
}

bool TDataImportBaseComponent::TruncateSourceNames() {
  return false;
}

bool TDataImportBaseComponent::EncodedBLOBs() {
  return false;
}

bool TDataImportBaseComponent::MissingRequiredProperty(AnsiString& name) {
  // Only DataSet is required at this level.
  if (dataSet_ == nullptr) {
    name = "DataSet";
    return true;
  }
  return false;
}

void TDataImportBaseComponent::ExecuteFromStream(TStream* stream) {
  // SourceStream stays set after the run. A later Execute reads the same stream unless it is
  // changed.
  SourceStream = stream;
  Execute();
}

AnsiString TDataImportBaseComponent::DefaultExtension() {
  return ".SMI";
}

AnsiString TDataImportBaseComponent::FileFilter() {
  return SAllFilesFilter();
}

void TDataImportBaseComponent::FillColumns() {
  // Columns are appended, never replaced. Execute clears the collection before it calls this
  // method.
  if (dataSet_ == nullptr) return;
  for (int i = 0; i < dataSet_->FieldCount(); ++i) {
    TField* field = dataSet_->Fields()->Fields(i);
    TSMIColumn* column = columns_->Add();
    column->FieldName = field->FieldName();
    column->Caption = field->DisplayLabel();
    column->DataType = FieldTypeToDataType(field->DataType());
    column->Alignment = static_cast<TAlignment>(field->Alignment());
    column->Size = field->Size();
    // Precision is copied only from float fields. Other columns keep the value they were created
    // with.
    if (auto* floatField = dynamic_cast<TFloatField*>(field))
      column->Precision = floatField->Precision();
  }
}

void TDataImportBaseComponent::GenerateMappings() {
  // The mappings are cleared even when there is no dataset, which leaves none at all.
  mappings_->Clear();
  if (dataSet_ == nullptr) return;
  TFields* fields = dataSet_->Fields();
  for (int i = 0; i < columns_->Count(); ++i) {
    const AnsiString& columnName = columns_->GetItem(i)->FieldName;
    // The bracketed and quoted forms are tried only for column names that contain a blank.
    const bool hasBlank = columnName.find(' ') != AnsiString::npos;
    for (int f = 0; f < fields->Count(); ++f) {
      TField* field = fields->Fields(f);
      const AnsiString& name = field->FieldName();
      // The first field that matches wins. A field matches on its exact name (ignoring case), then
      // on its name in brackets or quotes, then on its display label when UseDisplayNames is set.
      bool match = AnsiSameText(name, columnName);
      if (!match && hasBlank)
        match = AnsiSameText("[" + name + "]", columnName) ||
                AnsiSameText("\"" + name + "\"", columnName);
      if (!match && UseDisplayNames) match = AnsiSameText(field->DisplayLabel(), columnName);
      if (match) {
        // Lines have the form FIELD=column, the form BuildMappingArrays splits into a name and an
        // expression.
        mappings_->Add(name + "=" + columnName);
        break;
      }
    }
  }
  if (mappings_->Count() == 0) {
    // When no name matched, fields and columns are paired by position up to the shorter count. For
    // example, 3 columns and 5 fields map fields 0 to 2 onto columns 0 to 2.
    const int count = std::min(columns_->Count(), fields->Count());
    for (int i = 0; i < count; ++i)
      mappings_->Add(fields->Fields(i)->FieldName() + "=" + columns_->GetItem(i)->FieldName);
  }
}

// ---- the run ---------------------------------------------------------------------------------

void TDataImportBaseComponent::Execute() {
  // Result and resultText_ are reset before anything can raise, so a failed check does not leave
  // the previous run's outcome behind.
  statistic_->Result = irUnknown;
  resultText_.clear();
  OnBeforeExecute(this);
  AnsiString missing;
  // Errors raised here go to the caller. They are not turned into irFailed, and OnAfterExecute is
  // not called.
  if (MissingRequiredProperty(missing)) throw Exception(Format(SPropertyNotSpecified(), {missing}));
  if (DatasetKeys.empty() && KeyMode())
    throw Exception(Format(SPropertyNotSpecified(), {AnsiString("DatasetKeys")}));

  // Compiled expressions live for one run.
  ClearCompiled();
  // When the parameter dialog is refused or a required value is missing, the run ends quietly: no
  // source is opened, Result stays irUnknown and OnAfterExecute is not called.
  if (!PrepareParameters()) return;

  OpenSource();
  TSMIUserInterface& ui = ImportUserInterface();
  const bool waitCursor = Options.Contains(soWaitCursor);
  bool generated = false;
  {
    // Released on every way out: an exception that is no Exception used to leave the reader,
    // the wait cursor and the status window behind.
    TScopeGuard cleanup([this, &generated, waitCursor] {
      // Each cleanup step runs inside try/catch(...), so a failing step cannot replace the
      // exception that is already leaving.
      try {
        if (generated) mappings_->Clear();
        if (waitCursor) ImportUserInterface().SetWaitCursor(false);
        CloseStatusWindow();
        ClearCompiled();
        CloseSource();
      } catch (...) {
      }
    });

    try {
      if (waitCursor) ui.SetWaitCursor(true);
      if (AnimatedStatus) {
        try {
          // A status window that fails to open is reported, and the run continues without it.
          statusWindow_ = ui.OpenStatusWindow(*this);
        } catch (const Exception&) {
          statusWindow_.reset();
          ui.ShowError(SCannotCreateStatus());
        }
      }
      // Columns and mappings are derived only when no mappings exist. The OnCreateStructure
      // handler may add mappings itself, and those then stay after the run.
      if (mappings_->Count() == 0) {
        columns_->Clear();
        FillColumns();
        OnCreateStructure(this, columns_.get());
        if (mappings_->Count() == 0) {
          GenerateMappings();
          // Mappings generated here are removed after the run, so the next Execute derives them
          // again from the current columns.
          generated = true;
        }
      }
      ImportRows();
      // RecordAbort is set by the OnAfterRecordEvent handler. A stop requested there counts as a
      // cancellation, not a failure.
      if (Canceled() || RecordAbort) {
        resultText_ = SImportCancelled();
        statistic_->Result = irCanceled;
      } else {
        resultText_ = SImportSucceeded();
        statistic_->Result = irExecuted;
      }
    } catch (const Exception& error) {
      resultText_ = SImportFailed() + "\r\n" + error.Message();
      statistic_->Result = irFailed;
    }
    if (generated) mappings_->Clear();
    ClearCompiled();
    if (waitCursor) ui.SetWaitCursor(false);
    if (AnimatedStatus) {
      // The last argument asks the window to stay open unless soAutoCloseStatistic is set.
      if (statusWindow_ != nullptr)
        statusWindow_->Finish(resultText_, *statistic_, !Options.Contains(soAutoCloseStatistic));
      CloseStatusWindow();
    } else if (Options.Contains(soShowMessage)) {
      ui.ShowInformation(resultText_);
    }
    CloseSource();
    // The normal path has already done every cleanup step, so the guard is disarmed to keep them
    // from running twice.
    cleanup.release();
  }
  OnAfterExecute(this);
}

void TDataImportBaseComponent::ClearCompiled() {
  // recentExpressions_ and sourceCompiled_ point into the trees that compiled_ owns, so they are
  // emptied before those trees are freed.
  recentExpressions_.clear();
  std::fill(sourceCompiled_.begin(), sourceCompiled_.end(), nullptr);
  compiled_.clear();
}

void TDataImportBaseComponent::CloseStatusWindow() {
  statusWindow_.reset();
}

void TDataImportBaseComponent::RefreshStatus() {
  if (statusWindow_ != nullptr)
    statusWindow_->Refresh(TitleStatus, statistic_->TotalImported, *statistic_);
}

bool TDataImportBaseComponent::PrepareParameters() {
  std::vector<TSMIParameter*> asked;
  for (int i = 0; i < parameters_->Count(); ++i) {
    TSMIParameter* parameter = parameters_->Items(i);
    // Parameters follow three cases: an empty expression gives Null, ask mode keeps the expression
    // text as the value the user sees first, and any other mode evaluates the expression now.
    if (parameter->Expression().empty()) {
      parameter->Value = Null();
    } else if (parameter->ParameterMode() == ipmAsk) {
      parameter->Value = Variant(parameter->Expression());
    } else {
      // Setting -1 makes FinishResolvedValue skip the field conversion, since a parameter belongs
      // to no field.
      CurrentFieldIndex = -1;
      Variant value;
      EvaluateMapping(parameter->Expression(), value);
      parameter->Value = value;
    }
    // Every parameter that is not a calculated one goes to the dialog.
    if (parameter->ParameterMode() != ipmCalculate) asked.push_back(parameter);
  }
  // With nothing to ask, the dialog is skipped and the required-value check below does not run.
  if (asked.empty()) return true;
  if (!ImportUserInterface().AskParameters(*this, asked)) return false;
  for (int i = 0; i < parameters_->Count(); ++i) {
    TSMIParameter* parameter = parameters_->Items(i);
    // An editor left empty answers an empty text, which is no value for a required parameter.
    const Variant& value = parameter->Value;
    // The required check looks at every parameter, calculated ones included. A Null, Empty or
    // empty-text value stops the run.
    if (parameter->Required() &&
        (value.IsNull() || value.IsEmpty() || (value.IsString() && VarToStr(value).empty())))
      return false;
  }
  return true;
}

void TDataImportBaseComponent::BuildMappingArrays() {
  // Rebuilding the arrays invalidates the deferred cells and the alignment flags that
  // TakeSourceValues relies on.
  entriesDeferred_ = false;
  mappingEntries_.clear();
  keyEntries_.clear();
  mappingsAligned_ = keysAligned_ = false;
  const bool truncate = TruncateSourceNames();
  for (int i = 0; i < mappings_->Count(); ++i) {
    // Values(name) returns the first line with that name. Two lines for the same field therefore
    // both take the first line's expression.
    AnsiString name = mappings_->Names(i);
    AnsiString expression = Trim(mappings_->Values(name));
    // A mapping with an empty expression is dropped and writes nothing.
    if (expression.empty()) continue;
    // Sources that limit name length get the first 10 characters of the expression.
    if (truncate) expression = Copy(expression, 1, 10);
    // Field names are trimmed and upper-cased. Index stays -1 until BuildSourceArray sets it.
    mappingEntries_.push_back({AnsiUpperCase(Trim(name)), expression, Null(), -1});
  }
  if (!KeyMode()) return;
  AnsiString keys = AnsiUpperCase(DatasetKeys);
  size_t start = 0;
  // Keys are split on ';'. For example, "ID;CODE" yields ID and CODE, and each is matched against
  // the mapping names (trimmed and upper-cased), where the first match wins. A key without a
  // mapping is left out, so keyEntries_ can be shorter than DatasetKeys.
  while (start <= keys.size()) {
    size_t end = keys.find(';', start);
    if (end == AnsiString::npos) end = keys.size();
    AnsiString key = keys.substr(start, end - start);
    start = end + 1;
    for (int i = 0; i < mappings_->Count(); ++i) {
      if (AnsiUpperCase(Trim(mappings_->Names(i))) != key) continue;
      keyEntries_.push_back({key, Trim(mappings_->ValueFromIndex(i)), Null(), -1});
      break;
    }
  }
}

void TDataImportBaseComponent::BuildSourceArray() {
  entriesDeferred_ = false;
  // The source entries start as the mapping entries. Key entries not already present are appended,
  // so a field used both as a mapping and as a key is evaluated once per row.
  sourceEntries_ = mappingEntries_;
  mappingsAligned_ = keysAligned_ = false;
  // The compiled-tree slots are sized before key entries are appended. Appended keys therefore use
  // the recent-expression cache in EvaluateMapping instead.
  sourceCompiled_.assign(sourceEntries_.size(), nullptr);
  // A fresh plan is empty, so the next FetchRow finds it out of date and plans the direct columns
  // again.
  direct_ = DirectPlan();
  auto positionOf = [this](const AnsiString& name) {
    for (size_t i = 0; i < sourceEntries_.size(); ++i)
      if (sourceEntries_[i].FieldName == name) return static_cast<int>(i);
    return -1;
  };
  for (const TSMIArrayEntry& key : keyEntries_)
    if (positionOf(key.FieldName) < 0) sourceEntries_.push_back(key);
  for (TSMIArrayEntry& source : sourceEntries_) {
    TField* field = dataSet_ != nullptr ? dataSet_->FindField(source.FieldName) : nullptr;
    // For source entries, Index is the dataset field index. For mapping and key entries, set
    // below, Index is the position in sourceEntries_. Example: NAME=A and PRICE=B with key ID=C
    // give the sources [NAME, PRICE, ID], and the key entry's Index is 2.
    source.Index = field != nullptr ? field->Index() : -1;
  }
  for (TSMIArrayEntry& entry : mappingEntries_)
    entry.Index = positionOf(entry.FieldName);
  for (TSMIArrayEntry& entry : keyEntries_)
    entry.Index = positionOf(entry.FieldName);
}

void TDataImportBaseComponent::EmptyTarget() {
  TDataSet* dataSet = dataSet_;
  const bool sql = ActionKind == akGenerateSQL;
  // In SQL mode the rows are only counted while walking, and one DELETE statement replaces them.
  // In dataset mode, Delete moves the cursor on, so the loop ends at Eof.
  dataSet->First();
  while (!dataSet->Eof()) {
    if (sql)
      dataSet->Next();
    else
      dataSet->Delete();
    ++statistic_->TotalDeleted;
  }
  if (sql) statistic_->SQLText = AnsiToWide("DELETE FROM " + SQLTableName());
}

void TDataImportBaseComponent::ImportRows() {
  InTransaction = false;
  BuildMappingArrays();
  BuildSourceArray();
  TDataSet* dataSet = dataSet_;
  // The dataset is checked only after the arrays are built, so BuildSourceArray runs without field
  // indexes when it is missing.
  if (dataSet == nullptr) throw Exception(Format(SPropertyNotSpecified(), {AnsiString("DataSet")}));
  dataSet->DisableControls();
  // The closing steps run also after an error; an error of their own then gives way to the
  // first one.
  auto finish = [this, dataSet] {
    // The source is closed after the run: the entries take the last row's values now.
    SettleEntries();
    // A transaction still open at the end is finished once, and the flag is cleared before the
    // handler runs.
    if (InTransaction) {
      InTransaction = false;
      OnFinishTransaction(this);
    }
    // A browsing dataset is left on its first record after the import.
    if (dataSet->Active() && dataSet->State() == dsBrowse) dataSet->First();
  };
  try {
    ImportRowLoop(dataSet);
  } catch (...) {
    try {
      finish();
    } catch (...) {
    }
    dataSet->EnableControls();
    throw;
  }
  try {
    finish();
  } catch (...) {
    dataSet->EnableControls();
    throw;
  }
  dataSet->EnableControls();
}

void TDataImportBaseComponent::ImportRowLoop(TDataSet* dataSet) {

  // The counters restart at every run, so the statistic describes this run only.
  statistic_->Reset();
  // In copy mode the target is emptied first, and those deletions count in TotalDeleted.
  if (Mode == imCopy) EmptyTarget();

  FirstRow();
  // The total reported is the source's row count, capped by LastRowLimit.
  statistic_->TotalCount = std::min(SourceRowCount(), LastRowLimit());
  if (AnimatedStatus && statusWindow_ != nullptr) statusWindow_->SetRange(statistic_->TotalCount);

  RecordAbort = false;
  while (!RecordAbort && !Canceled() && CanContinue() && HasRow()) {
    // The step is at least 1. The refresh tests the count before it is raised, so with a step of
    // 10 the window refreshes before rows 1, 11, 21 and so on.
    const int step = statistic_->UpdateStep > 0 ? statistic_->UpdateStep : 1;
    if (AnimatedStatus && statistic_->TotalImported % step == 0) RefreshStatus();
    ++statistic_->TotalImported;
    statistic_->LastAction = iaUnknown;
    // Mended: a CommitCount of 0 or less divided by zero; it now means "no transactions".
    if (CommitCount > 0 && statistic_->TotalImported % CommitCount == 0) {
      if (InTransaction) {
        InTransaction = false;
        OnFinishTransaction(this);
      }
      // A transaction is marked open only when a start handler exists, so the finish handler is
      // never called for one that was never started.
      if (OnStartTransaction.Assigned()) {
        OnStartTransaction(this);
        InTransaction = true;
      }
    }

    bool writing = false;
    // WriteRecord sets countedAction_ only after counting the action. A failure before that point
    // therefore undoes no count.
    countedAction_ = iaUnknown;
    try {
      if (FetchRow()) {
        writing = true;
        WriteRecord();
      } else {
        // A row refused by the conditions, the empty-row option or the before-record handler
        // counts as skipped.
        ++statistic_->TotalSkipped;
      }
    } catch (Exception& error) {
      // An error while fetching the row is not counted as an error and cancels nothing. It is
      // still passed to OnErrorEvent.
      if (writing) {
        // A record left half-written in edit or insert state is cancelled, so the next row starts
        // from browse state.
        if (ActionKind == akDatasetApply &&
            (dataSet->State() == dsEdit || dataSet->State() == dsInsert))
          dataSet->Cancel();
        ++statistic_->TotalErrors;
        // The count WriteRecord made for this row is taken back, since the action did not
        // complete.
        switch (countedAction_) {
        case iaAdd:
          --statistic_->TotalAdded;
          break;
        case iaUpdate:
          --statistic_->TotalUpdated;
          break;
        case iaDelete:
          --statistic_->TotalDeleted;
          break;
        default:
          break;
        }
      }
      // Without a handler, the error is dropped and the loop goes on with the next row.
      // AbortOnProblem only sets the handler's default answer.
      if (OnErrorEvent.Assigned()) {
        bool abort = AbortOnProblem;
        OnErrorEvent(this, error, abort);
        // The rethrown error passes through ImportRows' cleanup and ends as irFailed in Execute.
        if (abort) throw;
      }
    }

    // The flag is cleared before the event, so only this row's handler answer can stop the loop.
    RecordAbort = false;
    OnAfterRecordEvent(this, RecordAbort);
    NextRow();
  }
}

bool TDataImportBaseComponent::FetchRow() {
  // A plain column name reads its cell straight from the source, with what the resolver does to
  // a cell's value, while nothing could make its evaluation differ: no handler sees the values
  // and no parameter could stand for the name (the plan covers the parser's functions).
  int columnCount = -1;
  // Direct cells are used only when no OnParsedValue handler and no parameter could change how a
  // name resolves.
  if (!OnParsedValue.Assigned() && parameters_->Count() == 0) {
    // A negative count means the source offers no direct cells, and every entry then goes through
    // evaluation.
    columnCount = DirectColumnCount();
    // The plan is made again when the source's column count, the table type, the parser's function
    // list or the number of source entries has changed since it was made.
    if (columnCount >= 0 && (columnCount != direct_.columnCount || direct_.tableType != TableType ||
                             direct_.functionsGeneration != ParserFunctionsGeneration() ||
                             direct_.columns.size() != sourceEntries_.size())) {
      // The previous row's values still lie in the cells the plan is about to forget.
      SettleEntries();
      // PlanDirectColumns keeps the new column count and generation, so the next row with the same
      // values reuses the plan.
      PlanDirectColumns(columnCount);
    }
  }
  // Lean cells need no trimming, no character-set conversion and no cell handler, so a cell's
  // value reaches its entry unchanged.
  const bool leanCells = columnCount >= 0 && TrimSpaces == tsNoTrim &&
                         CharacterSet == csiANSI_WINDOWS && !OnGetCellParams.Assigned();
  // The row route also requires that nothing reads or filters the row before writing. In that case
  // the entries are not filled at all.
  const bool route = leanCells && RowRouteApplies();
  if (!route) SettleEntries();
  // DirectCells points each planned position at this row's cell and leaves the other positions
  // null. The base version leaves them all null.
  if (columnCount >= 0) DirectCells(direct_.columns, direct_.cells);
  if (route) {
    // Every entry would take its cell's value and the row is accepted: WriteRecord reads the
    // cells.
    entriesDeferred_ = true;
    // Returning true here skips the conditions, the events and TakeSourceValues. WriteRecord and
    // WriteEntry read the cells while entriesDeferred_ is set.
    return true;
  }
  for (TSMIArrayEntry& entry : sourceEntries_) {
    // The entry's position is found from its address, so the direct plan's arrays can be indexed
    // in parallel with sourceEntries_.
    const auto position = static_cast<size_t>(&entry - sourceEntries_.data());
    CurrentFieldIndex = entry.Index;
    // A field not found when the arrays were built is searched again by name, in case the
    // dataset's fields have changed since.
    if (CurrentFieldIndex < 0 && dataSet_ != nullptr) {
      TField* byName = dataSet_->FindField(entry.FieldName);
      CurrentFieldIndex = byName != nullptr ? byName->Index() : -1;
    }
    TField* field = FieldAt(CurrentFieldIndex);
    // Without a plan, every entry is evaluated.
    const int column = columnCount >= 0 ? direct_.columns[position] : -1;
    // A cell bound for a plain text field, with nothing to change it on the way, goes into the
    // entry as it is: what the resolver, the own-name check and the character set would do to it
    // comes down to emptiness and the own-name check here.
    if (column >= 0 && leanCells && field != nullptr && IsPlainTextType(field->DataType())) {
      // TakeDirectCell applies the emptiness, CDATA and own-name rules, with no conversion for the
      // plain text field.
      TakeDirectCell(position, field);
      continue;
    }
    // The value comes from the cell or from the expression. It is then cleared by the own-name
    // check: for mapping PRICE=Cost and a source with no Cost column, the source answers "Cost",
    // which equals the expression, so the value becomes Null.
    Variant value;
    if (column >= 0) {
      // A planned column whose cell is null gives Null, which FinishResolvedValue leaves as it is.
      if (const Variant* cell = direct_.cells[position])
        value = *cell;
      else
        value = Null();
      // isChild is false, so the value is trimmed and converted for the field at
      // CurrentFieldIndex, as the resolver would do.
      FinishResolvedValue(false, value);
    } else {
      // evaluatingSource_ tells EvaluateMapping which compiled-tree slot belongs to this
      // expression, and is cleared again right after.
      evaluatingSource_ = static_cast<int>(position);
      EvaluateMapping(entry.Expression, value);
      evaluatingSource_ = -1;
    }
    // A name that resolved to nothing comes back as its own text.
    if (value.IsString() &&
        (TextValueEquals(value, entry.Expression, false) ||
         TextValueEquals(value, field != nullptr ? field->FieldName() : entry.FieldName, true)))
      value = Null();
    // The conversion applies only to non-empty values bound for fields that are neither numeric
    // nor date. A value without a field is converted as well.
    if (CharacterSet != csiANSI_WINDOWS && !value.IsNull() && !value.IsEmpty() &&
        (field == nullptr || !IsNumericOrDateType(field->DataType()))) {
      AnsiString text = VarToStr(value);
      switch (CharacterSet) {
      case csiASCII_MSDOS:
        value = Variant(OemToAnsiText(text));
        break;
      case csiEBCDIC:
        value = Variant(EbcdicText(text));
        break;
      case csiMIXEDUTF8ANSI:
        value = Variant(MixedUtf8AnsiToAnsi(text));
        break;
      default:
        break;
      }
    }
    OnGetCellParams(this, field, value);
    entry.Value = std::move(value);
  }
  CurrentFieldIndex = -1;

  // A row is accepted only when LoadWhen, if given, is true and SkipIf, if given, is false. Both
  // conditions are evaluated through AsBoolean.
  bool accept = true;
  if (!loadCondition_->LoadWhen.empty()) {
    Variant condition;
    EvaluateMapping(loadCondition_->LoadWhen, condition);
    accept = condition.AsBoolean();
  }
  if (accept && !loadCondition_->SkipIf.empty()) {
    Variant condition;
    EvaluateMapping(loadCondition_->SkipIf, condition);
    accept = !condition.AsBoolean();
  }
  if (accept && Options.Contains(soSkipEmptyRow)) {
    // With soSkipEmptyRow, a row is kept only if some entry has a trimmed text that is neither
    // empty nor "0". For example, the values "", "0" and Null make the row skipped.
    accept = std::any_of(sourceEntries_.begin(), sourceEntries_.end(), [](const auto& entry) {
      AnsiString text = Trim(SafeText(entry.Value));
      return !text.empty() && text != "0";
    });
  }
  if (OnBeforeRecordEvent.Assigned()) {
    // The handler receives the layout of EntriesToVariant and may change accept as well as the
    // values.
    Variant values = EntriesToVariant(sourceEntries_);
    OnBeforeRecordEvent(this, AnsiString(), values, accept);
    // A handler may change the values it was given.
    if (values.IsArray() && VarArrayDimCount(values) == 1) {
      // Values are copied back by position from the array's low bound. Only elements with at least
      // three items count, and their third item is the value.
      const int low = VarArrayLowBound(values, 1), high = VarArrayHighBound(values, 1);
      for (int i = low; i <= high && i - low < static_cast<int>(sourceEntries_.size()); ++i) {
        Variant entry = values.GetElement({i});
        if (entry.IsArray() && VarArrayDimCount(entry) == 1 &&
            VarArrayHighBound(entry, 1) - VarArrayLowBound(entry, 1) >= 2)
          sourceEntries_[size_t(i - low)].Value =
              entry.GetElement({VarArrayLowBound(entry, 1) + 2});
      }
    }
  }
  // Only accepted rows pass their values on to the mapping and key entries that WriteRecord uses.
  if (accept) TakeSourceValues();
  return accept;
}

void TDataImportBaseComponent::TakeSourceValues() {
  // Names and expressions come over from the source entries once; neither side changes them
  // until the arrays are built again.
  auto take = [this](std::vector<TSMIArrayEntry>& entries, bool& aligned) {
    // Each mapping or key entry copies from the source entry at its Index position. An Index
    // outside sourceEntries_ leaves the entry as it was.
    for (TSMIArrayEntry& entry : entries) {
      if (entry.Index < 0 || entry.Index >= static_cast<int>(sourceEntries_.size())) continue;
      const TSMIArrayEntry& source = sourceEntries_[size_t(entry.Index)];
      if (!aligned) {
        // Names and expressions are compared and copied only on the first pass after the arrays
        // are built. Later rows copy only the value.
        if (entry.FieldName != source.FieldName) entry.FieldName = source.FieldName;
        if (entry.Expression != source.Expression) entry.Expression = source.Expression;
      }
      entry.Value = source.Value;
    }
    aligned = true;
  };
  take(mappingEntries_, mappingsAligned_);
  // Key entries are filled only in key mode, the only mode in which WriteRecord reads them.
  if (KeyMode()) take(keyEntries_, keysAligned_);
}

bool TDataImportBaseComponent::RowRouteApplies() {
  // The route is refused whenever a key search, SQL output, a load condition, the empty-row test
  // or a before-record handler needs the row's values in the entries.
  if (sourceEntries_.empty() || direct_.columns.size() != sourceEntries_.size() ||
      dataSet_ == nullptr || KeyMode() || ActionKind == akGenerateSQL ||
      !loadCondition_->LoadWhen.empty() || !loadCondition_->SkipIf.empty() ||
      Options.Contains(soSkipEmptyRow) || OnBeforeRecordEvent.Assigned())
    return false;
  const TFields* fields = dataSet_->Fields();
  // The per-field analysis is cached for one field list and its change count. PlanDirectColumns
  // clears fieldList to force a new analysis.
  if (direct_.fieldList != fields || direct_.fieldChanges != fields->Changes()) {
    direct_.fieldList = fields;
    direct_.fieldChanges = fields->Changes();
    direct_.allPlainText = true;
    // Every entry needs a planned column and a plain text field, otherwise the route does not
    // apply.
    for (size_t i = 0; i < sourceEntries_.size(); ++i) {
      const TField* field = FieldAt(sourceEntries_[i].Index);
      if (direct_.columns[i] < 0 || field == nullptr || !IsPlainTextType(field->DataType()))
        direct_.allPlainText = false;
    }
    direct_.writes.clear();
    for (size_t i = 0; i < mappingEntries_.size(); ++i) {
      const int position = mappingEntries_[i].Index;
      if (position < 0 || position >= static_cast<int>(sourceEntries_.size())) continue;
      const TSMIArrayEntry& source = sourceEntries_[size_t(position)];
      TField* field = FieldAt(source.Index);
      // A write holds the field, the mapping entry, the source position and the lengths used by
      // WriteCellText's own-name guard. Only an exact TStringField gets a field and a name length,
      // and any other field is written through WriteEntry.
      RouteWrite write{nullptr, i, size_t(position), source.Expression.size(), 0};
      if (field != nullptr && typeid(*field) == typeid(TStringField)) {
        write.field = static_cast<TStringField*>(field);
        write.nameLength = field->FieldName().size();
      }
      direct_.writes.push_back(write);
    }
  }
  return direct_.allPlainText;
}

const Variant* TDataImportBaseComponent::DirectCellValue(size_t position, TField* field,
                                                         Variant& scratch) {
  // The result points at the cell, at scratch, or is null for "no value".
  const Variant* cell = direct_.cells[position];
  if (cell == nullptr || HasEmptyText(*cell)) return nullptr;
  if (!cell->IsString()) return cell;
  const TSMIArrayEntry& entry = sourceEntries_[position];
  // A text that does not start with "[CDATA[" needs only the own-name check and can be handed back
  // as the cell itself.
  if (!TextValueStartsWith(*cell, "[CDATA[")) {
    if (TextValueEquals(*cell, entry.Expression, false) ||
        TextValueEquals(*cell, field->FieldName(), true))
      return nullptr;
    return cell;
  }
  // The general road: the resolver unwraps the text for the entry's field.
  const int current = CurrentFieldIndex;
  // FinishResolvedValue reads CurrentFieldIndex, so it is pointed at this entry's field and then
  // restored.
  CurrentFieldIndex = entry.Index;
  scratch = *cell;
  FinishResolvedValue(false, scratch);
  CurrentFieldIndex = current;
  if (scratch.IsString() && (TextValueEquals(scratch, entry.Expression, false) ||
                             TextValueEquals(scratch, field->FieldName(), true)))
    return nullptr;
  return &scratch;
}

bool TDataImportBaseComponent::WriteCellText(const RouteWrite& write) {
  // The method returns false when the cell must go through WriteEntry, and true when the field has
  // been written or cleared.
  TStringField* textField = write.field;
  TField* field = textField;
  const Variant* cell = direct_.cells[write.position];
  if (cell == nullptr) {
    field->Clear();
    return true;
  }
  // A text as long as the mapping's text or the field's name may be the own-name case, and a
  // text in brackets may need unwrapping: both stay with the general road.
  auto plain = [&](std::size_t length, auto first) {
    // Example: expression Cost (4 characters) and field PRICE (5). A cell "abcd" has the length of
    // the expression and goes to WriteEntry, while "hello!" is written directly.
    return length != write.expressionLength && length != write.nameLength && first != '[';
  };
  switch (cell->Type()) {
  case varEmpty:
  case varNull:
    field->Clear();
    return true;
  case varOleStr: {
    const std::u16string_view wide = cell->RawWideString();
    if (wide.empty()) {
      field->Clear();
      return true;
    }
    // A wide text is written only when it passes the guard and SetLatinText accepts it. Otherwise
    // WriteEntry handles it.
    return plain(wide.size(), wide[0]) && textField->SetLatinText(wide);
  }
  case varString: {
    const AnsiString& text = cell->RawString();
    if (text.empty()) {
      field->Clear();
      return true;
    }
    if (!plain(text.size(), text[0])) return false;
    textField->SetTextValue(text);
    return true;
  }
  default:
    // For other kinds, the result of SetNumberValue decides whether WriteEntry is needed.
    return textField->SetNumberValue(*cell);
  }
}

void TDataImportBaseComponent::FillDeferredEntries() {
  // The deferred flag is cleared first, so WriteEntry reads the entries filled here and not the
  // cells.
  entriesDeferred_ = false;
  for (size_t i = 0; i < sourceEntries_.size(); ++i) {
    // An entry without a field gets Null, and all other entries get their cell's value after the
    // direct rules.
    TField* field = FieldAt(sourceEntries_[i].Index);
    if (field != nullptr)
      TakeDirectCell(i, field);
    else
      sourceEntries_[i].Value = Null();
  }
  // The mapping and key entries then take these values, as after an accepted row.
  TakeSourceValues();
}

void TDataImportBaseComponent::TakeDirectCell(size_t position, TField* field) {
  Variant scratch;
  // A value held in scratch is moved into the entry instead of being copied.
  const Variant* value = DirectCellValue(position, field, scratch);
  Variant& target = sourceEntries_[position].Value;
  if (value == nullptr)
    target = Null();
  else if (value == &scratch)
    target = std::move(scratch);
  else
    target = *value;
}

void TDataImportBaseComponent::WriteRecord() {
  TDataSet* dataSet = dataSet_;
  const bool sql = ActionKind == akGenerateSQL;
  TSMIAction action = iaAdd;
  if (KeyMode()) {
    bool found = false;
    if (!DatasetKeys.empty()) {
      Variant keyValues;
      // One key passes its value as it is. Several keys pass a variant array in keyEntries_ order,
      // which follows DatasetKeys without the keys that have no mapping.
      if (keyEntries_.size() == 1) {
        keyValues = keyEntries_[0].Value;
      } else {
        std::vector<Variant> values;
        for (const TSMIArrayEntry& key : keyEntries_)
          values.push_back(key.Value);
        keyValues = VarArrayOf(values);
      }
      // found starts as true, so the handler can declare the record missing, or keep it found and
      // skip Locate by clearing executeLocate.
      found = true;
      bool executeLocate = true;
      OnLocateRecord(this, DatasetKeys, keyValues, found, executeLocate);
      if (found && executeLocate) found = dataSet->Locate(DatasetKeys, keyValues, {});
    }
    // The mode decides the action. With imUpdate a missing record means nothing is written,
    // imAppendUpdate adds it, imDelete deletes only found records, and imAppendNewOnly adds only
    // missing ones. Any other mode keeps iaAdd.
    switch (Mode) {
    case imUpdate:
      action = found ? iaUpdate : iaUnknown;
      break;
    case imAppendUpdate:
      action = found ? iaUpdate : iaAdd;
      break;
    case imDelete:
      action = found ? iaDelete : iaUnknown;
      break;
    case imAppendNewOnly:
      action = found ? iaUnknown : iaAdd;
      break;
    default:
      break;
    }
  }
  OnBeforeUpdate(this);
  // LastAction is set even when nothing will be done (iaUnknown).
  statistic_->LastAction = action;

  switch (action) {
  case iaAdd:
    // In SQL mode the dataset is not touched. Only the counters change.
    if (!sql) dataSet->Append();
    ++statistic_->TotalAdded;
    break;
  case iaUpdate:
    if (!sql) dataSet->Edit();
    ++statistic_->TotalUpdated;
    break;
  case iaDelete:
    if (!sql) dataSet->Delete();
    ++statistic_->TotalDeleted;
    break;
  default:
    break;
  }
  // The row loop reads countedAction_ to undo this count if a later step raises.
  countedAction_ = action;

  if (sql) {
    // With no action, no statement is made, and SQLText keeps what the previous row left there.
    if (action == iaUnknown) return;
    const AnsiString table = SQLTableName();
    if (action == iaDelete) {
      AnsiString where = SQLKeyConditions();
      statistic_->SQLText =
          AnsiToWide("DELETE FROM " + table + (where.empty() ? "" : " WHERE " + where));
      return;
    }
    AnsiString names, values, assignments;
    // The keys are wrapped in ';' so that a search matches whole names only. With DatasetKeys
    // "ID;CODE", the text ";ID;CODE;" finds CODE but not OD.
    const AnsiString keys = ";" + AnsiUpperCase(DatasetKeys) + ";";
    for (const TSMIArrayEntry& entry : mappingEntries_) {
      if (entry.Index < 0 || entry.Index >= static_cast<int>(sourceEntries_.size())) continue;
      TField* field = FieldAt(sourceEntries_[size_t(entry.Index)].Index);
      // Unmapped fields and blob fields are left out of the statement.
      if (field == nullptr || IsBlobType(field->DataType())) continue;
      Variant value = entry.Value;
      bool accept = true;
      // The handler may change the value or drop the field from the statement.
      OnBeforeFieldUpdate(this, field, value, accept);
      if (!accept) continue;
      const AnsiString name = SQLFieldName(field);
      const AnsiString text = SQLValue(field, value);
      // The comma expression adds a separator to both lists at once.
      if (!names.empty()) names += ", ", values += ", ";
      names += name;
      values += text;
      // Key fields are listed in INSERT but left out of UPDATE's SET part, since they form its
      // WHERE part. Example: INSERT INTO T (ID, NAME) VALUES (5, 'Bolt'), or UPDATE T SET
      // NAME='Bolt' WHERE (ID=5).
      if (keys.find(";" + AnsiUpperCase(field->FieldName()) + ";") != AnsiString::npos) continue;
      if (!assignments.empty()) assignments += ", ";
      assignments += name + "=" + text;
    }
    if (action == iaAdd) {
      statistic_->SQLText =
          AnsiToWide("INSERT INTO " + table + " (" + names + ") VALUES (" + values + ")");
    } else {
      AnsiString where = SQLKeyConditions();
      statistic_->SQLText = AnsiToWide("UPDATE " + table + " SET " + assignments +
                                       (where.empty() ? "" : " WHERE " + where));
    }
    return;
  }

  const TDataSetState state = dataSet->State();
  // Without an editing state, as after a delete or with no action, no fields are written and
  // nothing is posted.
  if (state != dsEdit && state != dsInsert && state != dsSetKey) return;
  // The row route's writes stand while the field list is as the route found it.
  if (entriesDeferred_ && !OnBeforeFieldUpdate.Assigned() &&
      direct_.fieldList == dataSet->Fields() &&
      direct_.fieldChanges == dataSet->Fields()->Changes()) {
    // The deferred writes are used only while no field handler is assigned and the field list is
    // the one the route analysed. Each write WriteCellText declines goes through WriteEntry.
    for (const RouteWrite& write : direct_.writes)
      if (write.field == nullptr || !WriteCellText(write)) WriteEntry(mappingEntries_[write.entry]);
  } else {
    // The general path writes every mapping entry from its stored value.
    for (const TSMIArrayEntry& entry : mappingEntries_)
      WriteEntry(entry);
  }
  dataSet->Post();
}

void TDataImportBaseComponent::WriteEntry(const TSMIArrayEntry& entry) {
  // The entry's Index is a position in sourceEntries_, and that source entry's own Index gives the
  // dataset field.
  if (entry.Index < 0 || entry.Index >= static_cast<int>(sourceEntries_.size())) return;
  const auto position = static_cast<size_t>(entry.Index);
  TField* field = FieldAt(sourceEntries_[position].Index);
  if (field == nullptr) return;
  const Variant* value = &entry.Value;
  Variant scratch;
  // For a deferred row, the value is read from the cell now. No value means Null, held in
  // NullValue so the pointer stays valid.
  if (entriesDeferred_) {
    value = DirectCellValue(position, field, scratch);
    if (value == nullptr) value = &NullValue;
  }
  Variant changed;
  if (OnBeforeFieldUpdate.Assigned()) {
    changed = *value;
    bool accept = true;
    OnBeforeFieldUpdate(this, field, changed, accept);
    if (!accept) return;
    value = &changed;
  }
  // Empty values clear the field. Largeint fields are set through their text. Every other field
  // takes the variant as it is.
  if (HasEmptyText(*value))
    field->Clear();
  else if (field->DataType() == ftLargeint)
    field->SetAsString(VarToStr(*value));
  else
    field->SetValue(*value);
}

// ---- SQL text --------------------------------------------------------------------------------

AnsiString TDataImportBaseComponent::SQLTableName() const {
  // A TableName that is set overrides the name taken from the dataset.
  return TableName.empty() ? DataSetTableName(dataSet_) : TableName;
}

AnsiString TDataImportBaseComponent::SQLFieldName(const TField* field) const {
  AnsiString name = field->FieldName();
  // Example: with ifcProper, "UNIT PRICE" becomes "Unit price". ifcNormal keeps the field's name.
  switch (sqlOptions_->FieldNameCharCase) {
  case ifcUpperCase:
    name = AnsiUpperCase(name);
    break;
  case ifcLowerCase:
    name = AnsiLowerCase(name);
    break;
  case ifcProper:
    name = AnsiLowerCase(name);
    if (!name.empty()) name[0] = AnsiUpperChar(name[0]);
    break;
  case ifcNormal:
    break;
  }
  const AnsiString upper = AnsiUpperCase(name);
  // Names with a blank, and the five words listed here, are enclosed in the configured quote pair.
  // With '[' and ']', "Unit price" becomes "[Unit price]".
  if (name.find(' ') != AnsiString::npos || upper == "NAME" || upper == "TYPE" || upper == "SIZE" ||
      upper == "ASC" || upper == "DESC") {
    const TSMISQLFieldNameOptions* quotes = sqlOptions_->FieldNameOptions();
    name = AnsiString(1, quotes->SQLQuoteOpen) + name + AnsiString(1, quotes->SQLQuoteClose);
  }
  return name;
}

AnsiString TDataImportBaseComponent::SQLValue(const TField* field, const Variant& value) const {
  // Null and Empty become the literal NULL, without quotes.
  if (value.IsNull() || value.IsEmpty()) return "NULL";
  AnsiString text = VarToStr(value);
  if (field != nullptr && IsSQLNumberType(field->DataType())) {
    AnsiString number = text;
    // Only the first comma becomes a point, so "2,5" gives 2.5 while "1,234,5" keeps a comma and
    // fails the number test.
    size_t comma = number.find(',');
    if (comma != AnsiString::npos) number[comma] = '.';
    // Safe form: the value of a number field goes into the statement unquoted only when it is a
    // plain number, so that a source text cannot change the statement.
    const AnsiString trimmed = Trim(number);
    // A number is written bare only if every character is a sign, a digit, a point or an exponent
    // letter, and the whole text passes IsNumberText with '.' as decimal. For example, "1e5" stays
    // bare and "12 kg" is quoted.
    bool plain =
        !trimmed.empty() && trimmed.find_first_not_of("+-0123456789.eE") == AnsiString::npos;
    if (plain) {
      // The guard puts the previous format settings back when the block ends.
      FormatSettingsGuard guard;
      FormatSettings().DecimalSeparator = '.';
      plain = IsNumberText(trimmed);
    }
    if (plain) return trimmed;
  }
  // The quote character is doubled inside the text. With ', the text O'Brien becomes 'O''Brien'.
  const AnsiChar quote = sqlOptions_->SQLQuote;
  AnsiString quoted(1, quote);
  for (AnsiChar c : text) {
    quoted += c;
    if (c == quote) quoted += c;
  }
  quoted += quote;
  return quoted;
}

// The conditions use the upper-cased key names as written in DatasetKeys, not SQLFieldName.
// Example: (ID=5) AND (CODE IS NULL).
AnsiString TDataImportBaseComponent::SQLKeyConditions() const {
  AnsiString conditions;
  for (const TSMIArrayEntry& key : keyEntries_) {
    TField* field = nullptr;
    if (key.Index >= 0 && key.Index < static_cast<int>(sourceEntries_.size()))
      field = FieldAt(sourceEntries_[size_t(key.Index)].Index);
    if (!conditions.empty()) conditions += " AND ";
    if (key.Value.IsNull() || key.Value.IsEmpty())
      conditions += "(" + key.FieldName + " IS NULL)";
    else
      conditions += "(" + key.FieldName + "=" + SQLValue(field, key.Value) + ")";
  }
  return conditions;
}

// ---- expressions -----------------------------------------------------------------------------

void TDataImportBaseComponent::EvaluateMapping(const AnsiString& expression, Variant& result) {
  // For text and clipboard sources, an expression that starts with the text prefix is not
  // compiled. It goes straight to ResolveIdentifier, with the whole text as the starting value.
  if ((TableType == teText || TableType == teClipboard) &&
      expression.compare(0, STextPrefix().size(), STextPrefix()) == 0) {
    result = Variant(expression);
    bool done = false;
    // An empty argument span together with SMIParserArgCount makes every argument ResolveName asks
    // for an empty value.
    ResolveIdentifier(this, expression, std::span<const Variant>(), SMIParserArgCount, false,
                      result, done);
    return;
  }
  // The row loop passes the same few strings again and again: the source entries' expressions
  // (which nothing changes during a run) keep their tree; other texts are found by their address
  // first (and their text checked, since a handler may change a condition's text in place).
  const CompiledExpression* hit = nullptr;
  // The cast turns -1 into a huge value, but fromSource tests evaluatingSource_ >= 0 first.
  const auto source = static_cast<size_t>(evaluatingSource_);
  const bool fromSource = evaluatingSource_ >= 0 && source < sourceCompiled_.size() &&
                          source < sourceEntries_.size() &&
                          &expression == &sourceEntries_[source].Expression;
  if (fromSource) hit = sourceCompiled_[source];
  // A tree is reused only when both the address and the text match, so text changed in place at
  // the same address is compiled afresh.
  if (hit == nullptr)
    for (const auto& [address, tree] : recentExpressions_)
      if (address == &expression && tree->text == expression) {
        hit = tree;
        break;
      }
  if (hit == nullptr) {
    // CompiledFor shares one tree among all strings with the same text.
    hit = &CompiledFor(expression);
    // The address cache holds at most 32 entries. When it is full it is emptied at once and starts
    // again with this entry.
    if (recentExpressions_.size() >= 32) recentExpressions_.clear();
    recentExpressions_.emplace_back(&expression, hit);
  }
  // The slot keeps the tree for the rest of the run, since ClearCompiled is the only thing that
  // resets it.
  if (fromSource) sourceCompiled_[source] = hit;
  const CompiledExpression& compiled = *hit;
  if (compiled.singleName) {
    // What the parser's DoEvaluate does with its handler set (this resolver, which never sets
    // Done): the handler, then a user function of that name when one exists.
    const TSMIArgArray& noArgs = NoArguments;
    // The user-function lookup uses the token's text as written, while the resolver gets the
    // stripped name.
    const AnsiString& name = compiled.root.NodeToken->Text;
    // startValue is what ResolveIdentifier would make of the parser's default value for this name.
    result = compiled.startValue;
    // Done stays False: SMIParserArgCount arguments are passed.
    ResolveName(compiled.name, static_cast<int>(compiled.builtIn), noArgs, SMIParserArgCount, false,
                result);
    // The function of the name is looked up again only when the function list has changed.
    const std::uint64_t generation = ParserFunctionsGeneration();
    if (compiled.functionGeneration != generation) {
      compiled.function = SMIParserFunctions().FindByName(name);
      compiled.functionGeneration = generation;
    }
    // A user function of that name replaces whatever the resolver produced, and it is evaluated
    // with no arguments.
    if (compiled.function != nullptr) result = compiled.function->Evaluate(noArgs);
    return;
  }
  // The tree evaluation calls ResolveIdentifier through the evaluator's OnEvaluate for each name
  // it meets.
  result = compiled.root.Evaluate();
}

const TDataImportBaseComponent::CompiledExpression&
TDataImportBaseComponent::CompiledFor(const AnsiString& expression) {
  // The evaluator is made on first use, and its OnEvaluate is bound to this component's
  // ResolveIdentifier.
  if (evaluator_ == nullptr) {
    evaluator_ = std::make_unique<TSMIParser>(nullptr);
    evaluator_->OnEvaluate = TOnEvaluate(this, &TDataImportBaseComponent::ResolveIdentifier);
  }
  // Trees are kept by text for the whole run, so equal expressions in different strings compile
  // once.
  auto found = compiled_.find(expression);
  if (found == compiled_.end()) {
    // A text that does not compile raises here at every row, as a fresh parser would.
    auto compiled = std::make_unique<CompiledExpression>(evaluator_.get(), expression);
    // A constructor that raises leaves no entry behind, so the next call with the same text
    // compiles it again.
    found = compiled_.emplace(expression, std::move(compiled)).first;
  }
  return *found->second;
}

int TDataImportBaseComponent::DirectColumn(const AnsiString&, int) {
  // The base source offers no direct columns, so every entry is evaluated.
  return -1;
}

void TDataImportBaseComponent::DirectCells(std::span<const int>, std::span<const Variant*> cells) {
  // The base source has no cells, and every position gets null.
  std::fill(cells.begin(), cells.end(), nullptr);
}

void TDataImportBaseComponent::PlanDirectColumns(int columnCount) {
  // Every position starts at -1 and gets a column only if it passes every test below.
  direct_.columns.assign(sourceEntries_.size(), -1);
  direct_.fieldList = nullptr; // the row route looks at the entries again
  direct_.cells.assign(sourceEntries_.size(), nullptr);
  direct_.columnCount = columnCount;
  direct_.tableType = TableType;
  direct_.functionsGeneration = ParserFunctionsGeneration();
  for (size_t i = 0; i < sourceEntries_.size(); ++i) {
    const TSMIArrayEntry& entry = sourceEntries_[i];
    // A field found only by name, and the text road of text sources, stay with the evaluation.
    if (entry.Index < 0) continue;
    // Text-prefix expressions keep the route that EvaluateMapping gives them.
    if ((TableType == teText || TableType == teClipboard) &&
        entry.Expression.compare(0, STextPrefix().size(), STextPrefix()) == 0)
      continue;
    const CompiledExpression* compiled = nullptr;
    try {
      compiled = &CompiledFor(entry.Expression);
    } catch (const Exception&) {
      continue; // the evaluation raises it at its turn
    }
    // Only a lone name that is not a built-in one can read a cell directly. Expressions, LOOKUP,
    // SUBSTITUTE and the statistic names are evaluated.
    if (!compiled->singleName || compiled->builtIn != BuiltInName::None) continue;
    // EvaluateMapping lets a user function of the name replace the value.
    if (SMIParserFunctions().FindByName(compiled->root.NodeToken->Text) != nullptr) continue;
    // DirectColumn receives the stripped name and the source's column count, and its -1 keeps the
    // entry on evaluation.
    direct_.columns[i] = DirectColumn(compiled->name, columnCount);
  }
}

AnsiString TDataImportBaseComponent::TimeFormatText() const {
  // Example: ':' gives "HH:NN:SS", no separator gives "HHNNSS", and XML sources put a leading T in
  // front.
  const AnsiChar separator = dataFormats_->TimeSeparator;
  AnsiString sep = separator != 0 ? AnsiString(1, separator) : AnsiString();
  AnsiString text = "HH" + sep + "NN" + sep + "SS";
  if (TableType == teXML) text = "T" + text;
  return text;
}

AnsiString TDataImportBaseComponent::DateTimeFormatText() const {
  // A custom format, upper-cased, replaces the built pattern entirely, time part included.
  if (!dataFormats_->CustomDateTimeFormat.empty())
    return UpperCase(dataFormats_->CustomDateTimeFormat);
  const AnsiString year = dataFormats_->FourDigitYear ? "YYYY" : "YY";
  const char* order = "MDY";
  switch (dataFormats_->DateOrder) {
  case doMDY:
    order = "MDY";
    break;
  case doDMY:
    order = "DMY";
    break;
  case doYMD:
    order = "YMD";
    break;
  case doYDM:
    order = "YDM";
    break;
  case doDYM:
    order = "DYM";
    break;
  case doMYD:
    order = "MYD";
    break;
  }
  const AnsiChar separator = dataFormats_->DateSeparator;
  AnsiString text;
  // Example: doDMY, '/' and a four-digit year give "DD/MM/YYYY", and with ':' the result is
  // "DD/MM/YYYY HH:NN:SS".
  for (int i = 0; i < 3; ++i) {
    if (i > 0 && separator != 0) text += separator;
    switch (order[i]) {
    case 'M':
      text += "MM";
      break;
    case 'D':
      text += "DD";
      break;
    default:
      text += year;
      break;
    }
  }
  return text + " " + TimeFormatText();
}

void TDataImportBaseComponent::ResolveLookup(std::span<const Variant> args, Variant& value) {
  // The four arguments are the dataset, the key fields, the key value and the result field. A
  // dataset written as "Form.Table" is searched on the form found by the user interface. Any other
  // name is searched among the owner's components, or this component's own.
  const AnsiString target = VarToStr(args[0]);
  TComponent* component = nullptr;
  const size_t dot = target.find('.');
  if (dot != AnsiString::npos) {
    TComponent* form = ImportUserInterface().FindForm(target.substr(0, dot));
    if (form != nullptr) component = form->FindComponent(target.substr(dot + 1));
  } else {
    TComponent* holder = Owner() != nullptr ? Owner() : this;
    component = holder->FindComponent(target);
  }
  value = Null();
  // A component that is not found gives Null without raising.
  if (component == nullptr) return;
  auto* dataSet = dynamic_cast<TDataSet*>(component);
  // A component that is found but is not a dataset raises EInvalidCast.
  if (dataSet == nullptr) throw EInvalidCast(SInvalidCast());
  if (dataSet->Locate(VarToStr(args[1]), args[2], {})) {
    AnsiString fieldName = VarToStr(args[3]);
    // The result field name may be wrapped in '~' characters, which are removed once.
    StripEnclosing(fieldName, '~', '~');
    value = dataSet->FieldByName(fieldName)->Value();
  }
}

void TDataImportBaseComponent::ResolveIdentifier(TObject*, const AnsiString& eval,
                                                 std::span<const Variant> args, int argCount,
                                                 bool isChild, Variant& value, bool& done) {
  // done is true only for a call without arguments.
  done = argCount == 0;
  // When the parser passes its default text value, the name is taken from that value. Otherwise it
  // comes from eval.
  const bool textValue = value.IsString();
  AnsiString name = !textValue                  ? eval
                    : value.Type() == varString ? value.RawString()
                                                : VarToStr(value);
  if (textValue) {
    const size_t length = name.size();
    StripEnclosing(name, '[', ']');
    StripEnclosing(name, '"', '"');
    // The value is replaced only when stripping changed the text, so an unchanged name keeps its
    // original variant.
    if (name.size() != length) value = Variant(name);
  }
  ResolveName(name, static_cast<int>(FindBuiltInName(name)), args, argCount, isChild, value);
}

void TDataImportBaseComponent::ResolveName(const AnsiString& name, int builtInName,
                                           std::span<const Variant> args, int argCount,
                                           bool isChild, Variant& value) {
  const auto builtIn = static_cast<BuiltInName>(builtInName);
  // Arguments the call did not get count as empty values.
  auto arg = [&args](size_t index) { return index < args.size() ? args[index] : Variant(); };
  // LOOKUP needs four arguments and SUBSTITUTE three. With fewer, the name falls through the chain
  // and is resolved as an ordinary parameter or source name.
  if (builtIn == BuiltInName::Lookup && argCount >= 4) {
    const Variant lookupArgs[4] = {arg(0), arg(1), arg(2), arg(3)};
    ResolveLookup(lookupArgs, value);
  } else if (builtIn == BuiltInName::Substitute && argCount >= 3) {
    // Example: SUBSTITUTE(A, "a;b", "x;y") with A equal to b gives y. A key not in the list gives
    // Null. ExtractToken consumes both lists in step.
    value = Null();
    const AnsiString key = VarToStr(arg(0));
    AnsiString from = VarToStr(arg(1)), to = VarToStr(arg(2));
    while (!from.empty()) {
      AnsiString fromItem = ExtractToken(";", from, false);
      AnsiString toItem = ExtractToken(";", to, false);
      if (fromItem == key) {
        value = Variant(toItem);
        break;
      }
    }
  } else if (builtIn == BuiltInName::TotalCount) {
    value = Variant(static_cast<std::int32_t>(statistic_->TotalCount));
  } else if (builtIn == BuiltInName::TotalImported) {
    value = Variant(static_cast<std::int32_t>(statistic_->TotalImported));
  } else if (builtIn == BuiltInName::TotalAdded) {
    value = Variant(static_cast<std::int32_t>(statistic_->TotalAdded));
  } else if (builtIn == BuiltInName::TotalDeleted) {
    value = Variant(static_cast<std::int32_t>(statistic_->TotalDeleted));
  } else if (builtIn == BuiltInName::TotalUpdated) {
    value = Variant(static_cast<std::int32_t>(statistic_->TotalUpdated));
  } else if (builtIn == BuiltInName::ErrorCount) {
    value = Variant(static_cast<std::int32_t>(statistic_->TotalErrors));
  } else if (builtIn == BuiltInName::TotalSkipped) {
    value = Variant(static_cast<std::int32_t>(statistic_->TotalSkipped));
  } else {
    // A parameter of the same name wins over a source column.
    if (TSMIParameter* parameter = parameters_->ParamByName(name))
      value = parameter->Value;
    else
      GetSourceValue(name, value);
    // The handler sees the field being filled, or nullptr when no field is current.
    if (OnParsedValue.Assigned()) OnParsedValue(this, FieldAt(CurrentFieldIndex), value);
  }
  // Every branch, built-in values included, goes through trimming, the emptiness test and the
  // field conversion.
  FinishResolvedValue(isChild, value);
}

void TDataImportBaseComponent::FinishResolvedValue(bool isChild, Variant& value) {
  // Only text values are trimmed, as set by TrimSpaces. Any mode other than right or left trims
  // both sides.
  if (value.IsString() && TrimSpaces != tsNoTrim) {
    AnsiString text = VarToStr(value);
    switch (TrimSpaces) {
    case tsTrimRight:
      text = TrimRight(text);
      break;
    case tsTrimLeft:
      text = TrimLeft(text);
      break;
    default:
      text = Trim(text);
      break;
    }
    value = Variant(text);
  }
  // An empty text after trimming becomes Null, and no conversion follows.
  if (HasEmptyText(value)) {
    value = Null();
    return;
  }
  // Function arguments (isChild) and evaluations with no current field are left unconverted.
  if (isChild || CurrentFieldIndex == -1) return;
  TField* field = FieldAt(CurrentFieldIndex);
  if (field == nullptr) return;
  // A text field takes every value as it is but the texts of a few forms (see ConvertForField).
  const TFieldType type = field->DataType();
  // For a text field, only a text bound for a memo or blob, or one starting with "[CDATA[", goes
  // on to ConvertForField.
  if (IsTextType(type) &&
      (!value.IsString() || (!IsBlobType(type) && !TextValueStartsWith(value, "[CDATA["))))
    return;
  try {
    // A conversion that raises leaves the value as far as it got, and the row goes on.
    ConvertForField(field, value);
  } catch (const Exception&) {
    // The value stays as far as it was converted.
  }
}

void TDataImportBaseComponent::ConvertForField(TField* field, Variant& value) {
  const TFieldType type = field->DataType();
  const AnsiString& fieldName = field->FieldName();
  if (TextValueStartsWith(value, "[CDATA[")) {
    AnsiString text = VarToStr(value);
    // Example: "[CDATA[abc]]" (12 characters) keeps 3 characters from position 8, which gives
    // "abc".
    text = Copy(text, 8, static_cast<int>(text.size()) - 9);
    // With encoded blobs, the unwrapped text is Base64-decoded as well.
    if (EncodedBLOBs()) text = Base64Decode(text);
    value = Variant(text);
  } else if (value.IsString() && IsBlobType(type) && EncodedBLOBs()) {
    value = Variant(Base64Decode(VarToStr(value)));
  }
  // Text fields take the unwrapped or decoded text as it is.
  if (IsTextType(type)) return;

  if (IsIntegerType(type)) {
    // The resolver is always called by the parser here, so a number text stays text (the
    // field converts it); only blanks and the field's own name become 0.
    if (value.IsString()) {
      // A blank text or the field's own name becomes 0. Any other text is left for the field to
      // convert.
      const AnsiString text = VarToStr(value);
      if (Trim(text).empty() || AnsiSameText(text, fieldName)) value = Variant(std::int32_t(0));
    }
  } else if (IsFloatType(type)) {
    if (!value.IsString()) return;
    AnsiString text = VarToStr(value);
    if (Trim(text).empty() || AnsiSameText(text, fieldName)) {
      value = Variant(std::int32_t(0));
      return;
    }
    // Example: decimal ',', thousand '.' and currency "$": "$1.234,50" loses the points to give
    // "$1234,50", then the first "$" to give "1234,50", and is read as 1234.5. The guard restores
    // the global separator afterwards.
    const AnsiChar decimal = dataFormats_->DecimalSeparator;
    FormatSettingsGuard guard;
    if (decimal != 0) FormatSettings().DecimalSeparator = decimal;
    if (dataFormats_->ThousandSeparator != 0)
      text.erase(std::remove(text.begin(), text.end(), dataFormats_->ThousandSeparator),
                 text.end());
    if (!dataFormats_->CurrencyString.empty()) {
      size_t at = text.find(dataFormats_->CurrencyString);
      if (at != AnsiString::npos) text.erase(at, dataFormats_->CurrencyString.size());
    }
    // After the separators are removed, the field's own name gives 0 and "NULL" gives Null.
    if (AnsiSameText(text, fieldName)) {
      value = Variant(std::int32_t(0));
    } else if (SameText(text, "NULL")) {
      value = Null();
    } else {
      // A text starting with the decimal separator gets a leading zero, so ",5" becomes "0,5".
      if (!text.empty() && text[0] == FormatSettings().DecimalSeparator) text = "0" + text;
      // A text that is still not a number stays text, and the field decides what to do with it.
      if (IsNumberText(text))
        value = Variant(StrToFloat(Trim(text)));
      else
        value = Variant(text);
    }
  } else if (type == ftDate || type == ftDateTime || type == ftTimeStamp) {
    if (!value.IsString()) return;
    // Dates use the pattern from DateTimeFormatText. A blank or own-name text becomes Null.
    const AnsiString text = VarToStr(value);
    if (Trim(text).empty() || AnsiSameText(text, fieldName)) {
      value = Null();
      return;
    }
    TDateTime parsed = ParseDateTimeText(text, DateTimeFormatText(), dataFormats_->DateSeparator,
                                         dataFormats_->TimeSeparator);
    // A parse result of 0 leaves the text unchanged.
    if (parsed != 0) value = Variant::FromDate(parsed);
  } else if (type == ftTime) {
    if (!value.IsString()) return;
    const AnsiString text = VarToStr(value);
    // For time fields, a blank or own-name text becomes 0, not Null as for dates.
    if (Trim(text).empty() || AnsiSameText(text, fieldName)) {
      value = Variant(std::int32_t(0));
      return;
    }
    TDateTime parsed = ParseDateTimeText(text, TimeFormatText(), dataFormats_->DateSeparator,
                                         dataFormats_->TimeSeparator);
    if (parsed != 0) value = Variant::FromDate(parsed);
  } else if (type == ftBoolean) {
    // The comparison is exact, letter case included. "-1" becomes Null, and any text not
    // recognised keeps its value.
    const AnsiString text = VarToStr(value);
    if (text == dataFormats_->BooleanTrue || text == "1" || text == "T" || text == "Y")
      value = Variant(true);
    else if (text == dataFormats_->BooleanFalse || text == "0" || text == "F" || text == "N")
      value = Variant(false);
    else if (text == "-1")
      value = Null();
  }
}

// ---- specification files -----------------------------------------------------------------------

void TDataImportBaseComponent::WriteSpecificationText(AnsiString& text,
                                                      const AnsiString& specName) {
  // The text is INI-like, with the sections Common, Mappings, Text, DataFormat and Condition.
  // Enumerations are written as integers and characters through HexText.
  AddLine(text, "[Common]");
  AddLine(text, "App=" + ImportUserInterface().ApplicationTitle());
  AddLine(text, "Description=DataImport: specification");
  AddLine(text, "Specification=" + specName);
  AddLine(text, "TableName=" + TableName);
  AddLine(text, "DatasetKeys=" + DatasetKeys);
  AddLine(text, "Mode=" + IntToStr(static_cast<std::int32_t>(Mode)));
  // The table type is written as its name, which LoadSpecification turns back with
  // TableTypeFromName.
  AddLine(text, "TableType=" + TableTypeName(TableType));
  AddLine(text, "SourceFileName=" + sourceFileName_);
  AddLine(text, "CharacterSet=" + IntToStr(static_cast<std::int32_t>(CharacterSet)));
  AddLine(text, "CommitCount=" + IntToStr(static_cast<std::int32_t>(CommitCount)));
  AddLine(text, "[Mappings]");
  AddLine(text, "Count=" + IntToStr(static_cast<std::int32_t>(mappings_->Count())));
  for (int i = 0; i < mappings_->Count(); ++i)
    AddLine(text, "Map" + IntToStr(static_cast<std::int32_t>(i)) + "=" + mappings_->Strings(i));
  AddLine(text, "[Text]");
  AddLine(text, "FieldDelimiter=" + HexOfChar(fieldDelimiter_));
  AddLine(text, "TextQualifier=" + HexOfChar(textQualifier_));
  AddLine(text, "RecordSeparator=" + HexText(recordSeparator_, true));
  AddLine(text, "Fixed=" + BoolText(fixedWidth_));
  AddLine(text, "TrimSpaces=" + IntToStr(static_cast<std::int32_t>(TrimSpaces)));
  AddLine(text, "RowFirst=" + IntToStr(static_cast<std::int32_t>(rowFirst_)));
  AddLine(text, "RowLast=" + IntToStr(static_cast<std::int32_t>(rowLast_)));
  AddLine(text, "RowFieldNames=" + IntToStr(static_cast<std::int32_t>(rowFieldNames_)));
  const TSMIDataFormats& formats = *dataFormats_;
  AddLine(text, "[DataFormat]");
  AddLine(text, "DateOrder=" + IntToStr(static_cast<std::int32_t>(formats.DateOrder)));
  AddLine(text, "DateSeparator=" + HexOfChar(formats.DateSeparator));
  AddLine(text, "TimeSeparator=" + HexOfChar(formats.TimeSeparator));
  AddLine(text, "ThousandSeparator=" + HexOfChar(formats.ThousandSeparator));
  AddLine(text, "DecimalSeparator=" + HexOfChar(formats.DecimalSeparator));
  AddLine(text, "CurrencyString=" + formats.CurrencyString);
  AddLine(text, "FourDigitYear=" + BoolText(formats.FourDigitYear));
  AddLine(text, "LeadingZerosInDate=" + BoolText(formats.LeadingZerosInDate));
  AddLine(text, "CustomDateTimeFormat=" + formats.CustomDateTimeFormat);
  AddLine(text, "BooleanTrue=" + formats.BooleanTrue);
  AddLine(text, "BooleanFalse=" + formats.BooleanFalse);
  AddLine(text, "UseRegionalSettings=" + BoolText(formats.UseRegionalSettings));
  AddLine(text, "[Condition]");
  AddLine(text, "LoadWhen=" + loadCondition_->LoadWhen);
  AddLine(text, "SkipIf=" + loadCondition_->SkipIf);
}

void TDataImportBaseComponent::SaveSpecification(TStream& stream, const AnsiString& specName) {
  AnsiString text;
  WriteSpecificationText(text, specName);
  // The whole specification text is built first and then written to the stream in one call.
  stream.WriteString(text);
}

void TDataImportBaseComponent::LoadSpecification(TStrings* lines) {
  // The first line with the name wins, wherever it stands.
  auto value = [lines](const char* name) { return lines->Values(name); };
  // A number outside an enumeration's range keeps the current value as well.
  auto integer = [&value](const char* name, auto& target, int last = INT32_MAX) {
    // A value that does not parse keeps the current setting. Enumerations must also lie between 0
    // and last, while plain integers take any parsed number.
    std::int32_t number = 0;
    if (TryStrToInt(value(name), number) &&
        (!std::is_enum_v<std::remove_reference_t<decltype(target)>> ||
         (number >= 0 && number <= last)))
      target = static_cast<std::remove_reference_t<decltype(target)>>(number);
  };
  // A flag that is missing loads as false, unlike integers and characters, which keep their
  // current value.
  auto flag = [&value](const char* name) { return value(name) == "1"; };
  auto character = [&value](const char* name, AnsiChar& target) {
    AnsiString decoded = HexText(value(name), false);
    // An empty or undecodable value keeps the current character.
    if (!decoded.empty()) target = decoded[0];
  };

  // Text settings are always replaced, and a missing line gives an empty text.
  DatasetKeys = value("DatasetKeys");
  TableName = value("TableName");
  sourceFileName_ = value("SourceFileName");
  integer("Mode", Mode, imAppendNewOnly);
  integer("CharacterSet", CharacterSet, csiMIXEDUTF8ANSI);
  integer("CommitCount", CommitCount);
  integer("TrimSpaces", TrimSpaces, tsTrimLeftRight);
  integer("RowFirst", rowFirst_);
  integer("RowLast", rowLast_);
  integer("RowFieldNames", rowFieldNames_);
  // An unknown or missing type name gives teNone.
  TableType = TableTypeFromName(value("TableType"));

  mappings_->Clear();
  for (int i = 0;; ++i) {
    AnsiString line = value(("Map" + IntToStr(static_cast<std::int32_t>(i))).c_str());
    if (line.empty()) break;
    // A mapping line of exactly " = " is skipped without ending the scan.
    if (line == " = ") continue;
    mappings_->Add(line);
  }

  character("FieldDelimiter", fieldDelimiter_);
  character("TextQualifier", textQualifier_);
  // The record separator is decoded as a whole text. A missing line leaves it with whatever
  // HexText returns for an empty value.
  recordSeparator_ = HexText(value("RecordSeparator"), false);
  fixedWidth_ = flag("Fixed");

  TSMIDataFormats& formats = *dataFormats_;
  // DateOrder must lie within 0 to doMYD, or the current order is kept.
  integer("DateOrder", formats.DateOrder, doMYD);
  character("DateSeparator", formats.DateSeparator);
  character("TimeSeparator", formats.TimeSeparator);
  character("ThousandSeparator", formats.ThousandSeparator);
  character("DecimalSeparator", formats.DecimalSeparator);
  formats.CurrencyString = value("CurrencyString");
  formats.FourDigitYear = flag("FourDigitYear");
  formats.LeadingZerosInDate = flag("LeadingZerosInDate");
  formats.CustomDateTimeFormat = value("CustomDateTimeFormat");
  formats.BooleanTrue = value("BooleanTrue");
  formats.BooleanFalse = value("BooleanFalse");
  formats.UseRegionalSettings = flag("UseRegionalSettings");

  // Both conditions are replaced, and a missing line gives an empty condition, which FetchRow does
  // not evaluate.
  loadCondition_->LoadWhen = value("LoadWhen");
  loadCondition_->SkipIf = value("SkipIf");
}

/*
 * Keeps a process-wide registry of script grammars by name and converts between literal text,
 * variants and format argument records. The four built-in grammars are registered the first time
 * the registry is used. AddLanguageGrammar replaces or appends a grammar and bumps a revision
 * counter, so callers can tell the registry changed. LiteralToVariant reads quoted text, decimal
 * or '$' hexadecimal integers, and floats; VariantToVarRecArray and VarRecToVariant map values to
 * and from format arguments; PosTextToPoint reads "line:column" text.
 */
#include "script/fs_itools.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/VariantKinds.h"
#include "script/fs_ibasic.h"
#include "script/fs_icpp.h"
#include "script/fs_ijs.h"
#include "script/fs_ipascal.h"

#include <memory>

namespace {

// A built-in grammar is read where the library holds it; an entered one is kept in stored.
struct LanguageEntry {
  AnsiString name;
  std::string_view grammar;
  AnsiString stored;
  void Store(const AnsiString& text) {
    stored = text;
    // stored is assigned before grammar points at it; because entries are held by unique_ptr, the
    // view stays valid when the vector grows.
    grammar = stored;
  }
};

// Process-wide, built on first use so that the four grammars are present whatever the order in
// which the library's objects are initialised.
std::vector<std::unique_ptr<LanguageEntry>>& Registry() {
  static std::vector<std::unique_ptr<LanguageEntry>> registry = [] {
    std::vector<std::unique_ptr<LanguageEntry>> entries;
    auto add = [&](const char* name, std::string_view text) {
      entries.push_back(std::make_unique<LanguageEntry>(LanguageEntry{AnsiString(name), text, {}}));
    };
    add("PascalScript", PascalScriptGrammar());
    add("C++Script", CppScriptGrammar());
    add("JScript", JScriptGrammar());
    add("BasicScript", BasicScriptGrammar());
    return entries;
  }();
  return registry;
}

// Goes up on every AddLanguageGrammar, even when the same text is stored again.
std::uint64_t revision = 1;

LanguageEntry* FindEntry(std::string_view name) {
  // Names are compared case-insensitively, so "pascalscript" finds PascalScript.
  for (auto& entry : Registry())
    if (AnsiSameText(entry->name, name)) return entry.get();
  return nullptr;
}

// Accepts an optional sign, an optional '$' and then digits only; "1.5", "1e3" or a bare "$"
// return false, leaving the caller to try a float.
bool ParseInt64Literal(const AnsiString& text, std::int64_t& value, bool& hex) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  if (i >= text.size()) return false;
  std::uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return false;
    }
    const unsigned base = hex ? 16 : 10;
    // Rejects any digit that would push magnitude * base + digit past the 64-bit unsigned maximum.
    if (magnitude > (UINT64_MAX - digit) / base) return false;
    magnitude = magnitude * base + digit;
  }
  if (hex) {
    // Hexadecimal literals are bit patterns: $FFFFFFFFFFFFFFFF is -1.
    value = static_cast<std::int64_t>(magnitude);
    if (negative) value = -value;
    return true;
  }
  // A negative decimal may reach 2^63, so "-9223372036854775808" is accepted.
  if (magnitude > static_cast<std::uint64_t>(INT64_MAX) + (negative ? 1 : 0)) return false;
  value =
      negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

} // namespace

std::uint64_t LanguageRegistryRevision() {
  return revision;
}

void AddLanguageGrammar(const AnsiString& name, const AnsiString& grammar) {
  ++revision;
  LanguageEntry* entry = FindEntry(name);
  if (entry == nullptr) {
    // A new name is appended after the built-ins, so LanguageNames lists the built-ins first.
    entry = Registry().emplace_back(std::make_unique<LanguageEntry>()).get();
    entry->name = name;
  }
  // A built-in name given here gets its grammar replaced by the stored text.
  entry->Store(grammar);
}

std::string_view LanguageGrammarByName(const AnsiString& name) {
  if (LanguageEntry* entry = FindEntry(name)) return entry->grammar;
  AnsiString message(SLangNotFound);
  // The name is put in place of the "%s" in the message text.
  message.replace(message.find("%s"), 2, name);
  throw Exception(message);
}

std::vector<AnsiString> LanguageNames() {
  std::vector<AnsiString> names;
  for (auto& entry : Registry())
    names.push_back(entry->name);
  return names;
}

Variant LiteralToVariant(const AnsiString& text) {
  if (text.empty()) return Null();
  if (text[0] == '\'') {
    // The first and last characters are stripped: "'abc'" gives "abc", a lone quote gives an empty
    // string, and doubled quotes inside stay doubled.
    if (text.size() < 2) return Variant(AnsiString());
    return Variant(text.substr(1, text.size() - 2));
  }
  std::int64_t value;
  bool hex;
  if (ParseInt64Literal(text, value, hex)) {
    // "$FFFFFFFF" parses to 4294967295 and becomes -1, while the decimal "3000000000" becomes a
    // double.
    if (value >= INT32_MIN && value <= INT32_MAX) return Variant(static_cast<std::int32_t>(value));
    // A hexadecimal literal of up to 32 bits keeps its bit pattern ($FFFFFFFF is -1); any other
    // literal beyond 32 bits becomes a float instead of silently losing its high bits.
    if (hex && value > 0 && value <= static_cast<std::int64_t>(UINT32_MAX))
      return Variant(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
    return Variant(static_cast<double>(value));
  }
  AnsiString number = text;
  const char separator = FormatSettings().DecimalSeparator;
  // Literals use '.', which is swapped for the locale's separator before StrToFloat: with ',' as
  // separator, "1.5" is read as "1,5".
  if (separator != '.') {
    std::size_t dot = number.find('.');
    if (dot != AnsiString::npos) number[dot] = separator;
  }
  return Variant(StrToFloat(number));
}

Variant VarRecToVariant(const TVarRec& arg) {
  switch (arg.VType) {
  case vtInteger:
  // An object record is returned as its integer field.
  case vtObject:
    return Variant(arg.VInteger);
  case vtBoolean:
    return Variant(arg.VBoolean);
  case vtChar:
    return Variant(arg.VChar);
  case vtExtended:
    return Variant(arg.VExtended);
  case vtCurrency:
    return Variant(arg.VCurrency.ToDouble());
  case vtString:
  case vtAnsiString:
    return Variant(arg.VString);
  case vtVariant:
    // A record with no variant pointer gives an Empty variant.
    return arg.VVariant ? *arg.VVariant : Variant();
  default:
    return Null();
  }
}

std::vector<TVarRec> VariantToVarRecArray(const Variant& values) {
  std::vector<TVarRec> args;
  if (!values.IsArray()) return args;
  const std::int32_t high = VarArrayHighBound(values, 1);
  // Elements are read from index 0 up to the first dimension's high bound.
  for (std::int32_t i = 0; i <= high; ++i) {
    Variant v = values.GetElement({i});
    TVarRec rec;
    const std::uint16_t type = v.Type();
    if (IsIntegerKind(type)) {
      // Every integer kind is an integer record (a Word or Int64 element is no 0); one beyond
      // 32 bits keeps its 64 bits.
      const std::int64_t n = v.AsInt64();
      if (n >= INT32_MIN && n <= INT32_MAX)
        rec = TVarRec(static_cast<std::int32_t>(n));
      else
        rec = TVarRec(n);
    } else if (IsFloatKind(type) || type == varCurrency || type == varDate) {
      rec = TVarRec(v.AsDouble());
    } else if (IsStringKind(type)) {
      // The texts are not cut to 255 characters: a long text formatted with %s stays whole.
      rec.VType = vtString;
      rec.VString = v.AsString();
    } else if (type == varBoolean) {
      rec = TVarRec(v.AsBoolean());
    } else if (v.IsArray()) {
      rec.VType = vtVariant;
      // A nested array is kept whole behind a shared pointer as a variant record.
      rec.VVariant = std::make_shared<const Variant>(v);
    } else {
      // Any other kind, such as Null or Empty, becomes the Integer 0.
      rec = TVarRec(std::int32_t(0));
    }
    args.push_back(std::move(rec));
  }
  return args;
}

void FreeVarRecArray(std::vector<TVarRec>& args) {
  args.clear();
  // Clearing and then shrinking gives back the vector's memory, not just its contents.
  args.shrink_to_fit();
}

TPoint PosTextToPoint(const AnsiString& posText) {
  if (posText.empty()) return TPoint{0, 0};
  // "12:5" gives Y = 12 and X = 5; without a colon the whole text is taken as the column.
  std::size_t colon = posText.find(':');
  AnsiString line = colon == AnsiString::npos ? AnsiString() : posText.substr(0, colon);
  AnsiString col = colon == AnsiString::npos ? posText : posText.substr(colon + 1);
  TPoint point;
  point.Y = StrToInt(line);
  point.X = StrToInt(col);
  return point;
}

#pragma once
// One name table per enumeration: the value names by ordinal and the type name under which
// published properties, script declarations and stores know the enumeration. Each table is
// defined once, next to its enum, and everybody who spells a value name reads it from there:
//
//   enum TAlign { alNone, alTop, ... };
//   inline constexpr TEnumNames<TAlign> kAlignNames{"TAlign", "alNone, alTop, ..."};
//
//   c.Property("Align", &T::Align, &T::SetAlign, kAlignNames);   // published property
//   script.DeclareScriptEnum(kAlignNames);                        // script constants
//
// The names are kept as the comma list the script engine declares, so a table costs one literal
// and stays usable in constant expressions. A table of a set's member enumeration carries the
// set's type name ("TAnchors" for TAnchorKind), since that is the name that is published.
#include "platform/rtl/Strings.h"

#include <cstddef>
#include <string_view>
#include <vector>

template <class E> class TEnumNames {
public:
  using Enum = E;

  constexpr TEnumNames(std::string_view typeName, std::string_view list) noexcept
      : typeName_(typeName), list_(list) {}

  constexpr std::string_view TypeName() const noexcept { return typeName_; }
  // "a, b, c": the names by ordinal, as DeclareScriptEnum takes them.
  constexpr std::string_view List() const noexcept { return list_; }

  constexpr int Count() const noexcept {
    if (list_.empty()) return 0;
    int count = 1;
    for (char ch : list_)
      if (ch == ',') ++count;
    return count;
  }

  // The name of an ordinal, empty when out of range.
  constexpr std::string_view Name(int ordinal) const noexcept {
    if (ordinal < 0) return {};
    std::size_t start = 0;
    for (int i = 0; i < ordinal; ++i) {
      start = list_.find(',', start);
      if (start == std::string_view::npos) return {};
      ++start;
    }
    std::size_t end = list_.find(',', start);
    return Trimmed(list_.substr(start, end == std::string_view::npos ? end : end - start));
  }
  constexpr std::string_view Name(E value) const noexcept { return Name(static_cast<int>(value)); }

  // The ordinal of a name (ASCII case-insensitive, as the platform compares identifiers), -1
  // when unknown.
  int Value(std::string_view name) const {
    for (int i = 0, count = Count(); i < count; ++i)
      if (SameText(Name(i), name)) return i;
    return -1;
  }

  std::vector<AnsiString> Names() const {
    std::vector<AnsiString> names;
    for (int i = 0, count = Count(); i < count; ++i)
      names.emplace_back(Name(i));
    return names;
  }

  // The first count names: for a declaration that stops before the enumeration's last values.
  constexpr TEnumNames First(int count) const noexcept {
    if (count <= 0) return TEnumNames(typeName_, std::string_view());
    std::size_t end = 0;
    for (std::size_t from = 0; count > 0; --count, from = end + 1) {
      end = list_.find(',', from);
      if (end == std::string_view::npos) return *this;
    }
    return TEnumNames(typeName_, list_.substr(0, end));
  }
  // The same names published under another type name (an alias such as TLeftRight).
  constexpr TEnumNames As(std::string_view typeName) const noexcept {
    return TEnumNames(typeName, list_);
  }

private:
  static constexpr std::string_view Trimmed(std::string_view s) noexcept {
    while (!s.empty() && s.front() == ' ')
      s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
      s.remove_suffix(1);
    return s;
  }

  std::string_view typeName_;
  std::string_view list_;
};

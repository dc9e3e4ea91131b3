#pragma once
// String lists: the abstract TStrings with the platform's text, name=value and delimited-text
// rules, and TStringList (optionally sorted, with objects, change events).
//
// Rules kept from the platform:
//   - Text joins every line with CR LF after it (the last one included); setting Text splits at
//     CR, LF or CR LF.
//   - Names/Values/IndexOfName: the name is the part before the first NameValueSeparator ("="),
//     lines without one have no name; the first matching line wins; names are compared with
//     CompareStrings (the locale-aware rule: AnsiCompareText, or AnsiCompareStr when a
//     TStringList is CaseSensitive). Setting an empty value deletes the line.
//   - DelimitedText / CommaText: items that contain a blank (any byte up to " "), the quote
//     character or the delimiter are quoted; reading splits at the delimiter and also at blanks
//     outside quotes, skips blanks around items, and a delimiter as the very last character
//     adds an empty item.
//   - Index errors raise EStringListError "Der Index der Liste überschreitet das Maximum (%d)".
#include "platform/rtl/Objects.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

class TStream;

enum TDuplicates { dupIgnore, dupAccept, dupError };
inline constexpr TEnumNames<TDuplicates> kDuplicatesNames{"TDuplicates",
                                                          "dupIgnore, dupAccept, dupError"};

class TStrings : public TPersistent {
  RP_DECLARE_CLASS(TStrings)
public:
  TStrings() = default;

  // ---- what a descendant provides ----
  virtual AnsiString Get(int index) const = 0;
  virtual int GetCount() const = 0;
  virtual void Clear() = 0;
  virtual void Delete(int index) = 0;
  virtual void Insert(int index, const AnsiString& s) = 0;
  // Default: delete and insert again with the same object.
  virtual void Put(int index, const AnsiString& s);
  virtual TObject* GetObject(int index) const;
  virtual void PutObject(int index, TObject* object);
  virtual int GetCapacity() const { return GetCount(); }
  virtual void SetCapacity(int) {}
  virtual AnsiString GetTextStr() const;
  virtual void SetTextStr(const AnsiString& value);
  // -1, 0 or 1; the locale-aware comparison without regard to case.
  virtual int CompareStrings(std::string_view s1, std::string_view s2) const;

  // ---- operations ----
  virtual int Add(const AnsiString& s);
  virtual int AddObject(const AnsiString& s, TObject* object);
  void Append(const AnsiString& s) { Add(s); }
  virtual void AddStrings(TStrings* strings);
  // From another TStrings: its lines and objects, delimiter, quote character and name-value
  // separator.
  void Assign(TPersistent* source) override;
  void BeginUpdate();
  void EndUpdate();
  // Same count and byte-equal lines.
  bool Equals(TStrings* strings) const;
  virtual void Exchange(int index1, int index2);
  virtual int IndexOf(const AnsiString& s) const;
  virtual int IndexOfName(const AnsiString& name) const;
  virtual int IndexOfObject(TObject* object) const;
  virtual void InsertObject(int index, const AnsiString& s, TObject* object);
  // Both indexes are checked before anything changes.
  virtual void Move(int curIndex, int newIndex);
  // Files by the system's path (Files.h); the bytes are taken as they are (1252).
  virtual void LoadFromFile(const AnsiString& fileName);
  virtual void LoadFromStream(TStream& stream);
  virtual void SaveToFile(const AnsiString& fileName) const;
  virtual void SaveToStream(TStream& stream) const;

  // ---- properties ----
  int Count() const { return GetCount(); }
  AnsiString Strings(int index) const { return Get(index); }
  void SetStrings(int index, const AnsiString& s) { Put(index, s); }
  AnsiString operator[](int index) const { return Get(index); }
  TObject* Objects(int index) const { return GetObject(index); }
  void SetObjects(int index, TObject* object) { PutObject(index, object); }
  int Capacity() const { return GetCapacity(); }
  AnsiString Names(int index) const;
  AnsiString Values(const AnsiString& name) const;
  virtual void SetValues(const AnsiString& name, const AnsiString& value);
  // The part after the first separator; empty for a line without one.
  AnsiString ValueFromIndex(int index) const;
  void SetValueFromIndex(int index, const AnsiString& value);
  AnsiString Text() const { return GetTextStr(); }
  void SetText(const AnsiString& value) { SetTextStr(value); }
  AnsiString CommaText() const;
  void SetCommaText(const AnsiString& value);
  AnsiString DelimitedText() const;
  void SetDelimitedText(const AnsiString& value);
  AnsiChar Delimiter() const { return delimiter_; }
  void SetDelimiter(AnsiChar value) { delimiter_ = value; }
  AnsiChar QuoteChar() const { return quoteChar_; }
  void SetQuoteChar(AnsiChar value) { quoteChar_ = value; }
  AnsiChar NameValueSeparator() const { return nameValueSeparator_; }
  void SetNameValueSeparator(AnsiChar value) { nameValueSeparator_ = value; }
  int UpdateCount() const { return updateCount_; }

  [[noreturn]] static void Error(const AnsiString& message, int data);

protected:
  // Called with true when the first BeginUpdate starts and false when the last EndUpdate ends.
  virtual void SetUpdateState(bool updating);
  // The name part of a line (empty when it has no separator).
  AnsiString ExtractName(std::string_view s) const;

private:
  AnsiString DelimitedTextWith(AnsiChar delimiter, AnsiChar quote) const;
  void SetDelimitedTextWith(const AnsiString& value, AnsiChar delimiter, AnsiChar quote);

  AnsiChar delimiter_ = ',';
  AnsiChar quoteChar_ = '"';
  AnsiChar nameValueSeparator_ = '=';
  int updateCount_ = 0;
};

class TStringList;
// Negative when the line at index1 sorts before the one at index2.
using TStringListSortCompare = std::function<int(TStringList* list, int index1, int index2)>;

class TStringList : public TStrings {
  RP_DECLARE_CLASS(TStringList)
public:
  TStringList() = default;
  ~TStringList() override;

  // Sorted: inserted at its sorted place; an equal line already there is handled by Duplicates
  // (dupIgnore: nothing added, its index returned; dupError: EStringListError "Stringliste
  // lässt keine Duplikate zu"; dupAccept: inserted before the equal lines).
  int Add(const AnsiString& s) override;
  int AddObject(const AnsiString& s, TObject* object) override;
  void Clear() override;
  void Delete(int index) override;
  void Exchange(int index1, int index2) override;
  // Binary search by CompareStrings (meaningful on a sorted list): true when found; index is the
  // first equal line with dupAccept, else an equal line, or the insertion place when absent.
  virtual bool Find(const AnsiString& s, int& index) const;
  int IndexOf(const AnsiString& s) const override;
  int IndexOfName(const AnsiString& name) const override;
  // Sorted lists raise EStringListError "Operation bei sortierten Stringlisten nicht erlaubt".
  void Insert(int index, const AnsiString& s) override;
  void InsertObject(int index, const AnsiString& s, TObject* object) override;
  void Move(int curIndex, int newIndex) override;
  // On a sorted list the line name=value is added at (or moved to) its sorted place.
  void SetValues(const AnsiString& name, const AnsiString& value) override;
  // Sorts an unsorted list (the platform's quicksort); does nothing on a sorted one.
  virtual void Sort();
  virtual void CustomSort(const TStringListSortCompare& compare);

  AnsiString Get(int index) const override;
  // The line without a copy; valid until the list changes.
  const AnsiString& StringRef(int index) const;
  int GetCount() const override { return static_cast<int>(order_.size()); }
  TObject* GetObject(int index) const override;
  void Put(int index, const AnsiString& s) override;
  void PutObject(int index, TObject* object) override;
  int GetCapacity() const override { return capacity_; }
  void SetCapacity(int newCapacity) override;
  AnsiString GetTextStr() const override;
  int CompareStrings(std::string_view s1, std::string_view s2) const override;

  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates value) { duplicates_ = value; }
  bool Sorted() const { return sorted_; }
  void SetSorted(bool value);
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool value);

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

protected:
  virtual void Changed();
  virtual void Changing();
  void SetUpdateState(bool updating) override;
  virtual void InsertItem(int index, const AnsiString& s, TObject* object);

private:
  struct Item {
    AnsiString String;
    TObject* Object = nullptr;
  };
  void CheckIndex(int index) const;
  void SortItems(const TStringListSortCompare& compare);
  void ExchangeItems(int index1, int index2);
  void Grow();
  Item& ItemAt(int index) { return pool_[order_[static_cast<std::size_t>(index)]]; }
  const Item& ItemAt(int index) const { return pool_[order_[static_cast<std::size_t>(index)]]; }

  // The lines live in slots of a pool that stay put while the line is in the list; the list's
  // order is a vector of 4-byte slot numbers. Inserting into a large sorted list, deleting,
  // exchanging and sorting thus move small integers instead of strings.
  std::vector<Item> pool_;
  std::vector<std::uint32_t> freeSlots_;
  std::vector<std::uint32_t> order_;
  int capacity_ = 0;
  TDuplicates duplicates_ = dupIgnore;
  bool sorted_ = false;
  bool caseSensitive_ = false;
};

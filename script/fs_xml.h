#pragma once
// The small XML element tree that holds the syntax trees of the script engine, and the index of
// elements that its grammars are compiled from.
// The dialect is elements with an unsplit attribute text and nothing else: character data,
// DOCTYPE and CDATA are not part of it.
#include "platform/rtl/Objects.h"
#include "platform/rtl/Strings.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

class TStream;

// TfsXMLItem::RawProps on an attribute text of its own.
std::uint32_t XmlRawProps(std::string_view attributes, std::span<const std::string_view> names,
                          std::span<std::string_view> values);
// TfsXMLItem::Prop on an attribute text of its own.
AnsiString XmlProp(std::string_view attributes, std::string_view name);

// Both classes belong to the platform's class family so that scripts can hold them.
class TfsXMLItem : public TObject {
  RP_DECLARE_CLASS(TfsXMLItem)
public:
  TfsXMLItem() = default;
  TfsXMLItem(const TfsXMLItem&) = delete;
  TfsXMLItem& operator=(const TfsXMLItem&) = delete;
  // Frees the children first, then leaves the parent's child list.
  ~TfsXMLItem() override;

  int Count() const { return static_cast<int>(items_.size()); }
  TfsXMLItem* Items(int index) const { return items_[static_cast<std::size_t>(index)]; }
  TfsXMLItem* operator[](int index) const { return Items(index); }
  TfsXMLItem* Parent() const { return parent_; }

  TfsXMLItem* Add();
  // Moves an item (from its old parent, if any) to the end of this item's children.
  void AddItem(TfsXMLItem* item);
  void InsertItem(int index, TfsXMLItem* item);
  // Index of the first child named name (locale-aware, case-insensitive), -1 when none.
  int Find(std::string_view name) const;
  // The first child named name; a missing one is appended, so this never returns null.
  TfsXMLItem* FindItem(std::string_view name);
  // One attribute's value, unescaped; empty when absent. A name is found only with one blank
  // before it and `="` right after it.
  AnsiString Prop(std::string_view name) const;
  // True when Prop(name) would find the attribute; value receives the raw (escaped) value.
  bool RawProp(std::string_view name, std::string_view& value) const;
  // RawProp for several names (at most 32) in one pass over the attribute text: bit k of the
  // result tells whether names[k] was found, values[k] receives its raw value.
  std::uint32_t RawProps(std::span<const std::string_view> names,
                         std::span<std::string_view> values) const {
    return XmlRawProps(Text, names, values);
  }
  TfsXMLItem* Root();
  void Clear();
  // Deep copy of item's name, text, data and children (after Clear); a null item only clears.
  void Assign(const TfsXMLItem* item);
  // Takes the item out of this item's children without freeing it.
  void RemoveItem(TfsXMLItem* item);

  std::int32_t Data = 0;
  AnsiString Name;
  // The whole attribute part of the start tag, in escaped form.
  AnsiString Text;

private:
  std::vector<TfsXMLItem*> items_; // owned
  TfsXMLItem* parent_ = nullptr;
};

class TfsXMLDocument : public TObject {
  RP_DECLARE_CLASS(TfsXMLDocument)
public:
  TfsXMLDocument();
  TfsXMLDocument(const TfsXMLDocument&) = delete;
  TfsXMLDocument& operator=(const TfsXMLDocument&) = delete;
  ~TfsXMLDocument() override;

  TfsXMLItem* Root() const { return root_.get(); }
  // Reads from the stream's current position to its end; raises Exception "Invalid file format".
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;
  void LoadFromFile(const AnsiString& fileName);
  void SaveToFile(const AnsiString& fileName) const;
  // Convenience for texts held in memory (grammars, syntax trees of units).
  void LoadFromString(std::string_view text);
  AnsiString SaveToString() const;

private:
  std::unique_ptr<TfsXMLItem> root_;
};

// The elements of a text held in memory, read by the rules of TfsXMLDocument but kept as views
// into the text: for a text walked once and then dropped (a grammar), which so costs no
// allocation per element, name or attribute text.
class TfsXMLIndex {
public:
  static constexpr std::uint32_t kNone = ~std::uint32_t{0};
  struct Element {
    std::string_view name;
    std::string_view text; // the attribute part, escaped
    std::uint32_t firstChild = kNone;
    std::uint32_t next = kNone; // the next sibling
    std::uint32_t count = 0;    // of children
  };

  // The text must outlive the index. Raises Exception "Invalid file format" where
  // TfsXMLDocument::LoadFromString does.
  explicit TfsXMLIndex(std::string_view text);

  // Element 0 is the root.
  const Element& operator[](std::uint32_t index) const { return elements_[index]; }
  std::uint32_t Size() const { return static_cast<std::uint32_t>(elements_.size()); }
  // The first child of parent named name (as TfsXMLItem::Find), kNone when none.
  std::uint32_t Find(std::uint32_t parent, std::string_view name) const;
  // The element and its subtree as an item tree in item (which is cleared first).
  void CopyTo(std::uint32_t index, TfsXMLItem* item) const;

private:
  std::vector<Element> elements_;
};

// The form in which a token text is written into an attribute value, and its inverse.
AnsiString XmlEscape(std::string_view value);
AnsiString XmlUnescape(std::string_view value);

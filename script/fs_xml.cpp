#include "script/fs_xml.h"

#include "platform/rtl/Convert.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kBufferSize = 4096;
// Element nesting the reader accepts; deeper input is treated as malformed so that a hostile file
// cannot exhaust the stack (neither here nor when the tree is freed).
constexpr int kMaxDepth = 10000;

[[noreturn]] void InvalidFormat() {
  throw Exception("Invalid file format");
}

// Pulls bytes from a stream (4,096 at a time) or from a text held in memory.
class TfsXMLReader {
public:
  explicit TfsXMLReader(TStream& stream)
      : stream_(&stream), start_(stream.Position()), size_(stream.Size()) {}
  explicit TfsXMLReader(std::string_view text) : data_(text.data()), fill_(text.size()) {}
  TfsXMLReader(const TfsXMLReader&) = delete;
  TfsXMLReader& operator=(const TfsXMLReader&) = delete;
  ~TfsXMLReader() {
    // The stream continues right after the last character consumed, whatever the buffer held.
    if (stream_) {
      try {
        stream_->SetPosition(start_ + consumed_);
      } catch (...) {
      }
    }
  }

  // Next character, or -1 at the end.
  int Next() {
    if (index_ >= fill_ && !Refill()) return -1;
    ++consumed_;
    return static_cast<unsigned char>(data_[index_++]);
  }

  // Reads one tag into name and attribute text; an empty name at the end of the input. The views
  // stay valid until the next tag is read (for a text in memory, as long as the text).
  void ReadTag(std::string_view& name, std::string_view& text) {
    name = {};
    text = {};
    std::string_view collected;
    for (;;) {
      int c;
      if (!SkipPast('<')) return;
      bool comment = false;
      if (stream_ == nullptr) {
        comment = TakeTagInMemory(collected);
      } else {
        collected_.clear();
        for (;;) {
          c = Next();
          if (c < 0) InvalidFormat();
          if (c == '>') break;
          if (c == '<') InvalidFormat();
          collected_.push_back(static_cast<char>(c));
          if (collected_.size() == 3 && collected_ == "!--") {
            comment = true;
            break;
          }
        }
        collected = collected_;
      }
      if (!comment) break;
      int dashes = 0;
      for (;;) {
        c = Next();
        if (c < 0) return;
        if (c == '-' && dashes < 2) {
          ++dashes;
        } else if (c == '>' && dashes == 2) {
          break;
        } else {
          dashes = 0;
        }
      }
    }
    if (!collected.empty() && collected.back() == ' ') collected.remove_suffix(1);
    const std::size_t blank = collected.find(' ');
    name = collected.substr(0, blank);
    if (blank != std::string_view::npos) text = collected.substr(blank + 1);
  }

  // Reads the root element and everything in it into the tree. Without recursion, so that the
  // nesting limit holds whatever the size of the machine stack.
  template <class Tree> void ReadElements(Tree& tree) {
    using Handle = typename Tree::Handle;
    std::vector<Handle> open; // the elements whose children are being read, outermost first
    for (;;) {
      if (open.size() > static_cast<std::size_t>(kMaxDepth)) InvalidFormat();
      std::string_view name, text;
      ReadTag(name, text);
      lastTag_ = name;
      const bool end = name.empty() || name[0] == '/';
      if (end && !open.empty()) {
        // A document that stops before its closing tags is accepted. The element's own name is
        // asked for, as the view read with its start tag may be gone by now.
        const std::string_view own = tree.Name(open.back());
        if (!lastTag_.empty() &&
            !(lastTag_.size() == own.size() + 1 && AnsiSameText(lastTag_.substr(1), own)))
          InvalidFormat();
        open.pop_back();
        if (open.empty()) return;
        continue;
      }
      bool leaf = end;
      if (!end && name.back() == '/') {
        name.remove_suffix(1);
        leaf = true;
      } else if (!end && !text.empty() && text.back() == '/') {
        text.remove_suffix(1);
        leaf = true;
      }
      // An end marker in place of the root leaves a root of that name.
      const Handle item = tree.Add(open.empty() ? Handle{} : open.back(), name, text);
      if (!leaf) {
        open.push_back(item);
      } else if (open.empty()) {
        return;
      }
    }
  }

private:
  // Consumes up to and including the next wanted character; false (all consumed) when none.
  bool SkipPast(char wanted) {
    for (;;) {
      if (index_ >= fill_ && !Refill()) return false;
      const auto* hit =
          static_cast<const char*>(std::memchr(data_ + index_, wanted, fill_ - index_));
      const std::size_t taken =
          hit == nullptr ? fill_ - index_ : static_cast<std::size_t>(hit - (data_ + index_)) + 1;
      index_ += taken;
      consumed_ += static_cast<std::int64_t>(taken);
      if (hit != nullptr) return true;
    }
  }

  // The rest of a tag when the whole text is in memory, as the character loop in ReadTag reads
  // it: true after "!--" (a comment starts), else the text up to '>' (consumed) in collected.
  bool TakeTagInMemory(std::string_view& collected) {
    const char* from = data_ + index_;
    const std::size_t left = fill_ - index_;
    if (left >= 3 && std::memcmp(from, "!--", 3) == 0) {
      index_ += 3;
      consumed_ += 3;
      return true;
    }
    std::size_t length = 0;
    while (length < left && from[length] != '>' && from[length] != '<')
      ++length;
    if (length == left || from[length] == '<') InvalidFormat();
    collected = std::string_view(from, length);
    index_ += length + 1;
    consumed_ += static_cast<std::int64_t>(length + 1);
    return false;
  }

  bool Refill() {
    if (!stream_) return false;
    std::int64_t left = size_ - (start_ + consumed_);
    if (left <= 0) return false;
    buffer_.resize(kBufferSize);
    std::int64_t got = stream_->Read(buffer_.data(), std::min<std::int64_t>(left, kBufferSize));
    if (got <= 0) return false;
    data_ = buffer_.data();
    fill_ = static_cast<std::size_t>(got);
    index_ = 0;
    return true;
  }

  TStream* stream_ = nullptr;
  std::int64_t start_ = 0;
  std::int64_t size_ = 0;
  std::int64_t consumed_ = 0;
  std::vector<char> buffer_;
  const char* data_ = nullptr;
  std::size_t fill_ = 0;
  std::size_t index_ = 0;
  AnsiString collected_; // a tag read from a stream
  std::string_view lastTag_;
};

// Collects output and hands it to the stream in pieces above 4,096 characters.
class TfsXMLWriter {
public:
  explicit TfsXMLWriter(TStream* stream) : stream_(stream) {}
  void Write(std::string_view s) {
    pending_.append(s);
    if (stream_ && pending_.size() > kBufferSize) Flush();
  }
  void Flush() {
    if (stream_ && !pending_.empty()) {
      stream_->WriteBuffer(pending_.data(), static_cast<std::int64_t>(pending_.size()));
      pending_.clear();
    }
  }
  AnsiString& Pending() { return pending_; }

  void WriteItem(const TfsXMLItem* item) {
    // Depth-first without recursion, so that any tree the reader accepted can be written.
    struct Frame {
      const TfsXMLItem* item;
      int next;
    };
    std::vector<Frame> stack;
    OpenTag(item);
    if (item->Count() == 0) return;
    stack.push_back({item, 0});
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.next < top.item->Count()) {
        const TfsXMLItem* child = top.item->Items(top.next++);
        OpenTag(child);
        if (child->Count() > 0) stack.push_back({child, 0});
      } else {
        Write("</");
        Write(top.item->Name);
        Write(">");
        stack.pop_back();
      }
    }
  }

private:
  void OpenTag(const TfsXMLItem* item) {
    Write("<");
    Write(item->Name);
    if (!item->Text.empty()) {
      if (item->Text[0] != ' ') Write(" ");
      Write(item->Text);
    }
    Write(item->Count() == 0 ? "/>" : ">");
  }

  TStream* stream_;
  AnsiString pending_;
};

// The reader's tree of TfsXMLItem under a given root.
struct ItemTree {
  using Handle = TfsXMLItem*;
  TfsXMLItem* root;
  Handle Add(Handle parent, std::string_view name, std::string_view text) {
    TfsXMLItem* item = parent ? parent->Add() : root;
    item->Name = name;
    item->Text = text;
    return item;
  }
  static std::string_view Name(Handle item) { return item->Name; }
};

template <class Tree> void ReadDocument(TfsXMLReader& reader, Tree& tree) {
  std::string_view name, text;
  reader.ReadTag(name, text);
  if (name.compare(0, 4, "?xml") != 0) InvalidFormat();
  reader.ReadElements(tree);
}

} // namespace

// ---- TfsXMLItem -----------------------------------------------------------------------------

RP_IMPLEMENT_CLASS(TfsXMLItem, TObject) {}

TfsXMLItem::~TfsXMLItem() {
  Clear();
  if (parent_) parent_->RemoveItem(this);
}

TfsXMLItem* TfsXMLItem::Add() {
  auto* item = new TfsXMLItem;
  AddItem(item);
  return item;
}

void TfsXMLItem::AddItem(TfsXMLItem* item) {
  if (item->parent_) item->parent_->RemoveItem(item);
  items_.push_back(item);
  item->parent_ = this;
}

void TfsXMLItem::InsertItem(int index, TfsXMLItem* item) {
  AddItem(item);
  index = std::clamp(index, 0, Count() - 1);
  std::rotate(items_.begin() + index, items_.end() - 1, items_.end());
}

void TfsXMLItem::RemoveItem(TfsXMLItem* item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end()) return;
  items_.erase(it);
  item->parent_ = nullptr;
}

int TfsXMLItem::Find(std::string_view name) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (AnsiSameText(items_[i]->Name, name)) return static_cast<int>(i);
  return -1;
}

TfsXMLItem* TfsXMLItem::FindItem(std::string_view name) {
  int i = Find(name);
  if (i >= 0) return Items(i);
  TfsXMLItem* item = Add();
  item->Name = AnsiString(name);
  return item;
}

bool TfsXMLItem::RawProp(std::string_view name, std::string_view& value) const {
  return RawProps(std::span<const std::string_view>(&name, 1),
                  std::span<std::string_view>(&value, 1)) != 0;
}

AnsiString TfsXMLItem::Prop(std::string_view name) const {
  return XmlProp(Text, name);
}

TfsXMLItem* TfsXMLItem::Root() {
  TfsXMLItem* item = this;
  while (item->parent_)
    item = item->parent_;
  return item;
}

void TfsXMLItem::Clear() {
  std::vector<TfsXMLItem*> items;
  items.swap(items_);
  for (TfsXMLItem* item : items) {
    item->parent_ = nullptr;
    delete item;
  }
}

void TfsXMLItem::Assign(const TfsXMLItem* item) {
  Clear();
  if (!item) return;
  Name = item->Name;
  Text = item->Text;
  Data = item->Data;
  items_.reserve(item->items_.size());
  for (const TfsXMLItem* child : item->items_)
    Add()->Assign(child);
}

// ---- TfsXMLDocument -------------------------------------------------------------------------

TfsXMLDocument::TfsXMLDocument() : root_(std::make_unique<TfsXMLItem>()) {}

RP_IMPLEMENT_CLASS(TfsXMLDocument, TObject) {}

TfsXMLDocument::~TfsXMLDocument() = default;

void TfsXMLDocument::LoadFromStream(TStream& stream) {
  root_->Clear();
  TfsXMLReader reader(stream);
  ItemTree tree{root_.get()};
  ReadDocument(reader, tree);
}

void TfsXMLDocument::LoadFromString(std::string_view text) {
  root_->Clear();
  TfsXMLReader reader(text);
  ItemTree tree{root_.get()};
  ReadDocument(reader, tree);
}

void TfsXMLDocument::SaveToStream(TStream& stream) const {
  TfsXMLWriter writer(&stream);
  writer.Write("<?xml version=\"1.0\"?>");
  writer.WriteItem(root_.get());
  writer.Flush();
}

AnsiString TfsXMLDocument::SaveToString() const {
  TfsXMLWriter writer(nullptr);
  writer.Write("<?xml version=\"1.0\"?>");
  writer.WriteItem(root_.get());
  return std::move(writer.Pending());
}

void TfsXMLDocument::LoadFromFile(const AnsiString& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TfsXMLDocument::SaveToFile(const AnsiString& fileName) const {
  TFileStream stream(fileName, fmCreate);
  SaveToStream(stream);
}

// ---- attribute texts ------------------------------------------------------------------------

std::uint32_t XmlRawProps(std::string_view text, std::span<const std::string_view> names,
                          std::span<std::string_view> values) {
  const unsigned char* upper = AnsiUpperTable();
  const std::size_t len = text.size();
  const std::uint32_t all =
      names.size() >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << names.size()) - 1;
  std::uint32_t found = 0;
  // A name counts at the very start or after a blank, compared upper-cased, and must be
  // followed by `="`; the first such place of each name wins.
  for (std::size_t start = 0; start < len && found != all;) {
    const std::size_t equals = text.find('=', start);
    if (equals == std::string_view::npos || equals + 1 >= len) break;
    if (text[equals + 1] == '"') {
      const std::string_view word = text.substr(start, equals - start);
      for (std::size_t k = 0; k < names.size() && k < 32; ++k) {
        if ((found >> k & 1) != 0 || names[k].size() != word.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < word.size() && same; ++i)
          same = upper[static_cast<unsigned char>(word[i])] ==
                 upper[static_cast<unsigned char>(names[k][i])];
        if (!same) continue;
        std::size_t to = text.find('"', equals + 2);
        if (to == std::string_view::npos) to = len;
        values[k] = text.substr(equals + 2, to - equals - 2);
        found |= std::uint32_t{1} << k;
      }
    }
    const std::size_t blank = text.find(' ', start);
    if (blank == std::string_view::npos) break;
    start = blank + 1;
  }
  return found;
}

AnsiString XmlProp(std::string_view attributes, std::string_view name) {
  std::string_view value;
  if (XmlRawProps(attributes, std::span<const std::string_view>(&name, 1),
                  std::span<std::string_view>(&value, 1)) == 0)
    return AnsiString();
  return XmlUnescape(value);
}

// ---- TfsXMLIndex ----------------------------------------------------------------------------

namespace {

class TfsXMLIndexBuilder {
public:
  using Handle = std::uint32_t;
  static constexpr Handle kRoot = 0;
  explicit TfsXMLIndexBuilder(std::vector<TfsXMLIndex::Element>& elements) : elements_(elements) {}
  // Handles are one above the element's index, so that the empty handle is the root's parent.
  Handle Add(Handle parent, std::string_view name, std::string_view text) {
    if (parent == Handle{}) {
      elements_[0].name = name;
      elements_[0].text = text;
      return 1;
    }
    const auto index = static_cast<std::uint32_t>(elements_.size());
    elements_.push_back({name, text});
    lastChild_.push_back(TfsXMLIndex::kNone);
    TfsXMLIndex::Element& owner = elements_[parent - 1];
    std::uint32_t& last = lastChild_[parent - 1];
    if (last == TfsXMLIndex::kNone)
      owner.firstChild = index;
    else
      elements_[last].next = index;
    last = index;
    ++owner.count;
    return index + 1;
  }
  std::string_view Name(Handle item) const { return elements_[item - 1].name; }

private:
  std::vector<TfsXMLIndex::Element>& elements_;
  std::vector<std::uint32_t> lastChild_ = {TfsXMLIndex::kNone};
};

} // namespace

TfsXMLIndex::TfsXMLIndex(std::string_view text) {
  // Every element starts with a '<', so this is room enough.
  elements_.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '<')));
  elements_.emplace_back();
  TfsXMLReader reader(text);
  TfsXMLIndexBuilder builder(elements_);
  ReadDocument(reader, builder);
}

std::uint32_t TfsXMLIndex::Find(std::uint32_t parent, std::string_view name) const {
  for (std::uint32_t i = elements_[parent].firstChild; i != kNone; i = elements_[i].next)
    if (AnsiSameText(elements_[i].name, name)) return i;
  return kNone;
}

void TfsXMLIndex::CopyTo(std::uint32_t index, TfsXMLItem* item) const {
  item->Clear();
  item->Name = elements_[index].name;
  item->Text = elements_[index].text;
  // Depth-first without recursion, as the reader: the pairs still to copy into.
  std::vector<std::pair<std::uint32_t, TfsXMLItem*>> pending = {{index, item}};
  while (!pending.empty()) {
    const auto [from, to] = pending.back();
    pending.pop_back();
    for (std::uint32_t i = elements_[from].firstChild; i != kNone; i = elements_[i].next) {
      TfsXMLItem* child = to->Add();
      child->Name = elements_[i].name;
      child->Text = elements_[i].text;
      if (elements_[i].firstChild != kNone) pending.emplace_back(i, child);
    }
  }
}

// ---- escaping -------------------------------------------------------------------------------

AnsiString XmlEscape(std::string_view value) {
  AnsiString result;
  result.reserve(value.size());
  for (char c : value) {
    // Every ampersand is escaped as well, so that a text which already looks like a reference
    // ("&#60;", "&quot;") comes back unchanged from XmlUnescape.
    switch (c) {
    case '\n':
    case '\r':
    case '"':
    case '<':
    case '>':
    case '&':
      result += "&#";
      result += std::to_string(static_cast<unsigned char>(c));
      result += ';';
      break;
    default:
      result += c;
    }
  }
  return result;
}

AnsiString XmlUnescape(std::string_view value) {
  if (value.find('&') == std::string_view::npos) return AnsiString(value);
  AnsiString result;
  result.reserve(value.size());
  const std::size_t n = value.size();
  std::size_t i = 0;
  while (i < n) {
    char c = value[i];
    if (c == '&' && i + 1 < n) {
      if (n - i - 1 >= 3 && value[i + 1] == '#') {
        std::size_t semi = value.find(';', i + 2);
        if (semi != std::string_view::npos) {
          std::int32_t code = StrToInt(AnsiString(value.substr(i + 2, semi - i - 2)));
          result += static_cast<char>(static_cast<unsigned char>(code & 0xFF));
          i = semi + 1;
          continue;
        }
      } else if (value.substr(i + 1, 5) == "quot;") {
        result += '"';
        i += 6;
        continue;
      }
    }
    result += c;
    ++i;
  }
  return result;
}

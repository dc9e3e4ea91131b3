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

  // Reads one tag into name and attribute text; an empty name at the end of the input.
  void ReadTag(AnsiString& name, AnsiString& text) {
    name.clear();
    text.clear();
    AnsiString collected;
    for (;;) {
      int c;
      if (!SkipPast('<')) return;
      collected.clear();
      bool comment = false;
      if (stream_ == nullptr) {
        comment = TakeTagInMemory(collected);
      } else {
        for (;;) {
          c = Next();
          if (c < 0) InvalidFormat();
          if (c == '>') break;
          if (c == '<') InvalidFormat();
          collected.push_back(static_cast<char>(c));
          if (collected.size() == 3 && collected == "!--") {
            comment = true;
            break;
          }
        }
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
    if (!collected.empty() && collected.back() == ' ') collected.pop_back();
    std::size_t blank = collected.find(' ');
    if (blank == AnsiString::npos) {
      name = std::move(collected);
    } else {
      name.assign(collected, 0, blank);
      text.assign(collected, blank + 1, AnsiString::npos);
    }
  }

  // Reads one element into item; true when the tag read was an end marker.
  bool ReadItem(TfsXMLItem* item, int depth) {
    if (depth > kMaxDepth) InvalidFormat();
    ReadTag(item->Name, item->Text);
    lastTag_ = item->Name;
    if (item->Name.empty() || item->Name[0] == '/') return true;
    if (item->Name.back() == '/') {
      item->Name.pop_back();
      return false;
    }
    if (!item->Text.empty() && item->Text.back() == '/') {
      item->Text.pop_back();
      return false;
    }
    for (;;) {
      TfsXMLItem* child = item->Add();
      if (ReadItem(child, depth + 1)) {
        delete child; // the end marker is not part of the tree
        break;
      }
    }
    // A document that stops before its closing tags is accepted.
    if (!lastTag_.empty() && !(lastTag_.size() == item->Name.size() + 1 &&
                               AnsiSameText(std::string_view(lastTag_).substr(1), item->Name)))
      InvalidFormat();
    return false;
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
  bool TakeTagInMemory(AnsiString& collected) {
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
    collected.assign(from, length);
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
  AnsiString lastTag_;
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

void ReadDocument(TfsXMLReader& reader, TfsXMLItem* root) {
  AnsiString name, text;
  reader.ReadTag(name, text);
  if (name.compare(0, 4, "?xml") != 0) InvalidFormat();
  reader.ReadItem(root, 0);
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

std::uint32_t TfsXMLItem::RawProps(std::span<const std::string_view> names,
                                   std::span<std::string_view> values) const {
  const unsigned char* upper = AnsiUpperTable();
  const std::size_t len = Text.size();
  const std::uint32_t all =
      names.size() >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << names.size()) - 1;
  std::uint32_t found = 0;
  // A name counts at the very start or after a blank, compared upper-cased, and must be
  // followed by `="`; the first such place of each name wins.
  for (std::size_t start = 0; start < len && found != all;) {
    const std::size_t equals = Text.find('=', start);
    if (equals == AnsiString::npos || equals + 1 >= len) break;
    if (Text[equals + 1] == '"') {
      const std::string_view word = std::string_view(Text).substr(start, equals - start);
      for (std::size_t k = 0; k < names.size() && k < 32; ++k) {
        if ((found >> k & 1) != 0 || names[k].size() != word.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < word.size() && same; ++i)
          same = upper[static_cast<unsigned char>(word[i])] ==
                 upper[static_cast<unsigned char>(names[k][i])];
        if (!same) continue;
        std::size_t to = Text.find('"', equals + 2);
        if (to == AnsiString::npos) to = len;
        values[k] = std::string_view(Text).substr(equals + 2, to - equals - 2);
        found |= std::uint32_t{1} << k;
      }
    }
    const std::size_t blank = Text.find(' ', start);
    if (blank == AnsiString::npos) break;
    start = blank + 1;
  }
  return found;
}

AnsiString TfsXMLItem::Prop(std::string_view name) const {
  std::string_view value;
  if (!RawProp(name, value)) return AnsiString();
  return XmlUnescape(value);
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
  ReadDocument(reader, root_.get());
}

void TfsXMLDocument::LoadFromString(std::string_view text) {
  root_->Clear();
  TfsXMLReader reader(text);
  ReadDocument(reader, root_.get());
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

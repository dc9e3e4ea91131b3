/*
 * Builds raw BIFF record bytes and wraps record streams in a compound document. The Put functions
 * append little-endian fields to a byte vector. Each Stream method packs its record's fields into
 * a local vector and hands it to Record, which adds the type and length header and appends it to
 * the shared bytes member. CompoundDocument stores each given stream in 512-byte sectors, or in
 * 64-byte mini sectors when it is under the cutoff, and then writes the directory and the
 * allocation table. It puts a one-sector header in front of them.
 */
#include "tools/support/BiffBuilder.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace biff {

// Only the low 16 bits of value are written, low byte first: 0x1234 appends 0x34 then 0x12.
void Put16(Bytes& b, unsigned value) {
  b.push_back(uint8_t(value));
  b.push_back(uint8_t(value >> 8));
}

void Put32(Bytes& b, uint32_t value) {
  Put16(b, value & 0xFFFF);
  Put16(b, value >> 16);
}

// The double's bit pattern is copied out with no numeric conversion and written low word first, so
// 1.0 (bits 0x3FF0000000000000) becomes 00 00 00 00 00 00 F0 3F.
void PutDouble(Bytes& b, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  Put32(b, uint32_t(bits));
  Put32(b, uint32_t(bits >> 32));
}

// Parts are appended in the order given.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes result;
  for (const Bytes& part : parts)
    result.insert(result.end(), part.begin(), part.end());
  return result;
}

// The header is four bytes, type then length. The length keeps only the low 16 bits of the data
// size, so data must stay below 65536 bytes. The returned offset is where the header starts.
size_t Stream::Record(uint16_t type, const Bytes& data) {
  const size_t offset = bytes.size();
  Put16(bytes, type);
  Put16(bytes, unsigned(data.size()));
  bytes.insert(bytes.end(), data.begin(), data.end());
  return offset;
}

// Overwrites four existing bytes little-endian; position + 3 must lie inside bytes, as operator[]
// does no bounds check.
void Stream::Patch32(size_t position, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[position + size_t(i)] = uint8_t(value >> (8 * i));
}

size_t Stream::Bof8(uint16_t sheetType, uint16_t version) {
  Bytes d;
  Put16(d, version);
  Put16(d, sheetType);
  Put16(d, 0x0DBB);
  Put16(d, 0x07CC);
  // Only version 0x0600 gets the eight extra bytes; any other version gives an 8-byte record body.
  if (version == 0x0600) {
    Put32(d, 0);
    Put32(d, 0x0206);
  }
  return Record(0x0809, d);
}

size_t Stream::BoundSheet8(const std::string& name, uint8_t sheetType) {
  Bytes d;
  // A zero placeholder for the sheet's offset, to be filled later through Patch32.
  Put32(d, 0);
  d.push_back(0); // visible
  d.push_back(sheetType);
  d.push_back(uint8_t(name.size()));
  d.push_back(0); // 8-bit characters
  d.insert(d.end(), name.begin(), name.end());
  // Adding 4 steps over the record header to the first data field, the placeholder written above.
  return Record(0x0085, d) + 4;
}

void Stream::Number(uint16_t row, uint16_t col, uint16_t xf, double value) {
  Bytes d;
  Put16(d, row);
  Put16(d, col);
  Put16(d, xf);
  PutDouble(d, value);
  Record(0x0203, d);
}

// rk arrives already encoded and is written unchanged.
void Stream::Rk(uint16_t row, uint16_t col, uint16_t xf, uint32_t rk) {
  Bytes d;
  Put16(d, row);
  Put16(d, col);
  Put16(d, xf);
  Put32(d, rk);
  Record(0x027E, d);
}

void Stream::LabelSst(uint16_t row, uint16_t col, uint16_t xf, uint32_t index) {
  Bytes d;
  Put16(d, row);
  Put16(d, col);
  Put16(d, xf);
  Put32(d, index);
  Record(0x00FD, d);
}

void Stream::Xf8(uint16_t formatIndex, uint8_t alignment) {
  Bytes d;
  Put16(d, 0);
  Put16(d, formatIndex);
  Put16(d, 0x0001);
  d.push_back(alignment);
  // Zero-fills the rest of the record body up to 20 bytes.
  d.resize(20, 0);
  Record(0x00E0, d);
}

void Stream::Format8(uint16_t index, const std::string& text) {
  Bytes d;
  Put16(d, index);
  Put16(d, unsigned(text.size()));
  d.push_back(0);
  d.insert(d.end(), text.begin(), text.end());
  Record(0x041E, d);
}

// result is copied as given, so it must hold exactly the 8 result bytes for the record to keep its
// layout.
void Stream::Formula(uint16_t row, uint16_t col, uint16_t xf, const Bytes& result,
                     uint16_t options) {
  Bytes d;
  Put16(d, row);
  Put16(d, col);
  Put16(d, xf);
  d.insert(d.end(), result.begin(), result.end());
  Put16(d, options);
  Put32(d, 0);
  Put16(d, 3); // a formula of three bytes: ptgInt 1
  d.push_back(0x1E);
  Put16(d, 1);
  Record(0x0006, d);
}

// ---- compound document -----------------------------------------------------------------------
namespace {

// Padding with 0xFF bytes below makes unused table slots read as kFree.
constexpr uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSector = 0xFFFFFFFD;
constexpr size_t kSector = 512, kMiniSector = 64, kCutoff = 4096;

// Rounds up: SectorsFor(1000, 512) is 2, and SectorsFor(0, 512) is 0.
size_t SectorsFor(size_t bytes, size_t unit) {
  return (bytes + unit - 1) / unit;
}

void Pad(Bytes& b, size_t unit, uint8_t fill = 0) {
  while (b.size() % unit)
    b.push_back(fill);
}

} // namespace

Bytes CompoundDocument(const std::vector<std::pair<std::string, Bytes>>& streams, bool scattered) {
  // data points into the caller's vector, which must outlive this call; start is the first sector
  // or mini sector, kEnd for an empty stream.
  struct Entry {
    std::string name;
    const Bytes* data;
    uint32_t start = kEnd;
  };
  std::vector<Entry> entries;
  for (const auto& [name, data] : streams)
    entries.push_back({name, &data});
  // Siblings form a right-leaning chain, which is a valid tree when sorted by length, then by
  // upper-cased name.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
    std::string ua = a.name, ub = b.name;
    for (char& c : ua)
      c = char(toupper(uint8_t(c)));
    for (char& c : ub)
      c = char(toupper(uint8_t(c)));
    return ua < ub;
  });

  Bytes body;                // the sectors after the header
  std::vector<uint32_t> fat; // one entry per sector of body
  // With scattered set, the sectors of a stream lie in pairs swapped (1, 0, 3, 2, ...).
  auto addChain = [&](const Bytes& data, bool scatter) -> uint32_t {
    if (data.empty()) return kEnd;
    // addChain appends the chain's sectors to body and fat and returns the chain's first sector.
    const uint32_t first = uint32_t(fat.size());
    const size_t count = SectorsFor(data.size(), kSector);
    // With scatter and three sectors, place maps 0→1, 1→0 and 2→2. So fat[first+1] = first,
    // fat[first] = first+2 and fat[first+2] = kEnd, and the chain starts at first+1. An odd last
    // sector stays put because its partner would lie past the chain.
    auto place = [&](size_t i) {
      return scatter && (i ^ 1) < count ? uint32_t(i ^ 1) : uint32_t(i);
    };
    fat.resize(fat.size() + count);
    body.resize(size_t(first + count) * kSector, 0);
    for (size_t i = 0; i < count; ++i) {
      fat[first + place(i)] = i + 1 < count ? first + place(i + 1) : kEnd;
      // The last sector copies only what is left; the rest of it stays zero from the resize.
      const size_t n = std::min(kSector, data.size() - i * kSector);
      std::copy_n(data.begin() + std::ptrdiff_t(i * kSector), n,
                  body.begin() + std::ptrdiff_t((first + place(i)) * kSector));
    }
    return first + place(0);
  };

  Bytes mini;
  std::vector<uint32_t> miniFat;
  for (Entry& e : entries) {
    if (e.data->size() >= kCutoff) {
      e.start = addChain(*e.data, scattered);
    } else if (!e.data->empty()) {
      // Mini chains are consecutive: a 150-byte stream takes three mini sectors linked
      // start→start+1→start+2→kEnd. Its data is padded to 64 bytes so the next stream begins on a
      // fresh mini sector.
      e.start = uint32_t(miniFat.size());
      const size_t count = SectorsFor(e.data->size(), kMiniSector);
      for (size_t i = 0; i < count; ++i)
        miniFat.push_back(i + 1 < count ? e.start + uint32_t(i) + 1 : kEnd);
      mini.insert(mini.end(), e.data->begin(), e.data->end());
      Pad(mini, kMiniSector);
    }
  }
  // The mini stream itself lives in ordinary sectors and is never scattered; when it is empty,
  // addChain returns kEnd.
  const uint32_t miniStart = addChain(mini, false);
  Bytes miniFatBytes;
  for (uint32_t v : miniFat)
    Put32(miniFatBytes, v);
  // The 0xFF padding makes unused mini-table entries read as kFree.
  Pad(miniFatBytes, kSector, 0xFF);
  const uint32_t miniFatStart = miniFat.empty() ? kEnd : addChain(miniFatBytes, false);

  Bytes directory;
  // Each entry is 128 bytes. The name is stored as 16-bit characters taken from the low byte of
  // each char, at most 31 of them. At 0x40 comes the name's byte length including its terminator,
  // 18 for an 8-character name.
  auto putEntry = [&](const std::string& name, uint8_t type, uint32_t right, uint32_t child,
                      uint32_t start, uint32_t size) {
    Bytes e(128, 0);
    for (size_t i = 0; i < name.size() && i < 31; ++i)
      e[2 * i] = uint8_t(name[i]);
    e[0x40] = uint8_t(2 * (std::min<size_t>(name.size(), 31) + 1));
    e[0x42] = type;
    e[0x43] = 1; // black
    auto put = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i)
        e[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    put(0x44, kFree);
    put(0x48, right);
    put(0x4C, child);
    put(0x74, start);
    put(0x78, size);
    directory.insert(directory.end(), e.begin(), e.end());
  };
  // The root is directory entry 0 and points at entry 1, the first sorted stream. Stream i is
  // entry i + 1, so its right sibling is entry i + 2, and the last stream has none.
  putEntry("Root Entry", 5, kFree, entries.empty() ? kFree : 1, mini.empty() ? kEnd : miniStart,
           uint32_t(mini.size()));
  for (size_t i = 0; i < entries.size(); ++i)
    putEntry(entries[i].name, 2, i + 1 < entries.size() ? uint32_t(i + 2) : kFree, kFree,
             entries[i].start, uint32_t(entries[i].data->size()));
  // Four 128-byte entries fill a sector, so empty entries pad the directory to whole sectors.
  while (directory.size() % kSector)
    putEntry("", 0, kFree, kFree, 0, 0);
  const uint32_t directoryStart = addChain(directory, false);

  // The allocation table covers itself as well.
  size_t fatSectors = 1;
  // The table needs one 4-byte entry per sector, its own included. With 200 other sectors, one
  // table sector would need 201 entries (804 bytes), so a second is taken, and the resulting 202
  // entries fit in two.
  while (SectorsFor((fat.size() + fatSectors) * 4, kSector) > fatSectors)
    ++fatSectors;
  // The table's sectors come last in body, each marked kFatSector.
  const uint32_t fatStart = uint32_t(fat.size());
  for (size_t i = 0; i < fatSectors; ++i)
    fat.push_back(kFatSector);
  Bytes fatBytes;
  for (uint32_t v : fat)
    Put32(fatBytes, v);
  Pad(fatBytes, kSector, 0xFF);
  body.insert(body.end(), fatBytes.begin(), fatBytes.end());

  // The header comes to exactly 512 bytes: 76 bytes of fields plus 109 four-byte table-sector
  // slots. Body sector n therefore starts at byte 512 * (n + 1).
  Bytes header = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  header.resize(0x18, 0);
  Put16(header, 0x003E);
  Put16(header, 0x0003);
  Put16(header, 0xFFFE);
  Put16(header, 9);
  Put16(header, 6);
  header.resize(0x2C, 0);
  Put32(header, uint32_t(fatSectors));
  Put32(header, directoryStart);
  Put32(header, 0);
  Put32(header, uint32_t(kCutoff));
  Put32(header, miniFatStart);
  Put32(header, miniFat.empty() ? 0 : uint32_t(SectorsFor(miniFatBytes.size(), kSector)));
  Put32(header, kEnd);
  Put32(header, 0);
  // Slots past the table's sector count hold kFree.
  for (size_t i = 0; i < 109; ++i)
    Put32(header, i < fatSectors ? fatStart + uint32_t(i) : kFree);
  return Concat({header, body});
}

} // namespace biff

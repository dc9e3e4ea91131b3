#pragma once
// BIFF record streams built from bytes, and a small compound-document writer: the ground of the
// grid-price workbook writer, and the way the reader's tests drive it with workbooks whose every
// record the test chooses.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace biff {

using Bytes = std::vector<uint8_t>;

// Little-endian field writers.
void Put16(Bytes& b, unsigned value);
void Put32(Bytes& b, uint32_t value);
void PutDouble(Bytes& b, double value);
Bytes Concat(std::initializer_list<Bytes> parts);

// A record stream under construction. Offsets of records are kept so that BOUNDSHEET records
// can point at the BOF of their sheet.
class Stream {
public:
  // Appends a record (header + data); returns its offset.
  size_t Record(uint16_t type, const Bytes& data);
  // The offset the next record will get.
  size_t Offset() const { return bytes.size(); }
  // Patches a u32 at an absolute position (BOUNDSHEET offsets filled in later).
  void Patch32(size_t position, uint32_t value);

  // Common records. Versions: BOF(0x0809) with 0x0600 (BIFF8) or 0x0500 (BIFF5).
  size_t Bof8(uint16_t sheetType, uint16_t version = 0x0600);
  void Eof() { Record(0x000A, {}); }
  // BIFF8 BOUNDSHEET with an 8-bit name; returns the position of its offset field.
  size_t BoundSheet8(const std::string& name, uint8_t sheetType = 0);
  void Number(uint16_t row, uint16_t col, uint16_t xf, double value);
  void Rk(uint16_t row, uint16_t col, uint16_t xf, uint32_t rk);
  void LabelSst(uint16_t row, uint16_t col, uint16_t xf, uint32_t index);
  // BIFF8 XF with the given format index and horizontal alignment.
  void Xf8(uint16_t formatIndex, uint8_t alignment = 0);
  // BIFF8 FORMAT with an 8-bit text.
  void Format8(uint16_t index, const std::string& text);
  // FORMULA (BIFF3-8 layout) with the 8 result bytes and option flags.
  void Formula(uint16_t row, uint16_t col, uint16_t xf, const Bytes& result, uint16_t options = 0);

  Bytes bytes;
};

// A compound document holding the given streams (name, data) at its top level. With scattered
// set, the sectors of each large stream are not in order, as in files that were edited.
Bytes CompoundDocument(const std::vector<std::pair<std::string, Bytes>>& streams,
                       bool scattered = false);

} // namespace biff

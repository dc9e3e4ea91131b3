/*
 * Checks the compound-document reader against documents that biff::CompoundDocument builds in
 * memory and against corpus files. It covers stream names and contents, seeking and short reads,
 * views with and without a copy, streams that outlive their container, silent failure on a broken
 * stream, errors with messages on damaged input, and loading the container library on first use.
 * Pattern supplies repeatable contents to compare against, and ReadAll drains a stream with a
 * single Read call. Streams are obtained from an opened CompoundFile by exact name and read only
 * through the CompoundStream interface.
 */
#include "import/CompoundFile.h"
#include "import/GsfLoader.h"
#include "tools/support/BiffBuilder.h"
#include "tests/support/LibraryOnFirstUse.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <unistd.h>

using compound::CompoundFile;
using compound::ECompoundFileError;

namespace {

// Byte i is seed + 7 * i cut to eight bits, so Pattern(3, 1) gives 1, 8, 15. Because 7 is odd, the
// sequence repeats only every 256 bytes, which is why the view test adds i / 512 to tell sectors
// apart.
biff::Bytes Pattern(size_t size, uint8_t seed) {
  biff::Bytes b(size);
  for (size_t i = 0; i < size; ++i)
    b[i] = uint8_t(seed + i * 7);
  return b;
}

biff::Bytes ReadAll(compound::CompoundStream& s) {
  // The buffer is ten bytes larger than the reported size and is then shrunk to what Read
  // returned, so a stream that delivers too many or too few bytes shows up as a mismatch in the
  // comparison.
  biff::Bytes out(size_t(s.Size()) + 10);
  out.resize(s.Read(out.data(), out.size()));
  return out;
}

} // namespace

// Small streams live in the mini stream, large ones in regular sectors: both must read back
// byte for byte, with seeking and short reads at the end.
TEST(CompoundFile, ReadsSmallAndLargeStreamsFromMemory) {
  // 9000 bytes take 18 sectors of 512 bytes, the last one partly filled, while 300 bytes fit in a
  // single small block.
  const biff::Bytes small = Pattern(300, 1), large = Pattern(9000, 5);
  const biff::Bytes doc =
      biff::CompoundDocument({{"Workbook", large}, {"\005SummaryInformation", small}});
  ASSERT_TRUE(CompoundFile::HasSignature(doc.data(), doc.size()));
  auto file = CompoundFile::OpenMemory(doc.data(), doc.size());

  // Names gives no order, so the list is sorted before the comparison.
  auto names = file->Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"\005SummaryInformation", "Workbook"}));

  auto wb = file->OpenStream("Workbook");
  ASSERT_TRUE(wb);
  EXPECT_EQ(wb->Size(), 9000);
  EXPECT_EQ(ReadAll(*wb), large);
  // Seeking to 8990 leaves 10 bytes, so a 32-byte Read returns only 10, and tail[9] is the
  // stream's last byte.
  ASSERT_TRUE(wb->Seek(8990));
  uint8_t tail[32];
  EXPECT_EQ(wb->Read(tail, sizeof tail), 10u);
  EXPECT_EQ(tail[9], large[8999]);
  // Seeking one byte past the end fails and leaves the position at 9000, where the short read left
  // it.
  EXPECT_FALSE(wb->Seek(9001));
  EXPECT_EQ(wb->Position(), 9000);

  auto summary = file->OpenStream("\005SummaryInformation");
  ASSERT_TRUE(summary);
  EXPECT_EQ(ReadAll(*summary), small);

  // Names are exact: the reader decides about letter case itself.
  EXPECT_FALSE(file->OpenStream("WORKBOOK"));
  // An unknown name yields an empty pointer, not an exception.
  EXPECT_FALSE(file->OpenStream("Missing"));
}

// The stream is opened inside a block and read after the CompoundFile that made it is destroyed;
// the read must still return all 5000 bytes.
TEST(CompoundFile, StreamOutlivesTheContainerObject) {
  const biff::Bytes data = Pattern(5000, 9);
  const biff::Bytes doc = biff::CompoundDocument({{"Book", data}});
  std::unique_ptr<compound::CompoundStream> stream;
  {
    auto file = CompoundFile::OpenMemory(doc.data(), doc.size());
    stream = file->OpenStream("Book");
  }
  ASSERT_TRUE(stream);
  EXPECT_EQ(ReadAll(*stream), data);
}

// Views are taken without a copy where sectors follow each other and gathered where they do not;
// either way they show the stream's bytes in order, and a view past the end is refused.
TEST(CompoundFile, ViewsShowTheStreamInOrderWhereverItsSectorsLie) {
  biff::Bytes data = Pattern(9000, 11);
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = uint8_t(data[i] + i / 512); // no two sectors alike
  // The builder's second argument lays the stream's sectors out of order, so the same checks run
  // once on a contiguous chain and once on a scattered one.
  for (bool scattered : {false, true}) {
    SCOPED_TRACE(scattered ? "scattered" : "contiguous");
    const biff::Bytes doc = biff::CompoundDocument({{"Workbook", data}}, scattered);
    auto file = CompoundFile::OpenMemory(doc.data(), doc.size());
    auto wb = file->OpenStream("Workbook");
    ASSERT_TRUE(wb);
    ASSERT_TRUE(wb->Seek(300));
    const uint8_t* view = wb->ReadView(4000); // sectors 0 to 8
    ASSERT_TRUE(view);
    EXPECT_TRUE(std::equal(view, view + 4000, data.begin() + 300));
    // A successful view moves the position by its length: 300 + 4000 = 4300.
    EXPECT_EQ(wb->Position(), 4300);
    // 4300 + 4701 = 9001 would pass the 9000-byte end, so the view is refused and the position
    // stays put; 4700 reaches the end exactly and succeeds.
    EXPECT_FALSE(wb->ReadView(4701));
    EXPECT_EQ(wb->Position(), 4300);
    view = wb->ReadView(4700);
    ASSERT_TRUE(view);
    EXPECT_EQ(view[4699], data[8999]);
    // At the end not even one byte can be viewed.
    EXPECT_FALSE(wb->ReadView(1));
  }
}

TEST(CompoundFile, AStreamThatCannotBeOpenedIsMissingWithoutWordsOnStandardError) {
  biff::Bytes doc = biff::CompoundDocument(
      {{"Workbook", Pattern(9000, 5)}, {"\005SummaryInformation", Pattern(300, 1)}});
  // The summary stream's first sector lies far beyond the file.
  const std::u16string name = u"\005SummaryInformation";
  // A directory entry starts with the stream name in UTF-16, so searching for the name's bytes
  // finds the entry; in the compound document format the entry's starting-sector field lies 116
  // bytes after its start.
  const auto entry =
      std::search(doc.begin(), doc.end(), reinterpret_cast<const uint8_t*>(name.data()),
                  reinterpret_cast<const uint8_t*>(name.data() + name.size()));
  ASSERT_NE(entry, doc.end());
  const size_t start = size_t(entry - doc.begin()) + 116;
  // The bytes F0 F0 F0 7F, read little-endian, give sector 0x7FF0F0F0, far past the end of this
  // small document.
  for (size_t i = 0; i < 4; ++i)
    doc[start + i] = i == 3 ? 0x7F : 0xF0;

  const TestFolder folder;
  const std::string captured = folder.Native() + "/stderr.txt";
  const int capture = open(captured.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(capture, 0);
  // Flushing before and after the redirection keeps buffered stdio output out of the wrong file;
  // the dup of descriptor 2 keeps the real standard error so it can be restored.
  std::fflush(stderr);
  const int saved = dup(2);
  dup2(capture, 2);
  {
    auto file = CompoundFile::OpenMemory(doc.data(), doc.size());
    EXPECT_TRUE(file->OpenStream("Workbook"));
    // The damaged entry affects only its own stream: Workbook still opens while the summary stream
    // comes back empty.
    EXPECT_FALSE(file->OpenStream("\005SummaryInformation"));
  }
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(capture);
  // Anything the reader or the libraries under it printed while opening the streams would be in
  // this file.
  EXPECT_EQ(folder.Read("stderr.txt"), "");
}

TEST(CompoundFile, DamagedOrForeignInputRaisesWithMessage) {
  const biff::Bytes doc = biff::CompoundDocument({{"Workbook", Pattern(6000, 3)}});
  // The cases are: no bytes at all, a ZIP signature, only the 512-byte header, and a document
  // whose last 512-byte sector is missing.
  const struct {
    const char* what;
    biff::Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"not a compound document", {'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0}},
      {"header only", biff::Bytes(doc.begin(), doc.begin() + 512)},
      {"allocation table cut off", biff::Bytes(doc.begin(), doc.end() - 512)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      CompoundFile::OpenMemory(c.bytes.data(), c.bytes.size());
      // This line is reached only when OpenMemory returned instead of throwing.
      ADD_FAILURE() << "opened";
    } catch (const ECompoundFileError& e) {
      EXPECT_FALSE(e.Message().empty());
    }
  }
}

TEST(CompoundFile, OpensFilesAndTellsThemApart) {
  const std::string xls = std::string(RP_CORPUS_DIR) + "/calamine__date.xls";
  const std::string biff4 = std::string(RP_CORPUS_DIR) + "/xlrd__biff4_no_format_no_window2.xls";
  // The BIFF8 workbook is a compound document and the BIFF4 one is not; a missing path gives false
  // instead of throwing.
  EXPECT_TRUE(CompoundFile::IsCompoundFile(xls));
  EXPECT_FALSE(CompoundFile::IsCompoundFile(biff4));
  EXPECT_FALSE(CompoundFile::IsCompoundFile("/nonexistent/file.xls"));
  auto file = CompoundFile::OpenFile(xls);
  auto wb = file->OpenStream("Workbook");
  ASSERT_TRUE(wb);
  uint8_t bof[2];
  ASSERT_EQ(wb->Read(bof, 2), 2u);
  // The first record's type, read low byte first, is 0x0809.
  EXPECT_EQ(bof[0], 0x09);
  EXPECT_EQ(bof[1], 0x08);
  // Unlike IsCompoundFile, OpenFile throws on a file that is not a compound document.
  EXPECT_THROW(CompoundFile::OpenFile(biff4), ECompoundFileError);
}

// The container library (with glib under it) is opened by the first container, not by every
// program that can read workbooks.
TEST(CompoundFile, TheLibraryIsOpenedByTheFirstContainer) {
  // The lambda builds and opens a small document; if Workbook cannot be opened, std::_Exit ends
  // the process at once with status 3.
  ExpectOpenedOnFirstUse(compound_gsf::kRuntimeLibrary, [] {
    const biff::Bytes doc = biff::CompoundDocument({{"Workbook", Pattern(100, 1)}});
    if (!CompoundFile::OpenMemory(doc.data(), doc.size())->OpenStream("Workbook")) std::_Exit(3);
  });
  // The same check runs under a library name that does not exist, so the loader's handling of a
  // missing library is exercised.
  ExpectMissingLibraryNamed(compound_gsf::Load, "libgsf-absent.so.114");
}

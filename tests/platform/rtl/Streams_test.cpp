/*
 * Exercises TMemoryStream, TStringStream and TFileStream: position and size rules, short reads,
 * zero filling on growth, CopyFrom, clamping of seeks near the int64 limits, and creating, sharing
 * and naming files in errors. The file tests use StreamFolder, whose TestFolder provides a
 * directory. base_ is that directory in the system path form, and ReadNative reads a file back
 * through the file system, bypassing the streams under test.
 */
#include "platform/rtl/Streams.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

class StreamFolder : public testing::Test {
protected:
  std::string ReadNative(const std::string& relative) { return folder_.Read(relative); }
  TestFolder folder_;
  // Members initialise in declaration order, so folder_ must stay declared above base_, which
  // reads it.
  const AnsiString base_ = folder_.System();
};

// Reads from the current position to the end, for example 13 bytes from position 0 of a 13-byte
// stream.
AnsiString ReadRest(TStream& stream) {
  return stream.ReadString(stream.Size() - stream.Position());
}

} // namespace

TEST(MemoryStream, ReadWriteSeekAndSize) {
  TMemoryStream m;
  m.WriteString("Hallo Welt");
  EXPECT_EQ(m.Position(), 10);
  EXPECT_EQ(m.Size(), 10);
  // 10 bytes minus 4 from the end gives position 6.
  EXPECT_EQ(m.Seek(-4, soEnd), 6);
  char buffer[16] = {};
  EXPECT_EQ(m.Read(buffer, 16), 4); // shorter than asked: the rest
  EXPECT_EQ(std::string(buffer, 4), "Welt");
  // At the end Read returns 0 instead of raising; only ReadBuffer below raises when fewer bytes
  // remain than asked, 7 from position 1 against 8.
  EXPECT_EQ(m.Read(buffer, 4), 0);

  // Writing past the end fills the gap with zeros.
  m.SetPosition(12);
  m.WriteString("!");
  EXPECT_EQ(m.Size(), 13);
  EXPECT_EQ(std::string(static_cast<const char*>(m.Memory()), 13),
            std::string("Hallo Welt\0\0!", 13));

  // Shrinking moves the position back; growing again shows zeros, not the old bytes.
  m.SetSize(5);
  EXPECT_EQ(m.Position(), 5);
  m.SetSize(8);
  EXPECT_EQ(std::string(static_cast<const char*>(m.Memory()), 8), std::string("Hallo\0\0\0", 8));

  m.SetPosition(1);
  EXPECT_THROW(m.ReadBuffer(buffer, 8), EReadError);
  m.Clear();
  EXPECT_EQ(m.Size(), 0);
  EXPECT_EQ(m.Position(), 0);
  EXPECT_EQ(m.Seek(0, soFromCurrent), 0);
}

TEST(MemoryStream, CopyFromWholeOrPart) {
  TStringStream source("0123456789");
  source.SetPosition(7);
  TMemoryStream target;
  // A count of 0 rewinds the source and copies all 10 bytes regardless of its position 7; a
  // positive count copies from the current position, so from 2 it appends "234".
  EXPECT_EQ(target.CopyFrom(source, 0), 10); // 0 = everything, from the beginning
  source.SetPosition(2);
  EXPECT_EQ(target.CopyFrom(source, 3), 3);
  target.SetPosition(0);
  EXPECT_EQ(ReadRest(target), "0123456789234");
  source.SetPosition(8);
  // From position 8 only 2 bytes remain, so 5 cannot be read; a negative count also raises.
  EXPECT_THROW(target.CopyFrom(source, 5), EReadError);
  EXPECT_THROW(target.CopyFrom(source, -1), EReadError);
}

TEST(StringStream, OverwritesInsideAndSeeksWithinText) {
  TStringStream s("abcdef");
  // Writes overwrite in place and extend past the end: "123" at 5 replaces "f" and adds two bytes.
  // Seeks clamp into [0, size], so 100 gives 8 and -100 gives 0.
  EXPECT_EQ(s.Seek(-2, soEnd), 4);
  EXPECT_EQ(ReadRest(s), "ef");
  s.SetPosition(1);
  s.WriteString("XY");
  EXPECT_EQ(s.DataString(), "aXYdef"); // the rest stays
  s.SetPosition(5);
  s.WriteString("123");
  EXPECT_EQ(s.DataString(), "aXYde123");
  EXPECT_EQ(s.Seek(100, soBeginning), 8);
  EXPECT_EQ(s.Seek(-100, soCurrent), 0);
  s.SetSize(3);
  EXPECT_EQ(s.DataString(), "aXY");
  // Asking for far more than the stream holds allocates only what is there.
  s.SetPosition(0);
  EXPECT_EQ(s.ReadString(0x7FFFFFFF), "aXY");
}

// A memory stream may sit past its data up to the int64 maximum, and relative seeks that would
// overflow stop there. A write at that point, or a size of the maximum, raises EStreamError and
// keeps size 3, while a string stream clamps every seek to its text length.
TEST(MemoryStream, PositionsNearTheLimitsRaiseInsteadOfOverflowing) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  TMemoryStream m;
  m.WriteString("abc");
  EXPECT_EQ(m.Seek(kMax, soBeginning), kMax);
  EXPECT_EQ(m.Seek(10, soCurrent), kMax); // stops at the end of the range
  EXPECT_EQ(m.Seek(kMax, soEnd), kMax);
  char byte = 'x';
  EXPECT_EQ(m.Read(&byte, 1), 0);
  EXPECT_THROW(m.Write(&byte, 1), EStreamError);
  EXPECT_THROW(m.SetSize(kMax), EStreamError);
  EXPECT_EQ(m.Size(), 3);

  TStringStream s("abc");
  EXPECT_EQ(s.Seek(std::numeric_limits<std::int64_t>::min(), soEnd), 0);
  EXPECT_EQ(s.Seek(kMax, soEnd), 3);
  EXPECT_THROW(s.SetSize(kMax), EStreamError);
  EXPECT_EQ(s.DataString(), "abc");
}

// fmCreate creates or truncates, and the name passes through Utf8ToAnsi for its umlaut. After
// reading 3 bytes from 4 the position is 7, so SetSize(6) pulls it back to 6, and "xy" then makes
// "012345xy".
TEST_F(StreamFolder, FileStreamCreatesOpensAndResizes) {
  const AnsiString name = base_ + Utf8ToAnsi("Prüfung.dat");
  {
    TFileStream f(name, fmCreate);
    f.WriteString("0123456789");
    EXPECT_EQ(f.Size(), 10);
    EXPECT_EQ(f.FileName(), name);
  }
  EXPECT_EQ(ReadNative("Prüfung.dat"), "0123456789");
  {
    // The letter case of the name does not matter, as on the original platform.
    TFileStream f(base_ + Utf8ToAnsi("PRÜFUNG.DAT"), fmOpenReadWrite | fmShareExclusive);
    f.Seek(4, soBeginning);
    EXPECT_EQ(f.ReadString(3), "456");
    f.SetSize(6);
    EXPECT_EQ(f.Position(), 6);
    f.WriteString("xy");
  }
  EXPECT_EQ(ReadNative("Prüfung.dat"), "012345xy");
  {
    TFileStream f(name, fmCreate); // truncates
  }
  EXPECT_EQ(ReadNative("Prüfung.dat"), "");
}

// Messages give the path as ToNativePath renders it, and creating in a missing folder raises
// EFCreateError rather than EFOpenError.
TEST_F(StreamFolder, FileStreamErrorsNameTheFile) {
  const AnsiString missing = base_ + "fehlt.txt";
  try {
    TFileStream f(missing, fmOpenRead);
    FAIL() << "opened a missing file";
  } catch (const EFOpenError& e) {
    // The file as the file system names it, not in the system's "\" form.
    EXPECT_EQ(e.Message(),
              Utf8ToAnsi("Datei " + ToNativePath(missing) + " kann nicht geöffnet werden"));
  }
  // "\\" is the system's separator, so this names neu.txt inside the missing subfolder fehlt.
  const AnsiString badFolder = base_ + "fehlt\\neu.txt";
  try {
    TFileStream f(badFolder, fmCreate);
    FAIL() << "created a file in a missing folder";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(),
              Utf8ToAnsi("Datei " + ToNativePath(badFolder) + " kann nicht erstellt werden"));
  }
  // A file held exclusively cannot be opened by a second stream.
  TFileStream holder(base_ + "gesperrt.txt", fmCreate);
  EXPECT_THROW(TFileStream(base_ + "gesperrt.txt", fmOpenRead | fmShareDenyNone), EFOpenError);
  EXPECT_THROW(TFileStream(base_ + "gesperrt.txt", fmCreate), EFCreateError);
}

// Bytes such as NUL, 0xff and CR LF must survive saving and loading unchanged; the load uses
// another letter case of the name, and an empty stream saves an empty file.
TEST_F(StreamFolder, MemoryStreamFileRoundTrip) {
  TMemoryStream m;
  std::string bytes("\x00\xff\r\n\xe4", 5);
  m.WriteBuffer(bytes.data(), 5);
  m.SaveToFile(base_ + "daten.bin");
  EXPECT_EQ(ReadNative("daten.bin"), bytes);

  TMemoryStream loaded;
  loaded.SetPosition(0);
  loaded.LoadFromFile(base_ + "DATEN.bin");
  EXPECT_EQ(loaded.Size(), 5);
  EXPECT_EQ(std::string(static_cast<const char*>(loaded.Memory()), 5), bytes);
  EXPECT_THROW(loaded.LoadFromFile(base_ + "fehlt.bin"), EFOpenError);

  TMemoryStream empty;
  empty.SaveToFile(base_ + "leer.bin");
  EXPECT_EQ(ReadNative("leer.bin"), "");
}

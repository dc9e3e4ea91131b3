// The platform's INI file through real files: round trips, foreign line ends, errors.
#include "platform/rtl/IniFiles.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StringLists.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Fixture that gives each test its own TestFolder. Native builds the OS path, Path converts it
// with FromNativePath for TIniFile, and Bytes and Put read and write the raw file contents.
class IniFileTest : public ::testing::Test {
protected:
  std::string Native(const char* name) const { return folder_.Native() + "/" + name; }
  AnsiString Path(const char* name) const { return FromNativePath(Native(name)); }
  std::string Bytes(const char* name) const { return folder_.Read(name); }
  void Put(const char* name, const std::string& bytes) const { folder_.Write(name, bytes); }
  TestFolder folder_;
};

// Copies a string list into a vector so that whole contents can be compared in one EXPECT_EQ.
std::vector<AnsiString> Lines(TStrings& strings) {
  std::vector<AnsiString> out;
  for (int i = 0; i < strings.Count(); ++i)
    out.push_back(strings.Strings(i));
  return out;
}

TEST_F(IniFileTest, RoundTripThroughTheFile) {
  const AnsiString umlauts = Utf8ToAnsi("Größe äöü ß");
  {
    TIniFile ini(Path("a.ini"));
    ini.WriteString("Raster", "Name", umlauts);
    ini.WriteString("Raster", "Leer", "");
    ini.WriteInteger("Raster", "Breite", -120);
    ini.WriteBool("Raster", "Aktiv", true);
    ini.WriteFloat("Zahlen", "Preis", 12.5);
    ini.WriteDate("Zahlen", "Tag", EncodeDate(2024, 2, 29));
    // Writing an existing key overwrites its line in place, so after the round trip through
    // "zweimal", Name is still the first key of [Raster], as the expected bytes show.
    ini.WriteString("Raster", "Name", "zweimal"); // replaces in place
    ini.WriteString("Raster", "Name", umlauts);
  }
  // The object is gone here and its writes are in the file: CRLF line ends, a blank line between
  // sections, true stored as 1, the float with the comma separator and the date as dd.MM.yyyy.
  EXPECT_EQ(Bytes("a.ini"), "[Raster]\r\nName=Gr\xF6\xDF"
                            "e \xE4\xF6\xFC \xDF\r\nLeer=\r\nBreite=-120\r\nAktiv=1\r\n\r\n"
                            "[Zahlen]\r\nPreis=12,5\r\nTag=29.02.2024\r\n");
  TIniFile ini(Path("a.ini"));
  // Section and key names match regardless of case.
  EXPECT_EQ(ini.ReadString("raster", "NAME", "x"), umlauts);
  EXPECT_EQ(ini.ReadString("Raster", "Leer", "x"), "");
  EXPECT_EQ(ini.ReadInteger("Raster", "Breite", 0), -120);
  EXPECT_TRUE(ini.ReadBool("Raster", "Aktiv", false));
  EXPECT_DOUBLE_EQ(ini.ReadFloat("Zahlen", "Preis", 0), 12.5);
  EXPECT_EQ(ini.ReadDate("Zahlen", "Tag", 0), EncodeDate(2024, 2, 29));
  // ReadInteger falls back to the default when the stored text does not parse as a number.
  EXPECT_EQ(ini.ReadInteger("Raster", "Name", 7), 7); // not a number: the default
  EXPECT_TRUE(ini.ValueExists("Raster", "Leer"));
  EXPECT_FALSE(ini.ValueExists("Raster", "Fehlt"));
  EXPECT_TRUE(ini.SectionExists("ZAHLEN"));
  EXPECT_FALSE(ini.SectionExists("Fehlt"));
}

TEST_F(IniFileTest, ReadsForeignFilesAndKeepsWhatItDoesNotChange) {
  // LF and CR line ends, blanks, quotes, a comment, a line without "=", an indented header.
  Put("b.ini", "; Kopf\n[Eins]\nA = 1 \rB=\"  zitiert  \"\r\n"
               "C='x'\nfrei\n;D=versteckt\n  [ Zwei ]  \nA=2\n");
  // Reading trims blanks around keys and values and strips one pair of enclosing double or single
  // quotes. Lines starting with ';' are skipped, and the indented, padded header is read as
  // section Zwei.
  TIniFile ini(Path("b.ini"));
  EXPECT_EQ(ini.ReadString("Eins", "A", ""), "1");
  EXPECT_EQ(ini.ReadString("Eins", "B", ""), "  zitiert  ");
  EXPECT_EQ(ini.ReadString("Eins", "C", ""), "x");
  EXPECT_EQ(ini.ReadString("Eins", ";D", "nein"), "nein");
  EXPECT_EQ(ini.ReadString("Zwei", "A", ""), "2");
  TStringList list;
  // ReadSections gives section names in file order. ReadSection gives the keys of one section, and
  // ReadSectionValues its Key=Value lines with parsed values; each replaces what the list held
  // before.
  ini.ReadSections(list);
  EXPECT_EQ(Lines(list), (std::vector<AnsiString>{"Eins", "Zwei"}));
  ini.ReadSection("eins", list);
  EXPECT_EQ(Lines(list), (std::vector<AnsiString>{"A", "B", "C"}));
  ini.ReadSectionValues("Eins", list);
  EXPECT_EQ(Lines(list), (std::vector<AnsiString>{"A=1", "B=  zitiert  ", "C=x"}));

  // B goes although the key is given as lowercase b. The new key is placed after the last line of
  // [Eins], behind the comment and the line without '='.
  ini.DeleteKey("Eins", "b");
  ini.WriteString("Eins", "Neu", "n");
  ini.EraseSection("Zwei");
  ini.DeleteKey("Fehlt", "A"); // nothing to delete: nothing happens
  // Lines that were not changed keep their original text, including blanks and quotes, and only
  // their line ends become CRLF; erasing Zwei removed its header and its key.
  EXPECT_EQ(Bytes("b.ini"), "; Kopf\r\n[Eins]\r\nA = 1 \r\nC='x'\r\nfrei\r\n;D=versteckt\r\n"
                            "Neu=n\r\n");
  // An explicit UpdateFile after the changes are already in the file must not raise.
  ini.UpdateFile();
}

// Two objects on one file: each read sees what the other wrote, and first's later write of K keeps
// the L that second added.
TEST_F(IniFileTest, TwoObjectsSeeEachOthersChanges) {
  TIniFile first(Path("c.ini"));
  TIniFile second(Path("c.ini"));
  EXPECT_EQ(second.ReadString("S", "K", "leer"), "leer");
  first.WriteString("S", "K", "eins");
  EXPECT_EQ(second.ReadString("S", "K", "leer"), "eins");
  second.WriteString("S", "L", "zwei");
  first.WriteString("S", "K", "drei");
  EXPECT_EQ(second.ReadString("S", "L", ""), "zwei");
  EXPECT_EQ(Bytes("c.ini"), "[S]\r\nK=drei\r\nL=zwei\r\n");
}

TEST_F(IniFileTest, MissingFileReadsEmptyAndIsCreatedByTheFirstChange) {
  TIniFile ini(Path("d.ini"));
  TStringList list;
  list.Add("alt");
  ini.ReadSections(list);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(ini.ReadString("S", "K", "vorgabe"), "vorgabe");
  // Erasing a section that does not exist writes nothing, so the file is still not created.
  ini.EraseSection("S");
  EXPECT_FALSE(fs::exists(Native("d.ini")));
  ini.WriteString("S", "K", "v");
  EXPECT_EQ(Bytes("d.ini"), "[S]\r\nK=v\r\n");
}

TEST_F(IniFileTest, UnwritableFilesRaiseAndKeepTheirContent) {
  // A read-only file.
  Put("e.ini", "[S]\r\nK=alt\r\n");
  fs::permissions(Native("e.ini"), fs::perms::owner_read);
  TIniFile readOnly(Path("e.ini"));
  // The failed write raises EIniFileException and leaves the file's bytes as they were.
  EXPECT_THROW(readOnly.WriteString("S", "K", "neu"), EIniFileException);
  EXPECT_EQ(Bytes("e.ini"), "[S]\r\nK=alt\r\n");
  // The change stays in the object; UpdateFile tries again and fails the same way.
  EXPECT_EQ(readOnly.ReadString("S", "K", ""), "neu");
  EXPECT_THROW(readOnly.UpdateFile(), EIniFileException);

  // Folders nothing can be written to: the kernel's (even for the superuser) and, for other users,
  // one without write permission.
  std::vector<AnsiString> unwritable = {FromNativePath("/proc/rasterpreise-test.ini")};
  // The read-only folder is only tried for users other than the superuser.
  if (geteuid() != 0) {
    fs::create_directory(Native("ro"));
    fs::permissions(Native("ro"), fs::perms::owner_read | fs::perms::owner_exec);
    unwritable.push_back(Path("ro/f.ini"));
  }
  for (const AnsiString& path : unwritable) {
    SCOPED_TRACE(path);
    TIniFile ini(path);
    try {
      ini.WriteString("S", "K", "v");
      FAIL() << "no error";
    } catch (const EIniFileException& e) {
      // The message names the path in native form, as ToNativePath gives it back from FileName().
      EXPECT_EQ(e.Message(),
                Utf8ToAnsi("Schreiben in " + ToNativePath(ini.FileName()) + " nicht möglich"));
    }
  }
}

} // namespace

/*
 * Runs TFastIniFile against real files in a temporary folder: how values are read (comments,
 * quotes, case folding by the 1252 table, line ends, duplicate keys), how writes keep untouched
 * lines and where new keys and sections go, when the file is written and replaced, and how objects
 * in one or several processes share it. Each test writes its input with TestFolder, opens it by
 * the name Name() builds, and checks the bytes on disk after UpdateFile or after the object is
 * destroyed. Tests that wait or race fork child processes and install TTestTickClock, whose
 * recorded Sleeps show each retry.
 */
#include "common/FastIniFile.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/StringLists.h"
#include "tests/support/TestTickClock.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class IniTest : public testing::Test {
protected:
  // Appends a file name to the folder's System() form, which ends in a separator; POSIX calls such
  // as stat and chmod use Native() plus "/" instead.
  AnsiString Name(const std::string& file = "t.ini") const { return dir.System() + file; }
  TestFolder dir;
};

// Copies the entries of a TStrings into a vector so that whole lists compare with EXPECT_EQ and
// print on failure.
std::vector<AnsiString> Lines(TStrings& list) {
  std::vector<AnsiString> lines;
  for (int i = 0; i < list.Count(); ++i)
    lines.push_back(list[i]);
  return lines;
}

using Lines_t = std::vector<AnsiString>;

// A child process that reads the INI file and keeps the object (and so the file) until this
// object goes out of scope, however the test ends.
class HoldingProcess {
public:
  // The pipe ready tells the parent that the child has opened and read the file; go_ keeps the
  // child waiting until the destructor closes the parent's write end. If a pipe cannot be made, no
  // child is forked, pid_ stays -1 and the destructor waits for nothing.
  explicit HoldingProcess(const AnsiString& fileName) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(go_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // The child drops its copy of the write end; while any writer stays open, its read would
      // never see end of file.
      close(go_[1]);
      TFastIniFile holder(fileName);
      // The read makes the object open the file, which is what another object must then wait for.
      holder.ReadString("S", "k", "");
      char c = 0;
      // Ready is sent only after the file is held, so the parent's checks cannot start before the
      // hold.
      if (write(ready[1], "r", 1) != 1) _exit(1);
      if (read(go_[0], &c, 1) < 0) _exit(1); // returns at EOF: the parent closed its end
      // _exit ends the child without unwinding, so the holder gives the file up only as the
      // process ends.
      _exit(0);
    }
    close(go_[0]);
    // Closing the unused write end lets the read below return 0 instead of blocking if the child
    // dies before it writes.
    close(ready[1]);
    char c = 0;
    // A constructor reports with ADD_FAILURE rather than an ASSERT macro; the test goes on.
    if (read(ready[0], &c, 1) != 1) ADD_FAILURE() << "holder did not start";
    close(ready[0]);
  }
  ~HoldingProcess() {
    // End of file on go_ lets the child exit; waiting for it means the file is free once this
    // object is gone, which the read after the holding block relies on.
    close(go_[1]);
    int status = 0;
    if (pid_ > 0) waitpid(pid_, &status, 0);
  }

private:
  // Set to -1 so both ends have a defined value when pipe creation fails early.
  int go_[2] = {-1, -1};
  pid_t pid_ = -1;
};

} // namespace

TEST_F(IniTest, ReadingRules) {
  // Input mixes CR LF, a lone LF after "[Äpfel]" and a lone CR after "Größe=7", so all three line
  // ends split lines; Utf8ToAnsi puts the umlauts into the file as 1252 bytes.
  dir.Write("t.ini", Utf8ToAnsi("[Allgemein]\r\n"
                                "Wert = abc ; note\r\n"
                                "Quoted=\"a;b\" ; rest\r\n"
                                "Single='x'\r\n"
                                "  Eingerückt  =  v  \r\n"
                                "Doppelt=erster\r\n"
                                "Doppelt=zweiter\r\n"
                                "Hex=0x1F\r\n"
                                "Kaputt=12a\r\n"
                                "Zwei=2\r\n"
                                "  [Kein]\r\n"
                                "InKein=1\r\n"
                                "[Äpfel]\n"
                                "Größe=7\r"
                                "Ende=\0nach NUL\r\n"));
  TFastIniFile ini(Name());
  // By default the text after a ';' and the blanks around the value are dropped, while a ';'
  // inside quotes stays part of the value and the quotes are kept: Wert reads "abc" and Quoted
  // reads "\"a;b\"".
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"Allgemein", "Wert", "abc"},
      {"ALLGEMEIN", "wert", "abc"},
      {"Allgemein", "Quoted", "\"a;b\""},
      {"Allgemein", "Single", "'x'"},
      {"Allgemein", "Eingerückt", "v"},
      {"Allgemein", "Doppelt", "erster"}, // without the key index the first one wins
      {"Allgemein", "InKein", "1"},       // an indented header is no header
      {"Kein", "InKein", "default"},
      {"äPFEL", "GRÖßE", "7"}, // umlauts fold by the 1252 table
      {"Äpfel", "Ende", ""},   // a NUL ends the text
      {"Äpfel", "fehlt", "default"},
      {"Fehlt", "Wert", "default"},
  };
  for (const Case& c : cases) {
    // Names the section and key in each failure message, as one loop checks all cases.
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(ini.ReadString(Utf8ToAnsi(c.section), Utf8ToAnsi(c.key), "default"),
              Utf8ToAnsi(c.expected));
  }
  // "0x1F" reads as hex, 31; "12a" is rejected whole and gives the default instead of 12; "2"
  // counts as true, so true is not limited to "1".
  EXPECT_EQ(ini.ReadInteger("Allgemein", "Hex", 0), 31);
  EXPECT_EQ(ini.ReadInteger("Allgemein", "Kaputt", -1), -1);
  EXPECT_TRUE(ini.ReadBool("Allgemein", "Zwei", false));
  // None of the reads above marks the object as modified.
  EXPECT_FALSE(ini.Modified());

  // With RemoveQuotes, one enclosing pair of double or single quotes is dropped; the ';' inside
  // still starts no comment.
  ini.SetRemoveQuotes(true);
  EXPECT_EQ(ini.ReadString("Allgemein", "Quoted", ""), "a;b");
  EXPECT_EQ(ini.ReadString("Allgemein", "Single", ""), "x");
  // With comment stripping off, the whole text after '=' is the value, still trimmed at both ends.
  ini.SetStripComments(false);
  EXPECT_EQ(ini.ReadString("Allgemein", "Wert", ""), "abc ; note");
}

TEST_F(IniTest, ListsSectionsKeysAndValues) {
  // "text line" has no '=' and ";comment" is a comment, so neither counts as a key; [A] appears
  // twice.
  dir.Write("t.ini",
            "[A]\r\nx=1 ;c\r\ntext line\r\n;comment\r\ny = 2\r\n\r\n[B]\r\nz=3\r\n[A]\r\n");
  TFastIniFile ini(Name());
  TStringList list;
  // Headers come back in file order, duplicates included.
  ini.ReadSections(list);
  EXPECT_EQ(Lines(list), (Lines_t{"A", "B", "A"}));
  // Section names match regardless of case.
  ini.ReadSection("b", list);
  EXPECT_EQ(Lines(list), (Lines_t{"z"}));
  // A repeated header: the later section is the one found.
  ini.ReadSection("A", list);
  // The later [A] has no keys, so x and y of the first [A] cannot be reached by name.
  EXPECT_TRUE(Lines(list).empty());
  ini.ReadSectionValues("B", list);
  EXPECT_EQ(Lines(list), (Lines_t{"z=3"}));
  EXPECT_TRUE(ini.SectionExists("B"));
  // The [A] that is found has no keys, and SectionExists reports false for it.
  EXPECT_FALSE(ini.SectionExists("A"));
  EXPECT_TRUE(ini.ValueExists("b", "Z"));
  // Keys are looked up only in their own section, and x is in [A].
  EXPECT_FALSE(ini.ValueExists("B", "x"));
}

TEST_F(IniTest, WriteKeepsCommentColumnsAndUnparsedLines) {
  const std::string original = "  ; indented comment\r\n"
                               "[S]\r\n"
                               "Comment=1      ;note\r\n"
                               "Long=1 ;note\r\n"
                               "Spaced = alt\r\n"
                               "  odd line without equals\r\n"
                               "Keep = as it was\r\n"
                               "\r\n"
                               "[T]\r\n"
                               "t=1\r\n";
  dir.Write("t.ini", original);
  {
    TFastIniFile ini(Name());
    ini.WriteString("S", "Comment", "22");
    ini.WriteString("S", "Long", "longer than the gap");
    ini.WriteString("S", "Spaced", "neu");
    // Each of the three writes changed a stored value.
    EXPECT_TRUE(ini.Modified());
  }
  // The object's destruction at the brace above wrote the file without UpdateFile. "Comment=1" had
  // six blanks before ";note"; 22 is one column wider and keeps five, so ';' stays in column 16.
  // "Long" has no room and keeps one blank, "Spaced" loses its blanks around '=', and the other
  // lines stay byte for byte.
  EXPECT_EQ(dir.Read("t.ini"), "  ; indented comment\r\n"
                               "[S]\r\n"
                               "Comment=22     ;note\r\n"
                               "Long=longer than the gap ;note\r\n"
                               "Spaced=neu\r\n"
                               "  odd line without equals\r\n"
                               "Keep = as it was\r\n"
                               "\r\n"
                               "[T]\r\n"
                               "t=1\r\n");
}

TEST_F(IniTest, WritingTheStoredValueChangesNothing) {
  // A value equal to the stored one in a spaced line with a comment, and an integer written as the
  // same digits, count as no change; names are matched without case.
  const std::string original = "[S]\r\nKey = same ; comment\r\nNum=5\r\n";
  dir.Write("t.ini", original);
  struct stat before;
  // The inode is taken before and after. A written file is replaced by a new one, so the same
  // inode shows nothing was written.
  ASSERT_EQ(stat((dir.Native() + "/t.ini").c_str(), &before), 0);
  {
    TFastIniFile ini(Name());
    ini.WriteString("s", "KEY", "same");
    ini.WriteInteger("S", "Num", 5);
    EXPECT_FALSE(ini.Modified());
  }
  struct stat after;
  ASSERT_EQ(stat((dir.Native() + "/t.ini").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino); // not replaced
  EXPECT_EQ(dir.Read("t.ini"), original);
}

TEST_F(IniTest, NewKeysAndSectionsLandWhereTheyBelong) {
  // Each case holds the file before, one WriteString(section, key, "v"), and the file after the
  // object is gone. The key " neu " is trimmed to "neu"; a file without a final line break gets CR
  // LF before the blank line and the new section; an empty file gets no leading blank line.
  struct Case {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    std::string after;
  } cases[] = {
      {"after the last key, before the trailing comment and blank",
       "[A]\r\na=1\r\n;trailing\r\n\r\n[B]\r\nb=1\r\n", "A", " neu ",
       "[A]\r\na=1\r\nneu=v\r\n;trailing\r\n\r\n[B]\r\nb=1\r\n"},
      {"directly after the header of an empty section", "[A]\r\n\r\n[B]\r\n", "A", "k",
       "[A]\r\nk=v\r\n\r\n[B]\r\n"},
      {"new section after a blank line", "[A]\r\na=1", "Neu", "k",
       "[A]\r\na=1\r\n\r\n[Neu]\r\nk=v\r\n"},
      {"no second blank line", "[A]\r\na=1\r\n\r\n", "Neu", "k",
       "[A]\r\na=1\r\n\r\n[Neu]\r\nk=v\r\n"},
      {"empty file", "", "Neu", "k", "[Neu]\r\nk=v\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from its own file content.
    dir.Write("t.ini", c.before);
    {
      TFastIniFile ini(Name());
      // The object is destroyed at the brace below, which writes the change.
      ini.WriteString(c.section, c.key, "v");
    }
    EXPECT_EQ(dir.Read("t.ini"), c.after);
  }

  // Later sections move with every inserted line and are still found.
  dir.Write("t.ini", "[A]\r\na=1\r\n[B]\r\nb=1\r\n[C]\r\n");
  TFastIniFile ini(Name());
  ini.WriteString("A", "x", "1");
  ini.WriteString("A", "y", "2");
  ini.WriteString("B", "b", "2");
  // [C] is the last line of the file, so its new key goes at the very end.
  ini.WriteString("C", "c", "3");
  // After two lines were inserted into [A], [B] is still found, and its key was changed in place
  // rather than added.
  EXPECT_EQ(ini.ReadString("B", "b", ""), "2");
  ini.UpdateFile();
  EXPECT_EQ(dir.Read("t.ini"), "[A]\r\na=1\r\nx=1\r\ny=2\r\n[B]\r\nb=2\r\n[C]\r\nc=3\r\n");
}

TEST_F(IniTest, EraseSectionKeepsTheNextSectionsComment) {
  // Erasing [A] removes its header, its keys, ";in A" and the blank line after b=2; ";belongs to
  // B" and the blank line after it stay, as they precede the header of [B].
  dir.Write("t.ini", "[A]\r\na=1\r\n;in A\r\nb=2\r\n\r\n;belongs to B\r\n\r\n[B]\r\nc=3\r\n");
  TFastIniFile ini(Name());
  ini.EraseSection("a");
  // Deleting a key that does not exist changes nothing and raises nothing.
  ini.DeleteKey("B", "fehlt");
  EXPECT_EQ(ini.ReadString("B", "c", ""), "3");
  ini.WriteString("B", "d", "4");
  ini.UpdateFile();
  // UpdateFile writes at once, so the file can be checked while the object still lives.
  EXPECT_EQ(dir.Read("t.ini"), ";belongs to B\r\n\r\n[B]\r\nc=3\r\nd=4\r\n");
  ini.DeleteKey("B", "C");
  ini.WriteString("", "", ""); // flushes
  EXPECT_EQ(dir.Read("t.ini"), ";belongs to B\r\n\r\n[B]\r\nd=4\r\n");
  ini.WriteString("B", "", "");  // erases B
  ini.WriteString("B", "", "x"); // does nothing
  ini.UpdateFile();
  // Erasing the last section still keeps the comment and blank line before its header.
  EXPECT_EQ(dir.Read("t.ini"), ";belongs to B\r\n\r\n");
}

TEST_F(IniTest, KeyIndexForLargeSections) {
  // The keys Key0 to Key599 make one large section; a second Key7 follows, so that name occurs
  // twice.
  std::string text = "[Big]\r\n";
  for (int i = 0; i < 600; ++i)
    text += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  // (601 + 1) unparsed lines / 2 sections >= 250 switches the index on.
  text += "Key7=later\r\n[Small]\r\ns=1\r\n";
  dir.Write("t.ini", text);
  TFastIniFile ini(Name());
  // Reading [Small] loads the file, and the index is on afterwards.
  EXPECT_EQ(ini.ReadString("Small", "s", ""), "1");
  EXPECT_TRUE(ini.KeyIndexOn());
  EXPECT_EQ(ini.ReadString("BIG", "key599", ""), "599");
  EXPECT_EQ(ini.ReadString("Big", "Key7", ""), "later"); // the index tests the newest first
  // A key added after loading is found through the index too.
  ini.WriteString("Big", "Neu", "n");
  EXPECT_EQ(ini.ReadString("Big", "neu", ""), "n");
  // After a deletion, the removed key gives the default, while its neighbour and the later section
  // [Small] are still found.
  ini.DeleteKey("Big", "Key0");
  EXPECT_EQ(ini.ReadString("Big", "Key0", "weg"), "weg");
  EXPECT_EQ(ini.ReadString("Big", "Key1", ""), "1");
  EXPECT_EQ(ini.ReadString("Small", "s", ""), "1");
  ini.UpdateFile();

  // The object is made before small.ini exists and still reads what is written afterwards, so the
  // file is read on first use, not in the constructor.
  TFastIniFile small(Name("small.ini"));
  dir.Write("small.ini", "[A]\r\na=1\r\n");
  // Two lines in one section stay far below the threshold, both before and after loading.
  EXPECT_FALSE(small.KeyIndexOn());
  EXPECT_EQ(small.ReadString("A", "a", ""), "1");
  EXPECT_FALSE(small.KeyIndexOn());
}

TEST_F(IniTest, LineIndexOutsideRaisesListError) {
  dir.Write("t.ini", "[A]\r\n");
  TFastIniFile ini(Name());
  // Load reads the file so that Line has lines to index; the file has exactly one.
  ini.Load();
  EXPECT_EQ(ini.Line(0).Kind, ilSection);
  try {
    ini.Line(1);
    FAIL() << "no error";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), Utf8ToAnsi("Der Index der Liste überschreitet das Maximum (1)"));
  }
}

TEST_F(IniTest, MissingFileReadsEmptyAndWritingCreatesIt) {
  {
    // The reader holds the name (as an empty file) while it lives, and leaves nothing behind.
    TFastIniFile reader(Name("neu.ini"));
    EXPECT_EQ(reader.ReadString("A", "b", "d"), "d");
  }
  EXPECT_FALSE(dir.Exists("neu.ini"));
  TFastIniFile ini(Name("neu.ini"));
  EXPECT_EQ(ini.ReadString("A", "b", "d"), "d");
  // WriteBool stores true as "1".
  ini.WriteBool("A", "b", true);
  ini.UpdateFile();
  EXPECT_EQ(dir.Read("neu.ini"), "[A]\r\nb=1\r\n");
  // Nothing but the file itself is left in the folder (no temporary files).
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"neu.ini"}));

  // The folder "fehlt" does not exist, so the write can only fail when the file is created.
  TFastIniFile nowhere(dir.System() + "fehlt\\x.ini");
  // WriteString raises nothing here; the failure surfaces in UpdateFile as EFCreateError.
  nowhere.WriteString("A", "b", "c");
  EXPECT_THROW(nowhere.UpdateFile(), EFCreateError);
}

TEST_F(IniTest, AFailedWriteLeavesThePreviousFile) {
  std::string original = "[S]\r\nkey=old\r\n";
  dir.Write("t.ini", original);
  // A mode other than the default is set so that the check at the end shows it survives a rewrite.
  chmod((dir.Native() + "/t.ini").c_str(), 0640);
  pid_t child = fork();
  if (child == 0) {
    // The disk "fills up" after a few bytes: every larger write fails part-way.
    signal(SIGXFSZ, SIG_IGN);
    // 4096 bytes is far below the 100000-character value, so writing the new content must fail.
    struct rlimit limit {
      4096, 4096
    };
    setrlimit(RLIMIT_FSIZE, &limit);
    TFastIniFile ini(Name());
    ini.WriteString("S", "key", std::string(100000, 'x'));
    // The exit code tells the parent which path ran: 0 for EWriteError, 2 for any other exception,
    // 1 for none.
    try {
      ini.UpdateFile();
    } catch (const EWriteError&) {
      _exit(0);
    } catch (...) {
      _exit(2);
    }
    _exit(1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The old content is intact, and no partly written or temporary file remains beside it.
  EXPECT_EQ(dir.Read("t.ini"), original);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"t.ini"}));

  // A successful write keeps the file's permissions.
  {
    TFastIniFile ini(Name());
    // Destroying the object writes the file.
    ini.WriteString("S", "key", "new");
  }
  struct stat st;
  ASSERT_EQ(stat((dir.Native() + "/t.ini").c_str(), &st), 0);
  // Unless the mode is carried over, the new file would get whatever mode the process's umask
  // gives it.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(dir.Read("t.ini"), "[S]\r\nkey=new\r\n");
}

TEST_F(IniTest, AFileHeldElsewhereIsRetriedOnlyForLocks) {
  TTestTickClock clock;
  // The retry time is process-wide, so it is saved here and restored at the end.
  const unsigned savedRetry = FileStreamExRetryTime();
  // With a 200 ms wait and a retry every 10 ms, at least 20 sleeps are expected below.
  SetFileStreamExRetryTime(200);
  dir.Write("t.ini", "[S]\r\nk=1\r\n");

  // Another process holds the file: the open is retried every 10 ms until the wait is over.
  {
    HoldingProcess holder(Name());
    try {
      TFastIniFile blocked(Name());
      blocked.ReadString("S", "k", "");
      ADD_FAILURE() << "read a held file";
    } catch (const EFOpenError& e) {
      EXPECT_EQ(e.Message(), "Datei " + Name() + Utf8ToAnsi(" kann nicht geöffnet werden"));
    }
    EXPECT_GE(clock.Sleeps.size(), 20u);
    EXPECT_EQ(clock.Sleeps.front(), 10u);
  }

  // Free again: the read succeeds at once.
  clock.Sleeps.clear();
  TFastIniFile free(Name());
  EXPECT_EQ(free.ReadString("S", "k", ""), "1");
  EXPECT_TRUE(clock.Sleeps.empty());

  // An error that waiting cannot cure is raised without waiting.
  EXPECT_THROW(TFileStreamEx(dir.System() + "fehlt\\x.ini", fmCreate), EFCreateError);
  EXPECT_THROW(TFileStreamEx(dir.System() + "fehlt.ini", fmOpenRead), EFOpenError);
  EXPECT_TRUE(clock.Sleeps.empty());
  SetFileStreamExRetryTime(savedRetry);
}

TEST_F(IniTest, TwoProcessesDoNotLoseEachOthersUpdates) {
  TTestTickClock clock;
  const unsigned savedRetry = FileStreamExRetryTime();
  // The fake clock moves 10 ms per retry; allow far more retries than the other process needs.
  SetFileStreamExRetryTime(100000000);
  dir.Write("t.ini", "[S]\r\ncount=0\r\n");
  constexpr int kRounds = 40;
  pid_t children[2];
  for (pid_t& child : children) {
    child = fork();
    if (child == 0) {
      for (int i = 0; i < kRounds; ++i) {
        TFastIniFile ini(Name());
        // A fresh object reads, increments and writes back in each round; 80 at the end holds only
        // if no child's round reads between the other's read and write. The default -1000 would
        // make a lost key show far off instead of quietly restarting the count.
        ini.WriteInteger("S", "count", ini.ReadInteger("S", "count", -1000) + 1);
        ini.UpdateFile();
      }
      _exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  TFastIniFile ini(Name());
  EXPECT_EQ(ini.ReadInteger("S", "count", 0), 2 * kRounds);
  SetFileStreamExRetryTime(savedRetry);
}

TEST_F(IniTest, TwoProcessesThatStartOnAMissingFileKeepBothKeys) {
  TTestTickClock clock;
  const unsigned savedRetry = FileStreamExRetryTime();
  SetFileStreamExRetryTime(100000000);
  // Four rounds, each starting without the file, give the race between the two first writers
  // several chances.
  for (int round = 0; round < 4; ++round) {
    unlink((dir.Native() + "/t.ini").c_str());
    int start[2];
    // The pipe works as a start barrier: each child blocks in read until the parent closes the
    // write end, and then both see end of file together.
    ASSERT_EQ(pipe(start), 0);
    pid_t children[2];
    for (int i = 0; i < 2; ++i) {
      children[i] = fork();
      if (children[i] == 0) {
        // Each child closes its own copy of the write end, or end of file would never come.
        close(start[1]);
        char c = 0;
        if (read(start[0], &c, 1) < 0) _exit(1); // both start together when the pipe closes
        TFastIniFile ini(Name());
        // Both read the missing file before either writes, yet each written file must keep the
        // other's key.
        ini.ReadString("S", "x", "");
        usleep(50000); // both would have read the missing file before either writes
        ini.WriteString("S", "writer" + std::to_string(i), "1");
        ini.UpdateFile();
        _exit(0);
      }
    }
    close(start[0]);
    close(start[1]);
    for (pid_t child : children) {
      int status = 0;
      waitpid(child, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    TFastIniFile ini(Name());
    EXPECT_EQ(ini.ReadString("S", "writer0", ""), "1") << round;
    EXPECT_EQ(ini.ReadString("S", "writer1", ""), "1") << round;
  }
  SetFileStreamExRetryTime(savedRetry);
}

TEST_F(IniTest, ANameThatIsNoPlainFileReadsAsMissing) {
  // A named pipe nobody writes to would block the read for good; the child is stopped after ten
  // seconds if it does.
  ASSERT_EQ(mkfifo((dir.Native() + "/rohr.ini").c_str(), 0600), 0);
  // Writing a file inside "ordner" makes that name a folder.
  dir.Write("ordner/x", "");
  for (const char* name : {"rohr.ini", "ordner"}) {
    pid_t child = fork();
    if (child == 0) {
      alarm(10);
      TFastIniFile ini(Name(name));
      // The child reports through its exit code; 0 means the default came back.
      _exit(ini.ReadString("EUCHAR", "VALUE", "none") == "none" ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name;
  }
}

TEST_F(IniTest, ASecondObjectOfTheSameProcessDoesNotWaitForTheFirst) {
  TTestTickClock clock;
  dir.Write("t.ini", "[S]\r\na=1\r\n");
  // inner opens the file while outer still has it in the same process. No sleep may be recorded,
  // and inner's key is on disk once inner is destroyed while outer lives.
  TFastIniFile outer(Name());
  EXPECT_EQ(outer.ReadString("S", "a", ""), "1");
  {
    TFastIniFile inner(Name());
    EXPECT_EQ(inner.ReadString("S", "a", ""), "1");
    inner.WriteString("S", "b", "2");
  }
  EXPECT_TRUE(clock.Sleeps.empty());
  EXPECT_EQ(dir.Read("t.ini"), "[S]\r\na=1\r\nb=2\r\n");
}

TEST(IniNames, HashAndComparisonFoldBy1252Table) {
  // An empty name hashes to 0 and a single letter to its upper-case code; each further character
  // rotates the hash left by 2 and xors in the folded character, so "ab" gives (65 << 2) ^ 66 =
  // 326.
  EXPECT_EQ(IniNameHash(""), 0u);
  EXPECT_EQ(IniNameHash("a"), static_cast<std::uint32_t>('A'));
  EXPECT_EQ(IniNameHash("ab"), (static_cast<std::uint32_t>('A') << 2) ^ 'B');
  EXPECT_EQ(IniNameHash(Utf8ToAnsi("größe")), IniNameHash(Utf8ToAnsi("GRÖßE")));
  EXPECT_TRUE(SameIniName(Utf8ToAnsi("äpfel"), Utf8ToAnsi("ÄPFEL")));
  // Comparison trims nothing, so a trailing blank makes a different name.
  EXPECT_FALSE(SameIniName("a", "a "));
  // Rotation, not shift: the high bits come back.
  std::uint32_t h = 0;
  // Twenty characters rotate by 40 bits in all, more than 32, so bits that leave the top must come
  // back at the bottom.
  for (char c : std::string(20, 'Z'))
    h = ((h << 2) | (h >> 30)) ^ static_cast<unsigned char>(c);
  EXPECT_EQ(IniNameHash(std::string(20, 'z')), h);
}

TEST_F(IniTest, NumbersAndDatesThroughTheAbstractInterface) {
  FormatSettingsGuard guard;
  dir.Write("t.ini", "[V]\r\nbadDate=31.02.2024\r\nbadFloat=1.5.3\r\nempty=\r\n");
  TFastIniFile file(Name());
  // Calls go through the TCustomIniFile base, whose typed methods store text: 1234.5 is stored as
  // a string and parsed back from it.
  TCustomIniFile& ini = file;
  ini.WriteFloat("V", "f", 1234.5);
  EXPECT_EQ(ini.ReadString("V", "f", ""), "1234,5"); // the process-wide decimal separator
  EXPECT_DOUBLE_EQ(ini.ReadFloat("V", "f", 0), 1234.5);
  // "1.5.3" and an empty value do not parse and give the default, as does the impossible date
  // 31.02.2024 below.
  EXPECT_DOUBLE_EQ(ini.ReadFloat("V", "badFloat", -1), -1);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("V", "empty", -2), -2);
  const TDateTime date = EncodeDate(2024, 3, 14);
  ini.WriteDate("V", "d", date);
  EXPECT_DOUBLE_EQ(ini.ReadDate("V", "d", 0), date);
  EXPECT_DOUBLE_EQ(ini.ReadDate("V", "badDate", -1), -1);
  ini.WriteInteger("V", "i", -7);
  EXPECT_EQ(ini.ReadInteger("V", "i", 0), -7);
  ini.WriteBool("V", "b", false);
  EXPECT_EQ(ini.ReadString("V", "b", ""), "0");
}

namespace {
// Bytes this process has read from files so far.
long long BytesRead() {
  // Scans name and value pairs in /proc/self/io for "rchar:" and gives -1 if it is not there.
  std::ifstream io("/proc/self/io");
  std::string name;
  long long value = 0;
  while (io >> name >> value)
    if (name == "rchar:") return value;
  return -1;
}
} // namespace

// A large file that has not changed since it was read last is not read again; any change to it
// (a replacement by another writer, a rewrite in place of the same size) is.
TEST_F(IniTest, AnUnchangedFileIsNotReadAgain) {
  std::string text = "[MODE]\r\n";
  // Keys are added until the text passes 2000000 bytes; values are i % 10, so Key7 reads "7".
  for (int i = 0; text.size() < 2000000; ++i)
    text += "Key" + std::to_string(i) + "=" + std::to_string(i % 10) + "\r\n";
  text += "Last=A\r\n";
  dir.Write("t.ini", text);
  // Only a file that has rested is kept: one just written may change again within the same tick
  // of the file system's clock. Just written, it is read every time.
  TTestTickClock clock;
  long long before = BytesRead();
  EXPECT_EQ(TFastIniFile(Name()).ReadString("MODE", "Last", ""), "A");
  EXPECT_EQ(TFastIniFile(Name()).ReadString("MODE", "Last", ""), "A");
  // Both objects read the whole of the just-written file.
  EXPECT_GE(BytesRead() - before, 2 * static_cast<long long>(text.size()));
  ClockSleep(3000);
  // After 3000 ms of rest this read still reads the file; the next two do not.
  EXPECT_EQ(TFastIniFile(Name()).ReadString("MODE", "Last", ""), "A");
  before = BytesRead();
  EXPECT_EQ(TFastIniFile(Name()).ReadString("MODE", "Last", ""), "A");
  EXPECT_EQ(TFastIniFile(Name()).ReadString("MODE", "Key7", ""), "7");
  // Two reads together take under 100000 bytes of a file over 2 MB.
  EXPECT_LT(BytesRead() - before, 100000);

  // Another process replaces the file.
  pid_t child = fork();
  if (child == 0) {
    TFastIniFile writer(Name());
    writer.WriteString("MODE", "Last", "B");
    writer.UpdateFile();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(TFastIniFile(Name()).ReadString("MODE", "Last", ""), "B");

  // Rewritten in place to the same size, after the file rested again.
  ClockSleep(3000);
  EXPECT_EQ(TFastIniFile(Name()).ReadString("MODE", "Last", ""), "B");
  // The text ends in "Last=A\r\n", and the byte three from the end is the value, so it becomes "C"
  // and the size stays as it was.
  text.replace(text.size() - 3, 1, "C");
  {
    // Opening with in as well as out keeps the stream from truncating, so the file is overwritten
    // in place and keeps its inode and size.
    std::ofstream same((dir.Native() + "/t.ini").c_str(), std::ios::binary | std::ios::in);
    same << text;
  }
  before = BytesRead();
  EXPECT_EQ(TFastIniFile(Name()).ReadString("MODE", "Last", ""), "C");
  // The change is noticed although inode and size are the same, and the file is read whole again.
  EXPECT_GE(BytesRead() - before, static_cast<long long>(text.size()));
}

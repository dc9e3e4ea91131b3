// The file actions on a real editor with real dialogs, every dialog and question answered by the
// modal driver's rules: new, open, save, save as and insert file in the document format, RTF and
// as text, and the registry of open documents; the command-line tool's conversions.
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVFileActions.h"
#include "tests/lettereditor/support/EditorFixture.h"

#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVRtf.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ModalDriver.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/shared/ChildProcess.h"

#include <QtGui/QTextDocument>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

using ui_input::Ctrl;

// The items as far as RTF carries them: per paragraph its runs, each with its text, bold,
// italic and size ("Hallo /fett[b12]|Zweite").
std::string Runs(const TCustomRVData& d, const TRVStyle& sheet) {
  std::string out;
  for (int i = 0; i < d.ItemCount(); ++i) {
    // A bar separates paragraphs and is never put before the first item.
    if (d.IsParaStart(i) && i > 0) out += "|";
    const int kind = d.GetItemStyle(i);
    // Items with a negative style, such as pictures, add no run, but a paragraph start on one
    // still added its bar above.
    if (kind < 0) continue;
    const TFontInfo& f = sheet.TextStyles(kind);
    // A slash separates runs inside a paragraph. For example, "Sehr " followed by bold "geehrte"
    // gives "Sehr [12]/geehrte[b12]".
    if (!out.empty() && out.back() != '|') out += "/";
    // The flags come in a fixed order, b then i, followed by the size in points.
    out += WideToUtf8(d.GetItemTextW(i)) + "[" + (f.Style.Contains(fsBold) ? "b" : "") +
           (f.Style.Contains(fsItalic) ? "i" : "") + std::to_string(f.Size) + "]";
  }
  return out;
}

// \fs24 and \fs32 are in half-points, giving the 12 and 16 point runs the tests expect. \'fc is a
// hex byte escape, expected to come out as the ü in "Müller", and each \par ends one of the two
// paragraphs.
const char* const kLetterRtf = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 "
                               "Sehr {\\b geehrte} Frau M\\'fcller\\par {\\i\\fs32 Zweite}\\par}";

class FileActionsTest : public LetterEditorFixture {
protected:
  void SetUp() override {
    LetterEditorFixture::SetUp();
    // Every file change the save action reports is kept in order, so tests can check the name,
    // format and new flag of the latest one.
    module->rvActionSave1->OnDocumentFileChange =
        TRVFileChangeEvent(nullptr, [this](TObject*, TCustomRVEdit*, const AnsiString& name,
                                           TrvFileSaveFilter format, bool isNew) {
          Changes.push_back({name, format, isNew});
        });
  }
  // Counts the message boxes handled under the name MessageBox, which the tests use for "are you
  // sure" questions and error reports.
  int Questions() const { return Count("MessageBox"); }
  // FindDocument's result is used as an index without a check, so the editor must already be
  // registered.
  const TrvaDocumentInfo& Record() {
    return module->rvActionSave1->Documents(module->rvActionSave1->FindDocument(editor));
  }

  struct Change {
    AnsiString Name;
    TrvFileSaveFilter Format;
    bool IsNew;
  };
  std::vector<Change> Changes;
};

// With an unmodified document, Drive("") allows no dialog, so New must clear the text without
// asking. It reports Untitled.rvf as a new file.
TEST_F(FileActionsTest, NewAsksOnlyAboutChangesAndCancelKeepsTheDocument) {
  editor->AddNL("alt", 0, 0);
  editor->Format();
  editor->SetModified(false);
  Drive("");
  ui_input::Key(editor, 'N', Ctrl);
  EXPECT_EQ(Text(), QString());
  EXPECT_EQ(Questions(), 0);
  ASSERT_FALSE(Changes.empty());
  EXPECT_TRUE(Changes.back().IsNew);
  EXPECT_EQ(Changes.back().Name, "Untitled.rvf");

  ui_input::Type(editor, "neu");
  // Result 2 cancels the question and keeps the typed text. Below, result 7 answers No, and the
  // document is replaced without saving.
  Drive("MessageBox: expect Text~Untitled.rvf; result 2\n");
  ui_input::Key(editor, 'N', Ctrl);
  EXPECT_EQ(Text(), QStringLiteral("neu"));
  EXPECT_EQ(Questions(), 1);
  Drive("MessageBox: result 7\n");
  ui_input::Key(editor, 'N', Ctrl);
  EXPECT_EQ(Text(), QString());
  EXPECT_TRUE(driver_->Succeeded());
}

TEST_F(FileActionsTest, SavingWithoutANameAsksForOneAndCancellingLeavesItUnsaved) {
  ui_input::Type(editor, "brief");
  // Cancelling the name dialog writes nothing, so the document stays modified.
  Drive("TSaveDialog: result 2\n");
  ui_input::Key(editor, 'S', Ctrl);
  EXPECT_TRUE(editor->Modified());
  // Saving through the registry follows the same path: the cancelled dialog makes SaveDocument
  // return false and the record still has no name.
  const int index = module->rvActionSave1->RegisterDocument(editor, "Untitled.rvf", false, false,
                                                            false, 0, ffeRVF);
  Drive("TSaveDialog: result 2\n");
  EXPECT_FALSE(module->rvActionSave1->SaveDocument(index, false));
  EXPECT_FALSE(Record().HasFileName);

  // Once a name is given, the file is written in the document format and the change is reported as
  // not new.
  Drive("TSaveDialog: set FileName=" + Path("brief.rvf") + "; click OK\n");
  ui_input::Key(editor, 'S', Ctrl);
  ASSERT_TRUE(driver_->Succeeded());
  EXPECT_FALSE(editor->Modified());
  EXPECT_TRUE(fs::exists(Path("brief.rvf")));
  EXPECT_TRUE(Record().HasFileName);
  EXPECT_EQ(Record().Format, ffeRVF);
  EXPECT_FALSE(Changes.back().IsNew);

  // Saving again under the known name asks nothing; opening brings the text back.
  ui_input::Type(editor, " neu");
  // The empty rule list allows no dialog, so this second save must go straight to the known name.
  Drive("");
  ui_input::Key(editor, 'S', Ctrl);
  EXPECT_FALSE(editor->Modified());
  editor->Clear();
  editor->SetModified(false);
  // The editor is emptied and marked unmodified first, so opening asks no save question and the
  // text seen afterwards can only come from the file.
  Drive("TOpenDialog: set FileName=" + Path("brief.rvf") + "; click OK\n");
  ui_input::Key(editor, 'O', Ctrl);
  EXPECT_TRUE(driver_->Succeeded());
  EXPECT_EQ(Text(), QStringLiteral("brief neu"));
}

TEST_F(FileActionsTest, TextFormatsAskTheLostFormatQuestionOnceBeforeWriting) {
  ui_input::Type(editor, "Zeile");
  // Save filter: 1 document, 2 RTF, 3 ANSI text.
  Drive("TSaveDialog: set FileName=" + Path("a.txt") + "; set FilterIndex=3; click OK\n" +
        "MessageBox: expect Text~a.txt; result 7\n");
  module->rvActionSaveAs1->Execute();
  EXPECT_FALSE(fs::exists(Path("a.txt")));
  EXPECT_EQ(Questions(), 1);

  // Yes (6) writes the file. The text form ends each line with CRLF, and the record takes on the
  // ANSI text format.
  Drive("TSaveDialog: set FileName=" + Path("a.txt") + "; set FilterIndex=3; click OK\n" +
        "MessageBox: result 6\n");
  module->rvActionSaveAs1->Execute();
  EXPECT_EQ(Read("a.txt"), "Zeile\r\n");
  EXPECT_EQ(Questions(), 1);
  EXPECT_EQ(Record().Format, ffeTextANSI);

  // Save under the known text name asks again; No keeps the file as it was.
  ui_input::Type(editor, "X");
  // Saving again under a text name asks again. After No the file keeps its old content and the
  // document stays modified.
  Drive("MessageBox: result 7\n");
  ui_input::Key(editor, 'S', Ctrl);
  EXPECT_EQ(Read("a.txt"), "Zeile\r\n");
  EXPECT_TRUE(editor->Modified());
  Drive("MessageBox: result 6\n");
  ui_input::Key(editor, 'S', Ctrl);
  EXPECT_EQ(Read("a.txt"), "ZeileX\r\n");
}

TEST_F(FileActionsTest, AutomaticTextOpeningStoresTheDetectedFormat) {
  {
    std::ofstream out(Path("u.txt"), std::ios::binary);
    // FF FE is the UTF-16 little-endian byte order mark, followed by two bytes per character for
    // "Güte".
    const char bytes[] = {'\xFF', '\xFE', 'G', 0, '\xFC', 0, 't', 0, 'e', 0};
    out.write(bytes, sizeof bytes);
    // The literal is split so that e is not read as part of the \xDF hex escape.
    std::ofstream(Path("a.txt"), std::ios::binary) << "Gr\xFC\xDF"
                                                      "e";
  }
  // Open filter: 1 document, 2 RTF, 3 automatic text.
  Drive("TOpenDialog: set FileName=" + Path("u.txt") + "; set FilterIndex=3; click OK\n");
  module->rvActionOpen1->Execute();
  EXPECT_EQ(Text(), QString::fromUtf8("Güte"));
  // The record takes on the detected format: Unicode for the UTF-16 file and ANSI for the
  // single-byte file.
  EXPECT_EQ(Record().Format, ffeTextUnicode);
  Drive("TOpenDialog: set FileName=" + Path("a.txt") + "; set FilterIndex=3; click OK\n");
  module->rvActionOpen1->Execute();
  EXPECT_EQ(Text(), QString::fromUtf8("Grüße"));
  EXPECT_EQ(Record().Format, ffeTextANSI);
  // UTF-8, with its mark or without one, and UTF-16 without a mark; UTF-8 is saved again as
  // Unicode text, which keeps every character.
  std::ofstream(Path("m.txt"), std::ios::binary) << "\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
                                                    "e";
  std::ofstream(Path("o.txt"), std::ios::binary) << "Gr\xC3\xBC\xC3\x9F"
                                                    "e \xE2\x82\xAC";
  // write with an explicit length of 8 is used because the string holds NUL bytes, which would end
  // a << write at the first one.
  std::ofstream(Path("w.txt"), std::ios::binary).write("G\0\xFC\0t\0e\0", 8);
  const std::pair<const char*, const char*> cases[] = {
      {"m.txt", "Grüße"}, {"o.txt", "Grüße €"}, {"w.txt", "Güte"}};
  // All three files, UTF-8 with or without its mark and UTF-16 without one, are recorded as
  // Unicode text.
  for (const auto& [file, text] : cases) {
    Drive("TOpenDialog: set FileName=" + Path(file) + "; set FilterIndex=3; click OK\n");
    module->rvActionOpen1->Execute();
    EXPECT_EQ(Text(), QString::fromUtf8(text)) << file;
    EXPECT_EQ(Record().Format, ffeTextUnicode) << file;
  }
}

TEST_F(FileActionsTest, ARefusalBySizeNamesWhatIsTooLargeAndTheLimit) {
  std::string rtf = "{\\rtf1\\ansi";
  // Each of the 10001 rows holds one cell, so the table has one cell more than the 10.000 named in
  // the refusal.
  for (int r = 0; r < 10001; ++r)
    rtf += "\\trowd\\cellx100\\pard\\intbl x\\cell\\row";
  std::ofstream(Path("gross.rtf")) << rtf << "}";
  // Open filter: 1 document, 2 RTF.
  Drive("TOpenDialog: set FileName=" + Path("gross.rtf") + "; set FilterIndex=2; click OK\n" +
        "MessageBox: expect Text~10.000 Zellen; result 1\n");
  module->rvActionOpen1->Execute();
  EXPECT_TRUE(driver_->Succeeded());
  EXPECT_EQ(Questions(), 1);
}

TEST_F(FileActionsTest, ADamagedFileIsReportedAndLeavesTheDocumentMarkedChanged) {
  // The file claims the document format with version 99, which opening reports as a load error.
  std::ofstream(Path("kaputt.rvf")) << "{\"format\": \"rvf-document\", \"version\": 99}";
  Drive("TOpenDialog: set FileName=" + Path("kaputt.rvf") + "; click OK\n" +
        "MessageBox: expect Text~Fehler beim Laden der Datei; result 1\n");
  module->rvActionOpen1->Execute();
  EXPECT_TRUE(driver_->Succeeded());
  EXPECT_EQ(Questions(), 1);
  // A failed open leaves the document marked modified and without a file name. Saving it therefore
  // asks for a name and cannot overwrite the damaged file.
  EXPECT_TRUE(editor->Modified());

  // The empty document left behind is not the damaged file: saving it asks for a name instead of
  // overwriting the file the user wanted to open.
  EXPECT_FALSE(Record().HasFileName);
  Drive("TSaveDialog: result 2\n");
  ui_input::Key(editor, 'S', Ctrl);
  EXPECT_TRUE(driver_->Succeeded());
  EXPECT_EQ(driver_->Handled(), std::vector<AnsiString>{"TSaveDialog"});
  EXPECT_EQ(Read("kaputt.rvf"), "{\"format\": \"rvf-document\", \"version\": 99}");
}

TEST_F(FileActionsTest, AnsweringYesSavesBeforeTheDocumentIsReplaced) {
  std::ofstream(Path("andere.txt"), std::ios::binary) << "andere";
  ui_input::Type(editor, "erst");
  Drive("TSaveDialog: set FileName=" + Path("erst.rvf") + "; click OK\n");
  ui_input::Key(editor, 'S', Ctrl);
  ui_input::Type(editor, "X");
  // Open filter entry 4: ANSI text.
  Drive("MessageBox: expect Text~erst.rvf; result 6\n"
        "TOpenDialog: set FileName=" +
        Path("andere.txt") + "; set FilterIndex=4; click OK\n");
  ui_input::Key(editor, 'O', Ctrl);
  EXPECT_TRUE(driver_->Succeeded());
  EXPECT_EQ(Text(), QStringLiteral("andere"));
  TRVEdit check(&form);
  ASSERT_TRUE(check.LoadRVF(FromNativePath(Path("erst.rvf"))));
  EXPECT_EQ(check.TextDocument()->toPlainText(), QStringLiteral("erstX"));
}

TEST_F(FileActionsTest, InsertFilePutsTheFileAtTheCaret) {
  std::ofstream(Path("teil.txt"), std::ios::binary) << "MITTE";
  ui_input::Type(editor, "ab");
  // The left arrow puts the caret between a and b, where the file's text must appear.
  ui_input::Key(editor, VK_LEFT);
  // Insert filter entry 4: ANSI text.
  Drive("TOpenDialog: set FileName=" + Path("teil.txt") + "; set FilterIndex=4; click OK\n");
  module->rvActionInsertFile1->Execute();
  EXPECT_EQ(Text(), QStringLiteral("aMITTEb"));
  EXPECT_TRUE(driver_->Succeeded());
}

TEST_F(FileActionsTest, RtfOpensSavesAsRtfAndOpensAgainWithItsStyles) {
  std::ofstream(Path("brief.rtf"), std::ios::binary) << kLetterRtf;
  // Expected runs, e.g. "Zweite[i16]": italic from \i, and 16 points from \fs32.
  const std::string expected = "Sehr [12]/geehrte[b12]/ Frau Müller[12]|Zweite[i16]";
  // Open filter entry 2: RTF.
  Drive("TOpenDialog: set FileName=" + Path("brief.rtf") + "; set FilterIndex=2; click OK\n");
  module->rvActionOpen1->Execute();
  ASSERT_TRUE(driver_->Succeeded());
  EXPECT_EQ(Runs(editor->RVData(), *style), expected);
  EXPECT_EQ(Record().Format, ffeRTF);
  EXPECT_TRUE(Record().HasFileName);
  EXPECT_FALSE(editor->Modified());

  // Save as RTF under another name (after the lost-format question), then open that file.
  Drive("TSaveDialog: set FileName=" + Path("kopie.rtf") + "; set FilterIndex=2; click OK\n" +
        "MessageBox: expect Text~kopie.rtf; result 6\n");
  module->rvActionSaveAs1->Execute();
  ASSERT_TRUE(driver_->Succeeded());
  EXPECT_EQ(Read("kopie.rtf").compare(0, 5, "{\\rtf"), 0);
  EXPECT_EQ(Record().Format, ffeRTF);
  editor->Clear();
  editor->SetModified(false);
  Drive("TOpenDialog: set FileName=" + Path("kopie.rtf") + "; set FilterIndex=2; click OK\n");
  module->rvActionOpen1->Execute();
  ASSERT_TRUE(driver_->Succeeded());
  EXPECT_EQ(Runs(editor->RVData(), *style), expected);

  // Ctrl+S on the RTF name writes RTF again, with the typed text.
  ui_input::Key(editor, VK_END, Ctrl);
  ui_input::Type(editor, "X");
  Drive("MessageBox: result 6\n");
  ui_input::Key(editor, 'S', Ctrl);
  EXPECT_FALSE(editor->Modified());
  TRVDocument check;
  ASSERT_TRUE(LoadRTFFromString(check, Read("kopie.rtf")));
  EXPECT_EQ(Runs(check, *check.Style()), expected.substr(0, expected.size() - 5) + "X[i16]");
}

TEST_F(FileActionsTest, InsertFilePutsRtfAtTheCaretWithItsStyles) {
  std::ofstream(Path("teil.rtf"), std::ios::binary) << "{\\rtf1\\ansi {\\b MITTE}}";
  ui_input::Type(editor, "ab");
  ui_input::Key(editor, VK_LEFT);
  Drive("TOpenDialog: set FileName=" + Path("teil.rtf") + "; set FilterIndex=2; click OK\n");
  module->rvActionInsertFile1->Execute();
  ASSERT_TRUE(driver_->Succeeded());
  EXPECT_EQ(Text(), QStringLiteral("aMITTEb"));
  // Without a size RTF text is 12 points.
  EXPECT_EQ(Runs(editor->RVData(), *style), "a[10]/MITTE[b12]/b[10]");
  // One undo step takes the whole insertion back.
  ui_input::Key(editor, 'Z', Ctrl);
  EXPECT_EQ(Text(), QStringLiteral("ab"));
}

TEST_F(FileActionsTest, ADamagedRtfFileIsReportedOnOpenAndOnInsert) {
  std::ofstream(Path("kaputt.rtf"), std::ios::binary) << "kein {\\rtf1 Text}";
  Drive("TOpenDialog: set FileName=" + Path("kaputt.rtf") + "; set FilterIndex=2; click OK\n" +
        "MessageBox: expect Text~Fehler beim Laden der Datei; result 1\n");
  module->rvActionOpen1->Execute();
  EXPECT_TRUE(driver_->Succeeded());
  EXPECT_EQ(Questions(), 1);
  // As with a damaged document file, the failed RTF open leaves no file name and a modified
  // document.
  EXPECT_FALSE(Record().HasFileName);
  EXPECT_TRUE(editor->Modified());

  ui_input::Type(editor, "ab");
  Drive("TOpenDialog: set FileName=" + Path("kaputt.rtf") + "; set FilterIndex=2; click OK\n" +
        "MessageBox: expect Text~Fehler beim Laden der Datei; result 1\n");
  module->rvActionInsertFile1->Execute();
  EXPECT_TRUE(driver_->Succeeded());
  // A failed insert reports the error and leaves the existing text unchanged.
  EXPECT_EQ(Text(), QStringLiteral("ab"));
}

TEST_F(FileActionsTest, TheCommandLineToolConvertsBetweenTheFormatsByExtension) {
  auto run = [](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), std::string(RP_BIN_DIR) + "/letteredit");
    ChildOptions options;
    options.Environment = {"QT_QPA_PLATFORM=offscreen"};
    options.TimeLimit = std::chrono::seconds(60);
    return RunChild(arguments, options);
  };
  std::ofstream(Path("brief.rtf"), std::ios::binary) << kLetterRtf;
  // Both conversions are chosen by the extensions. The RVF made from the RTF and the RTF made back
  // from it must both give the letter's original runs.
  ChildRun first = run({"--save-as", Path("brief.rvf"), Path("brief.rtf")});
  ASSERT_EQ(first.ExitCode, 0) << first.Err;
  ChildRun second = run({"--save-as", Path("zurueck.rtf"), Path("brief.rvf")});
  ASSERT_EQ(second.ExitCode, 0) << second.Err;
  EXPECT_EQ(Read("zurueck.rtf").compare(0, 5, "{\\rtf"), 0);
  TRVDocument viaRvf, back;
  ASSERT_TRUE(viaRvf.LoadRVF(FromNativePath(Path("brief.rvf"))));
  const std::string expected = "Sehr [12]/geehrte[b12]/ Frau Müller[12]|Zweite[i16]";
  EXPECT_EQ(Runs(viaRvf, *viaRvf.Style()), expected);
  EXPECT_TRUE(LoadRTFFromString(back, Read("zurueck.rtf")));
  EXPECT_EQ(Runs(back, *back.Style()), expected);
}

TEST_F(FileActionsTest, FiltersListTheEntriesOfTheirSetsInOrder) {
  AnsiString text;
  std::vector<int> codes;
  // The custom filter string holds two description and pattern pairs, which appear after the
  // built-in formats as the codes -1 and -2.
  BuildOpenFilter(TrvFileOpenFilterSet::FromBits(63), "x", "Eigen (*.e)|*.e|Zwei|*.z", text, codes);
  EXPECT_EQ(codes,
            (std::vector<int>{ffiRVF, ffiRTF, ffiTextAuto, ffiTextANSI, ffiTextUnicode, -1, -2}));
  TrvFileImportFilter format;
  int index;
  // The code -2 decodes to the custom format with index 2, the second custom pair.
  DecodeOpenFilterIndex(codes, 6, format, index);
  EXPECT_EQ(format, ffiCustom);
  EXPECT_EQ(index, 2);
  // The entries are the two built-in formats' message texts joined by a bar.
  BuildSaveFilter(TrvFileSaveFilterSet{ffeRVF, ffeTextUnicode}, "x", "", text, codes);
  EXPECT_EQ(text, RVAMessage(226) + "|" + RVAMessage(230));
  // With RVFLocalizable off, the given text "Eigene|*.rvf" replaces the built-in document entry.
  RVAControlPanelValues().RVFLocalizable = false;
  BuildSaveFilter(TrvFileSaveFilterSet{ffeRVF}, "Eigene|*.rvf", "", text, codes);
  EXPECT_EQ(text, "Eigene|*.rvf");
}

} // namespace

TEST_F(FileActionsTest, OpenAndNewDropTheStylesTheDocumentDoesNotUse) {
  // A letter written with a bold second style, saved, then the sheet grows with styles that the
  // next document does not use.
  TFontInfo bold;
  bold.Style.Include(fsBold);
  bold.Size = 14;
  // boldNo is the bold 14-point style that the saved letter uses besides style 0.
  const int boldNo = style->AddTextStyle(bold);
  editor->AddNL("Sehr ", 0, 0);
  editor->AddNL("geehrte", boldNo, -1);
  editor->Format();
  ASSERT_TRUE(editor->SaveRVF(Path("brief.rvf")));
  const std::string look = Runs(editor->RVData(), *style);
  TFontInfo italic;
  italic.Style.Include(fsItalic);
  // The italic text style, the centred second paragraph style and the list style are added after
  // saving, so the letter does not use any of them.
  style->AddTextStyle(italic);
  style->AddParaStyle(TParaInfo{});
  style->ParaStyles(1).Alignment = rvaCenter;
  style->AddListStyle(TRVStyle::MakeList(true));
  editor->Clear();
  editor->SetModified(false);

  Drive("TOpenDialog: set FileName=" + Path("brief.rvf") + "; set FilterIndex=1; click OK\n");
  module->rvActionOpen1->Execute();
  ASSERT_TRUE(driver_->Succeeded());
  // Opening keeps only the styles the file uses: text styles 0 and bold, one paragraph style and
  // no list. The runs still look as before the save.
  EXPECT_EQ(style->TextStyleCount(), 2);
  EXPECT_EQ(style->ParaStyleCount(), 1);
  EXPECT_EQ(style->ListStyleCount(), 0);
  EXPECT_EQ(Runs(editor->RVData(), *style), look);
  EXPECT_FALSE(editor->Modified());
  // The opened document starts with an empty undo history.
  EXPECT_FALSE(editor->CanUndo());

  // Typing, undo and redo work on the renumbered document; it saves and opens again alike.
  ui_input::Key(editor, VK_END, Ctrl);
  // X is typed, undone and redone on the renumbered styles. The save then needs no dialog, and the
  // reopened file shows "geehrteX[b14]", i.e. look minus "[b14]" plus "X[b14]".
  ui_input::Type(editor, "X");
  ui_input::Key(editor, 'Z', Ctrl);
  EXPECT_EQ(Runs(editor->RVData(), *style), look);
  ui_input::Key(editor, 'Y', Ctrl);
  Drive("");
  ui_input::Key(editor, 'S', Ctrl);
  EXPECT_FALSE(editor->Modified());
  Drive("TOpenDialog: set FileName=" + Path("brief.rvf") + "; set FilterIndex=1; click OK\n");
  module->rvActionOpen1->Execute();
  EXPECT_EQ(Runs(editor->RVData(), *style), look.substr(0, look.size() - 5) + "X[b14]");

  // New keeps style 0 only; switched off, the sheet keeps what it has.
  RVAControlPanelValues().AutoDeleteUnusedStyles = false;
  style->AddTextStyle(italic);
  Drive("");
  ui_input::Key(editor, 'N', Ctrl);
  EXPECT_EQ(style->TextStyleCount(), 3);
  RVAControlPanelValues().AutoDeleteUnusedStyles = true;
  ui_input::Key(editor, 'N', Ctrl);
  EXPECT_EQ(style->TextStyleCount(), 1);
}

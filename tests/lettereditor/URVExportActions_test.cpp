// The export action on a real editor, its dialogs answered by the modal driver: HTML pages in
// both forms with their picture folder, other formats as copies that leave the document's name,
// record and modified flag alone, and the failure message.
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVFileActions.h"
#include "lettereditor/actions/URVExportActions.h"
#include "tests/lettereditor/support/EditorFixture.h"

#include "platform/richtext/RVRtf.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ModalDriver.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/shared/ChildProcess.h"
#include "tests/support/PictureBytes.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

class ExportActionTest : public LetterEditorFixture {
protected:
  // Export entries with the default filter: 1 document, 2 RTF, 3 ANSI text, 4 Unicode text,
  // 5 HTML with CSS, 6 simple HTML.
  void Export(const char* name, int filterIndex) {
    // The filter first: choosing it gives a typed name the filter's first extension.
    Drive("TSaveDialog: set FilterIndex=" + std::to_string(filterIndex) +
          "; set FileName=" + Path(name) + "; click OK\n");
    // Execute opens the save dialog and returns only after it is closed, so the driver's answer
    // has to be queued by Drive before this call.
    module->rvActionExport1->Execute();
    // An ASSERT inside a void helper ends only this helper, so the calling test runs on and
    // reports its own checks as well.
    ASSERT_TRUE(driver_->Succeeded());
  }
  // Builds three items. The first is plain text whose umlauts and <, > and & must be escaped in
  // HTML. The second is a link item in a jump style whose tag is "example.org". The third is a 2×2
  // blue PNG picture.
  void Letter() {
    TFontInfo link;
    link.Jump = true;
    // l is the style index given to the link item below, so that item is written as a hyperlink.
    const int l = style->FindOrAddTextStyle(link);
    editor->RVData().AddNLW(u"Grüße <Müller> & Söhne", 0, 0);
    editor->RVData().AddNL("Netz", l, 0, "example.org");
    editor->RVData().AddPictureEx("Logo", {"TPngImage", PngBytes(2, 2, Qt::blue), 0, 0}, 0);
    // Format lays the items out; the export runs on this formatted document.
    editor->Format();
  }
};

TEST_F(ExportActionTest, HtmlPagesGoOutWithTheirPicturesAndLeaveTheDocumentAlone) {
  Letter();
  // The modified flag is set first so that the loop can show that exporting does not clear it.
  editor->SetModified(true);
  editor->OnWriteHyperlink =
      TRVWriteHyperlinkEvent(nullptr, [](TObject*, int, TCustomRVData* data, int itemNo,
                                         TRVSaveFormat format, AnsiString& target, AnsiString&) {
        EXPECT_EQ(format, rvsfHTML);
        target = "https://" + data->GetItemTag(itemNo);
      });
  // Each case pairs a file with its filter entry and a marker only that HTML form produces: rvts
  // CSS classes for entry 5, font tags for entry 6.
  struct Case {
    const char* file;
    int filterIndex;
    const char* look;
  } cases[] = {{"brief.html", 5, "class=\"rvts"}, {"einfach.htm", 6, "<font face="}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Export(c.file, c.filterIndex);
    const std::string page = Read(c.file);
    // The picture folder is named from the file's stem: "brief.html" gives "brief.files" and
    // "einfach.htm" gives "einfach.files".
    const std::string folder = fs::path(c.file).stem().string() + ".files";
    EXPECT_NE(page.find(c.look), std::string::npos);
    EXPECT_NE(page.find("<title>" + std::string(c.file) + "</title>"), std::string::npos);
    EXPECT_NE(page.find("Grüße &lt;Müller&gt; &amp; Söhne"), std::string::npos);
    EXPECT_NE(page.find("href=\"https://example.org\""), std::string::npos);
    EXPECT_NE(page.find("src=\"" + folder + "/img1.png\""), std::string::npos) << page;
    // Loading the written PNG and finding it 2×2 shows that the picture data itself reached the
    // folder.
    EXPECT_EQ(QImage(QString::fromStdString(Path(folder.c_str()) + "/img1.png")).size(),
              QSize(2, 2));
    // An export is a copy. The document stays modified and unregistered with the save action, and
    // only the export action remembers the path.
    EXPECT_TRUE(editor->Modified());
    EXPECT_LT(module->rvActionSave1->FindDocument(editor), 0);
    EXPECT_EQ(module->rvActionExport1->LastFileName(), FromNativePath(Path(c.file)));
  }
}

TEST_F(ExportActionTest, APictureFolderNameTakenByAFileGetsANumberAndEmptyFoldersGo) {
  Letter();
  // A plain file takes the name the picture folder would get.
  std::ofstream(Path("brief.files")) << "keine Mappe";
  Export("brief.html", 5);
  const std::string page = Read("brief.html");
  const std::size_t src = page.find("src=\"brief.files");
  ASSERT_NE(src, std::string::npos) << page;
  // src + 5 skips the five characters of `src="`, and the length runs up to the closing quote,
  // leaving only the relative picture path.
  const std::string relative = page.substr(src + 5, page.find('"', src + 5) - src - 5);
  // rfind with position 0 tests for a prefix, so this passes only if the picture went somewhere
  // other than the occupied "brief.files".
  EXPECT_NE(relative.rfind("brief.files/img1.png", 0), 0u) << relative;
  EXPECT_TRUE(fs::is_regular_file(Path(relative.c_str()))) << relative;
  // The blocking file is left with its content.
  EXPECT_EQ(Read("brief.files"), "keine Mappe");

  // Without pictures no folder is left behind.
  editor->Clear();
  editor->AddNL("nur Text", 0, 0);
  editor->Format();
  Export("text.html", 6);
  EXPECT_TRUE(fs::exists(Path("text.html")));
  EXPECT_FALSE(fs::exists(Path("text.files")));
}

// The document is first saved and registered as original.rvf, so the test can show that exports in
// other formats change neither that record nor the modified flag.
TEST_F(ExportActionTest, OtherFormatsAreCopiesAndFailuresAreReported) {
  Letter();
  ASSERT_TRUE(editor->SaveRVF(FromNativePath(Path("original.rvf"))));
  module->rvActionSave1->RegisterDocument(editor, FromNativePath(Path("original.rvf")), false,
                                          false, true, 0, ffeRVF);
  editor->SetModified(false);
  Export("kopie.rtf", 2);
  // The RTF copy is parsed back into a separate document to check its first item's text.
  TRVDocument check;
  ASSERT_TRUE(LoadRTFFromString(check, Read("kopie.rtf")));
  EXPECT_EQ(check.GetItemTextW(0), u"Grüße <Müller> & Söhne");
  Export("kopie.txt", 3);
  // Six bytes are compared: G, r, the single bytes FC and DF, e and a space. The literal is split
  // because e is a hex digit and would otherwise join the \xDF escape.
  EXPECT_EQ(Read("kopie.txt").substr(0, 6), "Gr\xFC\xDF"
                                            "e ");
  const TrvaDocumentInfo& record =
      module->rvActionSave1->Documents(module->rvActionSave1->FindDocument(editor));
  EXPECT_EQ(record.FileName, FromNativePath(Path("original.rvf")));
  EXPECT_EQ(record.Format, ffeRVF);
  EXPECT_FALSE(editor->Modified());

  // The dialog starts at the last export's name without its extension.
  Drive("TSaveDialog: expect FileName~kopie; result 2\n");
  module->rvActionExport1->Execute();
  EXPECT_TRUE(driver_->Succeeded());
  EXPECT_EQ(driver_->Handled(), std::vector<AnsiString>{"TSaveDialog"});

  // A folder nobody can write to, root included.
  Drive("TSaveDialog: set FilterIndex=5; set FileName=" + std::string("/proc/kaputt.htm") +
        "; click OK\n" + "MessageBox: expect Text~Fehler beim Speichern der Datei; result 1\n");
  module->rvActionExport1->Execute();
  EXPECT_TRUE(driver_->Succeeded());
  EXPECT_EQ(driver_->Handled(), (std::vector<AnsiString>{"TSaveDialog", "MessageBox"}));
  EXPECT_EQ(module->rvActionExport1->LastFileName(), FromNativePath(Path("kopie.txt")));
}

// The module owns two export actions. FindOwnedComponentOfClass returns a different one than
// rvActionExport1, with the img prefix and no save options.
TEST_F(ExportActionTest, TheModuleHoldsTheNamedExportAfterAnUnnamedOne) {
  TrvActionExport* named = module->rvActionExport1;
  EXPECT_EQ(named->Caption(), Utf8ToAnsi("&Exportieren..."));
  EXPECT_EQ(named->Category(), "RVE File");
  EXPECT_TRUE(named->SaveOptions.Contains(rvsoForceNonTextCSS));
  EXPECT_TRUE(named->CreateDirectoryForHTMLImages);
  EXPECT_TRUE(named->AutoUpdateFileName);
  auto* first = static_cast<TrvActionExport*>(
      FindOwnedComponentOfClass(module, TrvActionExport::StaticClass()));
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, named);
  EXPECT_EQ(first->ImagePrefix, "img");
  EXPECT_TRUE(first->SaveOptions.Empty());
}

// The tool picks HTML from the output name's extension. The offscreen platform lets it run without
// a display, and the time limit ends a hung run.
TEST_F(ExportActionTest, TheCommandLineToolExportsHtmlByExtension) {
  std::ofstream(Path("brief.rtf"), std::ios::binary)
      << "{\\rtf1\\ansi Sehr {\\b geehrte} Frau M\\'fcller\\par}";
  ChildOptions options;
  options.Environment = {"QT_QPA_PLATFORM=offscreen"};
  options.TimeLimit = std::chrono::seconds(60);
  const ChildRun run = RunChild(
      {std::string(RP_BIN_DIR) + "/letteredit", "--save-as", Path("brief.html"), Path("brief.rtf")},
      options);
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const std::string page = Read("brief.html");
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos) << page;
  EXPECT_NE(page.find("Frau Müller"), std::string::npos) << page;
  // Only the bold run geehrte is expected to end in a closing span.
  EXPECT_NE(page.find(">geehrte</span>"), std::string::npos) << page;
}

} // namespace

// HTML coming into a letter editor through the actions: paste by Ctrl+V, paste special through
// the list form by keys, open and insert file through the dialogs the modal driver answers, and
// the pictures of imported HTML (relative files, web pictures fetched once, missing ones).
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVFileActions.h"
#include "lettereditor/actions/URVEditActions.h"
#include "lettereditor/actions/URVPackForms.h"
#include "tests/lettereditor/support/EditorFixture.h"
#include "tests/lettereditor/support/LocalHttpServer.h"

#include "lettereditor/actions/URVActionsHtmlPictures.h"
#include "platform/richtext/RVGraphics.h"
#include "platform/richtext/RVHtmlImport.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/ui/Clipbrd.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ModalDriver.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/shared/ChildProcess.h"
#include "tests/support/PictureBytes.h"

#include <QtGui/QTextDocument>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using ui_input::Ctrl;

// The clipboard's "HTML Format" as a browser writes it: the header's byte offsets point at the
// page and at the fragment between the markers.
std::string HtmlFormat(const std::string& fragment) {
  // The page text outside the markers, "Seitenkopf" and "Fuß", must not appear after a paste. The
  // Ctrl+V test checks that only the fragment arrives.
  const std::string before = "<html><body><p>Seitenkopf</p><!--StartFragment-->";
  const std::string after = "<!--EndFragment--><p>Fuß</p></body></html>";
  char header[160];
  // Each offset is zero-padded to ten digits, so the header length does not depend on the values:
  // 13 for the version line, plus 22, 20, 26 and 24 for the four offset lines, gives 105.
  const int headerSize = 105;
  // Offsets count bytes, not characters, so size() is what is needed even for the UTF-8 "Fuß". For
  // the fragment "<b>Fett</b>" (11 bytes) after the 49-byte prefix, StartFragment is 154 and
  // EndFragment is 165.
  const std::size_t total = headerSize + before.size() + fragment.size() + after.size();
  std::snprintf(header, sizeof header,
                "Version:0.9\r\nStartHTML:%010d\r\nEndHTML:%010zu\r\nStartFragment:%010zu\r\n"
                "EndFragment:%010zu\r\n",
                headerSize, total, headerSize + before.size(),
                headerSize + before.size() + fragment.size());
  // If a value ever needed more than ten digits, or the format text changed, every offset would
  // point at the wrong byte; this check reports it.
  EXPECT_EQ(std::strlen(header), static_cast<std::size_t>(headerSize));
  // The header array turns into a std::string by being added to before, so the result is one
  // contiguous buffer.
  return header + before + fragment + after;
}

// The importer and panel are created with the form as owner. AddParts hands the importer to the
// panel, which is what lets HTML-only clipboard content be pasted at all.
class HtmlActionsTest : public LetterEditorFixture {
protected:
  void AddParts() override { panel->SetRVHTMLImporter(importer); }
  // The base teardown runs first. The list-form hook and the clipboard are process-wide, so they
  // are reset to keep them from reaching the next test.
  void TearDown() override {
    LetterEditorFixture::TearDown();
    RVAShowListForm = nullptr;
    Clipboard()->Clear();
  }
  // Text items have a style number of zero or more; pictures and other objects do not. On a miss
  // the failure is recorded and style 0 is returned so the caller's checks can still run.
  const TFontInfo& FontOf(const char* text) {
    for (int i = 0; i < editor->ItemCount(); ++i)
      if (editor->GetItemStyle(i) >= 0 &&
          WideToUtf8(editor->GetItemTextW(i)).find(text) != std::string::npos)
        return style->TextStyles(editor->GetItemStyle(i));
    ADD_FAILURE() << text;
    return style->TextStyles(0);
  }
  // All formats are set in one call, so earlier clipboard content is replaced. CF_TEXT is added
  // only when plain text is given, to test which format the paste prefers.
  void PutOnClipboard(const std::string& html, const char* text = nullptr) {
    std::vector<std::pair<unsigned, AnsiString>> formats{
        {RegisterClipboardFormat("HTML Format"), html}};
    if (text != nullptr) formats.push_back({CF_TEXT, text});
    Clipboard()->SetFormats(formats);
  }
  // Picture items show up here as rvsPicture, so one vector comparison checks both the item count
  // and the item order.
  std::vector<int> ItemKinds() const {
    std::vector<int> kinds;
    for (int i = 0; i < editor->ItemCount(); ++i)
      kinds.push_back(editor->GetItemStyle(i));
    return kinds;
  }

  TRvHtmlImporter* importer = new TRvHtmlImporter(&form);
  TRVAControlPanel* panel = new TRVAControlPanel(&form);
};

TEST_F(HtmlActionsTest, CtrlVPastesTheFragmentOfHtmlAloneAsOneUndoStep) {
  ui_input::Type(editor, "Vorher ");
  PutOnClipboard(HtmlFormat("<b>Grüße</b> aus <i>Köln</i>"));
  // Enabled reflects only the last RefreshEnabled, so it is refreshed after the clipboard changed.
  module->rvActionPaste1->RefreshEnabled(editor);
  EXPECT_TRUE(module->rvActionPaste1->Enabled()) << "HTML alone can be pasted";
  ui_input::Key(editor, 'V', Ctrl);
  EXPECT_EQ(Text(), QStringLiteral("Vorher Grüße aus Köln"));
  EXPECT_TRUE(FontOf("Grüße").Style.Contains(fsBold));
  EXPECT_TRUE(FontOf("Köln").Style.Contains(fsItalic));
  EXPECT_EQ(FontOf("Köln").FontName, "Tahoma");
  // A single Ctrl+Z restores the text before the paste, which proves the whole paste was one undo
  // step.
  ui_input::Key(editor, 'Z', Ctrl);
  EXPECT_EQ(Text(), QStringLiteral("Vorher "));

  // With plain text beside it the editor's own paste takes the text.
  ui_input::Key(editor, VK_END, Ctrl);
  // Here the plain text beside the HTML wins, so the bold fragment must not appear.
  PutOnClipboard(HtmlFormat("<b>Fett</b>"), "nur Text");
  ui_input::Key(editor, 'V', Ctrl);
  EXPECT_EQ(Text(), QStringLiteral("Vorher nur Text"));

  // Without an importer HTML alone pastes nothing.
  panel->SetRVHTMLImporter(nullptr);
  // The importer was detached just before, so refreshing must now disable the action.
  PutOnClipboard(HtmlFormat("<b>Fett</b>"));
  module->rvActionPaste1->RefreshEnabled(editor);
  EXPECT_FALSE(module->rvActionPaste1->Enabled());
}

TEST_F(HtmlActionsTest, PasteSpecialOffersHtmlFormatAndInsertsTheChosenEntry) {
  InstallPackForms();
  PutOnClipboard(HtmlFormat("<u>unterstrichen</u>"), "schlicht");
  // The list form comes up with "HTML Format" first, and OK takes it.
  Drive("TfrmRVList: click btnOk\n");
  module->rvActionPasteSpecial1->Execute();
  // The first failure is printed only when there is one, to avoid indexing an empty vector.
  EXPECT_TRUE(driver_->Succeeded()) << (driver_->Failures().empty() ? "" : driver_->Failures()[0]);
  EXPECT_EQ(Text(), QStringLiteral("unterstrichen"));
  EXPECT_TRUE(FontOf("unterstrichen").Style.Contains(fsUnderline));
  // One step down is the plain text.
  Drive("TfrmRVList: key Down; click btnOk\n");
  module->rvActionPasteSpecial1->Execute();
  // The second paste lands at the caret after the first one, which is why the texts are joined
  // without a blank.
  EXPECT_EQ(Text(), QStringLiteral("unterstrichenschlicht"));
}

TEST_F(HtmlActionsTest, OpenAndInsertFileReadHtmlWithPicturesBesideTheFile) {
  fs::create_directories(Path("bilder"));
  Write("bilder/logo.png", PngBytes(5, 4, Qt::blue).toStdString());
  // The meta charset makes the importer read the single bytes \xFC and \xDF as windows-1252, which
  // is how the check further down expects "Grüß Gott".
  Write("brief.htm", "<html><head><meta charset=\"windows-1252\"></head><body>"
                     "<p align=\"center\">Gr\xFC\xDF Gott <img src=\"bilder/logo.png\"></p>"
                     "<p><img src=\"fehlt.png\" width=\"40\" height=\"30\"></p></body></html>");
  // Without the HTML filter entry there would be no sixth filter index for the dialog to choose.
  module->rvActionOpen1->Filter.Include(ffiHTML);
  // RVF, RTF, text (auto, ANSI, Unicode), HTML: the sixth entry.
  Drive("TOpenDialog: set FileName=" + Path("brief.htm") + "; set FilterIndex=6; click OK\n");
  ui_input::Key(editor, 'O', Ctrl);
  EXPECT_TRUE(driver_->Succeeded());
  EXPECT_EQ(Text().left(9), QStringLiteral("Grüß Gott"));
  EXPECT_EQ(ItemKinds(), (std::vector<int>{editor->GetItemStyle(0), rvsPicture, rvsPicture}));
  EXPECT_EQ(editor->RVData().GetPictureInfo(1).ClassName, "TPngImage");
  // The missing picture is the stand-in of the declared size.
  const TRVPictureData missing = editor->RVData().GetPictureInfo(2);
  std::unique_ptr<TGraphic> standIn = GraphicFromBytes(missing.Bytes.toStdString());
  ASSERT_NE(standIn, nullptr);
  EXPECT_EQ(standIn->Width(), 40);
  EXPECT_EQ(standIn->Height(), 30);
  EXPECT_TRUE(editor->PictureError);
  EXPECT_FALSE(editor->OnImportPicture.Assigned()) << "the handler is only there for the load";
  // The save action remembers the opened file, so a later Save writes back to brief.htm.
  EXPECT_NE(module->rvActionSave1->Documents(0).FileName.find("brief.htm"), std::string::npos);
  EXPECT_TRUE(module->rvActionSave1->Documents(0).HasFileName);

  // Insert file: at the caret, as one step.
  Write("teil.html", "<p><b>eingef\xC3\xBCgt</b></p>");
  editor->TextCursor().setPosition(0);
  Drive("TOpenDialog: set FileName=" + Path("teil.html") + "; set FilterIndex=6; click OK\n");
  module->rvActionInsertFile1->Execute();
  EXPECT_TRUE(driver_->Succeeded());
  EXPECT_TRUE(Text().startsWith(QStringLiteral("eingefügt")));
  EXPECT_TRUE(FontOf("eingefügt").Style.Contains(fsBold));
  // One undo removes the whole inserted file and leaves the opened letter as it was.
  ui_input::Key(editor, 'Z', Ctrl);
  EXPECT_EQ(Text().left(9), QStringLiteral("Grüß Gott"));
}

TEST_F(HtmlActionsTest, MissingAndBadPicturesAreSmallStandInsAndFileUrlsLoad) {
  Write("logo.png", PngBytes(5, 4, Qt::blue).toStdString());
  const std::string logo = Path("logo.png");
  std::string page = "<p>Anfang";
  for (int i = 0; i < 40; ++i)
    page += "<img src=\"fehlt" + std::to_string(i) + ".png\" width=5600 height=5600>";
  page += "<img src=\"data:image/png;base64,AAAA\" width=30 height=20>";
  for (const std::string& url : {"file://" + logo, "file://localhost" + logo, "file:" + logo})
    page += "<img src=\"" + url + "\">";
  Write("seite.html", page + "Ende</p>");
  module->rvActionOpen1->Filter.Include(ffiHTML);
  Drive("TOpenDialog: set FileName=" + Path("seite.html") + "; set FilterIndex=6; click OK\n");
  ui_input::Key(editor, 'O', Ctrl);
  EXPECT_TRUE(driver_->Succeeded());
  // 46 items: "Anfang", 40 missing pictures, the broken data picture, three file URLs and "Ende".
  ASSERT_EQ(editor->ItemCount(), 46);
  EXPECT_TRUE(Text().startsWith(QStringLiteral("Anfang")));
  for (int i = 1; i <= 41; ++i) {
    const TRVPictureData standIn = editor->RVData().GetPictureInfo(i);
    std::unique_ptr<TGraphic> graphic = GraphicFromBytes(standIn.Bytes.toStdString());
    EXPECT_LE(std::max(graphic->Width(), graphic->Height()), kMaxStandInSide) << i;
    EXPECT_EQ(standIn.Width, i <= 40 ? 5600 : 30) << i;
  }
  for (int i = 42; i <= 44; ++i)
    EXPECT_EQ(editor->RVData().GetPictureInfo(i).ClassName, "TPngImage") << i;
  EXPECT_TRUE(editor->PictureError);
}

TEST_F(HtmlActionsTest, WebPicturesAreFetchedOncePerOperation) {
  LocalHttpServer server;
  LocalHttpAnswer png;
  png.ContentType = "image/png";
  png.Body = PngBytes(3, 3, Qt::blue).toStdString();
  server.Answer("/bild.png", png);
  std::vector<std::string> downloads;
  // The prefix records whether an action was passed: "+" with one, "-" with nullptr. Only
  // addresses starting with "http" are kept, so file paths do not clutter the list.
  panel->SetOnDownload(TRVADownloadEvent(nullptr, [&](TrvAction* action, const AnsiString& s) {
    if (s.rfind("http", 0) == 0) downloads.push_back((action != nullptr ? "+" : "-") + s);
  }));
  const std::string url = server.Url("/bild.png");
  // This address points at /weiter and carries the real picture address as its query.
  const std::string wrapped = server.Url("/weiter?") + url;
  PutOnClipboard(HtmlFormat("<img src=\"" + url + "\"><img src=\"" + url + "\"><img src=\"" +
                            wrapped + "\">"));
  ui_input::Key(editor, 'V', Ctrl);
  EXPECT_EQ(ItemKinds(), (std::vector<int>{rvsPicture, rvsPicture, rvsPicture}));
  // The repeated address causes no second request, and the wrapped address reaches /bild.png
  // without /weiter ever being contacted.
  EXPECT_EQ(server.Hits("/bild.png"), 2) << "once for the address, once wrapped in a link";
  EXPECT_EQ(server.Hits("/weiter"), 0);
  EXPECT_EQ(downloads, (std::vector<std::string>{"+" + url, "-" + url, "+" + url, "-" + wrapped}));
  EXPECT_FALSE(editor->PictureError);
  // The handler captures the local vector by reference, so it is removed before the vector goes
  // out of scope.
  panel->SetOnDownload(nullptr);
}

// The program's own importer (the controller's, with its settings) serves the command line.
TEST_F(HtmlActionsTest, TheCommandLineToolConvertsAPageIntoTheDocumentFormat) {
  Write("seite.html", "<h1>Titel</h1><p>Text mit <b>fett</b></p>"
                      "<table border=\"1\"><tr><td>a</td><td>b</td></tr></table>");
  ChildOptions options;
  // The offscreen platform lets the child start without a display.
  options.Environment = {"QT_QPA_PLATFORM=offscreen"};
  const ChildRun run = RunChild(
      {std::string(RP_BIN_DIR) + "/letteredit", "--save-as", Path("seite.rvf"), Path("seite.html")},
      options);
  // On failure the child's error output is shown.
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  TRVDocument doc;
  ASSERT_TRUE(doc.LoadRVF(FromNativePath(Path("seite.rvf"))));
  // At least the heading, the paragraph text pieces and the table are expected.
  ASSERT_GE(doc.ItemCount(), 4);
  EXPECT_EQ(WideToUtf8(doc.GetItemTextW(0)), "Titel");
  const TFontInfo& title = doc.Style()->TextStyles(doc.GetItemStyle(0));
  EXPECT_EQ(title.FontName, "Tahoma");
  EXPECT_EQ(title.Size, 20); // the heading's step over the default size 10
  // The table is expected to be the last item.
  EXPECT_NE(doc.GetTable(doc.ItemCount() - 1), nullptr);
}

} // namespace

// Rich text and metafiles on the real clipboard as other programs put them there, pasted through
// the paste-special list (chosen by keys in the form the modal driver answers) and by Ctrl+V.
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVEditActions.h"
#include "lettereditor/actions/URVPackForms.h"
#include "tests/lettereditor/support/EditorFixture.h"

#include "platform/richtext/RVHtmlImport.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/Clipbrd.h"
#include "platform/ui/QtBridge.h"
#include "tests/platform/ui/support/UiInput.h"

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>

namespace {

using ui_input::Ctrl;

const char* const kRtf = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\f0 "
                         "{\\b Fett} und normal\\par}";

// A metafile of 40 x 30 with one filled rectangle, in the stream the clipboard carries.
QByteArray MetafileBytes() {
  TMetafile metafile;
  metafile.SetWidth(40);
  metafile.SetHeight(30);
  {
    std::unique_ptr<TCanvas> canvas = metafile.CreateRecordingCanvas();
    canvas->Brush()->SetColor(clRed);
    canvas->FillRect(TRect{0, 0, 40, 30});
  }
  TStringStream stream;
  metafile.SaveToStream(&stream);
  return QByteArray(stream.DataString().data(), static_cast<qsizetype>(stream.DataString().size()));
}

class PasteSpecialTest : public LetterEditorFixture {
protected:
  void SetUp() override {
    LetterEditorFixture::SetUp();
    InstallPackForms();
    panel->SetRVHTMLImporter(importer);
  }
  void TearDown() override {
    RVAShowListForm = nullptr;
    Clipboard()->Clear();
    LetterEditorFixture::TearDown();
  }
  // Puts the given MIME types on Qt's clipboard at once, as another program does.
  static void PutOnClipboard(const std::vector<std::pair<QString, QByteArray>>& formats) {
    auto data = std::make_unique<QMimeData>();
    for (const auto& [type, bytes] : formats) {
      if (type == QLatin1String("text/plain"))
        data->setText(QString::fromUtf8(bytes));
      else
        data->setData(type, bytes);
    }
    ui_bridge::EnsureApplication();
    QGuiApplication::clipboard()->setMimeData(data.release());
  }
  void Clear() {
    editor->Clear();
    editor->Format();
  }
  int BoldItems() const {
    int count = 0;
    for (int i = 0; i < editor->ItemCount(); ++i)
      if (editor->GetItemStyle(i) >= 0 &&
          style->TextStyles(editor->GetItemStyle(i)).Style.Contains(fsBold))
        ++count;
    return count;
  }
  // The size of the first metafile picture in the document, read back from its bytes; an
  // invalid size when there is none.
  QSize MetafileSize() const {
    for (int i = 0; i < editor->ItemCount(); ++i) {
      if (editor->GetItemStyle(i) != rvsPicture) continue;
      const TRVPictureData picture = editor->RVData().GetPictureInfo(i);
      if (picture.ClassName != "TMetafile") continue;
      TMetafile metafile;
      TStringStream stream(picture.Bytes.toStdString());
      metafile.LoadFromStream(&stream);
      return QSize(metafile.Width(), metafile.Height());
    }
    return {};
  }

  TRvHtmlImporter* importer = new TRvHtmlImporter(&form);
  TRVAControlPanel* panel = new TRVAControlPanel(&form);
};

// What a word processor copies, with a metafile beside it: the list reads rich text, HTML, text,
// Unicode text, metafile; the keys choose an entry. The runs follow each other in one editor, and
// what is typed after each closing of the list must reach the editor again.
TEST_F(PasteSpecialTest, TheChosenEntryIsPastedAndTheEditorKeepsTheKeyboardRunAfterRun) {
  const struct {
    const char* keys;
    const char* text; // nullptr: the metafile
    int boldItems;
  } cases[] = {
      {"", "Fett und normal", 1},
      {"key Down; ", "unterstrichen", 0},
      {"key Down; key Down; ", "schlicht", 0},
      {"key Down; key Down; key Down; ", "schlicht", 0},
      {"key End; ", nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Clear();
    PutOnClipboard({{"text/richtext", kRtf},
                    {"text/html", "<p><u>unterstrichen</u></p>"},
                    {"text/plain", "schlicht"},
                    {"application/x-rasterpreise-metafile", MetafileBytes()}});
    Drive(std::string("TfrmRVList: expect lst~Rich Text Format; expect lst~Metadatei; ") + c.keys +
          "key Return\n");
    module->rvActionPasteSpecial1->Execute();
    EXPECT_TRUE(driver_->Succeeded())
        << (driver_->Failures().empty() ? "" : driver_->Failures()[0]);
    EXPECT_EQ(BoldItems(), c.boldItems);
    if (c.text == nullptr) {
      EXPECT_EQ(MetafileSize(), QSize(40, 30));
    } else {
      EXPECT_EQ(Text().trimmed(), QString::fromUtf8(c.text));
      EXPECT_EQ(MetafileSize(), QSize());
    }
    // Keys go where the focus is, as the window system delivers them: to the form's window when
    // no control of it has the focus.
    const QString before = Text();
    ui_input::Type(&form, "xy");
    EXPECT_EQ(Text(), before + QStringLiteral("xy"));
  }
}

TEST_F(PasteSpecialTest, CtrlVTakesRichTextUnderEveryTypeAndAMetafileAlone) {
  for (const char* type : {"text/rtf", "text/richtext", "application/rtf"}) {
    SCOPED_TRACE(type);
    Clear();
    PutOnClipboard({{type, kRtf}, {"text/plain", "Fett und normal"}});
    module->rvActionPaste1->RefreshEnabled(editor);
    EXPECT_TRUE(module->rvActionPaste1->Enabled());
    ui_input::Key(editor, 'V', Ctrl);
    EXPECT_EQ(Text(), QStringLiteral("Fett und normal"));
    EXPECT_EQ(BoldItems(), 1) << "the rich text, not the plain text beside it";
  }

  Clear();
  PutOnClipboard({{"application/x-rasterpreise-metafile", MetafileBytes()}});
  module->rvActionPaste1->RefreshEnabled(editor);
  EXPECT_TRUE(module->rvActionPaste1->Enabled());
  ui_input::Key(editor, 'V', Ctrl);
  EXPECT_EQ(MetafileSize(), QSize(40, 30));
  ui_input::Key(editor, 'Z', Ctrl);
  EXPECT_EQ(MetafileSize(), QSize()) << "one undo step takes the picture away";
}

TEST_F(PasteSpecialTest, DataThatIsNoMetafileOrNoRichTextPastesNothing) {
  struct Case {
    const char* type;
    QByteArray bytes;
    const char* entry;
  } cases[] = {
      {"application/x-rasterpreise-metafile", "RPMF1 kaputt", "Metadatei"},
      {"application/x-rasterpreise-metafile", QByteArray("RPMF1\0\0\0\0", 9), "Metadatei"},
      {"text/rtf", "kein rtf", "Rich Text Format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.toStdString());
    Clear();
    ui_input::Type(editor, "Text");
    PutOnClipboard({{c.type, c.bytes}});
    Drive(std::string("TfrmRVList: expect lst~") + c.entry + "; click btnOk\n");
    module->rvActionPasteSpecial1->Execute();
    EXPECT_TRUE(driver_->Succeeded());
    ui_input::Key(editor, 'V', Ctrl);
    EXPECT_EQ(Text(), QStringLiteral("Text"));
    EXPECT_EQ(editor->ItemCount(), 1);
  }
}

} // namespace

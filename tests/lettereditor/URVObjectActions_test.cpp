// The insert, object, background and display actions on a real editor, their dialogs driven by
// the modal driver with real keys and clicks: pictures from files keep their class, lines and
// page breaks, the item-property form on pictures and lines, the background form (one undo
// step), the link dialog, and the non-printing characters switch.
#include "lettereditor/actions/URVActionPropertyHyperLink.h"
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVHyperlink.h"
#include "lettereditor/actions/URVInsertActions.h"
#include "lettereditor/actions/URVObjectActions.h"
#include "tests/lettereditor/support/EditorFixture.h"
#include "lettereditor/actions/URVPackForms.h"

#include "common/DCChoice.h"
#include "common/TFlatButtonUnit.h"
#include "platform/richtext/RVGraphics.h"
#include "platform/richtext/RVObjects.h"
#include "platform/richtext/RVTable.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rvpack/RVBackForm.h"
#include "platform/rvpack/RVItemPropForm.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ModalDriver.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/Tabs.h"
#include "tests/platform/ui/support/UiInput.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QImageWriter>
#include <QtGui/QTextDocument>

#include <gtest/gtest.h>

namespace {

// A picture file of a format (Qt's writers), w x h pixels of one colour.
void WritePicture(const std::string& path, const char* format, int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(QColor(200, 40, 40));
  ASSERT_TRUE(image.save(QString::fromStdString(path), format));
}

class ObjectActionsTest : public LetterEditorFixture {
protected:
  ObjectActionsTest() : LetterEditorFixture({.FormWidth = 520, .EditorWidth = 500}) {}
  void SetUp() override {
    RegisterRichTextGraphics();
    InstallObjectForms();
    LetterEditorFixture::SetUp();
  }
  // The picture's file through the picture dialog of the insert action.
  void InsertPictureFile(const std::string& path) {
    Drive("TDDOpenPictureDialog: set FileName=" + path + "; click OK\n");
    module->rvActionInsertPicture1->PerformOnTarget(editor);
    ExpectDriven();
  }
};

} // namespace

TEST_F(ObjectActionsTest, PicturesFromFilesKeepTheirClassAndBytes) {
  struct Case {
    const char* File;
    const char* Format;
    const char* Class;
  } cases[] = {{"a.png", "PNG", "TPngImage"},
               {"b.jpg", "JPEG", "TJPEGImage"},
               {"c.gif", "GIF", "TGIFImage"},
               {"d.bmp", "BMP", "TBitmap"}};
  int expected = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    if (!QImageWriter::supportedImageFormats().contains(QByteArray(c.Format).toLower())) continue;
    WritePicture(Path(c.File), c.Format, 12, 7);
    InsertPictureFile(Path(c.File));
    ASSERT_EQ(editor->ItemCount(), ++expected);
    const int item = editor->ItemCount() - 1;
    EXPECT_EQ(editor->GetItemStyle(item), rvsPicture);
    const TRVPictureData picture = editor->RVData().GetPictureInfo(item);
    EXPECT_EQ(picture.ClassName, c.Class);
    EXPECT_EQ(QImage::fromData(picture.Bytes).size(), QSize(12, 7));
    // Without StoreFileName the picture has no name.
    EXPECT_EQ(editor->RVData().GetItemName(item), "");
  }
  EXPECT_GE(expected, 3);
  // A file that is no picture: the error message, nothing inserted.
  Write("kaputt.png", "no picture at all");
  Drive("TDDOpenPictureDialog: set FileName=" + Path("kaputt.png") +
        "; click OK\nMessageBox: expect Text~Fehler beim Laden der Grafikdatei; result 1\n");
  module->rvActionInsertPicture1->PerformOnTarget(editor);
  ExpectDriven();
  EXPECT_EQ(editor->ItemCount(), expected);
  // With StoreFileName the name is the file's.
  module->rvActionInsertPicture1->StoreFileName = true;
  module->rvActionInsertPicture1->VAlign = rvvaAbsMiddle;
  InsertPictureFile(Path("a.png"));
  EXPECT_EQ(editor->RVData().GetItemName(editor->ItemCount() - 1), FromNativePath(Path("a.png")));
  EXPECT_EQ(editor->RVData().GetItemVAlign(editor->ItemCount() - 1), rvvaAbsMiddle);
}

TEST_F(ObjectActionsTest, LinesAndPageBreaksAreInsertedAndRemoved) {
  ui_input::Type(editor, "Erste Zeile");
  module->rvActionInsertHLine1->Color = clRed;
  module->rvActionInsertHLine1->Width = 258; // travels as a byte
  module->rvActionInsertHLine1->PerformOnTarget(editor);
  ui_input::Type(editor, "Zweite");
  TRVDocument& doc = editor->RVData();
  // The line is a paragraph of its own; the text typed after it joins that paragraph.
  ASSERT_EQ(editor->ItemCount(), 3);
  EXPECT_EQ(editor->GetItemStyle(1), rvsBreak);
  EXPECT_TRUE(editor->IsParaStart(1));
  EXPECT_EQ(doc.GetBreakInfo(1), (TRVBreakData{2, rvbsLine, clRed}));

  TrvActionRemovePageBreak* remove = module->rvActionRemovePageBreak1;
  remove->RefreshEnabled(editor);
  EXPECT_FALSE(remove->Enabled());
  module->rvActionInsertPageBreak1->RefreshEnabled(editor);
  ASSERT_TRUE(module->rvActionInsertPageBreak1->Enabled());
  module->rvActionInsertPageBreak1->PerformOnTarget(editor);
  EXPECT_TRUE(doc.PageBreaksBeforeItems(1));
  remove->RefreshEnabled(editor);
  EXPECT_TRUE(remove->Enabled());
  remove->PerformOnTarget(editor);
  EXPECT_FALSE(doc.PageBreaksBeforeItems(1));
  // Each is one undo step.
  editor->Undo();
  EXPECT_TRUE(doc.PageBreaksBeforeItems(1));

  // In a table cell the page break action is disabled.
  ui_input::Key(editor, VK_END, ui_input::Ctrl);
  editor->InsertTable(2, 2);
  module->rvActionInsertPageBreak1->RefreshEnabled(editor);
  EXPECT_FALSE(module->rvActionInsertPageBreak1->Enabled());
}

TEST_F(ObjectActionsTest, ItemPropertiesFollowTheCaretItem) {
  WritePicture(Path("p.png"), "PNG", 30, 20);
  ui_input::Type(editor, "Text ");
  InsertPictureFile(Path("p.png"));
  TrvActionItemProperties* props = module->rvActionItemProperties1;
  props->RefreshEnabled(editor);
  EXPECT_TRUE(props->Enabled()); // caret after the picture
  ui_input::Key(editor, VK_LEFT);
  ui_input::Key(editor, VK_LEFT);
  props->RefreshEnabled(editor);
  EXPECT_FALSE(props->Enabled()); // caret on text
  editor->SelectAll();
  props->RefreshEnabled(editor);
  EXPECT_FALSE(props->Enabled()); // two items selected

  ui_input::Key(editor, VK_END);
  Drive("TfrmRVItemProp: expect lblImageInfo~PngImage 30 x 20; set seWidth=60; set seHeight=40; "
        "set seSpacing=99999; click btnOk\n");
  props->PerformOnTarget(editor);
  ExpectDriven();
  TRVDocument& doc = editor->RVData();
  const TRVPictureData picture = doc.GetPictureInfo(1);
  EXPECT_EQ(picture.Width, 60);
  EXPECT_EQ(picture.Height, 40);
  EXPECT_EQ(doc.GetItemSpacing(1), RVItemPropMaxSpacing); // held to the format's range
  // The whole change is one undo step.
  editor->Undo();
  EXPECT_EQ(doc.GetPictureInfo(1).Width, 0);
  EXPECT_EQ(doc.GetItemSpacing(1), 0);
  // Cancel changes nothing.
  Drive("TfrmRVItemProp: set seWidth=5; click btnCancel\n");
  props->PerformOnTarget(editor);
  ExpectDriven();
  EXPECT_EQ(doc.GetPictureInfo(1).Width, 0);

  // A line: width bounded to a byte, its colour kept.
  editor->InsertBreak({3, rvbsLine, clBlue});
  ui_input::Key(editor, VK_LEFT);
  int line = -1;
  for (int i = 0; i < editor->ItemCount(); ++i)
    if (editor->GetItemStyle(i) == rvsBreak) line = i;
  ASSERT_GE(line, 0);
  props->RefreshEnabled(editor);
  ASSERT_TRUE(props->Enabled());
  Drive("TfrmRVItemProp: expect seLineWidth~3; set seLineWidth=900; click btnOk\n");
  props->PerformOnTarget(editor);
  ExpectDriven();
  EXPECT_EQ(doc.GetBreakInfo(line), (TRVBreakData{RVItemPropMaxLineWidth, rvbsLine, clBlue}));
}

TEST_F(ObjectActionsTest, TheBackgroundFormChangesTheDocumentInOneUndoStep) {
  WritePicture(Path("back.png"), "PNG", 8, 8);
  ui_input::Type(editor, "Hallo");
  int marginEvents = 0;
  RVAEvents().OnMarginsChanged = TRVAEditEvent(
      nullptr, [&](TrvAction*, TCustomRVEdit* e) { marginEvents += e == editor ? 1 : 0; });
  Drive("TfrmRVBack: click btnOpen; set seLeft=40; set seBottom=123456; click btnOk\n"
        "TDDOpenPictureDialog: set FileName=" +
        Path("back.png") + "; click OK\n");
  module->rvActionBackground1->PerformOnTarget(editor);
  ExpectDriven();
  RVAEvents().OnMarginsChanged = nullptr;
  TRVDocument& doc = editor->RVData();
  EXPECT_EQ(doc.BackgroundPicture().ClassName, "TPngImage");
  EXPECT_EQ(doc.BackgroundStyle(), bsTiled);
  EXPECT_EQ(doc.LeftMargin, 40);
  EXPECT_EQ(doc.BottomMargin, RVBackMaxMargin);
  EXPECT_EQ(marginEvents, 1);
  // Saved and read back within the format's limits.
  const QByteArray saved = doc.SaveRVFToBytes();
  TRVDocument copy;
  ASSERT_TRUE(copy.LoadRVFFromBytes(saved)) << copy.LastError();
  EXPECT_EQ(GetBackground(copy), GetBackground(doc));
  // One undo takes it all back; redo brings it again.
  editor->Undo();
  EXPECT_TRUE(doc.BackgroundPicture().Bytes.isEmpty());
  EXPECT_EQ(doc.LeftMargin, 5);
  EXPECT_EQ(editor->GetItemText(0), "Hallo");
  editor->Redo();
  EXPECT_EQ(doc.LeftMargin, 40);
  // Cancel changes nothing.
  Drive("TfrmRVBack: click btnClear; click btnCancel\n");
  module->rvActionBackground1->PerformOnTarget(editor);
  ExpectDriven();
  EXPECT_FALSE(doc.BackgroundPicture().Bytes.isEmpty());
}

TEST_F(ObjectActionsTest, NonPrintingCharactersSwitchForTheEditorAndItsCellEditor) {
  TrvActionShowSpecialCharacters* show = module->rvActionShowSpecialCharacters1;
  editor->InsertTable(1, 2); // the caret goes into the first cell
  ASSERT_NE(editor->InplaceEditor(), nullptr);
  show->RefreshEnabled(editor);
  EXPECT_FALSE(show->Checked());
  show->PerformOnTarget(editor);
  show->RefreshEnabled(editor);
  EXPECT_TRUE(show->Checked());
  EXPECT_TRUE(editor->Options.Contains(rvoShowSpecialCharacters));
  EXPECT_TRUE(editor->InplaceEditor()->Options.Contains(rvoShowSpecialCharacters));
  show->PerformOnTarget(editor);
  EXPECT_FALSE(editor->Options.Contains(rvoShowSpecialCharacters));
  EXPECT_FALSE(editor->InplaceEditor()->Options.Contains(rvoShowSpecialCharacters));
}

// --- the link dialog

TEST_F(ObjectActionsTest, TheLinkDialogInsertsALinkAsOneTaggedItem) {
  ui_input::Type(editor, "Siehe ");
  Drive("TTRVActionPropertyHyperLink: set txtText=Beispiel; set txtTarget=www.beispiel.de; "
        "click btnOk\n");
  module->rvActionInsertHyperlink1->PerformOnTarget(editor);
  ExpectDriven();
  ASSERT_EQ(editor->ItemCount(), 2);
  EXPECT_EQ(editor->GetItemText(1), "Beispiel");
  EXPECT_EQ(editor->GetItemTag(1), "www.beispiel.de");
  EXPECT_TRUE(style->TextStyles(editor->GetItemStyle(1)).Jump);
  // One undo step takes it whole.
  editor->Undo();
  ASSERT_EQ(editor->ItemCount(), 1);
  EXPECT_EQ(editor->GetItemText(0), "Siehe ");
  editor->Redo();
  ASSERT_EQ(editor->ItemCount(), 2);
  // The caret in the link: the dialog shows its target, and a new one re-tags the item.
  ui_input::Key(editor, VK_END);
  ui_input::Key(editor, VK_LEFT);
  ui_input::Key(editor, VK_LEFT);
  Drive("TTRVActionPropertyHyperLink: expect txtTarget~www.beispiel.de; "
        "set txtTarget=http://neu.de; click btnOk\n");
  module->rvActionInsertHyperlink1->PerformOnTarget(editor);
  ExpectDriven();
  EXPECT_EQ(editor->GetItemTag(1), "http://neu.de");
  EXPECT_EQ(editor->GetItemText(1), "Beispiel");
}

TEST_F(ObjectActionsTest, APictureWithATargetIsAHotPictureAndWithoutOneAPlainPicture) {
  WritePicture(Path("p.png"), "PNG", 10, 10);
  InsertPictureFile(Path("p.png"));
  // The caret after the picture: the link action takes the picture.
  Drive("TTRVActionPropertyHyperLink: set txtTarget=http://bild.de; click btnOk\n");
  module->rvActionInsertHyperlink1->PerformOnTarget(editor);
  ExpectDriven();
  ASSERT_EQ(editor->ItemCount(), 1);
  EXPECT_EQ(editor->GetItemStyle(0), rvsHotPicture);
  EXPECT_EQ(editor->GetItemTag(0), "http://bild.de");
  ui_input::Key(editor, VK_END);
  Drive("TTRVActionPropertyHyperLink: expect txtTarget~http://bild.de; set txtTarget=; "
        "click btnOk\n");
  module->rvActionInsertHyperlink1->PerformOnTarget(editor);
  ExpectDriven();
  EXPECT_EQ(editor->GetItemStyle(0), rvsPicture);
  EXPECT_EQ(editor->GetItemTag(0), "");
}

TEST_F(ObjectActionsTest, TheLinkDialogsPagesAndFieldsFollowItsModes) {
  // Editing a selection: the caption field stays disabled, the target is editable.
  TTRVActionPropertyHyperLink form(nullptr);
  form.TextColor = clRed;
  form.HoverTextColor = clBlue;
  form.TextBackColor = clNone;
  form.HoverTextBackColor = clYellow;
  form.txtText->SetEnabled(false);
  form.SetBounds(100, 100, form.Width(), form.Height());
  form.Show();
  QCoreApplication::processEvents();
  EXPECT_FALSE(form.txtText->Enabled());
  EXPECT_TRUE(form.txtTarget->Enabled());
  EXPECT_TRUE(form.TabSheet2->TabVisible());
  EXPECT_EQ(form.cmbText->SelectionColor(), clRed);
  // "Standard" copies the normal colours into the hover pickers and disables them.
  form.PageControl1->SetActivePage(form.TabSheet2);
  QCoreApplication::processEvents();
  ui_input::Click(form.cbAsNormal, 4, 8);
  EXPECT_EQ(form.cmbHoverText->SelectionColor(), clRed);
  EXPECT_EQ(form.cmbHoverTextBack->SelectionColor(), clNone);
  EXPECT_FALSE(form.cmbHoverText->Enabled());
  ui_input::Click(form.cbAsNormal, 4, 8);
  EXPECT_TRUE(form.cmbHoverText->Enabled());
  EXPECT_EQ(form.cmbHoverText->SelectionColor(), clRed); // not restored
  // "Transparent" in a picker's drop-down gives clNone.
  bool opened = false;
  ui_hooks::MenuOpened = [&](HMENU, TWinControl*) {
    if (opened) return;
    opened = true;
    ui_input::Key(&form, VK_DOWN); // the first entry
    ui_input::Key(&form, VK_RETURN);
  };
  ui_input::Click(form.cmbText, 10, 10);
  ui_hooks::MenuOpened = nullptr;
  Application()->ProcessMessages();
  EXPECT_TRUE(opened);
  EXPECT_EQ(form.cmbText->SelectionColor(), clNone);
  // The check glyph empties the target; typing enables OK again.
  form.PageControl1->SetActivePage(form.TabSheet1);
  form.txtTarget->SetText("C:\\x.txt");
  form.OkButton->SetEnabled(false);
  ui_input::Click(form.txtTarget, 3, 12);
  EXPECT_EQ(form.txtTarget->Text(), "");
  form.txtTarget->SetFocus();
  ui_input::Type(form.txtTarget, "a");
  EXPECT_TRUE(form.OkButton->Enabled());
  // The ellipsis chooses a file; a file outside the server root keeps its full path.
  Write("preise.txt", "x");
  Drive("TOpenDialog: set FileName=" + Path("preise.txt") + "; click OK\n");
  ui_input::Click(form.txtTarget, form.txtTarget->Width() - 6, 12);
  ExpectDriven();
  EXPECT_EQ(form.txtTarget->Text(), FromNativePath(Path("preise.txt")));
  form.Hide();

  // Read-only: only the link page, nothing editable, the colours never written back.
  TTRVActionPropertyHyperLink shown(nullptr);
  shown.ReadOnlyMode = true;
  shown.TextColor = clRed;
  shown.Show();
  QCoreApplication::processEvents();
  EXPECT_FALSE(shown.TabSheet2->TabVisible());
  EXPECT_FALSE(shown.txtText->Enabled());
  EXPECT_FALSE(shown.txtTarget->Enabled());
  EXPECT_FALSE(shown.OkButton->Enabled());
  shown.cmbText->SetSelectionColor(clGreen);
  shown.btnOkClick(&shown);
  EXPECT_EQ(shown.TextColor, clRed);
  shown.Hide();
}

TEST_F(ObjectActionsTest, TheLinkFormIsFoundByClassNameOnlyInItsFamily) {
  TClass found = nullptr;
  EXPECT_TRUE(FindActionPropertyFormClass("TTRVActionPropertyHyperLink", found));
  EXPECT_EQ(found, TTRVActionPropertyHyperLink::StaticClass());
  EXPECT_FALSE(FindActionPropertyFormClass("TGibtEsNicht", found));
  EXPECT_EQ(found, nullptr);
  RegisterClass(TfrmRVBack::StaticClass());
  EXPECT_FALSE(FindActionPropertyFormClass("TfrmRVBack", found));
  EXPECT_EQ(found, TfrmRVBack::StaticClass());
}

// --- the rich-text layer's objects

TEST_F(ObjectActionsTest, PicturesStandInTheirLinesAsAlignedAndSpaced) {
  WritePicture(Path("p.png"), "PNG", 20, 20);
  ui_input::Type(editor, "Zeile ");
  InsertPictureFile(Path("p.png"));
  TRVDocument& doc = editor->RVData();
  const int item = 1;
  editor->Format();
  const int heightPlain = editor->DocumentHeight();
  doc.SetItemSpacing(item, 10);
  editor->Format();
  EXPECT_EQ(editor->DocumentHeight(), heightPlain + 20);
  // Alignment reaches Qt's layout.
  doc.SetItemVAlign(item, rvvaAbsTop);
  QTextCursor c(editor->TextDocument());
  c.setPosition(doc.ItemOffsetToPosition(item, 1));
  EXPECT_EQ(c.charFormat().verticalAlignment(), QTextCharFormat::AlignTop);
  // Hot and plain again; the tag stays.
  doc.SetItemTag(item, "http://x.de");
  doc.SetPictureHot(item, true);
  EXPECT_EQ(doc.GetItemStyle(item), rvsHotPicture);
  doc.SetPictureHot(item, false);
  EXPECT_EQ(doc.GetItemStyle(item), rvsPicture);
  EXPECT_EQ(doc.GetItemTag(item), "http://x.de");
  EXPECT_THROW(doc.SetPictureHot(0, true), EConvertError);
  EXPECT_THROW(doc.SetItemSpacing(0, 3), EConvertError);
  // Kept by the document format.
  doc.SetPictureHot(item, true);
  TRVDocument copy;
  ASSERT_TRUE(copy.LoadRVFFromBytes(doc.SaveRVFToBytes())) << copy.LastError();
  EXPECT_EQ(copy.GetItemStyle(item), rvsHotPicture);
  EXPECT_EQ(copy.GetItemSpacing(item), 10);
  EXPECT_EQ(copy.GetItemVAlign(item), rvvaAbsTop);
  // Out-of-range numbers in a file are refused, not clamped into something else.
  QByteArray bad = doc.SaveRVFToBytes();
  bad.replace("\"spacing\":10", "\"spacing\":10001");
  TRVDocument refused;
  EXPECT_FALSE(refused.LoadRVFFromBytes(bad));
}

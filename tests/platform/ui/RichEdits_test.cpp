// The rich edit: typing and selecting with real keys and mouse, character and paragraph
// attributes, paragraphs edited through Lines, and files in the rich text format.
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestFolder.h"
#include "tests/support/TestPlatformServices.h"

#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Each test gets a shown form holding one rich edit; Add places further edits on the same form.
class RichEditTest : public ::testing::Test {
protected:
  void SetUp() override {
    form.SetBounds(100, 100, 400, 300);
    edit = Add();
    form.Show();
  }
  void TearDown() override { form.Hide(); }
  // The form owns each edit it creates and deletes it along with itself.
  TRichEdit* Add() {
    auto* e = new TRichEdit(&form);
    e->SetParent(&form);
    e->SetBounds(10, 10, 300, 150);
    return e;
  }
  // Each character becomes one key press: a line break becomes Return, and a letter becomes its
  // upper-case key code, with Shift added only for upper-case letters, so 'H' is key H with Shift
  // and 'a' is key A alone.
  void Type(const char* text) {
    for (const char* p = text; *p != 0; ++p)
      ui_input::Key(edit,
                    *p == '\n' ? int(VK_RETURN) : std::toupper(static_cast<unsigned char>(*p)),
                    std::isupper(static_cast<unsigned char>(*p)) ? unsigned(ui_input::Shift) : 0u);
  }
  AnsiString File(const char* name) { return folder.Native() + "/" + name; }
  // The file is read in binary so that CR LF pairs reach the comparison unchanged.
  static std::string Read(const AnsiString& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Services are declared before the form, so they are installed before it is built and outlive it
  // during teardown.
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  TRichEdit* edit = nullptr;
  TestFolder folder;
};

TEST_F(RichEditTest, TypingAndSelectingReportThemselves) {
  int changes = 0, selections = 0;
  edit->OnChange = TNotifyEvent(nullptr, [&](TObject* sender) {
    EXPECT_EQ(sender, edit);
    ++changes;
  });
  edit->OnSelectionChange = TNotifyEvent(nullptr, [&](TObject*) { ++selections; });
  // The click gives the edit the focus, which the key presses below rely on.
  ui_input::Click(edit, 20, 10);
  EXPECT_TRUE(edit->Focused());
  Type("Hallo\nWelt");
  ASSERT_EQ(edit->Lines()->Count(), 2);
  EXPECT_EQ(edit->Lines()->Strings(0), "Hallo");
  EXPECT_EQ(edit->Lines()->Strings(1), "Welt");
  EXPECT_EQ(edit->Text(), "Hallo\r\nWelt");
  // One change per key press: five letters, one Return and four letters make 10.
  EXPECT_EQ(changes, 10);
  // A paragraph break counts as one position.
  EXPECT_EQ(edit->SelStart(), 10);
  const int before = selections;
  ui_input::Key(edit, VK_HOME, ui_input::Shift);
  // Shift+Home from position 10 selects back to the start of the second line, at 5 letters plus 1
  // break, which is 6.
  EXPECT_EQ(edit->SelStart(), 6);
  EXPECT_EQ(edit->SelLength(), 4);
  EXPECT_EQ(edit->SelText(), "Welt");
  EXPECT_GT(selections, before);
  edit->SetSelText("Erde");
  EXPECT_EQ(edit->Lines()->Strings(1), "Erde");
  edit->SetSelStart(0);
  edit->SetSelLength(7);
  // Seven positions cover Hallo, the break and E, but the selected text shows the break as CR LF,
  // so it is eight characters long.
  EXPECT_EQ(edit->SelText(), "Hallo\r\nE");
  // Read-only: keys type nothing.
  edit->SetReadOnly(true);
  edit->SetSelStart(0);
  Type("x");
  EXPECT_EQ(edit->Lines()->Strings(0), "Hallo");
}

TEST_F(RichEditTest, AttributesOfTheSelectionAndTheParagraph) {
  edit->Lines()->Add("normal fett");
  edit->Lines()->Add("zweite Zeile");
  // Positions 7 to 10 of the first paragraph are "fett".
  edit->SetSelStart(7);
  edit->SetSelLength(4);
  edit->SelAttributes()->SetStyle(TFontStyles{fsBold, fsItalic});
  edit->SelAttributes()->SetColor(clRed);
  edit->SelAttributes()->SetSize(14);
  edit->SelAttributes()->SetName("Courier New");
  edit->SetSelLength(0);
  edit->SetSelStart(9);
  EXPECT_EQ(edit->SelAttributes()->Style(), (TFontStyles{fsBold, fsItalic}));
  EXPECT_EQ(edit->SelAttributes()->Color(), clRed);
  EXPECT_EQ(edit->SelAttributes()->Size(), 14);
  EXPECT_EQ(edit->SelAttributes()->Name(), "Courier New");
  // Position 3 lies in "normal", which keeps the default style.
  edit->SetSelStart(3);
  EXPECT_EQ(edit->SelAttributes()->Style(), TFontStyles{});
  edit->DefAttributes()->SetSize(11);
  EXPECT_EQ(edit->DefAttributes()->Size(), 11);
  // The paragraph of the caret.
  edit->SetSelStart(15);
  TParaAttributes* para = edit->Paragraph();
  para->SetAlignment(taCenter);
  para->SetFirstIndent(10);
  para->SetLeftIndent(20);
  para->SetRightIndent(5);
  para->SetNumbering(nsBullet);
  EXPECT_EQ(para->Alignment(), taCenter);
  EXPECT_EQ(para->FirstIndent(), 10);
  EXPECT_EQ(para->LeftIndent(), 20);
  EXPECT_EQ(para->RightIndent(), 5);
  EXPECT_EQ(para->Numbering(), nsBullet);
  // The same paragraph object reports on whichever paragraph holds the caret.
  edit->SetSelStart(0);
  EXPECT_EQ(para->Alignment(), taLeftJustify);
  EXPECT_EQ(para->Numbering(), nsNone);
  // Lines change single paragraphs: the others keep their formatting.
  edit->Lines()->Insert(0, "oben");
  edit->Lines()->Put(2, "unten");
  edit->Lines()->Delete(0);
  ASSERT_EQ(edit->Lines()->Count(), 2);
  EXPECT_EQ(edit->Lines()->Strings(1), "unten");
  // Position 9 is still inside "fett", which kept its bold style through the line edits.
  edit->SetSelStart(9);
  EXPECT_TRUE(edit->SelAttributes()->Style().Contains(fsBold));
  EXPECT_THROW(edit->Lines()->Strings(2), EStringListError);
}

TEST_F(RichEditTest, FilesInTheRichTextFormatAndAsPlainText) {
  // Braces, a backslash and a byte above 127 all need escaping in rich text and must survive the
  // round trip.
  edit->Lines()->Add("Rechnung {1}");
  edit->Lines()->Add("Summe \\ Preis \xe4");
  edit->SetSelStart(0);
  edit->SetSelLength(8);
  edit->SelAttributes()->SetStyle(TFontStyles{fsBold});
  edit->SelAttributes()->SetColor(clBlue);
  // "Rechnung {1}" plus its break takes 13 positions, so 14 lies in the second paragraph.
  edit->SetSelStart(14);
  edit->Paragraph()->SetAlignment(taRightJustify);
  edit->Paragraph()->SetNumbering(nsBullet);
  const AnsiString rtf = File("brief.rtf");
  edit->Lines()->SaveToFile(rtf);
  EXPECT_EQ(Read(rtf).rfind("{\\rtf1", 0), 0u);

  TRichEdit* copy = Add();
  copy->Lines()->LoadFromFile(rtf);
  ASSERT_EQ(copy->Lines()->Count(), 2);
  EXPECT_EQ(copy->Lines()->Strings(0), "Rechnung {1}");
  EXPECT_EQ(copy->Lines()->Strings(1), "Summe \\ Preis \xe4");
  // Position 3 is inside the first eight characters made bold; position 10 is outside them.
  copy->SetSelStart(3);
  EXPECT_TRUE(copy->SelAttributes()->Style().Contains(fsBold));
  EXPECT_EQ(copy->SelAttributes()->Color(), clBlue);
  copy->SetSelStart(10);
  EXPECT_FALSE(copy->SelAttributes()->Style().Contains(fsBold));
  copy->SetSelStart(15);
  EXPECT_EQ(copy->Paragraph()->Alignment(), taRightJustify);
  EXPECT_EQ(copy->Paragraph()->Numbering(), nsBullet);

  // PlainText writes and reads the lines as they are.
  const AnsiString text = File("brief.txt");
  edit->SetPlainText(true);
  edit->Lines()->SaveToFile(text);
  // Plain text ends every line in CR LF, the last one included.
  EXPECT_EQ(Read(text), "Rechnung {1}\r\nSumme \\ Preis \xe4\r\n");
  // A file that is no rich text is read as plain text.
  copy->Lines()->LoadFromFile(text);
  EXPECT_EQ(copy->Lines()->Strings(0), "Rechnung {1}");
  // Rich text nested without end is refused and the text stays.
  const AnsiString deep = File("tief.rtf");
  // Five thousand opening braces with no closing ones.
  std::ofstream(deep, std::ios::binary) << "{\\rtf1" << std::string(5000, '{') << "x";
  EXPECT_THROW(copy->Lines()->LoadFromFile(deep), EReadError);
  // The failed load leaves the earlier text in place.
  EXPECT_EQ(copy->Lines()->Strings(1), "Summe \\ Preis \xe4");
  // Broken rich text loses nothing it cannot read and does not crash.
  const AnsiString broken = File("kaputt.rtf");
  // The file ends in a cut-off hex escape after bold text.
  std::ofstream(broken, std::ios::binary) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\b fett\\'4";
  copy->Lines()->LoadFromFile(broken);
  EXPECT_EQ(copy->Lines()->Strings(0), "fett");
}

TEST_F(RichEditTest, TextAndAttributesBeforeTheParent) {
  // Scripts fill a rich edit before they place it.
  auto* early = new TRichEdit(&form);
  early->Lines()->Add("vorher");
  early->SelectAll();
  early->SelAttributes()->SetStyle(TFontStyles{fsItalic});
  // The text and the italic style are set before the edit has a parent, and must still be there
  // afterwards.
  early->SetParent(&form);
  early->SetBounds(10, 170, 200, 60);
  // Hiding and showing the form again must keep the content and the edit's place in the form.
  form.Hide();
  form.Show();
  ASSERT_EQ(early->Lines()->Count(), 1);
  EXPECT_EQ(early->Lines()->Strings(0), "vorher");
  early->SetSelStart(2);
  EXPECT_TRUE(early->SelAttributes()->Style().Contains(fsItalic));
  EXPECT_TRUE(early->Widget()->isVisible());
  EXPECT_EQ(early->Widget()->parentWidget(), form.Widget());
}

} // namespace

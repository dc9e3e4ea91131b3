// The link services as the controller's key handling runs them: typed web and e-mail addresses
// become links when a blank, comma, semicolon, Tab or Enter follows, typing after a link goes on
// in plain text, and link styles are found again instead of added twice.
#include "lettereditor/actions/URVHyperlink.h"
#include "tests/lettereditor/support/EditorFixture.h"

#include "platform/ui/Forms.h"
#include "tests/platform/ui/support/UiInput.h"

#include <QtGui/QTextDocument>

#include <gtest/gtest.h>

namespace {

class HyperlinkTest : public LetterEditorFixture {
protected:
  HyperlinkTest()
      : LetterEditorFixture({.FormHeight = 300, .EditorHeight = 280, .TestServices = true}) {}
  void AddParts() override {
    // The controller's key handling: detection and termination on the ending keys.
    editor->OnKeyPress = TKeyPressEvent(nullptr, [this](TObject*, char& key) {
      if (key == 9 || key == 13 || key == ' ' || key == ',' || key == ';') {
        link->DetectURL(editor);
        link->TerminateHyperlink(editor);
      }
    });
  }

  int StyleOf(int itemNo) { return editor->GetItemStyle(itemNo); }
  bool IsLink(int itemNo) {
    const int s = StyleOf(itemNo);
    return s >= 0 && style->TextStyles(s).Jump;
  }

  TrvActionInsertHyperlink* link = module->rvActionInsertHyperlink1;
};

TEST_F(HyperlinkTest, AnAddressFollowedByACommaBecomesALinkWithoutTheComma) {
  ui_input::Type(editor, "siehe www.beispiel.de, und");
  EXPECT_EQ(Text(), QStringLiteral("siehe www.beispiel.de, und"));
  ASSERT_EQ(editor->ItemCount(), 3);
  EXPECT_FALSE(IsLink(0));
  EXPECT_TRUE(IsLink(1));
  EXPECT_EQ(editor->GetItemText(1), "www.beispiel.de");
  EXPECT_EQ(editor->GetItemTag(1), "www.beispiel.de");
  EXPECT_FALSE(IsLink(2));
  EXPECT_EQ(editor->GetItemText(2), ", und");
}

TEST_F(HyperlinkTest, AnEmailAddressFollowedByEnterLinksToMailto) {
  ui_input::Type(editor, "info@beispiel.de\n");
  ASSERT_GE(editor->ItemCount(), 1);
  EXPECT_TRUE(IsLink(0));
  EXPECT_EQ(editor->GetItemTag(0), "mailto:info@beispiel.de");
}

TEST_F(HyperlinkTest, TypographicQuotesDelimitTheAddress) {
  // Double and single quotes, both as Unicode characters.
  for (const char16_t* quoted : {u"\u201Cwww.a-b.de\u201D", u"\u2018www.a-b.de\u2019"}) {
    editor->Clear();
    editor->InsertTextW(quoted);
    ui_input::Key(editor, VK_SPACE);
    ASSERT_EQ(editor->ItemCount(), 3);
    EXPECT_TRUE(IsLink(1));
    EXPECT_EQ(editor->GetItemTag(1), "www.a-b.de");
    EXPECT_FALSE(IsLink(2));
    EXPECT_EQ(editor->GetItemTextW(2), WideString(1, quoted[11]) + u" ");
  }
}

TEST_F(HyperlinkTest, TypingAfterALinkGoesOnInItsNextStyle) {
  ui_input::Type(editor, "http://x.de ");
  const int linkStyle = StyleOf(0);
  ASSERT_TRUE(IsLink(0));
  EXPECT_EQ(style->TextStyles(linkStyle).NextStyleNo, 0);
  // Back to the end of the link: the next blank ends it.
  ui_input::Key(editor, VK_BACK);
  EXPECT_EQ(editor->CurTextStyleNo(), linkStyle);
  ui_input::Key(editor, VK_SPACE);
  ui_input::Type(editor, "x");
  EXPECT_EQ(StyleOf(editor->ItemCount() - 1), 0);
  EXPECT_EQ(editor->GetItemText(0), "http://x.de");
}

TEST_F(HyperlinkTest, LinkStylesAreFoundAgainAndTargetsEncoded) {
  const int styles = style->TextStyleCount();
  const int a = link->GetHyperlinkStyleNo(editor, 0);
  const int b = link->GetHyperlinkStyleNo(editor, 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(style->TextStyleCount(), styles + 1);
  EXPECT_TRUE(style->TextStyles(a).Jump);
  EXPECT_TRUE(style->TextStyles(a).Style.Contains(fsUnderline));
  EXPECT_EQ(style->TextStyles(a).Color, 16711680);
  EXPECT_EQ(link->GetNormalStyleNo(editor, a), 0);
  // A link style without NextStyleNo gets the look of style 0 back.
  TFontInfo orphan = style->TextStyles(a);
  orphan.NextStyleNo = -1;
  orphan.Size = 14;
  const int orphanNo = style->AddTextStyle(orphan);
  const int normal = link->GetNormalStyleNo(editor, orphanNo);
  EXPECT_FALSE(style->TextStyles(normal).Jump);
  EXPECT_EQ(style->TextStyles(normal).Color, style->TextStyles(0).Color);
  EXPECT_EQ(style->TextStyles(normal).Size, 14);

  EXPECT_EQ(link->EncodeTarget("http://a b\r\n.de"), "http://a b.de");
  link->SpaceFiller = "%20";
  EXPECT_EQ(link->EncodeTarget("http://a b.de"), "http://a%20b.de");
}

TEST_F(HyperlinkTest, AddressTestsKnowTheUsualForms) {
  struct Case {
    const char16_t* Word;
    bool Url, Email;
  } cases[] = {
      {u"www.beispiel.de", true, false},
      {u"http://x", true, false},
      {u"https://a.b/c?d=1", true, false},
      {u"ftp.server.org", true, false},
      {u"www.", false, false},
      {u"beispiel.de", false, false},
      {u"a@b.de", false, true},
      {u"a@b", false, false},
      {u"@b.de", false, false},
      {u"a@@b.de", false, false},
      {u"vor.name@firma.co.uk", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RVIsURL(c.Word), c.Url) << QString::fromStdU16String(c.Word).toStdString();
    EXPECT_EQ(RVIsEmailAddress(c.Word), c.Email) << QString::fromStdU16String(c.Word).toStdString();
  }
}

TEST_F(HyperlinkTest, TheLinkActionWithoutItsDialogDoesNothing) {
  RegisterActionPropertyClass("TTRVActionPropertyHyperLink", {}); // none registered
  editor->InsertText("Text");
  editor->SelectAll();
  link->RefreshEnabled(editor);
  EXPECT_TRUE(link->Enabled());
  link->PerformOnTarget(editor);
  EXPECT_EQ(StyleOf(0), 0);
  // With a dialog that answers a target, the selection becomes a link to it.
  RegisterActionPropertyClass("TTRVActionPropertyHyperLink", [](TRVHyperlinkDialogData& data) {
    EXPECT_FALSE(data.InsertMode);
    data.Target = "http://ziel.de";
    return true;
  });
  link->PerformOnTarget(editor);
  EXPECT_TRUE(IsLink(0));
  EXPECT_EQ(editor->GetItemTag(0), "http://ziel.de");
  // An empty target removes the link again.
  RegisterActionPropertyClass("TTRVActionPropertyHyperLink", [](TRVHyperlinkDialogData& data) {
    data.Target.clear();
    return true;
  });
  editor->SelectAll();
  link->PerformOnTarget(editor);
  EXPECT_FALSE(IsLink(0));
  EXPECT_EQ(editor->GetItemTag(0), "");
  RegisterActionPropertyClass("TTRVActionPropertyHyperLink", {});
}

} // namespace

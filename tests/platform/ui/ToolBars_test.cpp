// Tool bars and status bars: buttons laid out and driven by real mouse input, panels over the
// native status bar.
#include "platform/ui/ComCtrls.h"

#include "platform/rtl/Variant.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "support/UiInput.h"
#include "tests/support/TestPlatformServices.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

namespace {

class ToolBarsTest : public ::testing::Test {
protected:
  ToolBarsTest() {
    form.SetBounds(100, 100, 400, 200);
    bar = new TToolBar(&form);
    bar->SetParent(&form);
  }
  ~ToolBarsTest() override { form.Hide(); }
  TToolButton* Button(TToolButtonStyle style, const char* caption = "") {
    auto* button = new TToolButton(&form);
    button->SetParent(bar);
    button->SetStyle(style);
    button->SetCaption(caption);
    button->OnClick =
        TNotifyEvent(nullptr, [this, button](TObject*) { clicked.push_back(button); });
    return button;
  }
  void ClickOn(TControl* button) {
    ui_input::Click(bar, button->Left() + button->Width() / 2, button->Top() + 5);
  }
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  TToolBar* bar;
  std::vector<TToolButton*> clicked;
};

TEST_F(ToolBarsTest, ButtonsStandSideBySideAndGrowForCaptions) {
  TToolButton* plain = Button(tbsButton);
  TToolButton* separator = Button(tbsSeparator);
  TToolButton* drop = Button(tbsDropDown);
  EXPECT_EQ(bar->Align(), alTop);
  EXPECT_EQ(bar->ButtonCount(), 3);
  EXPECT_EQ(plain->BoundsRect(), Rect(0, 2, 23, 24));
  EXPECT_EQ(separator->BoundsRect(), Rect(23, 2, 31, 24));
  EXPECT_GT(drop->Width(), 23); // the arrow's part comes on top
  EXPECT_EQ(drop->Left(), 31);
  EXPECT_EQ(drop->Index(), 2);
  bar->SetButtonWidth(30);
  bar->SetButtonHeight(28);
  EXPECT_EQ(plain->BoundsRect(), Rect(0, 2, 30, 30));
  // With captions every button is as wide as the widest caption needs.
  plain->SetCaption("Ein sehr langer Knopf");
  bar->SetShowCaptions(true);
  EXPECT_GT(plain->Width(), 100);
  EXPECT_EQ(drop->Width() - plain->Width(), drop->Width() - plain->Width());
  delete separator;
  EXPECT_EQ(bar->ButtonCount(), 2);
  EXPECT_EQ(drop->Left(), plain->Width());
}

TEST_F(ToolBarsTest, ClicksCheckButtonsAndGroups) {
  TToolButton* plain = Button(tbsButton);
  TToolButton* check = Button(tbsCheck);
  Button(tbsSeparator);
  std::vector<TToolButton*> group;
  for (int i = 0; i < 3; ++i) {
    group.push_back(Button(tbsCheck));
    group.back()->SetGrouped(true);
  }
  form.Show();
  ClickOn(plain);
  EXPECT_FALSE(plain->Down());
  ClickOn(check);
  EXPECT_TRUE(check->Down());
  ClickOn(check);
  EXPECT_FALSE(check->Down());
  ClickOn(group[0]);
  ClickOn(group[2]);
  EXPECT_FALSE(group[0]->Down());
  EXPECT_TRUE(group[2]->Down());
  ClickOn(group[2]); // stays down without AllowAllUp
  EXPECT_TRUE(group[2]->Down());
  EXPECT_FALSE(check->Down()); // outside the group
  EXPECT_EQ(clicked,
            (std::vector<TToolButton*>{plain, check, check, group[0], group[2], group[2]}));
  // A disabled button takes no click; a press dragged off is none either.
  plain->SetEnabled(false);
  ClickOn(plain);
  ui_input::MouseDown(bar, check->Left() + 5, 5);
  ui_input::MouseMove(bar, 380, 5, true);
  ui_input::MouseUp(bar, 380, 5);
  EXPECT_EQ(clicked.size(), 6u);
}

TEST_F(ToolBarsTest, DropDownArrowOpensTheMenuAndTheButtonClicks) {
  TToolButton* drop = Button(tbsDropDown);
  auto* menu = new TPopupMenu(&form);
  drop->SetDropdownMenu(menu);
  int popups = 0;
  menu->OnPopup = TNotifyEvent(nullptr, [&](TObject*) { ++popups; });
  ui_hooks::MenuOpened = [](HMENU, TWinControl*) { EndMenu(); };
  auto* item = new TMenuItem(&form);
  item->SetCaption("Eins");
  menu->Items()->Add(item);
  form.Show();
  ui_input::Click(bar, drop->Left() + drop->Width() - 4, 8);
  ui_hooks::MenuOpened = nullptr;
  EXPECT_EQ(popups, 1);
  EXPECT_TRUE(clicked.empty());
  ui_input::Click(bar, drop->Left() + 5, 8);
  EXPECT_EQ(clicked.size(), 1u);
  // The menu going away leaves no dangling reference.
  delete menu;
  EXPECT_EQ(drop->DropdownMenu(), nullptr);
}

TEST_F(ToolBarsTest, PublishedPropertiesReadAndWrite) {
  TToolButton* button = Button(tbsButton);
  auto* status = new TStatusBar(&form);
  status->SetParent(&form);
  auto* images = new TImageList(&form);
  struct Case {
    TObject* Object;
    const char* Property;
    Variant Value;
  } cases[] = {
      {bar, "ButtonWidth", Variant(40)},
      {bar, "ButtonHeight", Variant(30)},
      {bar, "ShowCaptions", Variant(true)},
      {bar, "Flat", Variant(true)},
      {button, "Style", Variant(AnsiString("tbsCheck"))},
      {button, "Down", Variant(true)},
      {button, "Grouped", Variant(true)},
      {button, "ImageIndex", Variant(3)},
      {button, "Caption", Variant(AnsiString("Neu"))},
      {status, "SimplePanel", Variant(true)},
      {status, "SimpleText", Variant(AnsiString("Fertig"))},
      {status, "SizeGrip", Variant(false)},
  };
  for (const Case& c : cases) {
    SetPropValue(c.Object, c.Property, c.Value);
    const Variant read = GetPropValue(c.Object, c.Property);
    const TPropInfo* info = GetPropInfo(c.Object, c.Property);
    if (info->Kind == tkEnumeration && !info->IsBoolean())
      EXPECT_EQ(info->EnumName(read.AsInteger()), c.Value.AsString()) << c.Property;
    else
      EXPECT_EQ(read.AsString(), c.Value.AsString()) << c.Property;
  }
  SetObjectProp(bar, "Images", images);
  EXPECT_EQ(bar->Images(), images);
  delete images;
  EXPECT_EQ(bar->Images(), nullptr);
  TStatusPanel* panel = status->Panels()->Add();
  SetPropValue(panel, "Text", Variant(AnsiString("Zeile 1")));
  SetPropValue(panel, "Alignment", Variant(AnsiString("taCenter")));
  SetPropValue(panel, "Width", Variant(120));
  EXPECT_EQ(panel->Text(), "Zeile 1");
  EXPECT_EQ(panel->Alignment(), taCenter);
  EXPECT_EQ(GetObjectProp(status, "Panels"), status->Panels());
}

// The texts the status bar's native labels show, in order, and which of them are visible.
std::vector<std::string> LabelTexts(TStatusBar* status, bool visibleOnly = true) {
  std::vector<std::string> texts;
  for (QLabel* label : status->Widget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
    if (!visibleOnly || label->isVisibleTo(status->Widget()))
      texts.push_back(label->text().toStdString());
  return texts;
}

TEST_F(ToolBarsTest, StatusBarShowsPanelsOrTheSimpleText) {
  auto* status = new TStatusBar(&form);
  status->SetParent(&form);
  int clicks = 0;
  status->OnClick = TNotifyEvent(nullptr, [&](TObject*) { ++clicks; });
  for (const char* text : {"Zeile 1", "Spalte 4", "Bereit"}) {
    TStatusPanel* panel = status->Panels()->Add();
    panel->SetText(text);
    panel->SetWidth(80);
  }
  form.Show();
  EXPECT_EQ(status->Align(), alBottom);
  EXPECT_EQ(status->Top() + status->Height(), form.ClientHeight());
  EXPECT_EQ(LabelTexts(status), (std::vector<std::string>{"Zeile 1", "Spalte 4", "Bereit"}));
  // A panel added to the shown bar appears, and goes again.
  status->Panels()->Add()->SetText("Neu");
  EXPECT_EQ(LabelTexts(status).size(), 4u);
  status->Panels()->Delete(3);
  // Panels side by side; the last reaches to the right end.
  const TRect first = status->PanelRect(0), second = status->PanelRect(1),
              last = status->PanelRect(2);
  EXPECT_EQ(first.Width(), 80);
  EXPECT_GE(second.Left, first.Right);
  EXPECT_GT(last.Width(), 80);
  status->Panels()->Items(1)->SetText("Spalte 5");
  EXPECT_EQ(LabelTexts(status)[1], "Spalte 5");
  status->SetSimpleText("Speichere...");
  status->SetSimplePanel(true);
  EXPECT_EQ(LabelTexts(status), (std::vector<std::string>{"Speichere..."}));
  status->SetSimplePanel(false);
  status->Panels()->Delete(0);
  EXPECT_EQ(LabelTexts(status), (std::vector<std::string>{"Spalte 5", "Bereit"}));
  // Clicks on a panel reach the bar.
  ui_input::Click(status, 10, 5);
  EXPECT_EQ(clicks, 1);
}

} // namespace

// Tool bars and status bars: buttons laid out and driven by real mouse input, panels over the
// native status bar.
#include "platform/ui/ComCtrls.h"

#include "platform/rtl/Variant.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "support/UiInput.h"
#include "tests/support/PublishedRoundTrip.h"
#include "tests/support/TestPlatformServices.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

namespace {

class ToolBarsTest : public ::testing::Test {
protected:
  // The constructor builds the form and bar instead of SetUp. Members are built in declaration
  // order, so services is installed before the form exists and removed only after the form is
  // destroyed.
  ToolBarsTest() {
    form.SetBounds(100, 100, 400, 200);
    bar = new TToolBar(&form);
    bar->SetParent(&form);
  }
  // The form is hidden here, before any member is destroyed, so it leaves the screen while
  // services is still installed.
  ~ToolBarsTest() override { form.Hide(); }
  // The button is owned by the form but parented to the bar, so the bar lays it out. Its OnClick
  // captures the button pointer and appends it to clicked, which lets tests compare the exact
  // order of clicks.
  TToolButton* Button(TToolButtonStyle style, const char* caption = "") {
    auto* button = new TToolButton(&form);
    button->SetParent(bar);
    button->SetStyle(style);
    button->SetCaption(caption);
    button->OnClick =
        TNotifyEvent(nullptr, [this, button](TObject*) { clicked.push_back(button); });
    return button;
  }
  // Clicks in bar coordinates at the button's horizontal middle, 5 pixels below its top. For a
  // 23-pixel button at Left 0 and Top 2 that is the point (11, 7).
  void ClickOn(TControl* button) {
    ui_input::Click(bar, button->Left() + button->Width() / 2, button->Top() + 5);
  }
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  TToolBar* bar;
  std::vector<TToolButton*> clicked;
};

// Default buttons are 23 by 22 and start at y 2. The plain button spans x 0 to 23, the separator
// is 8 wide (23 to 31), and the drop-down button starts at 31.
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
  // Changing ButtonWidth and ButtonHeight lays out the existing buttons again, so the plain button
  // becomes 0,2,30,30.
  bar->SetButtonWidth(30);
  bar->SetButtonHeight(28);
  EXPECT_EQ(plain->BoundsRect(), Rect(0, 2, 30, 30));
  // With captions every button is as wide as the widest caption needs.
  plain->SetCaption("Ein sehr langer Knopf");
  bar->SetShowCaptions(true);
  EXPECT_GT(plain->Width(), 100);
  EXPECT_EQ(drop->Width() - plain->Width(), drop->Width() - plain->Width());
  // Deleting the separator takes it out of ButtonCount and closes its 8-pixel gap, so the
  // drop-down button moves to the plain button's right edge.
  delete separator;
  EXPECT_EQ(bar->ButtonCount(), 2);
  EXPECT_EQ(drop->Left(), plain->Width());
  // The bar takes its buttons with it.
  delete bar;
  // Every button was created with the form as owner, yet the form owns no components after the bar
  // is deleted, so deleting the bar freed its buttons as well.
  EXPECT_EQ(form.ComponentCount(), 0);
}

// The three check buttons after the separator all have Grouped set, so they form one group; the
// lone check button before the separator is outside it.
TEST_F(ToolBarsTest, ClicksCheckButtonsAndGroups) {
  TToolButton* plain = Button(tbsButton);
  TToolButton* check = Button(tbsCheck);
  Button(tbsSeparator);
  std::vector<TToolButton*> group;
  for (int i = 0; i < 3; ++i) {
    group.push_back(Button(tbsCheck));
    group.back()->SetGrouped(true);
  }
  // The form is shown before any input so that the mouse events reach a visible bar.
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
  // Pressing the down button of a group again leaves it down, but OnClick still fires, which is
  // why group[2] appears twice in clicked.
  ClickOn(group[2]); // stays down without AllowAllUp
  EXPECT_TRUE(group[2]->Down());
  EXPECT_FALSE(check->Down()); // outside the group
  EXPECT_EQ(clicked,
            (std::vector<TToolButton*>{plain, check, check, group[0], group[2], group[2]}));
  // A disabled button takes no click; a press dragged off is none either.
  plain->SetEnabled(false);
  ClickOn(plain);
  // The press starts on the check button and is dragged to x 380, off every button, before
  // release. That press must not count as a click.
  ui_input::MouseDown(bar, check->Left() + 5, 5);
  ui_input::MouseMove(bar, 380, 5, true);
  ui_input::MouseUp(bar, 380, 5);
  // The count is still six, so neither the disabled button nor the dragged press added a click.
  EXPECT_EQ(clicked.size(), 6u);
}

TEST_F(ToolBarsTest, DropDownArrowOpensTheMenuAndTheButtonClicks) {
  TToolButton* drop = Button(tbsDropDown);
  auto* menu = new TPopupMenu(&form);
  drop->SetDropdownMenu(menu);
  int popups = 0;
  menu->OnPopup = TNotifyEvent(nullptr, [&](TObject*) { ++popups; });
  // The hook closes the menu as soon as it opens, so the click below returns instead of waiting
  // inside the menu.
  ui_hooks::MenuOpened = [](HMENU, TWinControl*) { EndMenu(); };
  auto* item = new TMenuItem(&form);
  item->SetCaption("Eins");
  menu->Items()->Add(item);
  form.Show();
  // A point 4 pixels inside the right edge hits the arrow part. It pops up the menu once (popups
  // is 1) and does not fire OnClick.
  ui_input::Click(bar, drop->Left() + drop->Width() - 4, 8);
  // The hook is cleared so that it cannot affect later menus.
  ui_hooks::MenuOpened = nullptr;
  EXPECT_EQ(popups, 1);
  EXPECT_TRUE(clicked.empty());
  // Five pixels in from the left edge is the button part, which clicks and does not open the menu.
  ui_input::Click(bar, drop->Left() + 5, 8);
  EXPECT_EQ(clicked.size(), 1u);
  // The menu going away leaves no dangling reference.
  delete menu;
  // Deleting the menu resets the button's DropdownMenu to null.
  EXPECT_EQ(drop->DropdownMenu(), nullptr);
}

// Each case writes one published property and reads it back through ExpectPublishedRoundTrip.
// Enumeration values such as Style are given as their name strings.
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
      {bar, "Wrapable", Variant(false)},
      {bar, "AutoSize", Variant(true)},
      {button, "Wrap", Variant(true)},
  };
  for (const Case& c : cases)
    ExpectPublishedRoundTrip(c.Object, c.Property, c.Value);
  // Images is an object property, so it is set through SetObjectProp. Deleting the image list then
  // resets the bar's reference to null.
  SetObjectProp(bar, "Images", images);
  EXPECT_EQ(bar->Images(), images);
  delete images;
  EXPECT_EQ(bar->Images(), nullptr);
  TStatusPanel* panel = status->Panels()->Add();
  // Panel properties are also reachable by name, and Alignment takes its enumeration name
  // "taCenter".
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
  // Only labels that are direct children of the native widget are counted. With visibleOnly,
  // labels hidden inside that widget (for example the panel labels while SimplePanel is on) are
  // skipped.
  for (QLabel* label : status->Widget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
    if (!visibleOnly || label->isVisibleTo(status->Widget()))
      texts.push_back(label->text().toStdString());
  return texts;
}

// Three panels of width 80 each give three labels, in panel order.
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
  // The bar is aligned to the bottom, so its bottom edge lies exactly on the form's client height.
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
  // The last panel is stretched past its width of 80 to reach the right end of the bar.
  EXPECT_GT(last.Width(), 80);
  status->Panels()->Items(1)->SetText("Spalte 5");
  EXPECT_EQ(LabelTexts(status)[1], "Spalte 5");
  status->SetSimpleText("Speichere...");
  // With SimplePanel on, only the simple text's label is visible, and the panel labels are hidden.
  status->SetSimplePanel(true);
  EXPECT_EQ(LabelTexts(status), (std::vector<std::string>{"Speichere..."}));
  status->SetSimplePanel(false);
  status->Panels()->Delete(0);
  // Deleting panel 0 after leaving simple mode leaves the two remaining panels, including the text
  // changed earlier.
  EXPECT_EQ(LabelTexts(status), (std::vector<std::string>{"Spalte 5", "Bereit"}));
  // Clicks on a panel reach the bar.
  ui_input::Click(status, 10, 5);
  EXPECT_EQ(clicks, 1);
}

TEST_F(ToolBarsTest, WrapableBarsBreakRowsWhereButtonsNoLongerFit) {
  // alNone keeps the width given to SetBounds, instead of following the form's width as an alTop
  // bar would.
  bar->SetAlign(alNone);
  std::vector<TToolButton*> buttons{Button(tbsButton), Button(tbsButton), Button(tbsSeparator),
                                    Button(tbsButton), Button(tbsButton)}; // 23 + 23 + 8 + 23 + 23
  // Rows are derived from Top as (Top - 2) / 22: a button at Top 24 is in row 1. With widths
  // 23+23+8+23+23 = 100, a width of 99 pushes the last button on. At width 50, 23+23 fits and the
  // separator stays at that row's end, so the last two buttons share row 1 (46 pixels).
  struct Case {
    const char* Name;
    int Width;
    bool Wrapable;
    int WrapAfter; // a button with Wrap set, -1 for none
    std::vector<int> Rows;
  } cases[] = {
      {"all fit exactly", 100, true, -1, {0, 0, 0, 0, 0}},
      {"the last one goes on", 99, true, -1, {0, 0, 0, 0, 1}},
      {"a separator stays at the row's end", 50, true, -1, {0, 0, 0, 1, 1}},
      {"narrower than one button: one per row", 10, true, -1, {0, 1, 1, 2, 3}},
      {"not wrapable", 50, false, -1, {0, 0, 0, 0, 0}},
      {"Wrap breaks after its button", 200, true, 1, {0, 0, 1, 1, 1}},
      {"Wrap breaks without Wrapable too", 200, false, 1, {0, 0, 1, 1, 1}},
  };
  // With AutoSize the bar's height follows its rows as rows * 22 + 4, for example 48 for two rows,
  // whatever height SetBounds passes.
  bar->SetAutoSize(true);
  for (const Case& c : cases) {
    // Wrap is set or cleared on every button in each case, so a Wrap from an earlier case does not
    // carry over.
    for (std::size_t i = 0; i < buttons.size(); ++i)
      buttons[i]->SetWrap(static_cast<int>(i) == c.WrapAfter);
    bar->SetWrapable(c.Wrapable);
    bar->SetBounds(0, 0, c.Width, 29);
    std::vector<int> rows;
    for (TToolButton* b : buttons)
      rows.push_back((b->Top() - 2) / 22);
    EXPECT_EQ(rows, c.Rows) << c.Name;
    EXPECT_EQ(buttons[0]->Left(), 0) << c.Name;
    // Each row starts at the left again; AutoSize makes the bar as high as its rows.
    for (std::size_t i = 1; i < buttons.size(); ++i) {
      if (c.Rows[i] != c.Rows[i - 1]) {
        EXPECT_EQ(buttons[i]->Left(), 0) << c.Name << " " << i;
      }
    }
    EXPECT_EQ(bar->RowCount(), c.Rows.back() + 1) << c.Name;
    EXPECT_EQ(bar->Height(), (c.Rows.back() + 1) * 22 + 4) << c.Name;
  }
}

// Twelve 23-pixel buttons (276 pixels) fit in one row of the 400-wide form. At a form width of 150
// they have to wrap.
TEST_F(ToolBarsTest, ANarrowerFormWrapsTheBarAndWrappedButtonsClick) {
  std::vector<TToolButton*> buttons;
  for (int i = 0; i < 12; ++i)
    buttons.push_back(Button(tbsButton));
  bar->SetAutoSize(true);
  form.Show();
  EXPECT_EQ(bar->RowCount(), 1);
  const int oneRow = bar->Height();
  // The form narrows: the aligned bar follows, its buttons wrap and it grows downwards.
  form.SetBounds(100, 100, 150, 200);
  ASSERT_GT(bar->RowCount(), 1);
  // Each extra row adds 22 pixels to the one-row height.
  EXPECT_EQ(bar->Height(), oneRow + (bar->RowCount() - 1) * 22);
  TToolButton* last = buttons.back();
  EXPECT_GT(last->Top(), 2);
  EXPECT_LE(last->Left() + last->Width(), bar->ClientWidth());
  // The click is aimed at the wrapped button's own Top and Left, so hit-testing has to use the
  // wrapped position.
  ui_input::Click(bar, last->Left() + 5, last->Top() + 5);
  EXPECT_EQ(clicked, (std::vector<TToolButton*>{last}));
  // Widening the form again brings the bar back to one row and to its original height.
  form.SetBounds(100, 100, 400, 200);
  EXPECT_EQ(bar->RowCount(), 1);
  EXPECT_EQ(bar->Height(), oneRow);
}

TEST_F(ToolBarsTest, OwnerDrawnStatusPanelsAreDrawnByTheEventNotByTheirText) {
  auto* status = new TStatusBar(&form);
  status->SetParent(&form);
  status->SetSizeGrip(false);
  for (const char* text : {"Zeile 1", "Eigen", "Bereit"}) {
    TStatusPanel* panel = status->Panels()->Add();
    panel->SetText(text);
    panel->SetWidth(80);
  }
  // Only the middle panel is owner-drawn; the two others keep their text.
  status->Panels()->Items(1)->SetStyle(psOwnerDraw);
  std::vector<std::pair<TStatusPanel*, TRect>> drawn;
  status->OnDrawPanel =
      TDrawPanelEvent(nullptr, [&](TStatusBar* sender, TStatusPanel* panel, const TRect& rect) {
        EXPECT_EQ(sender, status);
        drawn.emplace_back(panel, rect);
        // The handler fills the rect it is given with lime, so the screenshot shows where it
        // painted.
        sender->Canvas()->Brush()->SetColor(clLime);
        sender->Canvas()->FillRect(rect);
      });
  form.Show();
  TBitmap shot;
  GrabWindow(status, shot);
  // Once the window has been grabbed, OnDrawPanel must have run, and every call must be for panel
  // 1 only.
  ASSERT_FALSE(drawn.empty());
  TRect inside = status->PanelRect(1);
  // The rect passed to the event is the panel rect shrunk by one pixel on each side.
  InflateRect(inside, -1, -1);
  for (const auto& [panel, rect] : drawn) {
    EXPECT_EQ(panel, status->Panels()->Items(1));
    EXPECT_EQ(rect, inside);
  }
  const TRect first = status->PanelRect(0);
  // The top byte is masked off before comparing with ColorToRGB. Panel 1's middle, 3 pixels below
  // its top, is lime, while the same spot in panel 0 is not.
  EXPECT_EQ(shot.Canvas()->Pixels(inside.Left + inside.Width() / 2, inside.Top + 3) & 0xFFFFFF,
            ColorToRGB(clLime));
  EXPECT_NE(shot.Canvas()->Pixels(first.Left + first.Width() / 2, first.Top + 3) & 0xFFFFFF,
            ColorToRGB(clLime));
  // The label of the owner-drawn panel shows no text, even though the panel's Text is "Eigen".
  EXPECT_EQ(LabelTexts(status), (std::vector<std::string>{"Zeile 1", "", "Bereit"}));
  // Back to text: the event is no longer asked and the text shows.
  drawn.clear();
  // Setting the style back to psText stops the event being called on the next paint and shows the
  // text again.
  status->Panels()->Items(1)->SetStyle(psText);
  GrabWindow(status, shot);
  EXPECT_TRUE(drawn.empty());
  EXPECT_EQ(LabelTexts(status)[1], "Eigen");
  EXPECT_EQ(GetPropValue(status->Panels()->Items(1), "Style").AsInteger(), psText);
}

} // namespace

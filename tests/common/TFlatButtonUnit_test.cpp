// The flat button driven by real mouse and key events: its states and colours, groups, clicks,
// glyph cells, "<br>" captions, and the key and focus rules.
#include "common/TFlatButtonUnit.h"

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "tests/support/TestPlatformServices.h"
#include "tests/platform/ui/support/UiInput.h"

#include <gtest/gtest.h>

namespace {

using ui_input::Rgb;

class FlatButtonTest : public ::testing::Test {
protected:
  FlatButtonTest() {
    form.SetBounds(100, 100, 300, 200);
    form.SetColor(clBtnFace);
    first = AddEdit(10);
    a = AddButton(10, "&Anlegen");
    b = AddButton(50, "Bearbeiten");
    last = AddEdit(100);
    form.Show();
  }
  ~FlatButtonTest() override { form.Hide(); }
  TEdit* AddEdit(int left) {
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(left, 150, 40, 20);
    edit->SetTabStop(true);
    return edit;
  }
  TFlatButton* AddButton(int left, const char* caption) {
    auto* button = new TFlatButton(&form);
    button->SetParent(&form);
    button->SetBounds(left + 100, 10, 40, 25);
    button->SetCaption(caption);
    button->SetTabStop(true);
    button->SetColor(clWhite);
    button->SetColorFocused(clYellow);
    button->SetColorDown(clRed);
    button->OnClick = TNotifyEvent(nullptr, [this, button](TObject*) { clicks.push_back(button); });
    return button;
  }
  std::uint32_t Pixel(TFlatButton* button, int x, int y) {
    TBitmap picture;
    GrabWindow(&form, picture);
    return picture.PixelRGB(button->Left() + x, button->Top() + y);
  }
  // The pointer over a control (or nothing) as the desktop reports it.
  void PointAt(TControl* control) { services->ControlUnderCursor = control; }

  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  TEdit* first;
  TFlatButton* a;
  TFlatButton* b;
  TEdit* last;
  std::vector<TFlatButton*> clicks;
};

TEST_F(FlatButtonTest, HoverPressAndReleaseThroughTheMouse) {
  const std::uint32_t white = 0xFFFFFF, yellow = 0xFFFF00, red = 0xFF0000, black = 0;
  const std::uint32_t border = Rgb(static_cast<TColor>(0x8396A0));
  struct Step {
    const char* What;
    std::function<void()> Act;
    TButtonState State;
    std::uint32_t Face, Corner;
  } steps[] = {
      {"idle", [] {}, bsUp, white, border},
      {"hover",
       [&] {
         PointAt(a);
         ui_input::MouseMove(a, 5, 5);
       },
       bsUp, yellow, white},
      {"press", [&] { ui_input::MouseDown(a, 5, 5); }, bsDown, red, black},
      {"out",
       [&] {
         PointAt(&form);
         ui_input::MouseMove(a, 60, 5, true);
       },
       bsUp, yellow, white},
      {"back",
       [&] {
         PointAt(a);
         ui_input::MouseMove(a, 5, 5, true);
       },
       bsDown, red, black},
      {"release", [&] { ui_input::MouseUp(a, 5, 5); }, bsUp, yellow, white},
      // The shared timer lets a stale hover go within 100 ms once the pointer left.
      {"left",
       [&] {
         PointAt(&form);
         a->Perform(CM_EXIT, 0, 0);
         services->Advance(100);
       },
       bsUp, white, border},
      {"disabled", [&] { a->SetEnabled(false); }, bsDisabled, white, border},
  };
  for (const Step& s : steps) {
    s.Act();
    EXPECT_EQ(a->State(), s.State) << s.What;
    EXPECT_EQ(Pixel(a, 20, 4), s.Face) << s.What;
    EXPECT_EQ(Pixel(a, 0, 0), s.Corner) << s.What;
  }
  EXPECT_EQ(clicks, std::vector<TFlatButton*>{a});
  EXPECT_EQ(TFlatButton::HoverButton(), nullptr);
  // Default: a two-pixel border.
  b->SetDefault(true);
  EXPECT_EQ(Pixel(b, 1, 1), border);
  // Released outside: no click.
  ui_input::MouseDown(b, 5, 5);
  ui_input::MouseUp(b, 80, 5);
  EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(FlatButtonTest, GroupedButtonsStayDownExclusively) {
  a->SetGroupIndex(1);
  b->SetGroupIndex(1);
  PointAt(&form);
  ui_input::Click(a, 5, 5);
  EXPECT_TRUE(a->Down());
  EXPECT_EQ(a->State(), bsExclusive);
  ui_input::Click(b, 5, 5);
  EXPECT_TRUE(b->Down());
  EXPECT_FALSE(a->Down());
  EXPECT_EQ(a->State(), bsUp);
  ui_input::Click(b, 5, 5); // a down button without AllowAllUp stays down
  EXPECT_TRUE(b->Down());
  b->SetDown(false);
  EXPECT_TRUE(b->Down());
  b->SetAllowAllUp(true); // told to the group
  EXPECT_TRUE(a->AllowAllUp());
  ui_input::Click(b, 5, 5);
  EXPECT_FALSE(b->Down());
  EXPECT_EQ(Pixel(b, 20, 4), 0xFFFF00u); // up; focused counts as hovered
  // Without a group a button is never down.
  TFlatButton single(nullptr);
  single.SetDown(true);
  EXPECT_FALSE(single.Down());
  a->SetDown(true);
  EXPECT_EQ(Pixel(a, 20, 4), 0xFF0000u); // exclusive, not hovered: the down colour
}

TEST_F(FlatButtonTest, BeforeClickModalResultAndRound) {
  a->SetModalResult(mrOk);
  bool allow = false;
  a->OnBeforeClick = TBeforeClick(nullptr, [&](TObject*, bool& clicked) { clicked = allow; });
  ui_input::Click(a, 5, 5);
  EXPECT_TRUE(clicks.empty());
  EXPECT_EQ(form.ModalResult(), mrNone);
  allow = true;
  ui_input::Click(a, 5, 5);
  EXPECT_EQ(clicks.size(), 1u);
  EXPECT_EQ(form.ModalResult(), mrOk);
  form.SetModalResult(mrNone);
  for (auto [value, stored] : {std::pair{150, 100}, {-5, 0}, {12, 12}}) {
    a->SetRound(value);
    EXPECT_EQ(a->Round(), stored);
  }
  EXPECT_EQ(Pixel(a, 0, 0), Rgb(clBtnFace)); // the rounded corner shows the form
}

TEST_F(FlatButtonTest, AdvancedColoursDeriveFromTheParentsColour) {
  a->SetUseAdvColors(true);
  EXPECT_TRUE(a->ParentColor());
  EXPECT_EQ(ColorToRGB(a->Color()), ColorToRGB(clBtnFace)); // 212, 208, 200
  struct Case {
    int Focused, Down, Border;
    TColor ColorFocused, ColorDown, ColorBorder;
  } cases[] = {
      {10, 10, 50, RGB(216, 212, 205), RGB(191, 188, 180), RGB(106, 104, 100)},
      {0, 0, 0, RGB(212, 208, 200), RGB(212, 208, 200), RGB(212, 208, 200)},
      {100, 100, 100, RGB(255, 255, 255), RGB(0, 0, 0), RGB(0, 0, 0)},
  };
  for (const Case& c : cases) {
    a->SetAdvColorFocused(c.Focused);
    a->SetAdvColorDown(c.Down);
    a->SetAdvColorBorder(c.Border);
    EXPECT_EQ(a->ColorFocused(), c.ColorFocused);
    EXPECT_EQ(a->ColorDown(), c.ColorDown);
    EXPECT_EQ(a->ColorBorder(), c.ColorBorder);
  }
  // A new parent colour is followed.
  form.SetColor(RGB(100, 100, 100));
  EXPECT_EQ(a->ColorFocused(), RGB(255, 255, 255));
  a->SetAdvColorFocused(10);
  EXPECT_EQ(a->ColorFocused(), RGB(115, 115, 115));
}

TEST_F(FlatButtonTest, KeysMoveTheFocusAndRaiseEvents) {
  std::vector<bool> sideways;
  std::vector<int> alpha;
  a->OnLeftRightKeyPressed =
      TLeftRightKeyPressed(nullptr, [&](TObject*, bool right) { sideways.push_back(right); });
  a->OnAlpha =
      TAlphaKeyPressed(nullptr, [&](TObject*, std::uint16_t key) { alpha.push_back(key); });
  bool acceptDown = false;
  a->OnDown = TDownPressed(nullptr, [&](TObject*, bool& accept) { accept = acceptDown; });
  struct Case {
    TWinControl* From;
    int Key;
    unsigned Modifiers;
    TWinControl* To;
  } cases[] = {
      {a, VK_RETURN, 0, b},   {a, VK_RETURN, ui_input::Shift, first},
      {a, VK_BACK, 0, first}, {a, VK_LEFT, 0, a},
      {a, VK_RIGHT, 0, a},    {a, VK_UP, 0, first}, // no OnUp: the form's navigation
      {a, VK_DOWN, 0, a},     {b, VK_RETURN, 0, last},
  };
  for (const Case& c : cases) {
    c.From->SetFocus();
    ui_input::Key(&form, c.Key, c.Modifiers);
    EXPECT_EQ(FindControl(GetFocus()), c.To) << "key " << c.Key;
  }
  EXPECT_EQ(sideways, (std::vector<bool>{false, true}));
  // The walk wraps around: Return on the last button reaches the first control, Backspace on
  // a first button the last one.
  last->SetTabStop(false);
  b->SetFocus();
  ui_input::Key(&form, VK_RETURN);
  EXPECT_EQ(FindControl(GetFocus()), first);
  first->SetTabStop(false);
  a->SetFocus();
  ui_input::Key(&form, VK_BACK);
  EXPECT_EQ(FindControl(GetFocus()), b);
  // OnSelectNext sees the move and may refuse it.
  TWinControl* seenSource = nullptr;
  TWinControl* seenDest = nullptr;
  bool accept = false;
  a->OnSelectNext =
      TSelectNext(nullptr, [&](TWinControl*& source, TWinControl*& dest, std::uint16_t, bool& ok) {
        if (source != nullptr) seenSource = source, seenDest = dest;
        ok = accept;
      });
  a->SetFocus();
  ui_input::Key(&form, VK_RETURN);
  EXPECT_EQ(FindControl(GetFocus()), a);
  EXPECT_EQ(seenSource, a);
  EXPECT_EQ(seenDest, b);
  // Letters raise OnAlpha and Space clicks.
  ui_input::Key(&form, 'K');
  EXPECT_EQ(alpha, std::vector<int>{'K'});
  ui_input::Key(&form, VK_SPACE);
  EXPECT_EQ(clicks, std::vector<TFlatButton*>{a});
}

TEST_F(FlatButtonTest, GlyphCellsByStateAndLineBreaks) {
  struct Size {
    int Width, Height, NumGlyphs;
  } sizes[] = {{64, 16, 4}, {96, 16, 1}, {30, 16, 1}, {32, 16, 2}, {30, 16, 2}};
  for (const Size& s : sizes) {
    TBitmap glyph;
    glyph.SetSize(s.Width, s.Height);
    a->SetGlyph(&glyph);
    EXPECT_EQ(a->NumGlyphs(), s.NumGlyphs) << s.Width;
  }
  // Strips of n cells (red, lime, blue, aqua), each cell with a magenta bottom-left corner
  // that stays transparent; the cell shown per state follows the glyph table.
  b->SetCaption("");
  b->SetBounds(b->Left(), b->Top(), 30, 30);
  b->SetGroupIndex(1);
  b->SetAllowAllUp(true);
  const TColor colours[] = {clRed, clLime, clBlue, clAqua};
  const TColor grey = RGB(166, 166, 166); // red greyed: 128 + its brightness 76 / 2
  struct Case {
    int NumGlyphs;
    TColor Up, Disabled, Down, Exclusive;
  } cases[] = {
      {1, clRed, grey, clRed, clRed},
      {2, clRed, clLime, clRed, clRed},
      {3, clRed, clLime, clBlue, clBlue},
      {4, clRed, clLime, clBlue, clAqua},
  };
  for (const Case& c : cases) {
    TBitmap strip;
    strip.SetSize(16 * c.NumGlyphs, 16);
    for (int i = 0; i < c.NumGlyphs; ++i) {
      strip.Canvas()->Brush()->SetColor(colours[i]);
      strip.Canvas()->FillRect(Bounds(16 * i, 0, 16, 16));
      strip.Canvas()->SetPixel(16 * i, 15, clFuchsia);
    }
    b->SetGlyph(&strip);
    ASSERT_EQ(b->NumGlyphs(), c.NumGlyphs);
    // The cell sits centred at (7, 7), one pixel further while down.
    auto cell = [&](int shift) { return Pixel(b, 12 + shift, 12 + shift); };
    EXPECT_EQ(cell(0), Rgb(c.Up)) << c.NumGlyphs;
    EXPECT_NE(Pixel(b, 7, 22), Rgb(clFuchsia));
    b->SetEnabled(false);
    EXPECT_EQ(cell(0), Rgb(c.Disabled)) << c.NumGlyphs;
    b->SetEnabled(true);
    ui_input::MouseDown(b, 3, 3);
    EXPECT_EQ(cell(1), Rgb(c.Down)) << c.NumGlyphs;
    ui_input::MouseUp(b, 3, 3); // grouped: now down
    ASSERT_TRUE(b->Down());
    b->Perform(CM_EXIT, 0, 0);
    EXPECT_EQ(cell(1), Rgb(c.Exclusive)) << c.NumGlyphs;
    b->SetDown(false);
  }
  // A black picture turns grey at once when the button is disabled, no hover needed.
  TBitmap black;
  black.SetSize(16, 16);
  black.Canvas()->Brush()->SetColor(clBlack);
  black.Canvas()->FillRect(Bounds(0, 0, 16, 16));
  black.Canvas()->SetPixel(0, 15, clFuchsia);
  b->SetGlyph(&black);
  EXPECT_EQ(Pixel(b, 12, 12), Rgb(clBlack));
  b->SetEnabled(false);
  EXPECT_EQ(Pixel(b, 12, 12), Rgb(RGB(128, 128, 128)));
  b->SetEnabled(true);
  EXPECT_EQ(Pixel(b, 12, 12), Rgb(clBlack));
  // A caption with "<br>" (any case) spreads over two lines.
  TBitmap none;
  a->SetGlyph(&none);
  a->SetBounds(a->Left(), a->Top(), 80, 40);
  a->Font()->SetColor(clBlue);
  // The number of separate bands of rows with ink.
  auto inkBands = [&] {
    TBitmap picture;
    GrabWindow(&form, picture);
    int bands = 0;
    bool previous = false;
    for (int y = 0; y < a->Height(); ++y) {
      bool ink = false;
      for (int x = 0; x < a->Width(); ++x)
        ink |= picture.PixelRGB(a->Left() + x, a->Top() + y) == 0x0000FFu;
      if (ink && !previous) ++bands;
      previous = ink;
    }
    return bands;
  };
  a->SetCaption("Neu");
  EXPECT_EQ(inkBands(), 1);
  a->SetCaption("Neu<BR>Alt");
  EXPECT_EQ(inkBands(), 2);
  a->SetCaption("Neu<br>Alt<Br>Ende");
  EXPECT_EQ(inkBands(), 3);
}

TEST_F(FlatButtonTest, TheSharedTimerLivesWithTheButtons) {
  EXPECT_NE(TFlatButton::SharedTimer(), nullptr);
  delete a;
  delete b;
  EXPECT_EQ(TFlatButton::SharedTimer(), nullptr);
  a = AddButton(10, "Neu");
  EXPECT_NE(TFlatButton::SharedTimer(), nullptr);
  b = AddButton(50, "Alt");
}

} // namespace

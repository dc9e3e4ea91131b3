// The window subclasser: by raw handle (hooked again after the window is made anew) and by
// chaining, with real clicks.
#include "common/oxSubClass.h"

#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestPlatformServices.h"

#include <gtest/gtest.h>

namespace {

class SubClassTest : public ::testing::Test {
protected:
  SubClassTest() {
    form.SetBounds(100, 100, 300, 200);
    panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(10, 10, 100, 60);
    panel->OnClick = TNotifyEvent(nullptr, [this](TObject*) { ++clicks; });
    form.Show();
    hook.OnMessage = [this](TMessage& m, bool& handled) {
      if (m.Msg == WM_LBUTTONDOWN) ++seen;
      handled = swallow && m.Msg == WM_LBUTTONUP;
    };
  }
  ~SubClassTest() override { form.Hide(); }
  void Click() { ui_input::Click(panel, 20, 20); }

  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  TPanel* panel;
  ToxBaseSubClass hook{nullptr};
  int seen = 0, clicks = 0;
  bool swallow = false;
};

TEST_F(SubClassTest, RawHookSeesMessagesAndComesBackWithANewWindow) {
  EXPECT_THROW(hook.SetWindowHandle(nullptr), ENotOwnerError);
  try {
    hook.SetWindowHandle(reinterpret_cast<HWND>(0x7fff1234));
    FAIL() << "a handle that is no window was taken";
  } catch (const ENotOwnerError& e) {
    EXPECT_STREQ(e.what(), "Not a valid Window");
  }
  hook.SetWindowHandle(panel->Handle());
  hook.SetActive(true);
  Click();
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(clicks, 1);
  // The callback may keep a message from the control.
  swallow = true;
  Click();
  EXPECT_EQ(clicks, 1);
  swallow = false;
  // The window is made anew: the hook waits for it and hooks the new one on its next tick.
  panel->SetParent(nullptr);
  EXPECT_EQ(hook.WindowHandle(), nullptr);
  services->Advance(250); // still without a window: it waits
  panel->SetParent(&form);
  ASSERT_TRUE(panel->HandleAllocated());
  EXPECT_EQ(hook.WindowHandle(), nullptr);
  services->Advance(250);
  EXPECT_EQ(hook.WindowHandle(), panel->Handle());
  Click();
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(clicks, 2);
  // Deactivated: the control's own procedure again.
  hook.SetActive(false);
  Click();
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(clicks, 3);
}

TEST_F(SubClassTest, ChainedHookOutlivesNoControl) {
  hook.SetControl(panel);
  hook.SetActive(true);
  Click();
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(clicks, 1);
  // The control goes first: the hook lets go without touching it.
  delete panel;
  EXPECT_EQ(hook.Control(), nullptr);
  hook.SetActive(false);
}

} // namespace

// Message chaining, Align layout and tab order, without showing anything.
#include "platform/ui/Controls.h"

#include "platform/ui/AlignLayout.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/KeyPipeline.h"
#include "platform/ui/StdCtrls.h"
#include "tests/support/TestPlatformServices.h"

#include <gtest/gtest.h>

namespace {

// A control that records the messages its class handler sees.
class TRecorder : public TCustomControl {
public:
  using TCustomControl::TCustomControl;
  // Records every message that reaches the class handler, in arrival order.
  std::vector<unsigned> Seen;
  // WM_USER + 1 is answered with 7 and not passed on to the base handler.
  void Dispatch(TMessage& m) override {
    Seen.push_back(m.Msg);
    if (m.Msg == WM_USER + 1) {
      m.Result = 7;
      return;
    }
    TCustomControl::Dispatch(m);
  }
};

// Perform returns the message's Result. WM_USER + 2, consumed by the hook, never reaches Dispatch,
// while WM_USER + 1 passes through the hook and reaches it.
TEST(Messages, WindowProcChainsAndPerformReturnsTheResult) {
  TRecorder control(nullptr);
  EXPECT_EQ(control.Perform(WM_USER + 1, 0, 0), 7);
  // Subclassing: the hook sees every message first and passes on what it does not consume.
  std::vector<unsigned> hooked;
  TWndMethod previous = control.WindowProc;
  control.WindowProc = [&](TMessage& m) {
    hooked.push_back(m.Msg);
    if (m.Msg == WM_USER + 2) {
      m.Result = 99;
      return;
    }
    previous(m);
  };
  EXPECT_EQ(control.Perform(WM_USER + 2, 0, 0), 99);
  EXPECT_EQ(control.Perform(WM_USER + 1, 0, 0), 7);
  EXPECT_EQ(hooked, (std::vector<unsigned>{WM_USER + 2, WM_USER + 1}));
  EXPECT_EQ(control.Seen.back(), unsigned(WM_USER + 1));
  EXPECT_EQ(std::count(control.Seen.begin(), control.Seen.end(), unsigned(WM_USER + 2)), 0);
  // Restoring the old procedure ends the subclassing.
  control.WindowProc = previous;
  control.Perform(WM_USER + 2, 0, 0);
  // With the old procedure back in place, the hook sees no more messages, so only its two earlier
  // entries remain.
  EXPECT_EQ(hooked.size(), 2u);
}

// a answers with a non-zero Result, so b never receives the broadcast. The second half of the test
// checks that a parent's font change reaches only the children that still use ParentFont.
TEST(Messages, BroadcastStopsAtTheFirstAnswer) {
  TPanel parent(nullptr);
  auto* a = new TRecorder(&parent);
  auto* b = new TRecorder(&parent);
  auto* c = new TRecorder(&parent);
  for (auto* r : {a, b, c})
    r->SetParent(&parent);
  TMessage m{WM_USER + 1, 0, 0, 0};
  parent.Broadcast(m);
  EXPECT_EQ(m.Result, 7);
  EXPECT_EQ(a->Seen.back(), unsigned(WM_USER + 1));
  EXPECT_TRUE(b->Seen.empty() || b->Seen.back() != unsigned(WM_USER + 1));
  // Notifications reach the children: a font change of the parent reaches ParentFont children.
  parent.Font()->SetSize(14);
  EXPECT_EQ(c->Font()->Size(), 14);
  // Setting c's own font clears ParentFont. Later parent changes then skip c but still reach b.
  c->Font()->SetSize(9); // its own font now
  EXPECT_FALSE(c->ParentFont());
  parent.Font()->SetSize(20);
  EXPECT_EQ(c->Font()->Size(), 9);
  EXPECT_EQ(b->Font()->Size(), 20);
}

// A posted message is not handled until ProcessMessages runs. The filter sees both posts, even the
// second one that OnMessage marks handled and that never reaches the target.
TEST(Messages, PostedMessagesPassTheFiltersAndOnMessage) {
  auto services = TTestPlatformServices::Install();
  TForm form(nullptr);
  auto* target = new TRecorder(&form);
  target->SetParent(&form);
  std::vector<unsigned> filtered;
  // The id returned here is the one RemoveMessageFilter needs later.
  int filter = Application()->AddMessageFilter([&](TMsg& msg) { filtered.push_back(msg.message); });
  bool swallow = false;
  Application()->OnMessage = TMessageEvent(nullptr, [&](TMsg& msg, bool& handled) {
    if (swallow && msg.message == WM_USER + 5) handled = true;
  });
  PostMessage(target->Handle(), WM_USER + 5, 1, 2);
  EXPECT_EQ(std::count(target->Seen.begin(), target->Seen.end(), unsigned(WM_USER + 5)), 0);
  Application()->ProcessMessages();
  EXPECT_EQ(std::count(target->Seen.begin(), target->Seen.end(), unsigned(WM_USER + 5)), 1);
  swallow = true;
  PostMessage(target->Handle(), WM_USER + 5, 1, 2);
  Application()->ProcessMessages();
  EXPECT_EQ(std::count(target->Seen.begin(), target->Seen.end(), unsigned(WM_USER + 5)), 1);
  EXPECT_EQ(std::count(filtered.begin(), filtered.end(), unsigned(WM_USER + 5)), 2);
  Application()->RemoveMessageFilter(filter);
  Application()->OnMessage = nullptr;
  // A dead window gets nothing posted.
  EXPECT_FALSE(PostMessage(reinterpret_cast<HWND>(0x1234), WM_USER, 0, 0));
}

// ---------------------------------------------------------------------------------------------

align_layout::Item Item(TAlign align, TRect bounds) {
  // The anchors are taken from the alignment, the same way a control with that Align would get
  // them.
  align_layout::Item item;
  item.Align = align;
  item.Anchors = align_layout::AnchorAlign(align);
  item.Bounds = bounds;
  return item;
}

// In a 200 by 100 area, the alTop items stack at 0 to 15 and 15 to 45, and alBottom takes 80 to
// 100. alLeft and alRight then share the 35-pixel band in between, 40 wide at the left and 25 wide
// at the right. alClient gets the 135 by 35 that is left, which is also the rectangle Layout
// returns.
TEST(AlignLayout, PlacesEachAlignmentInItsTurn) {
  std::vector<align_layout::Item> items = {
      Item(alClient, Bounds(0, 0, 10, 10)), Item(alBottom, Bounds(0, 0, 10, 20)),
      Item(alTop, Bounds(0, 50, 10, 30)),   Item(alTop, Bounds(0, 10, 10, 15)),
      Item(alLeft, Bounds(0, 0, 40, 10)),   Item(alRight, Bounds(0, 0, 25, 10)),
  };
  TRect rest = align_layout::Layout(Rect(0, 0, 200, 100), {200, 100}, items, -1);
  // The two alTop items stack in the order of their old Top.
  EXPECT_EQ(items[3].Bounds, Bounds(0, 0, 200, 15));
  EXPECT_EQ(items[2].Bounds, Bounds(0, 15, 200, 30));
  EXPECT_EQ(items[1].Bounds, Bounds(0, 80, 200, 20));
  EXPECT_EQ(items[4].Bounds, Bounds(0, 45, 40, 35));
  EXPECT_EQ(items[5].Bounds, Bounds(175, 45, 25, 35));
  EXPECT_EQ(items[0].Bounds, Bounds(40, 45, 135, 35));
  EXPECT_EQ(rest, Rect(40, 45, 175, 80));
}

TEST(AlignLayout, ConstraintsAndAnchors) {
  // A top item that cannot grow as tall as it is asked keeps the rest of the area below it.
  auto top = Item(alTop, Bounds(0, 0, 10, 50));
  // The top item is asked for 50 but is capped at 30, so the client area begins at 30 and is 70
  // high.
  top.MaxHeight = 30;
  auto client = Item(alClient, Bounds(0, 0, 10, 10));
  client.MinWidth = 300; // wider than the parent: it overflows rather than shrinks
  std::vector<align_layout::Item> items = {top, client};
  align_layout::Layout(Rect(0, 0, 200, 100), {200, 100}, items, -1);
  EXPECT_EQ(items[0].Bounds, Bounds(0, 0, 200, 30));
  EXPECT_EQ(items[1].Bounds, Bounds(0, 30, 300, 70));

  // Anchored right and bottom: the distance to those edges stays when the parent grows.
  align_layout::Item anchored;
  anchored.Anchors = {akRight, akBottom};
  anchored.Bounds = Bounds(150, 70, 40, 20);
  // AnchorRules and OriginalParentSize give the position against the parent's old size. Growing
  // the parent from 200 by 100 to 300 by 160 moves the right- and bottom-anchored item by 100 and
  // 60, to (250, 130).
  anchored.AnchorRules = {150, 70};
  anchored.OriginalParentSize = {200, 100};
  align_layout::Item stretched;
  stretched.Anchors = {akLeft, akRight};
  stretched.Bounds = Bounds(10, 10, 100, 20);
  stretched.AnchorRules = {100, 20};
  stretched.OriginalParentSize = {200, 100};
  std::vector<align_layout::Item> anchoredItems = {anchored, stretched};
  align_layout::Layout(Rect(0, 0, 300, 160), {300, 160}, anchoredItems, -1);
  EXPECT_EQ(anchoredItems[0].Bounds, Bounds(250, 130, 40, 20));
  // Anchored both left and right, the item stretches with the parent's width, from 100 to 100 +
  // 100 = 200.
  EXPECT_EQ(anchoredItems[1].Bounds.Width(), 200);
  // Neither top nor bottom: the centre (20) moves with the height, 20 * 160 / 100 - 10.
  EXPECT_EQ(anchoredItems[1].Bounds.Top, 22);
}

// alTop and alClient children are laid out again whenever the parent resizes, a child's visibility
// changes or the parent's bevel changes.
TEST(AlignLayout, ControlsFollowTheirParent) {
  TPanel parent(nullptr);
  parent.SetBevelOuter(bvNone);
  parent.SetBounds(0, 0, 300, 200);
  auto* header = new TPanel(&parent);
  header->SetParent(&parent);
  header->SetHeight(40);
  header->SetAlign(alTop);
  auto* body = new TPanel(&parent);
  body->SetParent(&parent);
  body->SetAlign(alClient);
  EXPECT_EQ(header->BoundsRect(), Bounds(0, 0, 300, 40));
  EXPECT_EQ(body->BoundsRect(), Bounds(0, 40, 300, 160));
  parent.SetBounds(0, 0, 400, 300);
  EXPECT_EQ(body->BoundsRect(), Bounds(0, 40, 400, 260));
  header->SetVisible(false);
  EXPECT_EQ(body->BoundsRect(), Bounds(0, 0, 400, 300));
  // Bevels take their width from the area children get.
  parent.SetBevelOuter(bvRaised);
  parent.SetBevelWidth(3);
  // A raised bevel of width 3 takes 3 pixels from each side, so 400 by 300 becomes 394 by 294
  // starting at (3, 3).
  EXPECT_EQ(body->BoundsRect(), Bounds(3, 3, 394, 294));
}

// ---------------------------------------------------------------------------------------------

TEST(TabOrder, FindNextWalksCyclicallyAndSkips) {
  using key_pipeline::TabEntry;
  // Entry 1 fails the first flag and is skipped in every call. Entries 2 and 3 each fail one of
  // the other two flags, which only count when the last two arguments are true. So with both true,
  // 4 is the only candidate after 0.
  std::vector<TabEntry> list = {{true, true, true},
                                {false, true, true},
                                {true, false, true},
                                {true, true, false},
                                {true, true, true}};
  EXPECT_EQ(key_pipeline::FindNext(list, 0, true, true, true), 4);
  EXPECT_EQ(key_pipeline::FindNext(list, 4, true, true, true), 0);   // wraps
  EXPECT_EQ(key_pipeline::FindNext(list, 0, false, true, true), 4);  // backwards wraps
  EXPECT_EQ(key_pipeline::FindNext(list, 0, true, false, false), 2); // tab stops not required
  EXPECT_EQ(key_pipeline::FindNext(list, -1, true, true, true), 0);  // no current: first
  EXPECT_EQ(key_pipeline::FindNext(list, -1, false, true, true), 4); // no current: last
  // When no entry qualifies, the result is -1.
  EXPECT_EQ(key_pipeline::FindNext({{false, true, true}}, 0, true, true, true), -1);
  // Tab asks for WANTTAB and Escape for WANTALLKEYS, while a plain letter asks for nothing.
  EXPECT_EQ(key_pipeline::DialogKeyMask(VK_TAB), unsigned(DLGC_WANTTAB));
  EXPECT_EQ(key_pipeline::DialogKeyMask(VK_ESCAPE), unsigned(DLGC_WANTALLKEYS));
  EXPECT_EQ(key_pipeline::DialogKeyMask('A'), 0u);
}

// The tab-order list visits nested containers depth first, putting inner right after panel. Moving
// last to tab order 0 shifts first to 1.
TEST(TabOrder, NestedContainersAndTabOrderChanges) {
  TForm form(nullptr);
  auto* first = new TEdit(&form);
  first->SetParent(&form);
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  auto* inner = new TEdit(&form);
  inner->SetParent(panel);
  auto* last = new TButton(&form);
  last->SetParent(&form);
  std::vector<TWinControl*> order;
  form.GetTabOrderList(order);
  EXPECT_EQ(order, (std::vector<TWinControl*>{first, panel, inner, last}));
  last->SetTabOrder(0);
  EXPECT_EQ(last->TabOrder(), 0);
  EXPECT_EQ(first->TabOrder(), 1);
  form.Show();
  EXPECT_EQ(form.FindNextControl(last, true, true, false), first);
  EXPECT_EQ(form.FindNextControl(first, true, true, false), inner); // the panel has no TabStop
  inner->SetEnabled(false);
  // With inner disabled and panel not a tab stop, going forward from first reaches last. Going
  // backward from last wraps around to first.
  EXPECT_EQ(form.FindNextControl(first, true, true, false), last);
  EXPECT_EQ(form.FindNextControl(last, false, true, false), first);
  form.Hide();
}

// A key name parses to a virtual key plus modifiers. Lower-case "a" gives key 'A' without Shift,
// while "A" sets Shift. Ctrl+C yields no character, but Alt+x still yields 'x'.
TEST(KeyPipeline, KeyNamesOfTheDriverRules) {
  struct Case {
    const char* Name;
    int Key;
    bool Shift, Ctrl, Alt;
    char Char;
  };
  const Case cases[] = {
      {"Return", VK_RETURN, false, false, false, '\r'},
      {"Escape", VK_ESCAPE, false, false, false, 27},
      {"Tab", VK_TAB, false, false, false, '\t'},
      {"Shift+Tab", VK_TAB, true, false, false, '\t'},
      {"F2", VK_F2, false, false, false, 0},
      {"a", 'A', false, false, false, 'a'},
      {"A", 'A', true, false, false, 'A'},
      {"Ctrl+C", 'C', true, true, false, 0},
      {"Alt+x", 'X', false, false, true, 'x'},
      {"7", '7', false, false, false, '7'},
  };
  for (const auto& c : cases) {
    key_pipeline::KeyStroke s;
    ASSERT_TRUE(key_pipeline::ParseKeyName(c.Name, s)) << c.Name;
    EXPECT_EQ(s.VirtualKey, c.Key) << c.Name;
    EXPECT_EQ(s.Shift, c.Shift) << c.Name;
    EXPECT_EQ(s.Ctrl, c.Ctrl) << c.Name;
    EXPECT_EQ(s.Alt, c.Alt) << c.Name;
    EXPECT_EQ(key_pipeline::CharOfKey(s), c.Char) << c.Name;
  }
  key_pipeline::KeyStroke s;
  // Names outside the table, including F13 and the empty string, fail to parse.
  EXPECT_FALSE(key_pipeline::ParseKeyName("F13", s));
  EXPECT_FALSE(key_pipeline::ParseKeyName("Nope", s));
  EXPECT_FALSE(key_pipeline::ParseKeyName("", s));
}

} // namespace

// The simulated desktop itself, driven with hook procedures of the test's own: the
// scenario tests of inputtap.dll are only as good as the Windows behaviour it copies.
#include <algorithm>

#include "host/desktop/us_layout.h"
#include "tests/inputtap/desktop_fixture.h"

namespace inputtap_test {
namespace {

#define STDCALL __attribute__((stdcall))

struct Call {
  char hook;
  int code;
  uint32_t wParam;
  int32_t lParam;
  uint32_t message;  // for message hooks
};

struct Script {
  std::vector<Call> calls;
  std::map<char, uint32_t> handle;
  std::map<char, int32_t> answer;  // result when not passing on
  std::set<char> passOn;           // calls CallNextHookEx and returns its result
  std::set<char> unhookSelf;       // removes itself before passing on
  int16_t keyStateSeen = 0;
};
Script* script = nullptr;

int32_t Run(char name, int code, uint32_t wParam, int32_t lParam, bool message) {
  Script& s = *script;
  s.calls.push_back({name, code, wParam, lParam, message ? reinterpret_cast<const dt::Msg*>(lParam)->message : 0});
  dt::Desktop& d = *dt::Desktop::Current();
  if (!message) s.keyStateSeen = d.GetKeyState(static_cast<int>(wParam));
  if (s.unhookSelf.count(name)) {
    s.unhookSelf.erase(name);
    d.UnhookWindowsHookEx(s.handle[name]);
  }
  if (s.passOn.count(name)) return d.CallNextHookEx(s.handle[name], code, wParam, lParam);
  return s.answer[name];
}

int32_t STDCALL HookA(int code, uint32_t w, int32_t l) { return Run('a', code, w, l, false); }
int32_t STDCALL HookB(int code, uint32_t w, int32_t l) { return Run('b', code, w, l, false); }
int32_t STDCALL HookC(int code, uint32_t w, int32_t l) { return Run('c', code, w, l, false); }
int32_t STDCALL HookM(int code, uint32_t w, int32_t l) { return Run('m', code, w, l, true); }
// Installs hook c from inside the chain, then passes on.
int32_t STDCALL HookInstaller(int code, uint32_t w, int32_t l) {
  dt::Desktop& d = *dt::Desktop::Current();
  if (script->handle['c'] == 0) {
    script->handle['c'] = d.SetWindowsHookEx(dt::WH_KEYBOARD, reinterpret_cast<uint32_t>(&HookC), 0, dt::kMainThread);
  }
  script->calls.push_back({'i', code, w, l, 0});
  return d.CallNextHookEx(script->handle['i'], code, w, l);
}

class DesktopTest : public HostTest {
 protected:
  void SetUp() override { script = &s; }
  void TearDown() override {
    script = nullptr;
    HostTest::TearDown();
  }
  uint32_t Install(char name, int type, int32_t(STDCALL* proc)(int, uint32_t, int32_t)) {
    s.handle[name] = d.SetWindowsHookEx(type, reinterpret_cast<uint32_t>(proc), 0, dt::kMainThread);
    return s.handle[name];
  }
  std::string Order() const {
    std::string o;
    for (const Call& c : s.calls) o += c.hook;
    return o;
  }
  dt::Desktop d;
  Script s;
};

TEST_F(DesktopTest, KeyMessagesCarryWindowsFlags) {
  const dt::Hwnd w = d.CreateWindow("Edit", kFormStyle);
  d.SetFocus(w);
  Install('a', dt::WH_KEYBOARD, &HookA);
  struct Step {
    bool press;
    uint32_t vk;
    uint32_t lParam;
    uint32_t message;
  };
  const Step steps[] = {
      {true, VK_A, 0x001E0001, dt::WM_KEYDOWN},     {true, VK_A, 0x401E0001, dt::WM_KEYDOWN},
      {false, VK_A, 0xC01E0001, dt::WM_KEYUP},      {true, 0x25, 0x014B0001, dt::WM_KEYDOWN},
      {false, 0x25, 0xC14B0001, dt::WM_KEYUP},      {true, dt::VK_MENU, 0x20380001, dt::WM_SYSKEYDOWN},
      {true, VK_A, 0x201E0001, dt::WM_SYSKEYDOWN},  {false, VK_A, 0xE01E0001, dt::WM_SYSKEYUP},
      {false, dt::VK_MENU, 0xC0380001, dt::WM_KEYUP},
  };
  for (const Step& st : steps) st.press ? d.Press(st.vk) : d.Release(st.vk);
  d.Pump();
  ASSERT_EQ(s.calls.size(), std::size(steps));
  ASSERT_EQ(d.delivered().size(), std::size(steps));
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.calls[i].code, dt::HC_ACTION);
    EXPECT_EQ(s.calls[i].wParam, steps[i].vk);
    EXPECT_EQ(static_cast<uint32_t>(s.calls[i].lParam), steps[i].lParam);
    EXPECT_EQ(d.delivered()[i].message, steps[i].message);
    EXPECT_EQ(d.delivered()[i].hwnd, w);
  }
  d.UnhookWindowsHookEx(s.handle['a']);
}

// Which key messages are system ones, as Windows posts them (and as Wine's user32
// does, which the Wine tier compares with): Alt+key, F10, Alt alone; not Alt after
// another key, nor Alt+key with Control held.
TEST_F(DesktopTest, SystemKeyMessages) {
  constexpr uint32_t KD = dt::WM_KEYDOWN, KU = dt::WM_KEYUP, SD = dt::WM_SYSKEYDOWN, SU = dt::WM_SYSKEYUP;
  constexpr uint32_t ALT = dt::VK_MENU, CTRL = dt::VK_CONTROL, F10 = dt::VK_F10;
  struct Case {
    const char* name;
    std::vector<std::pair<bool, uint32_t>> keys;  // press?, key
    std::vector<uint32_t> messages;
  };
  const Case cases[] = {
      {"Alt alone", {{true, ALT}, {false, ALT}}, {SD, SU}},
      {"Alt+A", {{true, ALT}, {true, VK_A}, {false, VK_A}, {false, ALT}}, {SD, SD, SU, KU}},
      {"A released after Alt", {{true, ALT}, {true, VK_A}, {false, ALT}, {false, VK_A}}, {SD, SD, KU, KU}},
      {"Alt held on", {{true, ALT}, {true, ALT}, {false, ALT}}, {SD, SD, SU}},
      {"Ctrl+Alt+A", {{true, CTRL}, {true, ALT}, {true, VK_A}, {false, VK_A}, {false, ALT}, {false, CTRL}},
       {KD, KD, KD, KU, KU, KU}},
      {"F10", {{true, F10}, {false, F10}}, {SD, SU}},
      {"Alt+F10", {{true, ALT}, {true, F10}, {false, F10}, {false, ALT}}, {SD, SD, SU, KU}},
  };
  const dt::Hwnd w = d.CreateWindow("Edit", kFormStyle);
  d.SetFocus(w);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    d.ClearDelivered();
    for (const auto& [press, vk] : c.keys) press ? d.Press(vk) : d.Release(vk);
    d.Pump();
    std::vector<uint32_t> got;
    for (const dt::Delivered& m : d.delivered()) got.push_back(m.message);
    EXPECT_EQ(got, c.messages);
  }
}

TEST_F(DesktopTest, HookChainRunsNewestFirstAndCallNextWalksIt) {
  const dt::Hwnd w = d.CreateWindow("Edit", kFormStyle);
  d.SetFocus(w);
  Install('a', dt::WH_KEYBOARD, &HookA);
  Install('b', dt::WH_KEYBOARD, &HookB);
  s.passOn = {'b'};
  s.answer['a'] = 1;  // the oldest discards
  d.Press(VK_A);
  d.Pump();
  EXPECT_EQ(Order(), "ba");
  EXPECT_EQ(d.discarded().size(), 1u);
  EXPECT_TRUE(d.delivered().empty());
  // b answers by itself: a is never asked and the message is delivered.
  s.calls.clear();
  s.passOn.clear();
  d.Release(VK_A);
  d.Pump();
  EXPECT_EQ(Order(), "b");
  EXPECT_EQ(d.delivered().size(), 1u);
  d.UnhookWindowsHookEx(s.handle['a']);
  d.UnhookWindowsHookEx(s.handle['b']);
}

TEST_F(DesktopTest, HooksComeAndGoFromInsideTheChain) {
  const dt::Hwnd w = d.CreateWindow("Edit", kFormStyle);
  d.SetFocus(w);
  Install('a', dt::WH_KEYBOARD, &HookA);
  Install('b', dt::WH_KEYBOARD, &HookB);
  s.passOn = {'a', 'b'};
  s.unhookSelf = {'b'};  // b removes itself and still passes on
  d.Press(VK_A);
  d.Pump();
  EXPECT_EQ(Order(), "ba");
  EXPECT_EQ(d.HookCount(dt::WH_KEYBOARD), 1);
  // A hook installed during a message first runs for the next one.
  s.calls.clear();
  Install('i', dt::WH_KEYBOARD, &HookInstaller);
  d.Release(VK_A);
  d.Pump();
  EXPECT_EQ(Order(), "ia");
  s.calls.clear();
  s.passOn.insert('c');
  d.Press(VK_A);
  d.Pump();
  EXPECT_EQ(Order(), "cia");
  for (char h : {'a', 'i', 'c'}) EXPECT_EQ(d.UnhookWindowsHookEx(s.handle[h]), 1);
  EXPECT_EQ(d.HookCount(dt::WH_KEYBOARD), 0);
}

TEST_F(DesktopTest, MessageHooksSeeRetrievedMessagesOnly) {
  const dt::Hwnd w = d.CreateWindow("Edit", kFormStyle);
  d.SetFocus(w);
  Install('a', dt::WH_KEYBOARD, &HookA);
  Install('m', dt::WH_GETMESSAGE, &HookM);
  d.Post(w, dt::WM_TIMER, 7);
  EXPECT_TRUE(d.Peek());
  d.Pump();
  s.answer['a'] = 1;  // key messages are discarded before the message hook
  d.Press(VK_A);
  d.Pump();
  ASSERT_EQ(s.calls.size(), 3u);
  EXPECT_EQ(s.calls[0].wParam, dt::PM_NOREMOVE);
  EXPECT_EQ(s.calls[0].message, dt::WM_TIMER);
  EXPECT_EQ(s.calls[1].wParam, dt::PM_REMOVE);
  EXPECT_EQ(s.calls[2].hook, 'a');
  EXPECT_EQ(d.delivered().size(), 1u);
  d.UnhookWindowsHookEx(s.handle['a']);
  d.UnhookWindowsHookEx(s.handle['m']);
}

TEST_F(DesktopTest, ThreadKeyStateFollowsRetrievedMessagesAndActivation) {
  const dt::Hwnd w = d.CreateWindow("Edit", kFormStyle);
  const dt::Hwnd other = d.CreateWindow("Other", kFormStyle, 0, dt::kOtherThread);
  d.SetFocus(w);
  Install('a', dt::WH_KEYBOARD, &HookA);
  d.Press(VK_A);
  EXPECT_GE(d.GetKeyState(VK_A), 0);  // not retrieved yet
  d.Pump();
  EXPECT_LT(s.keyStateSeen, 0);  // down inside the hook
  EXPECT_LT(d.GetKeyState(VK_A), 0);
  d.SetFocus(other);
  d.Release(VK_A);
  EXPECT_LT(d.GetKeyState(VK_A), 0);  // this thread never saw the release
  EXPECT_EQ(d.GetFocus(), 0u);
  EXPECT_EQ(d.GetActiveWindow(), 0u);
  d.SetFocus(w);
  EXPECT_GE(d.GetKeyState(VK_A), 0);  // learnt on coming back
  EXPECT_EQ(d.GetFocus(), w);
  EXPECT_EQ(d.Pump(dt::kOtherThread), 1u);
  d.UnhookWindowsHookEx(s.handle['a']);
}

// Windows as Windows makes them: which are children, the styles the system adds to
// the others (a caption for an overlapped window), what GetParent answers, and where a
// new one goes among its siblings.
TEST_F(DesktopTest, WindowsAreMadeAsWindowsMakesThem) {
  constexpr uint32_t CHILD = dt::WS_CHILD, POPUP = dt::WS_POPUP, VISIBLE = dt::WS_VISIBLE;
  constexpr uint32_t CLIP = dt::WS_CLIPSIBLINGS, CAPTION = dt::WS_CAPTION, FRAME = dt::WS_DLGFRAME;
  struct Case {
    const char* name;
    uint32_t style;
    bool withParent;
    uint32_t reported;  // GWL_STYLE after creation
    bool child;         // among the parent's children, else among the top-level windows
    bool parentIsOwner; // GetParent answers the parent (owner) rather than 0
    bool atTheBottom;
  };
  const Case cases[] = {
      {"overlapped", VISIBLE, false, VISIBLE | CLIP | CAPTION, false, false, false},
      {"overlapped with only a dialog frame", FRAME, false, CLIP | CAPTION, false, false, false},
      {"owned overlapped", 0, true, CLIP | CAPTION, false, false, false},
      {"pop-up", POPUP, false, POPUP | CLIP, false, false, false},
      {"owned pop-up", POPUP | FRAME, true, POPUP | CLIP | FRAME, false, true, false},
      {"child", CHILD | VISIBLE, true, CHILD | VISIBLE, true, true, true},
      {"child with a dialog frame", CHILD | FRAME, true, CHILD | FRAME, true, true, true},
      {"child and pop-up: an owned pop-up", CHILD | POPUP, true, CHILD | POPUP | CLIP, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dt::Desktop desk;
    const dt::Hwnd owner = desk.CreateWindow("Owner", 0);
    const dt::Hwnd first = desk.CreateWindow("First", c.child ? CHILD : 0, c.child ? owner : 0);
    const dt::Hwnd w = desk.CreateWindow("New", c.style, c.withParent ? owner : 0);
    ASSERT_NE(w, 0u);
    EXPECT_EQ(static_cast<uint32_t>(desk.GetWindowLong(w, dt::GWL_STYLE)), c.reported);
    EXPECT_EQ(desk.GetParent(w), c.parentIsOwner ? owner : 0u);
    EXPECT_EQ(desk.TopLevelOf(w), c.child ? owner : w);
    std::vector<dt::Hwnd> siblings;
    for (dt::Hwnd s = desk.GetTopWindow(c.child ? owner : 0); s; s = desk.GetNextWindow(s)) siblings.push_back(s);
    ASSERT_EQ(siblings.size(), c.child ? 2u : 3u);
    EXPECT_EQ(c.atTheBottom ? siblings.back() : siblings.front(), w);
    EXPECT_EQ(std::count(siblings.begin(), siblings.end(), first), 1);
  }
  // No top-level window has WS_CHILD.
  EXPECT_EQ(d.CreateWindow("Orphan", CHILD), 0u);
  // Class names ignore case: another spelling makes a window of the same class.
  const dt::Hwnd upper = d.CreateWindow("RBWindow", 0), lower = d.CreateWindow("rbWindow", 0);
  char name[16];
  EXPECT_EQ(d.GetClassName(lower, name, sizeof name), 8);
  EXPECT_STREQ(name, "RBWindow");
  EXPECT_EQ(d.GetClassName(upper, name, 3), 2);
  EXPECT_STREQ(name, "RB");
}

// Activating a top-level window brings it to the top, the windows it owns above it;
// the focus moving inside a window changes no Z order.
TEST_F(DesktopTest, ActivationBringsAWindowAndWhatItOwnsToTheTop) {
  const dt::Hwnd f = d.CreateWindow("Form", kFormStyle);
  const dt::Hwnd c1 = d.CreateWindow("Pane", kControlStyle, f);
  const dt::Hwnd c2 = d.CreateWindow("Pane", kControlStyle, f);
  const dt::Hwnd owned = d.CreateWindow("Owned", dt::WS_POPUP, f);
  const dt::Hwnd g = d.CreateWindow("Form", kFormStyle);
  const dt::Hwnd other = d.CreateWindow("Other", kFormStyle, 0, dt::kOtherThread);
  auto order = [this](dt::Hwnd parent) {
    std::vector<dt::Hwnd> out;
    for (dt::Hwnd w = d.GetTopWindow(parent); w; w = d.GetNextWindow(w)) out.push_back(w);
    return out;
  };
  EXPECT_EQ(order(0), (std::vector<dt::Hwnd>{other, g, owned, f}));
  d.SetFocus(c2);
  EXPECT_EQ(order(0), (std::vector<dt::Hwnd>{owned, f, other, g}));
  EXPECT_EQ(order(f), (std::vector<dt::Hwnd>{c1, c2}));
  d.SetFocus(other);
  EXPECT_EQ(order(0), (std::vector<dt::Hwnd>{other, owned, f, g}));
  d.Activate(g);
  EXPECT_EQ(order(0), (std::vector<dt::Hwnd>{g, other, owned, f}));
}

// The left and right Shift, Control and Alt keys: the message names the plain key, the
// scan code and extended bit the side, and the key state keeps both.
TEST_F(DesktopTest, LeftAndRightModifierKeys) {
  struct Case {
    uint32_t pressed, plain, side;
    uint32_t lParam;  // of the key-down message
  };
  const Case cases[] = {
      {dt::VK_SHIFT, dt::VK_SHIFT, dt::VK_LSHIFT, 0x002A0001},
      {dt::VK_LSHIFT, dt::VK_SHIFT, dt::VK_LSHIFT, 0x002A0001},
      {dt::VK_RSHIFT, dt::VK_SHIFT, dt::VK_RSHIFT, 0x00360001},
      {dt::VK_CONTROL, dt::VK_CONTROL, dt::VK_LCONTROL, 0x001D0001},
      {dt::VK_RCONTROL, dt::VK_CONTROL, dt::VK_RCONTROL, 0x011D0001},
      {dt::VK_LMENU, dt::VK_MENU, dt::VK_LMENU, 0x20380001},
      {dt::VK_RMENU, dt::VK_MENU, dt::VK_RMENU, 0x21380001},
  };
  const dt::Hwnd w = d.CreateWindow("Edit", kFormStyle);
  d.SetFocus(w);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pressed);
    d.ClearDelivered();
    d.Press(c.pressed);
    d.Pump();
    EXPECT_LT(d.GetKeyState(static_cast<int>(c.plain)), 0);
    EXPECT_LT(d.GetKeyState(static_cast<int>(c.side)), 0);
    const uint32_t otherSide = c.side ^ 1;
    EXPECT_GE(d.GetKeyState(static_cast<int>(otherSide)), 0);
    d.Release(c.pressed);
    d.Pump();
    EXPECT_GE(d.GetKeyState(static_cast<int>(c.plain)), 0);
    EXPECT_GE(d.GetKeyState(static_cast<int>(c.side)), 0);
    ASSERT_EQ(d.delivered().size(), 2u);
    EXPECT_EQ(d.delivered()[0].wParam, c.plain);
    EXPECT_EQ(static_cast<uint32_t>(d.delivered()[0].lParam), c.lParam);
  }
}

TEST_F(DesktopTest, UsLayoutTranslation) {
  struct Case {
    std::vector<uint8_t> held;  // key state: down keys; VK_CAPITAL means Caps Lock on
    std::vector<uint32_t> keys;  // translated in turn; the last one's result is checked
    int n;
    std::vector<uint16_t> chars;
  };
  const Case cases[] = {
      {{}, {VK_A}, 1, {'a'}},
      {{dt::VK_SHIFT}, {VK_A}, 1, {'A'}},
      {{dt::VK_CAPITAL}, {VK_A}, 1, {'A'}},
      {{dt::VK_CAPITAL, dt::VK_SHIFT}, {VK_A}, 1, {'a'}},
      {{dt::VK_CONTROL}, {VK_A}, 1, {0x01}},
      {{dt::VK_CONTROL, dt::VK_MENU}, {VK_A}, 0, {}},
      {{dt::VK_SHIFT}, {0x32}, 1, {'@'}},
      {{}, {VK_OEM_4}, 1, {'['}},
      {{}, {0x65}, 1, {'5'}},
      {{}, {VK_F5}, 0, {}},
      {{}, {VK_OEM_3}, -1, {'`'}},
      {{}, {VK_OEM_3, VK_SPACE}, 1, {'`'}},
      {{}, {VK_OEM_3, VK_E}, 1, {0xE8}},
      {{dt::VK_SHIFT}, {VK_OEM_3, VK_E}, 1, {'E'}},  // with Shift the key gives a tilde, not a dead key
      {{}, {VK_OEM_3, VK_OEM_3}, 2, {'`', '`'}},
      {{}, {VK_OEM_3, VK_S}, 2, {'`', 's'}},
      {{}, {VK_OEM_3, dt::VK_SHIFT, VK_A}, 1, {0xE0}},  // keys without characters leave it pending
      // The layout's table: what a key types with Control, Control+Shift and Alt.
      {{dt::VK_CONTROL, dt::VK_SHIFT}, {VK_A}, 1, {0x01}},
      {{dt::VK_CONTROL, dt::VK_SHIFT}, {0x32}, 1, {0x00}},   // Control+Shift+2: NUL
      {{dt::VK_CONTROL, dt::VK_SHIFT}, {0x36}, 1, {0x1E}},
      {{dt::VK_CONTROL}, {0x32}, 0, {}},
      {{dt::VK_CONTROL}, {VK_OEM_4}, 1, {0x1B}},
      {{dt::VK_CONTROL, dt::VK_SHIFT}, {VK_OEM_4}, 0, {}},
      {{dt::VK_CONTROL}, {0x08}, 1, {0x7F}},                 // Control+Backspace: DEL
      {{dt::VK_CONTROL, dt::VK_SHIFT}, {VK_SPACE}, 0, {}},
      {{}, {0x03}, 1, {0x03}},                               // Control+Break
      {{dt::VK_MENU}, {VK_A}, 1, {'a'}},                     // Alt alone changes nothing
      // The keypad: its digits only without a modifier, Num Lock or not.
      {{dt::VK_SHIFT}, {0x65}, 0, {}},
      {{dt::VK_CONTROL}, {0x65}, 0, {}},
      {{dt::VK_NUMLOCK}, {0x65}, 1, {'5'}},
      {{dt::VK_SHIFT}, {0x6E}, 1, {'.'}},
      {{dt::VK_CONTROL}, {0x6B}, 0, {}},
      {{}, {0x92}, 0, {}},  // keys the layout does not have
      {{}, {0x6C}, 0, {}},
  };
  for (const Case& c : cases) {
    uint8_t state[256] = {};
    for (uint8_t vk : c.held) state[vk] = vk == dt::VK_CAPITAL || vk == dt::VK_NUMLOCK ? 1 : 0x80;
    uint16_t out[2] = {0, 0};
    int n = 0;
    d.SetPendingDeadKey(dt::kMainThread, 0);
    for (uint32_t vk : c.keys) n = d.ToAscii(vk, dt::ScanCodeOf(vk), state, out, 0);
    SCOPED_TRACE(testing::Message() << "keys " << c.keys.size() << " last " << c.keys.back());
    EXPECT_EQ(n, c.n);
    for (size_t i = 0; i < c.chars.size(); ++i) EXPECT_EQ(out[i], c.chars[i]);
  }
  EXPECT_EQ(d.MapVirtualKey(VK_OEM_3, 2), 0x80000060u);
  EXPECT_EQ(d.MapVirtualKey(VK_A, 2), static_cast<uint32_t>('A'));
  EXPECT_EQ(d.MapVirtualKey(0xBA, 2), static_cast<uint32_t>(';'));
  EXPECT_EQ(d.MapVirtualKey(VK_SPACE, 0), 0x39u);
  EXPECT_EQ(d.MapVirtualKey(0x1E, 1), static_cast<uint32_t>(VK_A));
  EXPECT_EQ(dt::KeypadVirtualKey(5, false), 0x0Cu);
}

TEST_F(DesktopTest, MisuseIsWrittenToTheLedger) {
  d.CallNextHookEx(0, 0, 0, 0);
  const uint32_t h = Install('a', dt::WH_KEYBOARD, &HookA);
  EXPECT_EQ(d.UnhookWindowsHookEx(h), 1);
  EXPECT_EQ(d.UnhookWindowsHookEx(h), 0);
  EXPECT_EQ(d.GetWindowLong(0x1234, dt::GWL_STYLE), 0);
  EXPECT_EQ(d.SetWindowsHookEx(dt::WH_KEYBOARD, reinterpret_cast<uint32_t>(&HookA), 0, 0), 0u);
  EXPECT_EQ(host.ledger().complaints().size(), 4u);
  host.ledger().ClearComplaints();
}

}  // namespace
}  // namespace inputtap_test

// The keyboard tracker against a scripted world: what a press, repeat and release
// record, which references they take and drop, where the events go, and when the
// hooks come and go.
#include <gtest/gtest.h>

#include "inputtap/kernels/key_codes.h"
#include "tests/inputtap/fake_world.h"

namespace {

using fake::Object;
using fake::Window;
using fake::World;

constexpr uint32_t VK_A = 0x41, VK_B = 0x42, VK_C = 0x43, VK_D = 0x44, VK_E = 0x45, VK_S = 0x53;
constexpr uint32_t VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_RETURN = 0x0D, VK_SPACE = 0x20;
constexpr uint32_t VK_F5 = 0x74, VK_NUMPAD5 = 0x65, VK_CAPITAL = 0x14, VK_OEM_1 = 0xBA, VK_OEM_3 = 0xC0;
constexpr uint32_t VK_OEM_8 = 0xDF;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr int HC_NOREMOVE = 3;
constexpr uint32_t kDialogWindow = kStyleDialogFrame | 0x00800000;  // a captioned top-level window

class TrackerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const std::string& e : world.errors) ADD_FAILURE() << e;
  }

  // A form (dialog-framed host window, object found through FindWindow) holding a
  // control (child window, object found through its property); the control has focus.
  void MakeForm() {
    formObject = world.NewObject("form");
    buttonObject = world.NewObject("button");
    form = world.NewWindow("RBWindow", kDialogWindow);
    button = world.NewWindow("Button", kStyleChild, form);
    world.SetInstanceProperty(button, buttonObject);
    world.focus = button;
    world.findWindowAnswer = formObject;
  }

  // Keeps a keystroke alive past its release, as user code holding it would.
  Object* Hold(KeystrokeData* k) {
    Object* o = World::Of(k);
    world.Lock(o);
    return o;
  }

  std::vector<std::string> EventKinds() const {
    std::vector<std::string> kinds;
    for (const fake::Event& e : world.events) kinds.push_back(e.kind);
    return kinds;
  }

  World world;
  Object* formObject = nullptr;
  Object* buttonObject = nullptr;
  Window* form = nullptr;
  Window* button = nullptr;
};

TEST_F(TrackerTest, SingleKeyPressAndRelease) {
  Object* manager = world.NewManager();
  EXPECT_EQ(world.Installed(kHookKeyboard), 1);
  world.nextHookResult = 7;
  EXPECT_EQ(world.Press(VK_A), 7);  // no window: passed on
  KeystrokeData* k = world.Head();
  ASSERT_NE(k, nullptr);
  Object* held = Hold(k);
  EXPECT_EQ(k->keyCode, 0x0061);
  EXPECT_EQ(k->modifiers, 0);
  EXPECT_EQ(k->charCode, 'a');
  EXPECT_EQ(k->downSequence, 1);
  EXPECT_EQ(k->upSequence, 0);
  EXPECT_EQ(k->virtualKey, VK_A);
  EXPECT_EQ(world.Installed(kHookGetMessage), 1);
  EXPECT_EQ(world.Release(VK_A), 7);
  EXPECT_EQ(k->upSequence, 2);
  EXPECT_EQ(world.Head(), nullptr);
  EXPECT_EQ(world.Installed(kHookGetMessage), 0);
  EXPECT_EQ(world.Installed(kHookKeyboard), 1);  // the manager is still active
  EXPECT_EQ(held->refs, 1);                      // only ours is left
  world.Unlock(held);
  EXPECT_EQ(world.LiveKeystrokes(), 0);
  EXPECT_TRUE(world.events.empty());
  world.Unlock(manager);
  EXPECT_EQ(world.Installed(kHookKeyboard), 0);
}

struct PressCase {
  const char* name;
  std::vector<uint32_t> held;  // pressed first, in order, and kept down
  uint32_t vk;
  uint16_t keyCode;
  uint8_t modifiers;
  uint8_t charCode;
  uint16_t modifierState;  // after the press
};

TEST_F(TrackerTest, WhatAFreshPressRecords) {
  const PressCase cases[] = {
      {"a", {}, VK_A, 0x0061, 0x00, 'a', 0},
      {"Shift+a", {VK_SHIFT}, VK_A, 0x0061, 0x20, 'A', 0x2000},
      {"Control+a", {VK_CONTROL}, VK_A, 0x0061, 0x10, 0, 0x1000},
      {"Alt+a", {VK_MENU}, VK_A, 0x0061, 0x40, 0, 0x4000},
      {"Control+Shift+a", {VK_CONTROL, VK_SHIFT}, VK_A, 0x0061, 0x30, 0, 0x3000},
      {"Shift alone", {}, VK_SHIFT, 0x2000, 0x00, 0, 0x2000},
      {"Shift with Control held", {VK_CONTROL}, VK_SHIFT, 0x2000, 0x10, 0, 0x3000},
      {"F5", {}, VK_F5, 0x01FB, 0x00, 0, 0},
      {"keypad 5", {}, VK_NUMPAD5, 0x0235, 0x00, '5', 0},
      {"Shift+keypad 5", {VK_SHIFT}, VK_NUMPAD5, 0x0235, 0x20, '5', 0x2000},
      {"Enter (named: not translated)", {}, VK_RETURN, 0x01D2, 0x00, 0, 0},
      {"space", {}, VK_SPACE, 0x0020, 0x00, ' ', 0},
      {"digit", {}, 0x31, 0x0031, 0x00, '1', 0},
      {"layout key", {}, VK_OEM_1, 0x003B, 0x00, ';', 0},
      {"dead key alone", {}, VK_OEM_3, 0x0060, 0x00, '`', 0},
      {"dead key with Control", {VK_CONTROL}, VK_OEM_3, 0x0060, 0x10, 0, 0x1000},
      {"layout key without a character", {}, VK_OEM_8, 0x0000, 0x00, 0, 0},
  };
  world.layoutChars = {{VK_OEM_1, ';'}, {VK_OEM_3, 0x80000060u}};
  Object* manager = world.NewManager();
  for (const PressCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t vk : c.held) world.Press(vk);
    world.Press(c.vk);
    KeystrokeData* k = world.Head();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->keyCode, c.keyCode);
    EXPECT_EQ(k->modifiers, c.modifiers);
    EXPECT_EQ(k->charCode, c.charCode);
    EXPECT_EQ(tracker.modifierState, c.modifierState);
    EXPECT_FALSE(world.deadKeyPending);
    world.Release(c.vk);
    for (auto it = c.held.rbegin(); it != c.held.rend(); ++it) world.Release(*it);
    EXPECT_EQ(tracker.modifierState, 0);
    EXPECT_EQ(world.LiveKeystrokes(), 0);
    EXPECT_EQ(world.Installed(kHookGetMessage), 0);
  }
  world.Unlock(manager);
}

TEST_F(TrackerTest, PendingDeadKeyCannotCombineWithTheKey) {
  // Someone else's translation left the accent pending: the press of e must still
  // record a plain e, and nothing stays pending.
  world.NewManager();
  world.deadKeyPending = true;
  world.Press(VK_E);
  EXPECT_EQ(world.Head()->charCode, 'e');
  EXPECT_FALSE(world.deadKeyPending);
  world.Release(VK_E);
  world.Unlock(World::Of(world.manager.self));
}

TEST_F(TrackerTest, SpaceScanCodeIsLookedUpOnce) {
  world.NewManager();
  for (uint32_t vk : {VK_A, VK_B, VK_S}) {
    world.Press(vk);
    world.Release(vk);
  }
  EXPECT_EQ(world.mapToScanCodeCalls, 1);
  world.Unlock(World::Of(world.manager.self));
}

TEST_F(TrackerTest, UntrackedKeysAndNegativeCodesPassUntouched) {
  world.NewManager();
  world.nextHookResult = 5;
  EXPECT_EQ(world.Press(VK_CAPITAL), 5);
  EXPECT_EQ(world.Release(VK_CAPITAL), 5);
  EXPECT_EQ(KeyboardHookProc(-1, VK_A, 0), 5);
  EXPECT_EQ(world.callNextCount, 3);
  EXPECT_EQ(world.LiveKeystrokes(), 0);
  EXPECT_EQ(world.Installed(kHookGetMessage), 0);
  world.Unlock(World::Of(world.manager.self));
}

TEST_F(TrackerTest, AutoRepeatOffersTheSameKeystrokeAgain) {
  MakeForm();
  world.accepting = {buttonObject};
  world.NewManager();
  EXPECT_EQ(world.Press(VK_A), 1);
  EXPECT_EQ(world.Repeat(VK_A), 1);
  EXPECT_EQ(world.Repeat(VK_A), 1);
  ASSERT_EQ(world.events.size(), 3u);
  for (const fake::Event& e : world.events) {
    EXPECT_EQ(e.kind, "KeyDown");
    EXPECT_EQ(e.key, world.events[0].key);
    EXPECT_EQ(e.target, buttonObject);
  }
  EXPECT_EQ(world.LiveKeystrokes(), 1);
  EXPECT_EQ(tracker.eventSequence, 1);
  EXPECT_EQ(buttonObject->refs, 2);  // ours and the keystroke's target, never more
  EXPECT_EQ(world.Release(VK_A), 1);
  EXPECT_EQ(EventKinds().back(), "KeyUp");
  EXPECT_EQ(buttonObject->refs, 1);
  // A repeat or release of a key that is not held is swallowed and raises nothing.
  world.events.clear();
  EXPECT_EQ(world.Repeat(VK_B), 1);
  EXPECT_EQ(world.Release(VK_B), 1);
  EXPECT_TRUE(world.events.empty());
  EXPECT_EQ(world.LiveKeystrokes(), 0);
  world.Unlock(World::Of(world.manager.self));
}

TEST_F(TrackerTest, AcceptedKeyDownSwallowsPressAndReleaseAndRaisesKeyUp) {
  MakeForm();
  world.accepting = {buttonObject};
  world.NewManager();
  world.duringEvent = [](World& w, const fake::Event& e) {
    // The hook holds the keystroke and the target while user code runs.
    const KeystrokeData& k = e.key->data;
    if (e.kind == "KeyDown") {
      EXPECT_EQ(k.upSequence, 0);
      EXPECT_EQ(e.key->refs, 2);
    } else {
      EXPECT_NE(k.upSequence, 0);
      EXPECT_EQ(k.target, e.target);
    }
    EXPECT_GE(e.target->refs, 2);
    (void)w;
  };
  world.nextHookResult = 0;
  EXPECT_EQ(world.Press(VK_A), 1);
  EXPECT_EQ(world.Head()->target, buttonObject);
  EXPECT_EQ(world.Release(VK_A), 1);
  ASSERT_EQ(EventKinds(), (std::vector<std::string>{"KeyDown", "KeyUp"}));
  EXPECT_EQ(world.events[0].key, world.events[1].key);
  EXPECT_EQ(world.events[1].target, buttonObject);
  EXPECT_EQ(buttonObject->refs, 1);
  EXPECT_EQ(world.callNextCount, 0);
  world.Unlock(World::Of(world.manager.self));
}

TEST_F(TrackerTest, OnlyTheLowByteOfKeyDownCounts) {
  MakeForm();
  world.accepting = {buttonObject, formObject};
  world.NewManager();
  world.keyDownResult = 0x100;  // False: the walk goes on to the form
  EXPECT_EQ(world.Press(VK_A), 0);
  EXPECT_EQ(EventKinds(), (std::vector<std::string>{"KeyDown", "FindWindow", "KeyDown"}));
  world.Release(VK_A);
  world.keyDownResult = 0x101;  // True
  EXPECT_EQ(world.Press(VK_B), 1);
  world.Release(VK_B);
  world.Unlock(World::Of(world.manager.self));
}

TEST_F(TrackerTest, RepeatAcceptedElsewhereMovesTheTarget) {
  MakeForm();
  world.NewManager();
  world.accepting = {buttonObject};
  world.Press(VK_A);
  world.accepting = {formObject};
  world.Repeat(VK_A);
  EXPECT_EQ(world.Head()->target, formObject);
  EXPECT_EQ(buttonObject->refs, 1);
  world.Release(VK_A);
  EXPECT_EQ(world.events.back().kind, "KeyUp");
  EXPECT_EQ(world.events.back().target, formObject);
  world.Unlock(World::Of(world.manager.self));
}

TEST_F(TrackerTest, TheSearchClimbsChildWindowsOnly) {
  struct Case {
    const char* name;
    bool panelIsChild;
    std::set<Object*>* accepting;
    std::vector<std::string> offeredTo;
    intptr_t result;
  };
  MakeForm();
  // A panel without an object between the button and the form.
  Window* panel = world.NewWindow("Panel", kStyleChild, form);
  form->children.erase(form->children.begin() + 1);
  button->parent = panel;
  panel->children.push_back(button);
  std::set<Object*> none, formOnly = {formObject}, buttonOnly = {buttonObject};
  const Case cases[] = {
      {"nobody accepts", true, &none, {"button", "form"}, 9},
      {"the form accepts", true, &formOnly, {"button", "form"}, 1},
      {"the button accepts", true, &buttonOnly, {"button"}, 1},
      {"the panel is not a child window", false, &formOnly, {"button"}, 9},
  };
  world.NewManager();
  world.nextHookResult = 9;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    panel->style = c.panelIsChild ? kStyleChild : 0;
    world.accepting = *c.accepting;
    world.events.clear();
    EXPECT_EQ(world.Press(VK_A), c.result);
    std::vector<std::string> offered;
    for (const fake::Event& e : world.events) {
      if (e.kind == "KeyDown") offered.push_back(e.target->name);
    }
    EXPECT_EQ(offered, c.offeredTo);
    world.Release(VK_A);
    EXPECT_EQ(formObject->refs, 1);
    EXPECT_EQ(buttonObject->refs, 1);
  }
  world.Unlock(World::Of(world.manager.self));
}

TEST_F(TrackerTest, FindWindowIsAskedOncePerWindow) {
  struct Case {
    const char* name;
    bool handler;
    bool answer;
    intptr_t cached;  // -1, or 1 for "the object"
  };
  const Case cases[] = {
      {"answers an object", true, true, 1},
      {"answers nil", true, false, -1},
      {"is not handled", false, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World& w = world;
    w.events.clear();
    Object* formObj = w.NewObject("form");
    Window* top = w.NewWindow("RBForm", kDialogWindow);
    w.focus = top;
    w.findWindowAnswer = c.answer ? formObj : nullptr;
    Object* manager = w.NewManager(true, true, c.handler);
    for (int i = 0; i < 3; ++i) {
      w.Press(VK_A);
      w.Release(VK_A);
    }
    int asked = 0, offered = 0;
    for (const fake::Event& e : w.events) {
      asked += e.kind == "FindWindow";
      offered += e.kind == "KeyDown";
      if (e.kind == "FindWindow") {
        EXPECT_EQ(e.window, top);
      }
    }
    EXPECT_EQ(asked, c.handler ? 1 : 0);
    EXPECT_EQ(offered, c.cached == 1 ? 3 : 0);
    EXPECT_EQ(top->userData, c.cached == 1 ? reinterpret_cast<intptr_t>(formObj) : -1);
    EXPECT_EQ(formObj->refs, 1);  // cached without a reference
    w.Unlock(manager);
  }
}

TEST_F(TrackerTest, WhichWindowsAreHostWindows) {
  struct Case {
    const char* name;
    const char* className;
    uint32_t style;
    int record;  // 0 no property, 1 record without an inner record, 2 full record
    const char* found;  // "form" through FindWindow, "prop" through the property, "" none
  };
  const Case cases[] = {
      {"RB class with a dialog frame", "RBWindow", kDialogWindow, 2, "form"},
      {"class exactly RB", "RB", kDialogWindow, 2, "form"},
      {"RB class without a dialog frame", "RBWindow", 0, 2, "prop"},
      {"Rb is not RB", "RbWindow", kDialogWindow, 2, "prop"},
      {"one-letter class", "R", kDialogWindow, 2, "prop"},
      {"property record without an inner record", "Edit", 0, 1, ""},
      {"no property", "Edit", 0, 0, ""},
  };
  void* emptyRecord[2] = {nullptr, nullptr};
  Object* formObj = world.NewObject("form");
  Object* propObj = world.NewObject("prop");
  world.findWindowAnswer = formObj;
  world.NewManager();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window* w = world.NewWindow(c.className, c.style);
    if (c.record == 2) world.SetInstanceProperty(w, propObj);
    if (c.record == 1) w->instanceProperty = emptyRecord;
    ObjectRef t = FindKeyTarget(w, c.style);
    EXPECT_EQ(t ? World::Of(t)->name : std::string(), c.found);
  }
  world.Unlock(World::Of(world.manager.self));
}

TEST_F(TrackerTest, FocusWindowSearch) {
  // Built afresh per case: active window A; its top child B; B's children C (on top)
  // and E (a framed window below C); C's top child D.
  struct Case {
    const char* name;
    bool focusSet;
    const char* bClass;
    uint32_t bStyle, cStyle, dStyle;
    char mdiActive;  // '-' none, or which of B's children is the active MDI child
    char expected;   // 'F' the focus window, or 'A' to 'E'
  };
  constexpr uint32_t kChild = kStyleChild, kFrame = kDialogWindow;
  const Case cases[] = {
      {"focus wins", true, "Panel", kFrame, kFrame, kFrame, '-', 'F'},
      {"active window itself", false, "Panel", kChild, kChild, kChild, '-', 'A'},
      {"innermost dialog frame", false, "Panel", kFrame, kFrame, kChild, '-', 'C'},
      {"dialog frame then plain", false, "Panel", kFrame, kChild, kChild, '-', 'B'},
      {"plain windows passed through", false, "Panel", kChild, kChild, kFrame, '-', 'D'},
      {"MDI client with an active child", false, "MDIClient", kChild, kChild, kChild, 'C', 'C'},
      {"framed window below the MDI child", false, "MDIClient", kChild, kChild, kFrame, 'C', 'D'},
      {"MDI child that is not on top", false, "mdiclient", kChild, kChild, kFrame, 'E', 'E'},
      {"MDI client without an active child", false, "MDICLIENT", kChild, kFrame, kChild, '-', 'B'},
      {"a longer class is no MDI client", false, "MDICLIENTX", kChild, kFrame, kChild, '-', 'C'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window* focus = world.NewWindow("Edit", kChild);
    Window* a = world.NewWindow("Main", 0);
    Window* b = world.NewWindow(c.bClass, c.bStyle, a);
    Window* e = world.NewWindow("Below", kFrame, b);
    Window* c2 = world.NewWindow("Child", c.cStyle, b);  // made last: on top
    Window* d = world.NewWindow("Inner", c.dStyle, c2);
    b->mdiActive = c.mdiActive == 'C' ? c2 : c.mdiActive == 'E' ? e : nullptr;
    world.focus = c.focusSet ? focus : nullptr;
    world.active = a;
    const std::map<char, Window*> windows = {{'F', focus}, {'A', a}, {'B', b}, {'C', c2}, {'D', d}, {'E', e}};
    EXPECT_EQ(FindFocusWindow(), windows.at(c.expected));
  }
  world.focus = nullptr;
  world.active = nullptr;
  EXPECT_EQ(FindFocusWindow(), nullptr);
}

TEST_F(TrackerTest, PressesSeenWithoutHcActionAreRecordedTwice) {
  MakeForm();
  world.accepting = {buttonObject};
  world.NewManager();
  EXPECT_EQ(world.Press(VK_A, HC_NOREMOVE), 1);  // a target exists: swallowed, nothing raised
  EXPECT_TRUE(world.events.empty());
  EXPECT_EQ(world.Press(VK_A), 1);  // the same press, now taken from the queue
  EXPECT_EQ(world.LiveKeystrokes(), 2);
  EXPECT_EQ(EventKinds(), std::vector<std::string>{"KeyDown"});
  EXPECT_EQ(world.Release(VK_A, HC_NOREMOVE), 1);  // only looked at: nothing changes
  EXPECT_EQ(world.LiveKeystrokes(), 2);
  EXPECT_EQ(world.Release(VK_A), 1);  // the newest goes, with its KeyUp
  EXPECT_EQ(EventKinds().back(), "KeyUp");
  ASSERT_NE(world.Head(), nullptr);
  world.Retrieve(WM_TIMER);  // the older one is released once the key is up
  EXPECT_EQ(world.Head(), nullptr);
  EXPECT_EQ(world.LiveKeystrokes(), 0);
  EXPECT_EQ(world.Installed(kHookGetMessage), 0);
  EXPECT_EQ(EventKinds().size(), 2u);
  world.Unlock(World::Of(world.manager.self));
}

TEST_F(TrackerTest, MessageHookCatchesMissedReleases) {
  MakeForm();
  world.accepting = {buttonObject};
  world.NewManager();
  world.nextHookResult = 4;
  world.Press(VK_A);
  world.Press(VK_B);
  world.Press(VK_C);
  // a and c go up while another application has the focus; b stays down.
  world.down.erase(VK_A);
  world.down.erase(VK_C);
  struct Probe {
    uint32_t message;
    uintptr_t peek;
    int code;
  };
  const Probe ignored[] = {
      {kMessageKeyUp, kPeekRemove, kHookAction},       {kMessageSysKeyUp, kPeekRemove, kHookAction},
      {0x00010101, kPeekRemove, kHookAction},          {WM_TIMER, 0, kHookAction},
      {WM_TIMER, kPeekRemove, HC_NOREMOVE},
  };
  for (const Probe& p : ignored) {
    EXPECT_EQ(world.Retrieve(p.message, p.peek, p.code), 4);
    EXPECT_EQ(world.LiveKeystrokes(), 3);
  }
  world.events.clear();
  EXPECT_EQ(world.Retrieve(WM_TIMER), 4);
  ASSERT_EQ(EventKinds(), (std::vector<std::string>{"KeyUp", "KeyUp"}));
  EXPECT_EQ(world.events[0].key->data.virtualKey, 0u);  // c, released first and gone
  ASSERT_NE(world.Head(), nullptr);
  EXPECT_EQ(world.Head()->virtualKey, VK_B);
  EXPECT_EQ(world.Head()->nextHeld, nullptr);
  EXPECT_EQ(world.Installed(kHookGetMessage), 1);
  world.Release(VK_B);
  EXPECT_EQ(world.LiveKeystrokes(), 0);
  EXPECT_EQ(buttonObject->refs, 1);
  world.Unlock(World::Of(world.manager.self));
}

TEST_F(TrackerTest, OverlappingKeysKeepTheirPredecessorsAlive) {
  world.NewManager();
  world.Press(VK_A);
  KeystrokeData* a = world.Head();
  world.Press(VK_B);
  KeystrokeData* b = world.Head();
  EXPECT_EQ(b->previous, a);
  EXPECT_EQ(World::Of(a)->refs, 1);  // through b's previous
  EXPECT_EQ(World::Of(b)->refs, 1);  // through the list
  world.Release(VK_A);  // not the head: no reference moves
  EXPECT_EQ(world.Head(), b);
  EXPECT_EQ(b->nextHeld, nullptr);
  EXPECT_FALSE(World::Of(a)->destroyed);
  EXPECT_EQ(a->upSequence, 3);
  world.Release(VK_B);
  EXPECT_EQ(world.LiveKeystrokes(), 0);
  EXPECT_EQ(world.Installed(kHookGetMessage), 0);

  // The other order: releasing the head hands the list's reference to the next one.
  world.Press(VK_A);
  a = world.Head();
  world.Press(VK_B);
  world.Release(VK_B);
  EXPECT_EQ(world.Head(), a);
  EXPECT_EQ(World::Of(a)->refs, 1);
  EXPECT_EQ(world.LiveKeystrokes(), 1);
  world.Release(VK_A);
  EXPECT_EQ(world.LiveKeystrokes(), 0);
  world.Unlock(World::Of(world.manager.self));
}

TEST_F(TrackerTest, EventNumbersRestartWithAnEmptyList) {
  world.NewManager();
  world.Press(VK_A);
  Object* a = Hold(world.Head());
  world.Release(VK_A);
  world.Press(VK_B);
  Object* b = Hold(world.Head());
  world.Release(VK_B);
  EXPECT_EQ(a->data.downSequence, 1);
  EXPECT_EQ(a->data.upSequence, 2);
  EXPECT_EQ(b->data.downSequence, 1);
  EXPECT_EQ(b->data.upSequence, 2);
  world.Unlock(a);
  world.Unlock(b);
  world.Unlock(World::Of(world.manager.self));
}

struct Step {
  char op;  // 'p' press, 'r' release
  uint32_t vk;
};

TEST_F(TrackerTest, ChordsCountTheKeysDownAtThePress) {
  struct Case {
    const char* name;
    std::vector<Step> steps;  // the last press is the keystroke examined
    uint16_t count;
    std::vector<uint32_t> keys;  // Key(0), Key(1), ... until nil
  };
  const Case cases[] = {
      {"alone", {{'p', VK_A}}, 1, {}},
      {"a while s is held", {{'p', VK_S}, {'p', VK_A}}, 2, {VK_A}},
      {"three held", {{'p', VK_A}, {'p', VK_B}, {'p', VK_C}}, 3, {VK_C, VK_B}},
      {"a released before c", {{'p', VK_A}, {'p', VK_B}, {'r', VK_A}, {'p', VK_C}}, 2, {VK_C}},
      {"a passed over, b and c kept",
       {{'p', VK_A}, {'p', VK_B}, {'r', VK_A}, {'p', VK_C}, {'p', VK_D}}, 3, {VK_D, VK_C}},
      {"b released, a still down",
       {{'p', VK_A}, {'p', VK_B}, {'r', VK_B}, {'p', VK_C}}, 2, {VK_C}},
  };
  world.NewManager();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeystrokeData* k = nullptr;
    for (const Step& s : c.steps) {
      if (s.op == 'p') {
        world.Press(s.vk);
        k = world.Head();
      } else {
        world.Release(s.vk);
      }
    }
    Object* held = Hold(k);
    // Key before Count: the count is worked out on the way.
    std::vector<uint32_t> keys;
    for (int i = 0;; ++i) {
      KeystrokeData* m = ChordMember(k, i);
      if (m == nullptr) break;
      keys.push_back(m->virtualKey);
    }
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(k->chordCount, c.count);
    EXPECT_EQ(ChordCount(k), c.count);
    EXPECT_EQ(ChordMember(k, -1), nullptr);
    EXPECT_EQ(ChordMember(k, c.count - 1), nullptr);  // the oldest member is never given
    // Releasing everything changes nothing in the chord.
    for (uint32_t vk : {VK_A, VK_B, VK_C, VK_D, VK_S}) {
      if (world.down.count(vk)) world.Release(vk);
    }
    k->chordCount = 0;
    EXPECT_EQ(ChordCount(k), c.count);
    world.Unlock(held);
    EXPECT_EQ(world.LiveKeystrokes(), 0);
  }
  world.Unlock(World::Of(world.manager.self));
}

TEST_F(TrackerTest, ModifierStateFollowsModifierKeys) {
  world.NewManager();
  const struct {
    Step step;
    uint16_t state;
  } steps[] = {
      {{'p', VK_SHIFT}, 0x2000}, {{'p', VK_CONTROL}, 0x3000}, {{'p', VK_A}, 0x3000}, {{'r', VK_SHIFT}, 0x1000},
      {{'p', VK_MENU}, 0x5000},  {{'r', VK_A}, 0x5000},       {{'r', VK_MENU}, 0x1000}, {{'r', VK_CONTROL}, 0},
  };
  for (const auto& s : steps) {
    s.step.op == 'p' ? world.Press(s.step.vk) : world.Release(s.step.vk);
    EXPECT_EQ(tracker.modifierState, s.state) << s.step.op << std::hex << s.step.vk;
  }
  world.Unlock(World::Of(world.manager.self));
}

TEST_F(TrackerTest, OnlyTheFirstManagerWithKeyDownBecomesActive) {
  Object* inert = world.NewObject("inert");
  KeyManagerData noKeyDown{inert, nullptr, nullptr, nullptr};
  StartManager(&noKeyDown);
  EXPECT_EQ(tracker.activeManager, nullptr);
  EXPECT_TRUE(world.hooks.empty());

  Object* first = world.NewManager();
  KeyManagerData second{world.NewObject("second"), world.manager.keyDownHandler, nullptr, nullptr};
  StartManager(&second);
  EXPECT_EQ(tracker.activeManager, &world.manager);
  EXPECT_EQ(world.hooks.size(), 1u);
  StopManager(&second);  // not active: nothing happens
  EXPECT_EQ(world.Installed(kHookKeyboard), 1);
  world.Unlock(first);
  EXPECT_EQ(tracker.activeManager, nullptr);
  EXPECT_EQ(world.Installed(kHookKeyboard), 0);
  // The second one stays inert; a manager made now becomes active.
  StartManager(&second);
  EXPECT_EQ(tracker.activeManager, &second);
  StopManager(&second);
  EXPECT_TRUE(world.errors.empty());
}

TEST_F(TrackerTest, ManagerDestroyedWhileAKeyIsHeld) {
  MakeForm();
  world.accepting = {buttonObject, formObject};
  Object* manager = world.NewManager();
  world.Press(VK_A);  // accepted by the button
  world.Unlock(manager);
  EXPECT_EQ(tracker.activeManager, nullptr);
  EXPECT_EQ(world.Installed(kHookKeyboard), 1);  // stays until the key is up
  // A manager made now finds the hook still there and stays inert.
  KeyManagerData late{world.NewObject("late"), world.manager.keyDownHandler, nullptr, nullptr};
  StartManager(&late);
  EXPECT_EQ(tracker.activeManager, nullptr);
  world.events.clear();
  world.nextHookResult = 3;
  EXPECT_EQ(world.Press(VK_B), 3);  // recorded, nothing raised, passed on
  EXPECT_EQ(world.Repeat(VK_B), 3);
  EXPECT_EQ(world.LiveKeystrokes(), 2);
  EXPECT_EQ(world.Release(VK_B), 3);
  EXPECT_EQ(world.Release(VK_A), 1);  // had a target: swallowed, but no KeyUp
  EXPECT_TRUE(world.events.empty());
  EXPECT_EQ(buttonObject->refs, 1);
  EXPECT_EQ(world.Installed(kHookKeyboard), 0);
  EXPECT_EQ(world.Installed(kHookGetMessage), 0);
  EXPECT_EQ(world.LiveKeystrokes(), 0);
  Object* next = world.NewManager();
  EXPECT_EQ(tracker.activeManager, &world.manager);
  EXPECT_EQ(world.Installed(kHookKeyboard), 1);
  world.Unlock(next);
}

TEST_F(TrackerTest, FailedHookInstallationIsRetriedByTheNextManager) {
  world.failHookInstall = true;
  Object* first = world.NewManager();
  EXPECT_EQ(tracker.activeManager, &world.manager);
  EXPECT_EQ(tracker.keyboardHook, nullptr);
  world.failHookInstall = false;
  KeyManagerData second{world.NewObject("second"), world.manager.keyDownHandler, nullptr, nullptr};
  StartManager(&second);
  EXPECT_EQ(tracker.activeManager, &second);
  EXPECT_EQ(world.Installed(kHookKeyboard), 1);
  world.Unlock(first);  // no longer the active one
  EXPECT_EQ(world.Installed(kHookKeyboard), 1);
  StopManager(&second);
  EXPECT_EQ(world.Installed(kHookKeyboard), 0);
}

TEST_F(TrackerTest, PressPassesOnUntrackedWhenNoKeystrokeIsMade) {
  MakeForm();
  world.accepting = {buttonObject};
  world.NewManager();
  world.failNewKeystroke = true;
  world.nextHookResult = 6;
  EXPECT_EQ(world.Press(VK_A), 6);
  EXPECT_EQ(world.Head(), nullptr);
  EXPECT_EQ(tracker.eventSequence, 0);
  EXPECT_EQ(world.Installed(kHookGetMessage), 0);
  EXPECT_TRUE(world.events.empty());
  world.Unlock(World::Of(world.manager.self));
}

TEST_F(TrackerTest, UserCodeMayDropTheManagerInsideItsEvents) {
  for (const char* during : {"KeyDown", "KeyUp"}) {
    SCOPED_TRACE(during);
    MakeForm();
    world.accepting = {buttonObject};
    world.events.clear();
    Object* manager = world.NewManager();
    static const char* dropIn;
    dropIn = during;
    world.duringEvent = [](World& w, const fake::Event& e) {
      if (e.kind != dropIn) return;
      Object* m = World::Of(w.manager.self);
      w.Unlock(m);  // user code's last reference
      EXPECT_FALSE(m->destroyed);  // the hook still holds one
      EXPECT_EQ(tracker.activeManager, &w.manager);
    };
    world.Press(VK_A);
    world.Release(VK_A);
    world.duringEvent = nullptr;
    EXPECT_TRUE(manager->destroyed);
    EXPECT_EQ(tracker.activeManager, nullptr);
    EXPECT_TRUE(world.hooks.empty() || (world.Installed(kHookKeyboard) == 0 && world.Installed(kHookGetMessage) == 0));
    EXPECT_EQ(buttonObject->refs, 1);
    EXPECT_EQ(world.LiveKeystrokes(), 0);
    // KeyUp is raised only while the manager is alive and active.
    EXPECT_EQ(EventKinds().size(), std::string(during) == "KeyDown" ? 1u : 2u);
  }
}

}  // namespace

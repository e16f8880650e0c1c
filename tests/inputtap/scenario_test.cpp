// inputtap.dll in the stand-in host, typed at through the simulated desktop.
#include "tests/inputtap/desktop_fixture.h"

namespace inputtap_test {
namespace {

using dt::VK_CONTROL;
using dt::VK_MENU;
using dt::VK_SHIFT;

struct KeyCase {
  const char* name;
  std::vector<uint32_t> held;  // pressed first and kept down
  int keypadDigit;             // >= 0: a keypad key instead of vk
  bool numLock;
  uint32_t vk;
  int32_t keyCode;
  int32_t charCode;
  const char* label;
  const char* text;
  int32_t modifierState;
  uint32_t message;  // what the control receives for the press
};

// Each key is offered to the control and the form, neither accepts: both messages
// reach the control, the keystroke reports what was pressed, and nothing is left.
TEST_F(InputTapTest, WhatEachKeyReports) {
  const KeyCase cases[] = {
      {"a", {}, -1, false, VK_A, 0x0061, 'a', "A", "a", 0, dt::WM_KEYDOWN},
      {"Shift+A", {VK_SHIFT}, -1, false, VK_A, 0x2061, 'A', "Shft+A", "A", 0x2000, dt::WM_KEYDOWN},
      {"Control+A", {VK_CONTROL}, -1, false, VK_A, 0x1061, 0, "Ctrl+A", "", 0x1000, dt::WM_KEYDOWN},
      {"Control+Shift+A", {VK_CONTROL, VK_SHIFT}, -1, false, VK_A, 0x3061, 0, "Ctrl+Shft+A", "", 0x3000,
       dt::WM_KEYDOWN},
      {"Alt+A", {VK_MENU}, -1, false, VK_A, 0x4061, 0, "Alt+A", "", 0x4000, dt::WM_SYSKEYDOWN},
      {"keypad 5 with Num Lock", {}, 5, true, 0x65, 0x0235, '5', "Num+5", "5", 0, dt::WM_KEYDOWN},
      {"keypad 5 without Num Lock", {}, 5, false, 0x0C, 0x01D3, 0, "Clear", "", 0, dt::WM_KEYDOWN},
      {"F5", {}, -1, false, VK_F5, 0x01FB, 0, "F5", "", 0, dt::WM_KEYDOWN},
      {"Enter", {}, -1, false, VK_RETURN, 0x01D2, 0, "Enter", "", 0, dt::WM_KEYDOWN},
      {"Space", {}, -1, false, VK_SPACE, 0x0020, ' ', "Space", " ", 0, dt::WM_KEYDOWN},
      {"bracket", {}, -1, false, VK_OEM_4, 0x005B, '[', "[", "[", 0, dt::WM_KEYDOWN},
      {"Shift+1", {VK_SHIFT}, -1, false, 0x31, 0x2031, '!', "Shft+1", "!", 0x2000, dt::WM_KEYDOWN},
      {"dead accent alone", {}, -1, false, VK_OEM_3, 0x0060, '`', "`", "`", 0, dt::WM_KEYDOWN},
      {"Shift on the accent key", {VK_SHIFT}, -1, false, VK_OEM_3, 0x2060, '~', "Shft+`", "~", 0x2000,
       dt::WM_KEYDOWN},
  };
  MakeForm();
  Value manager = NewManager();
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    desktop.ClearDelivered();
    desktop.SetToggled(dt::VK_NUMLOCK, c.numLock);
    for (uint32_t vk : c.held) Press(vk);
    if (c.keypadDigit >= 0) {
      desktop.PressKeypad(c.keypadDigit);
      desktop.Pump();
      desktop.ReleaseKeypad(c.keypadDigit);
      desktop.Pump();
    } else {
      Tap(c.vk);
    }
    for (auto it = c.held.rbegin(); it != c.held.rend(); ++it) Release(*it);
    std::vector<Seen> downs = EventsOf("KeyDown");
    ASSERT_EQ(downs.size(), 2 * (c.held.size() + 1)) << "each press offered to the control and the form";
    const Seen& s = downs[2 * c.held.size()];
    EXPECT_EQ(s.target, controlObject.obj());
    EXPECT_EQ(downs[2 * c.held.size() + 1].target, formObject.obj());
    EXPECT_EQ(s.keyCode, c.keyCode);
    EXPECT_EQ(s.charCode, c.charCode);
    EXPECT_EQ(s.label, c.label);
    EXPECT_EQ(s.text, c.text);
    EXPECT_EQ(s.modifierState, c.modifierState);
    EXPECT_EQ(s.count, static_cast<int32_t>(c.held.size() + 1));
    EXPECT_FALSE(s.stillDown);
    EXPECT_TRUE(EventsOf("KeyUp").empty());
    EXPECT_EQ(Received(control, c.message, c.vk), 1);
    EXPECT_EQ(Received(control, c.message + 1, c.vk), 1);
    EXPECT_EQ(ModifierState(), 0);
    EXPECT_EQ(LiveKeystrokes(), 0);
    EXPECT_EQ(desktop.HookCount(dt::WH_GETMESSAGE), 0);
    EXPECT_EQ(desktop.PendingDeadKey(dt::kMainThread), 0);
  }
  EXPECT_EQ(desktop.HookCount(dt::WH_KEYBOARD), 1);
  manager = Value();
  EXPECT_EQ(desktop.HookCount(dt::WH_KEYBOARD), 0);
  EXPECT_EQ(formObject.obj()->refCount, 1);
  EXPECT_EQ(controlObject.obj()->refCount, 1);
}

TEST_F(InputTapTest, ModifierStateFollowsTheModifierKeys) {
  MakeForm();
  Value manager = NewManager();
  EXPECT_EQ(ModifierState(), 0);
  Press(VK_SHIFT);
  EXPECT_EQ(ModifierState(), 8192);
  Press(VK_CONTROL);
  EXPECT_EQ(ModifierState(), 12288);
  Release(VK_SHIFT);
  EXPECT_EQ(ModifierState(), 4096);
  Release(VK_CONTROL);
  EXPECT_EQ(ModifierState(), 0);
}

TEST_F(InputTapTest, PendingDeadKeyDoesNotColourTheNextKey) {
  // Another translation left the accent pending; e must still report a plain e.
  MakeForm();
  Value manager = NewManager();
  desktop.SetPendingDeadKey(dt::kMainThread, '`');
  Tap(VK_E);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front().charCode, 'e');
  EXPECT_EQ(desktop.PendingDeadKey(dt::kMainThread), 0);
}

TEST_F(InputTapTest, AcceptedKeyDownSwallowsPressAndRelease) {
  MakeForm();
  answers[controlObject.obj()] = 1;
  Value manager = NewManager();
  during = [this](const Seen& s) {
    // While user code runs, the hook holds the target and the keystroke.
    EXPECT_GE(s.target->refCount, 2);
    EXPECT_GE(s.key->refCount, 2);
  };
  Tap(VK_A);
  ASSERT_EQ(Events(), (std::vector<std::string>{"KeyDown", "KeyUp"}));
  EXPECT_EQ(seen[0].key, seen[1].key);
  EXPECT_EQ(seen[1].target, controlObject.obj());
  EXPECT_EQ(seen[1].manager, manager.obj());
  EXPECT_FALSE(seen[0].stillDown);
  EXPECT_TRUE(seen[1].stillDown);
  EXPECT_EQ(Received(control, dt::WM_KEYDOWN, VK_A), 0);
  EXPECT_EQ(Received(control, dt::WM_KEYUP, VK_A), 0);
  EXPECT_EQ(desktop.discarded().size(), 2u);
  EXPECT_EQ(controlObject.obj()->refCount, 1);
  EXPECT_EQ(LiveKeystrokes(), 0);
  EXPECT_EQ(desktop.HookCount(dt::WH_GETMESSAGE), 0);
}

TEST_F(InputTapTest, OnlyTheLowByteOfTheKeyDownAnswerCounts) {
  MakeForm();
  answers[controlObject.obj()] = 0x100;  // False
  Value manager = NewManager();
  Tap(VK_A);
  EXPECT_EQ(Received(control, dt::WM_KEYDOWN, VK_A), 1);
  EXPECT_EQ(EventsOf("KeyDown").size(), 2u);  // went on to the form
  EXPECT_TRUE(EventsOf("KeyUp").empty());
}

TEST_F(InputTapTest, AutoRepeatOffersTheSameKeystroke) {
  MakeForm();
  Value manager = NewManager();
  for (bool accepted : {false, true}) {
    SCOPED_TRACE(accepted ? "accepted" : "not accepted");
    answers.clear();
    if (accepted) answers[formObject.obj()] = 1;
    seen.clear();
    desktop.ClearDelivered();
    Press(VK_A);
    Press(VK_A);  // auto-repeat
    Press(VK_A);
    EXPECT_EQ(LiveKeystrokes(), 1);
    Release(VK_A);
    std::vector<Seen> downs = EventsOf("KeyDown");
    ASSERT_EQ(downs.size(), 6u);  // three presses, each to the control and the form
    for (const Seen& s : downs) EXPECT_EQ(s.key, downs[0].key);
    EXPECT_EQ(EventsOf("KeyUp").size(), accepted ? 1u : 0u);
    EXPECT_EQ(Received(control, dt::WM_KEYDOWN, VK_A), accepted ? 0 : 3);
    EXPECT_EQ(Received(control, dt::WM_KEYUP, VK_A), accepted ? 0 : 1);
    // The repeats carry the previous-state bit.
    std::vector<int32_t> flags;
    for (const dt::Delivered& d : desktop.DeliveredTo(control)) flags.push_back(d.lParam);
    if (!accepted) {
      ASSERT_EQ(flags.size(), 4u);
      EXPECT_EQ(flags[0] & (1 << 30), 0);
      EXPECT_NE(flags[1] & (1 << 30), 0);
    }
    EXPECT_EQ(formObject.obj()->refCount, 1);
  }
}

TEST_F(InputTapTest, ReleaseMissedWhileAnotherApplicationWasActiveIsCaught) {
  MakeForm();
  answers[controlObject.obj()] = 1;
  Value manager = NewManager();
  const dt::Hwnd other = desktop.CreateWindow("OtherApp", kFormStyle, 0, dt::kOtherThread);
  Press(VK_A);
  desktop.SetFocus(other);  // the user switches applications with A held...
  Release(VK_A);            // ...and lets go of it there
  EXPECT_EQ(desktop.QueueLength(dt::kOtherThread), 1u);
  EXPECT_EQ(Events(), std::vector<std::string>{"KeyDown"});
  desktop.SetFocus(control);  // back again
  // Key-ups removed from the queue are left to the keyboard hook.
  desktop.Post(control, dt::WM_KEYUP, dt::VK_CAPITAL, static_cast<int32_t>(0xC0000001u | (0x3A << 16)));
  desktop.Post(control, dt::WM_SYSKEYUP, dt::VK_CAPITAL, static_cast<int32_t>(0xC0000001u | (0x3A << 16)));
  desktop.Pump();
  EXPECT_EQ(Events(), std::vector<std::string>{"KeyDown"});
  EXPECT_EQ(LiveKeystrokes(), 1);
  // Any other message removed from the queue releases it.
  desktop.Post(control, dt::WM_TIMER, 1);
  desktop.Pump();
  ASSERT_EQ(Events(), (std::vector<std::string>{"KeyDown", "KeyUp"}));
  EXPECT_EQ(seen[1].target, controlObject.obj());
  EXPECT_EQ(seen[1].key, seen[0].key);
  EXPECT_EQ(controlObject.obj()->refCount, 1);
  EXPECT_EQ(LiveKeystrokes(), 0);
  EXPECT_EQ(desktop.HookCount(dt::WH_GETMESSAGE), 0);
  EXPECT_EQ(desktop.HookCount(dt::WH_KEYBOARD, dt::kOtherThread), 0);
}

TEST_F(InputTapTest, OverlappingKeysFormChords) {
  MakeForm();
  Value manager = NewManager();
  struct Expect {
    uint32_t vk;
    int32_t count;
    std::vector<uint32_t> keys;  // KeyCodes of Key(0), Key(1), ... until nil
  };
  std::vector<std::pair<uint32_t, std::vector<Value>>> chords;
  during = [&](const Seen& s) {
    if (s.event != "KeyDown" || s.target != controlObject.obj()) return;
    const Value key = Value::BorrowObject(host, s.key);
    std::vector<Value> members;
    for (int32_t i = -1; i <= s.count; ++i) {
      Value m = host.CallMethod(key, "Key", {Int(i)});
      if (i < 0 || i >= s.count - 1) {
        EXPECT_TRUE(m.IsNil()) << "Key(" << i << ") of a chord of " << s.count;
      } else {
        members.push_back(m);
      }
    }
    chords.push_back({static_cast<uint32_t>(s.keyCode), members});
  };
  Press(VK_A);
  Press(VK_S);
  Press(VK_D);
  Release(VK_A);
  Press(VK_F);  // a is passed over: the chord is f, d, s
  EXPECT_EQ(desktop.HookCount(dt::WH_GETMESSAGE), 1);
  Release(VK_S);
  Release(VK_F);
  EXPECT_EQ(LiveKeystrokes(), 4);  // still held through the chords user code keeps
  Release(VK_D);
  EXPECT_EQ(desktop.HookCount(dt::WH_GETMESSAGE), 0);
  const Expect expected[] = {
      {'a', 1, {}}, {'s', 2, {'s'}}, {'d', 3, {'d', 's'}}, {'f', 3, {'f', 'd'}},
  };
  ASSERT_EQ(chords.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(static_cast<char>(expected[i].vk));
    EXPECT_EQ(chords[i].first, expected[i].vk);
    std::vector<uint32_t> codes;
    for (const Value& m : chords[i].second) codes.push_back(static_cast<uint32_t>(host.Get(m, "KeyCode").AsInt()));
    EXPECT_EQ(codes, expected[i].keys);
    EXPECT_EQ(static_cast<size_t>(EventsOf("KeyDown")[2 * i].count), expected[i].keys.size() + 1);
  }
  // Key(0) is the keystroke itself.
  EXPECT_EQ(chords[3].second[0].obj(), EventsOf("KeyDown")[6].key);
  chords.clear();
  EXPECT_EQ(LiveKeystrokes(), 0);
}

TEST_F(InputTapTest, OnlyTheFirstManagerReceives) {
  MakeForm();
  Value first = NewManager();
  Value second = NewManager();
  Tap(VK_A);
  ASSERT_FALSE(seen.empty());
  for (const Seen& s : seen) EXPECT_EQ(s.manager, first.obj());
  first = Value();  // the second one does not take over
  seen.clear();
  Tap(VK_A);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(desktop.HookCount(dt::WH_KEYBOARD), 0);
  Value third = NewManager();
  Tap(VK_A);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front().manager, third.obj());
}

TEST_F(InputTapTest, DestroyingTheActiveManagerWhileAKeyIsHeld) {
  MakeForm();
  answers[controlObject.obj()] = 1;
  Value manager = NewManager();
  Press(VK_A);  // accepted
  manager = Value();
  EXPECT_EQ(desktop.HookCount(dt::WH_KEYBOARD), 1);  // stays for the held key
  Value inert = NewManager();                        // made while that hook is still there
  seen.clear();
  desktop.ClearDelivered();
  Tap(VK_S);     // recorded, nothing raised, passed on
  Press(VK_A);   // a repeat of the held key, passed on
  Release(VK_A); // had a target: swallowed, but no KeyUp
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(Received(control, dt::WM_KEYDOWN, VK_S), 1);
  EXPECT_EQ(Received(control, dt::WM_KEYUP, VK_S), 1);
  EXPECT_EQ(Received(control, dt::WM_KEYDOWN, VK_A), 1);
  EXPECT_EQ(Received(control, dt::WM_KEYUP, VK_A), 0);
  EXPECT_EQ(controlObject.obj()->refCount, 1);
  EXPECT_EQ(desktop.HookCount(dt::WH_KEYBOARD), 0);
  EXPECT_EQ(desktop.HookCount(dt::WH_GETMESSAGE), 0);
  Tap(VK_A);
  EXPECT_TRUE(seen.empty());  // the one made meanwhile stays inert
  Value next = NewManager();
  Tap(VK_A);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front().manager, next.obj());
}

TEST_F(InputTapTest, UserCodeMayDropTheManagerInsideItsEvents) {
  for (const char* when : {"KeyDown", "KeyUp"}) {
    SCOPED_TRACE(when);
    MakeForm();
    answers[controlObject.obj()] = 1;
    seen.clear();
    Value manager = NewManager();
    during = [&](const Seen& s) {
      if (s.event == when) manager = Value();  // user code's last reference
    };
    Tap(VK_A);
    during = nullptr;
    EXPECT_TRUE(manager.IsVoid());
    EXPECT_EQ(Events().size(), std::string(when) == "KeyDown" ? 1u : 2u);
    EXPECT_EQ(desktop.HookCount(dt::WH_KEYBOARD), 0);
    EXPECT_EQ(controlObject.obj()->refCount, 1);
  }
}

TEST_F(InputTapTest, FindWindowIsAskedOncePerWindow) {
  struct Case {
    const char* name;
    bool handled;
    bool answers;
  };
  const Case cases[] = {
      {"answers an object", true, true},
      {"answers nil", true, false},
      {"not handled", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Value object = NewObject("Window");
    const dt::Hwnd window = desktop.CreateWindow("RBForm", kFormStyle);
    windowObjects[window] = c.answers ? object.obj() : nullptr;
    desktop.SetFocus(window);
    Value manager = NewManager({true, true, c.handled});
    seen.clear();
    for (int i = 0; i < 3; ++i) Tap(VK_A);
    manager = Value();
    EXPECT_EQ(EventsOf("FindWindow").size(), c.handled ? 1u : 0u);
    if (c.handled) {
      EXPECT_EQ(EventsOf("FindWindow")[0].window, window);
    }
    const bool found = c.handled && c.answers;
    EXPECT_EQ(EventsOf("KeyDown").size(), found ? 3u : 0u);
    EXPECT_EQ(desktop.UserData(window), found ? static_cast<int32_t>(object.Bits()) : -1);
    EXPECT_EQ(object.obj()->refCount, 1);  // cached without a reference
  }
}

TEST_F(InputTapTest, HostWindowsAreRecognisedByClassAndStyle) {
  struct Case {
    const char* name;
    const char* className;
    uint32_t style;
    bool property;
    bool asked;   // FindWindow raised
    bool offered; // KeyDown raised
  };
  const Case cases[] = {
      {"RB class, dialog frame", "RBWindow", kFormStyle, false, true, true},
      {"RB class, no dialog frame", "RBWindow", dt::WS_POPUP, false, false, false},
      {"RB class, no frame, marked", "RBWindow", dt::WS_POPUP, true, false, true},
      {"other class, dialog frame, marked", "Dialog", kFormStyle, true, false, true},
      {"lower-case rb", "rbWindow", kFormStyle, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Value object = NewObject("Window");
    const dt::Hwnd window = desktop.CreateWindow(c.className, c.style);
    windowObjects[window] = object.obj();
    if (c.property) desktop.SetInstanceProperty(window, object.Bits());
    desktop.SetFocus(window);
    Value manager = NewManager();
    seen.clear();
    Tap(VK_A);
    manager = Value();
    EXPECT_EQ(EventsOf("FindWindow").size(), c.asked ? 1u : 0u);
    ASSERT_EQ(EventsOf("KeyDown").size(), c.offered ? 1u : 0u);
    if (c.offered) {
      EXPECT_EQ(EventsOf("KeyDown")[0].target, object.obj());
    }
  }
}

TEST_F(InputTapTest, TheSearchStopsAtAPopUp) {
  // A pop-up owned by the form: its owner is what GetParent gives, but it is not a
  // child window, so the form is not asked.
  MakeForm();
  Value popupObject = NewObject("Control");
  const dt::Hwnd popup = desktop.CreateWindow("Popup", dt::WS_POPUP | dt::WS_VISIBLE, form);
  desktop.SetInstanceProperty(popup, popupObject.Bits());
  desktop.SetFocus(popup);
  Value manager = NewManager();
  Tap(VK_A);
  std::vector<ObjectRec*> targets;
  for (const Seen& s : EventsOf("KeyDown")) targets.push_back(s.target);
  EXPECT_EQ(targets, std::vector<ObjectRec*>{popupObject.obj()});
  EXPECT_TRUE(EventsOf("FindWindow").empty());
}

TEST_F(InputTapTest, PropertyWithoutAnObjectPassesToTheParent) {
  MakeForm();
  const dt::Hwnd empty = desktop.CreateWindow("Edit", kControlStyle, control);
  desktop.SetInstanceProperty(empty, 0);
  desktop.SetFocus(empty);
  Value manager = NewManager();
  Tap(VK_A);
  std::vector<ObjectRec*> targets;
  for (const Seen& s : EventsOf("KeyDown")) targets.push_back(s.target);
  EXPECT_EQ(targets, (std::vector<ObjectRec*>{controlObject.obj(), formObject.obj()}));
}

TEST_F(InputTapTest, WithoutFocusTheActiveMdiChildIsSearched) {
  Value docA = NewObject("Window"), docB = NewObject("Window");
  const dt::Hwnd frame = desktop.CreateWindow("FrameClass", dt::WS_VISIBLE);
  const dt::Hwnd client = desktop.CreateWindow("MDIClient", kControlStyle, frame);
  const dt::Hwnd a = desktop.CreateWindow("RBDocument", kControlStyle | dt::WS_CAPTION, client);
  const dt::Hwnd b = desktop.CreateWindow("RBDocument", kControlStyle | dt::WS_CAPTION, client);
  windowObjects[a] = docA.obj();
  windowObjects[b] = docB.obj();
  desktop.Activate(frame);  // no window has the focus
  Value manager = NewManager();
  for (dt::Hwnd active : {a, b}) {
    desktop.SetMdiActive(client, active);
    desktop.BringToTop(b == active ? a : b);  // the active child need not be on top
    seen.clear();
    Tap(VK_A);
    const std::vector<Seen> downs = EventsOf("KeyDown");
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].target, active == a ? docA.obj() : docB.obj());
    EXPECT_EQ(downs[0].charCode, 'a');
  }
  EXPECT_EQ(Received(frame, dt::WM_SYSKEYDOWN, VK_A), 2);  // keys go to the active window
}

TEST_F(InputTapTest, KeysLookedAtWithoutRemovalAreHandledOnceTheyAreUp) {
  // A window without an object: the peeked press passes and stays in the queue.
  const dt::Hwnd plain = desktop.CreateWindow("Plain", kFormStyle);
  desktop.SetFocus(plain);
  Value manager = NewManager();
  desktop.Press(VK_A);
  EXPECT_TRUE(desktop.Peek());  // the keyboard hook sees it with HC_NOREMOVE
  EXPECT_EQ(desktop.QueueLength(), 1u);
  desktop.Pump();  // and again as it is removed
  EXPECT_EQ(LiveKeystrokes(), 2);
  EXPECT_EQ(Received(plain, dt::WM_KEYDOWN, VK_A), 1);
  // A release only looked at is swallowed and changes nothing.
  desktop.Release(VK_A);
  EXPECT_TRUE(desktop.Peek());
  EXPECT_EQ(desktop.QueueLength(), 0u);
  EXPECT_EQ(LiveKeystrokes(), 2);
  EXPECT_EQ(Received(plain, dt::WM_KEYUP, VK_A), 0);
  desktop.Post(plain, dt::WM_TIMER, 1);
  desktop.Pump();  // both go now that the key is up
  EXPECT_EQ(LiveKeystrokes(), 0);
  EXPECT_EQ(desktop.HookCount(dt::WH_GETMESSAGE), 0);
}

TEST_F(InputTapTest, PeekedPressWithATargetIsSwallowedWithoutAnEvent) {
  MakeForm();
  answers[controlObject.obj()] = 1;
  Value manager = NewManager();
  desktop.Press(VK_A);
  EXPECT_TRUE(desktop.Peek());
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(desktop.QueueLength(), 0u);
  Release(VK_A);  // no target was taken: the release passes
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(Received(control, dt::WM_KEYUP, VK_A), 1);
  EXPECT_EQ(controlObject.obj()->refCount, 1);
}

TEST_F(InputTapTest, PressPassesOnUntrackedWhenTheHostMakesNoKeystroke) {
  host.SetEntryMode("PluginNewInstance", host::EntryMode::Missing);
  MakeForm();
  answers[controlObject.obj()] = 1;
  Value manager = NewManager();
  Tap(VK_A);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(Received(control, dt::WM_KEYDOWN, VK_A), 1);
  EXPECT_EQ(desktop.HookCount(dt::WH_GETMESSAGE), 0);
  EXPECT_EQ(ModifierState(), 0);
}

TEST_F(InputTapTest, ManagerStaysInertWithoutGetEventInstance) {
  host.SetEntryMode("GetEventInstance", host::EntryMode::Missing);
  MakeForm();
  Value manager = NewManager();
  EXPECT_EQ(desktop.HookCount(dt::WH_KEYBOARD), 0);
  Tap(VK_A);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(Received(control, dt::WM_KEYDOWN, VK_A), 1);
}

TEST_F(InputTapTest, ManagerWithoutKeyDownStaysInert) {
  MakeForm();
  Value manager = NewManager({false, true, true});
  EXPECT_EQ(desktop.HookCount(dt::WH_KEYBOARD), 0);
  Tap(VK_A);
  EXPECT_TRUE(seen.empty());
}

TEST_F(InputTapTest, FailedHookInstallationIsRetriedByTheNextManager) {
  MakeForm();
  desktop.FailHookInstalls(1);
  Value first = NewManager();
  EXPECT_EQ(desktop.HookCount(dt::WH_KEYBOARD), 0);
  Tap(VK_A);
  EXPECT_TRUE(seen.empty());
  Value second = NewManager();
  EXPECT_EQ(desktop.HookCount(dt::WH_KEYBOARD), 1);
  first = Value();  // no longer the active one: the hook stays
  EXPECT_EQ(desktop.HookCount(dt::WH_KEYBOARD), 1);
  Tap(VK_A);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front().manager, second.obj());
}

TEST_F(InputTapTest, HooksBelongToTheThreadThatMadeTheManager) {
  MakeForm();
  Value manager = NewManager();
  EXPECT_EQ(desktop.HookCount(dt::WH_KEYBOARD, dt::kMainThread), 1);
  Press(VK_A);
  EXPECT_EQ(desktop.HookCount(dt::WH_GETMESSAGE, dt::kMainThread), 1);
  Release(VK_A);
  // Keys typed into another application's window never reach our hooks.
  const dt::Hwnd other = desktop.CreateWindow("OtherApp", kFormStyle, 0, dt::kOtherThread);
  desktop.SetFocus(other);
  seen.clear();
  desktop.Press(VK_A);
  desktop.Release(VK_A);
  EXPECT_EQ(desktop.Pump(dt::kOtherThread), 2u);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(Received(other, dt::WM_KEYDOWN, VK_A), 1);
}

}  // namespace
}  // namespace inputtap_test

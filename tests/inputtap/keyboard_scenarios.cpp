// The keyboard behaviours both worlds must show, as tables: what user code and the
// user do, and what must be seen. Events read "manager.Event(target, keystroke)";
// keystrokes are k1, k2... in the order they first reach user code.
#include "tests/inputtap/keyboard_scenarios.h"

namespace keyboard_scenarios {
namespace {

constexpr Delivery kPassed = Delivery::kPassed, kSwallowed = Delivery::kSwallowed;
constexpr Delivery kSystemKey = Delivery::kPassedAsSystemKey;

// A form found through FindWindow, holding a control marked with the "RBInstance"
// property; the control has the focus.
const WindowShape kFormWindow = {.name = "form", .className = "RBWindow", .style = kFormStyle, .found = "form"};
const WindowShape kControl = {
    .name = "control", .className = "Edit", .style = kControlStyle, .parent = "form", .property = "control"};
const Layout kForm = {{kFormWindow, kControl}, "control"};

// The control inside a panel of the form that stands for no object.
Layout FormWithPanel(uint32_t panelStyle) {
  return {{kFormWindow,
           {.name = "panel", .className = "Panel", .style = panelStyle, .parent = "form"},
           {.name = "control", .className = "Edit", .style = kControlStyle, .parent = "panel", .property = "control"}},
          "control"};
}

// A lone form; FindWindow answers its object, or nil.
Layout LoneForm(const char* object) {
  return {{{.name = "form", .className = "RBForm", .style = kFormStyle, .found = object}}, "form"};
}

std::vector<Scenario> Behaviours() {
  return {
      {"ModifierStateFollowsTheModifierKeys",
       kForm,
       {Manager("km"), Modifiers(0),
        Press(VK_SHIFT, kPassed), Modifiers(0x2000), Press(VK_CONTROL, kPassed), Modifiers(0x3000),
        Press('A', kPassed), Modifiers(0x3000), Release(VK_SHIFT, kPassed), Modifiers(0x1000),
        Press(VK_MENU, kPassed), Modifiers(0x5000), Release('A', kPassed), Modifiers(0x5000),
        Release(VK_MENU, kPassed), Modifiers(0x1000), Release(VK_CONTROL, kPassed), Modifiers(0)}},

      {"AcceptedKeyDownSwallowsPressAndReleaseAndRaisesKeyUp",
       kForm,
       {Manager("km"), Accept("control"),
        Press('A', kSwallowed), Refs("control", 2), Live(1), Hooks(1, 1),
        Release('A', kSwallowed),
        Events({"km.KeyDown(control, k1)", "km.KeyUp(control, k1)"}),
        // While KeyDown runs: the list's reference and the hook's own, on each.
        Keystroke("k1", {.keyRefs = 2, .targetRefs = 2}),
        Refs("control", 1), Live(0), Hooks(1, 0)}},

      {"OnlyTheLowByteOfTheKeyDownAnswerCounts",
       kForm,
       {Manager("km"), Answer("control", 0x100), Answer("form", 0x100),
        Press('A', kPassed), Release('A', kPassed),
        Events({"km.KeyDown(control, k1)", "km.FindWindow(form)", "km.KeyDown(form, k1)"}),
        Answer("control", 0x101),
        Press('B', kSwallowed), Release('B', kSwallowed),
        Events({"km.KeyDown(control, k2)", "km.KeyUp(control, k2)"})}},

      {"AutoRepeatOffersTheSameKeystrokeAgain",
       kForm,
       {Manager("km"),
        Press('A', kPassed), Repeat('A', kPassed), Repeat('A', kPassed), Live(1), Sequence(1),
        Release('A', kPassed),
        Events({"km.KeyDown(control, k1)", "km.FindWindow(form)", "km.KeyDown(form, k1)",
                "km.KeyDown(control, k1)", "km.KeyDown(form, k1)",
                "km.KeyDown(control, k1)", "km.KeyDown(form, k1)"}),
        Live(0)}},

      {"AcceptedAutoRepeatKeepsOneReferenceOnTheTarget",
       kForm,
       {Manager("km"), Accept("form"),
        Press('A', kSwallowed), Repeat('A', kSwallowed), Repeat('A', kSwallowed),
        Live(1), Sequence(1), Refs("form", 2), Refs("control", 1),
        Release('A', kSwallowed),
        Events({"km.KeyDown(control, k1)", "km.FindWindow(form)", "km.KeyDown(form, k1)",
                "km.KeyDown(control, k1)", "km.KeyDown(form, k1)",
                "km.KeyDown(control, k1)", "km.KeyDown(form, k1)", "km.KeyUp(form, k1)"}),
        Refs("form", 1)}},

      {"RepeatAcceptedElsewhereMovesTheTarget",
       kForm,
       {Manager("km"), Accept("control"), Press('A', kSwallowed),
        Refuse("control"), Accept("form"), Repeat('A', kSwallowed),
        Refs("control", 1), Refs("form", 2),
        Release('A', kSwallowed),
        Events({"km.KeyDown(control, k1)", "km.KeyDown(control, k1)", "km.FindWindow(form)",
                "km.KeyDown(form, k1)", "km.KeyUp(form, k1)"})}},

      {"RepeatAndReleaseOfAKeyPressedBeforeTheHookAreSwallowed",
       kForm,
       {Press('B', kPassed), Manager("km"),
        Repeat('B', kSwallowed), Release('B', kSwallowed),
        Events({}), Live(0), Hooks(1, 0)}},

      {"TheSearchClimbsChildWindows",
       FormWithPanel(kControlStyle),
       {Manager("km"),
        Press('A', kPassed), Release('A', kPassed),
        Events({"km.KeyDown(control, k1)", "km.FindWindow(form)", "km.KeyDown(form, k1)"}),
        Accept("form"), Press('A', kSwallowed), Release('A', kSwallowed),
        Events({"km.KeyDown(control, k2)", "km.KeyDown(form, k2)", "km.KeyUp(form, k2)"}),
        Refuse("form"), Accept("control"), Press('A', kSwallowed), Release('A', kSwallowed),
        Events({"km.KeyDown(control, k3)", "km.KeyUp(control, k3)"})}},

      {"TheSearchStopsAboveAWindowThatIsNotAChild",
       FormWithPanel(kPopupStyle),
       {Manager("km"), Accept("form"),
        Press('A', kPassed), Release('A', kPassed),
        Events({"km.KeyDown(control, k1)"})}},

      {"TheSearchStopsAtAPopUp",
       // A pop-up owned by the form: GetParent gives the owner, but the pop-up is not a
       // child window, so the form is not asked.
       {{kFormWindow, kControl,
         {.name = "popup", .className = "Popup", .style = kPopupStyle, .parent = "form", .property = "popup"}},
        "popup"},
       {Manager("km"), Accept("form"),
        Press('A', kPassed), Release('A', kPassed),
        Events({"km.KeyDown(popup, k1)"})}},

      {"PropertyWithoutAnObjectPassesToTheParent",
       {{kFormWindow, kControl,
         {.name = "empty", .className = "Edit", .style = kControlStyle, .parent = "control",
          .record = Record::kNullObject}},
        "empty"},
       {Manager("km"),
        Press('A', kPassed), Release('A', kPassed),
        Events({"km.KeyDown(control, k1)", "km.FindWindow(form)", "km.KeyDown(form, k1)"})}},

      {"FindWindowIsAskedOncePerWindowAndItsAnswerKeptWithoutAReference",
       LoneForm("form"),
       {Manager("km"),
        Press('A', kPassed), Release('A', kPassed), Press('A', kPassed), Release('A', kPassed),
        Press('A', kPassed), Release('A', kPassed),
        Events({"km.FindWindow(form)", "km.KeyDown(form, k1)", "km.KeyDown(form, k2)", "km.KeyDown(form, k3)"}),
        UserData("form", "form"), Refs("form", 1)}},

      {"FindWindowAnsweringNilIsAskedOnce",
       LoneForm(nullptr),
       {Manager("km"),
        Press('A', kPassed), Release('A', kPassed), Press('A', kPassed), Release('A', kPassed),
        Press('A', kPassed), Release('A', kPassed),
        Events({"km.FindWindow(form)"}), UserData("form", "-1")}},

      {"WithoutAFindWindowHandlerTheWindowIsMarkedAtOnce",
       LoneForm("form"),
       {Manager("km", {.findWindow = false}),
        Press('A', kPassed), Release('A', kPassed), Press('A', kPassed), Release('A', kPassed),
        Press('A', kPassed), Release('A', kPassed),
        Events({}), UserData("form", "-1")}},

      // Windows gives an overlapped window a caption (which holds WS_DLGFRAME), whatever
      // style it was made with: an "RB" form made without a frame is a host form too.
      {"AnOverlappedRbWindowIsAskedAboutThroughFindWindow",
       {{{.name = "form", .className = "RBWindow", .style = kVisible, .found = "form"}}, "form"},
       {Manager("km"), Press('A', kPassed), Release('A', kPassed),
        Events({"km.FindWindow(form)", "km.KeyDown(form, k1)"}), UserData("form", "form")}},

      // Windows puts a new child at the bottom of its siblings, so without a focus window
      // the search goes down to the first child made.
      {"WithoutFocusTheSearchFollowsTheFirstChildMade",
       {{{.name = "form", .className = "Form", .style = kPopupStyle},
         {.name = "c1", .className = "Pane", .style = kControlStyle | kDialogFrame, .parent = "form",
          .property = "first"},
         {.name = "c2", .className = "Pane", .style = kControlStyle | kDialogFrame, .parent = "form",
          .property = "second"}},
        "c1"},
       {Activate("form"), Manager("km"),
        Press('A', kSystemKey), Release('A', kSystemKey),
        Events({"km.KeyDown(first, k1)"})}},

      // A thread's key state follows the key messages it retrieves, whichever of its
      // windows they are for: the release of a key held while the focus moved to
      // another form goes to that form.
      {"AKeyHeldWhileTheFocusMovesToAnotherFormIsLetGoThere",
       {{{.name = "one", .className = "Form", .style = kPopupStyle, .property = "first"},
         {.name = "two", .className = "Form", .style = kPopupStyle, .property = "second"}},
        "one"},
       {Manager("km"), Press('D', kPassed), Focus("two"), Press('E', kPassed), Release('E', kPassed),
        Release('D', kPassed),
        Events({"km.KeyDown(first, k1)", "km.KeyDown(second, k2)"})},
       "Wine takes key state from X, where keys sent with SendInput are not down: when the focus moves, it "
       "lets go of the held key without a message"},

      // A key let go while another application has the keyboard reads as up once the
      // thread is in front again; the keystroke is given back at the next key message,
      // even when the thread retrieves nothing but keys its user code accepts.
      {"AKeyLetGoInAnotherApplicationIsGivenBackAtTheNextKey",
       kForm,
       {Manager("km"), Accept("control"),
        Press('D', kSwallowed), ReleaseAway('D'), Press(VK_F5, kSwallowed), Release(VK_F5, kSwallowed),
        Events({"km.KeyDown(control, k1)", "km.KeyUp(control, k1)", "km.KeyDown(control, k2)",
                "km.KeyUp(control, k2)"}),
        Keystroke("k2", {.count = 1}), Live(0), Hooks(1, 0)},
       "Wine brings the thread's key state up to date from X some time after the focus comes back"},

      // The KeyUp of such a key comes from inside the keyboard hook, at another key's
      // message: user code may drop its manager there, and the hook goes with it.
      {"UserCodeMayDropTheManagerInsideTheKeyUpOfAKeyLetGoElsewhere",
       kForm,
       {Manager("km"), Accept("control"), DropDuring("km", "KeyUp"),
        Press('D', kSwallowed), ReleaseAway('D'),
        Press(VK_F5, kSwallowed),  // discarded, as when a release takes the hook with it
        Hooks(0, 0), Live(0), Release(VK_F5, kPassed),
        Events({"km.KeyDown(control, k1)", "km.KeyUp(control, k1)"}), Refs("km", 0), Refs("control", 1)}},

      {"WithoutFocusTheActiveMdiChildIsSearched",
       {{{.name = "frame", .className = "FrameClass", .style = kVisible},
         {.name = "client", .className = "MDIClient", .style = kControlStyle, .parent = "frame"},
         {.name = "docA", .className = "RBDocument", .style = kControlStyle | kCaption, .parent = "client",
          .found = "docA"},
         {.name = "docB", .className = "RBDocument", .style = kControlStyle | kCaption, .parent = "client",
          .found = "docB"}}},
       // With no focus window, keys go to the active window as system keys.
       {Activate("frame"), Manager("km"),
        MdiActive("client", "docA"), BringToTop("docB"),  // the active child need not be on top
        Press('A', kSystemKey), Release('A', kSystemKey),
        Events({"km.FindWindow(docA)", "km.KeyDown(docA, k1)"}), Keystroke("k1", {.charCode = 'a'}),
        MdiActive("client", "docB"), BringToTop("docA"),
        Press('A', kSystemKey), Release('A', kSystemKey),
        Events({"km.FindWindow(docB)", "km.KeyDown(docB, k2)"}), Keystroke("k2", {.charCode = 'a'})}},

      {"ReleasesMissedWhileAnotherApplicationWasActiveAreCaught",
       kForm,
       {Manager("km"), Accept("control"),
        Press('A', kSwallowed), Press('B', kSwallowed), Press('C', kSwallowed),
        ReleaseAway('A'), ReleaseAway('C'),
        Events({"km.KeyDown(control, k1)", "km.KeyDown(control, k2)", "km.KeyDown(control, k3)"}),
        // Key-ups are the keyboard hook's; messages only looked at change nothing.
        Retrieve(WM_KEYUP), Retrieve(WM_SYSKEYUP), Retrieve(0x00010000 | WM_KEYUP), PeekAt(WM_TIMER),
        Live(3), Events({}),
        // Any other message the thread removes releases the keys that are up, newest first.
        Retrieve(WM_TIMER),
        Events({"km.KeyUp(control, k3)", "km.KeyUp(control, k1)"}),
        Refs("k3", 0), Live(2), Held({"b"}), Hooks(1, 1), Refs("control", 2),
        Release('B', kSwallowed),
        Events({"km.KeyUp(control, k2)"}), Live(0), Hooks(1, 0)}},

      {"OverlappingKeysFormChords",
       kForm,
       {Manager("km"), Keep(),
        Press('A', kPassed), Press('S', kPassed), Press('D', kPassed), Release('A', kPassed),
        Press('F', kPassed),  // a is passed over: the chord is f, d, s
        Hooks(1, 1),
        Release('S', kPassed), Release('F', kPassed),
        Live(4),  // still held through the keystrokes user code keeps
        Release('D', kPassed), Hooks(1, 0),
        Chord("k1", {}), Chord("k2", {"k2"}), Chord("k3", {"k3", "k2"}), Chord("k4", {"k4", "k3"}),
        Forget(), Live(0)}},

      {"ChordsLeaveOutKeysReleasedBeforeThePress",
       kForm,
       {Manager("km"), Keep(),
        // a goes up before c: c's chord is c and b.
        Press('A', kPassed), Press('B', kPassed), Release('A', kPassed), Press('C', kPassed),
        Release('B', kPassed), Release('C', kPassed), Chord("k3", {"k3"}), Keystroke("k3", {.count = 2}),
        // b goes up before c, a stays down: c's chord is c and a.
        Press('A', kPassed), Press('B', kPassed), Release('B', kPassed), Press('C', kPassed),
        Release('C', kPassed), Release('A', kPassed), Chord("k6", {"k6"}), Keystroke("k6", {.count = 2}),
        Forget(), Live(0)}},

      {"OnlyTheFirstManagerWithKeyDownBecomesActive",
       kForm,
       {Manager("inert", {.keyDown = false}), Hooks(0, 0), Press('A', kPassed), Release('A', kPassed),
        Manager("first"), Manager("second"), Manager("spare"), Hooks(1, 0),
        Press('A', kPassed), Release('A', kPassed),
        Events({"first.KeyDown(control, k1)", "first.FindWindow(form)", "first.KeyDown(form, k1)"}),
        Drop("spare"), Hooks(1, 0),  // not the active one: nothing happens
        Drop("first"), Hooks(0, 0),  // the second does not take over
        Press('A', kPassed), Release('A', kPassed), Events({}),
        Manager("third"), Hooks(1, 0),
        Press('A', kPassed), Release('A', kPassed),
        Events({"third.KeyDown(control, k2)", "third.KeyDown(form, k2)"})}},

      {"DestroyingTheActiveManagerWhileAKeyIsHeld",
       kForm,
       {Manager("km"), Accept("control"), Accept("form"),
        Press('A', kSwallowed), Drop("km"), Hooks(1, 1),  // the hook stays for the held key
        Manager("late"), Hooks(1, 1),                     // made while that hook is still there
        Press('S', kPassed), Repeat('S', kPassed), Live(2), Release('S', kPassed),  // recorded, nothing raised
        Repeat('A', kPassed),
        Release('A', kSwallowed),  // it had a target: swallowed, but no KeyUp
        Events({"km.KeyDown(control, k1)"}), Refs("control", 1), Hooks(0, 0), Live(0),
        Press('A', kPassed), Release('A', kPassed), Events({}),  // the one made meanwhile stays inert
        Manager("next"), Hooks(1, 0),
        Press('A', kSwallowed), Release('A', kSwallowed),
        Events({"next.KeyDown(control, k2)", "next.KeyUp(control, k2)"})}},

      {"FailedHookInstallationIsRetriedByTheNextManager",
       kForm,
       {FailHookInstall(), Manager("first"), Hooks(0, 0),
        Press('A', kPassed), Release('A', kPassed), Events({}),
        Manager("second"), Hooks(1, 0),
        Drop("first"), Hooks(1, 0),  // no longer the active one: the hook stays
        Press('A', kPassed), Release('A', kPassed),
        Events({"second.KeyDown(control, k1)", "second.FindWindow(form)", "second.KeyDown(form, k1)"}),
        Drop("second"), Hooks(0, 0)}},

      {"PressPassesOnUntrackedWhenTheHostMakesNoKeystroke",
       kForm,
       {Manager("km"), Accept("control"), FailKeystrokes(),
        Press(VK_SHIFT, kPassed), Press('A', kPassed), Repeat('A', kPassed),
        Live(0), Held({}), Sequence(0), Hooks(1, 0), Modifiers(0),
        // Their repeats and releases pass on too: the window sees the whole key.
        Release('A', kPassed), Release(VK_SHIFT, kPassed),
        Events({})}},

      {"PressPassesOnUntrackedWhenTheMessageHookCannotWatchIt",
       kForm,
       {Manager("km"), Accept("control"), FailHookInstall(),
        Press('A', kPassed), Live(0), Hooks(1, 0), Repeat('A', kPassed), Release('A', kPassed),
        // The next press installs the hook and is tracked as usual.
        Press('B', kSwallowed), Live(1), Hooks(1, 1), Release('B', kSwallowed),
        Events({"km.KeyDown(control, k1)", "km.KeyUp(control, k1)"}), Live(0), Hooks(1, 0)}},

      {"UserCodeMayDropTheManagerInsideKeyDown",
       kForm,
       {Manager("km"), Accept("control"), DropDuring("km", "KeyDown"),
        Press('A', kSwallowed), Refs("km", 0), Hooks(1, 1),
        Release('A', kSwallowed),  // no manager: no KeyUp
        Events({"km.KeyDown(control, k1)"}), Hooks(0, 0), Refs("control", 1), Live(0)}},

      {"UserCodeMayDropTheManagerInsideKeyUp",
       kForm,
       {Manager("km"), Accept("control"), DropDuring("km", "KeyUp"),
        Press('A', kSwallowed), Release('A', kSwallowed),
        Events({"km.KeyDown(control, k1)", "km.KeyUp(control, k1)"}),
        Refs("km", 0), Hooks(0, 0), Refs("control", 1), Live(0)}},

      {"KeysLookedAtWithoutRemovalAreHandledOnceTheyAreUp",
       // A window without an object: the press looked at passes and stays queued.
       {{{.name = "plain", .className = "Plain", .style = kFormStyle}}, "plain"},
       {Manager("km"),
        PeekPress('A', kPassed),
        Pump(kPassed), Live(2),  // seen again as it is removed: a second keystroke
        PeekRelease('A', kSwallowed), Live(2),  // a release only looked at is swallowed, changing nothing
        Retrieve(WM_TIMER), Live(0), Hooks(1, 0),  // both go now that the key is up
        Events({})}},

      {"PeekedPressWithATargetIsSwallowedWithoutAnEvent",
       kForm,
       {Manager("km"), Accept("control"),
        PeekPress('A', kSwallowed), Events({}), Live(1),
        Release('A', kPassed),  // no target was taken: the release passes
        Events({}), Refs("control", 1), Live(0)}},
  };
}

// ------------------------------------------------------------------ what each key reports

// Each key is offered to the control and the form, neither accepts: both messages
// reach the control, and the keystroke reports what was pressed.
struct KeyCase {
  const char* name;
  std::vector<uint32_t> held;  // pressed first, in order, and kept down
  uint32_t vk;
  int keypad;  // a keypad digit pressed as such (vk is what it sends), or -1
  bool numLock;
  bool accentPending;
  int ownKeyCode, modifiers, charCode;
  const char* label;
  const char* text;
  int modifierState;
  Delivery delivery;
};

const KeyCase kKeyCases[] = {
    {"a", {}, 'A', -1, false, false, 0x0061, 0x00, 'a', "A", "a", 0, kPassed},
    {"Shift+a", {VK_SHIFT}, 'A', -1, false, false, 0x0061, 0x20, 'A', "Shft+A", "A", 0x2000, kPassed},
    {"Control+a", {VK_CONTROL}, 'A', -1, false, false, 0x0061, 0x10, 0, "Ctrl+A", "", 0x1000, kPassed},
    {"Alt+a", {VK_MENU}, 'A', -1, false, false, 0x0061, 0x40, 0, "Alt+A", "", 0x4000, kSystemKey},
    {"Control+Shift+a", {VK_CONTROL, VK_SHIFT}, 'A', -1, false, false, 0x0061, 0x30, 0, "Ctrl+Shft+A", "", 0x3000,
     kPassed},
    {"Shift alone", {}, VK_SHIFT, -1, false, false, 0x2000, 0x00, 0, "Shft", "", 0x2000, kPassed},
    {"Shift with Control held", {VK_CONTROL}, VK_SHIFT, -1, false, false, 0x2000, 0x10, 0, "Ctrl+Shft", "", 0x3000,
     kPassed},
    {"F5", {}, VK_F5, -1, false, false, 0x01FB, 0x00, 0, "F5", "", 0, kPassed},
    {"keypad 5 with Num Lock", {}, VK_NUMPAD5, 5, true, false, 0x0235, 0x00, '5', "Num+5", "5", 0, kPassed},
    {"keypad 5 without Num Lock", {}, VK_CLEAR, 5, false, false, 0x01D3, 0x00, 0, "Clear", "", 0, kPassed},
    // The keypad's digits type only without a modifier (with Shift a keyboard sends
    // the navigation key instead).
    {"Shift+keypad 5", {VK_SHIFT}, VK_NUMPAD5, -1, false, false, 0x0235, 0x20, 0, "Shft+Num+5", "", 0x2000, kPassed},
    {"Enter, a named key, not translated", {}, VK_RETURN, -1, false, false, 0x01D2, 0x00, 0, "Enter", "", 0, kPassed},
    {"Space", {}, VK_SPACE, -1, false, false, 0x0020, 0x00, ' ', "Space", " ", 0, kPassed},
    {"digit", {}, '1', -1, false, false, 0x0031, 0x00, '1', "1", "1", 0, kPassed},
    {"Shift+1", {VK_SHIFT}, '1', -1, false, false, 0x0031, 0x20, '!', "Shft+1", "!", 0x2000, kPassed},
    {"semicolon, the layout's character", {}, VK_OEM_1, -1, false, false, 0x003B, 0x00, ';', ";", ";", 0, kPassed},
    {"bracket", {}, VK_OEM_4, -1, false, false, 0x005B, 0x00, '[', "[", "[", 0, kPassed},
    {"dead accent alone", {}, VK_OEM_3, -1, false, false, 0x0060, 0x00, '`', "`", "`", 0, kPassed},
    {"Shift on the accent key", {VK_SHIFT}, VK_OEM_3, -1, false, false, 0x0060, 0x20, '~', "Shft+`", "~", 0x2000,
     kPassed},
    {"dead accent with Control", {VK_CONTROL}, VK_OEM_3, -1, false, false, 0x0060, 0x10, 0, "Ctrl+`", "", 0x1000,
     kPassed},
    {"layout key without a character", {}, VK_OEM_8, -1, false, false, 0x0000, 0x00, 0, "", "", 0, kPassed},
    // Another translation left the accent pending: e must still report a plain e.
    {"e after an accent left pending", {}, 'E', -1, false, true, 0x0065, 0x00, 'e', "E", "e", 0, kPassed},
};

Scenario KeyReport(const KeyCase& c) {
  Scenario s{std::string("WhatEachKeyReports_") + c.name, kForm, {Manager("km")}};
  if (c.accentPending) s.steps.push_back(AccentPending());
  for (uint32_t vk : c.held) s.steps.push_back(Press(vk, Delivery::kPassedEither));
  s.steps.push_back(c.keypad >= 0 ? PressKeypad(c.keypad, c.numLock, c.vk, c.delivery) : Press(c.vk, c.delivery));
  s.steps.push_back(c.keypad >= 0 ? ReleaseKeypad(c.keypad, c.numLock, c.vk, c.delivery) : Release(c.vk, c.delivery));
  for (auto it = c.held.rbegin(); it != c.held.rend(); ++it) s.steps.push_back(Release(*it, Delivery::kPassedEither));
  std::vector<std::string> events;
  const size_t keys = c.held.size() + 1;
  for (size_t i = 1; i <= keys; ++i) {
    const std::string k = "k" + std::to_string(i);
    events.push_back("km.KeyDown(control, " + k + ")");
    if (i == 1) events.push_back("km.FindWindow(form)");
    events.push_back("km.KeyDown(form, " + k + ")");
  }
  s.steps.push_back(Events(events));
  s.steps.push_back(Keystroke("k" + std::to_string(keys),
                              {.keyCode = (c.modifiers << 8) | c.ownKeyCode,
                               .ownKeyCode = c.ownKeyCode,
                               .modifiers = c.modifiers,
                               .charCode = c.charCode,
                               .count = static_cast<int>(keys),
                               .modifierState = c.modifierState,
                               .label = c.label,
                               .text = c.text}));
  for (Step step : {Modifiers(0), Live(0), Hooks(1, 0), NoAccentPending()}) s.steps.push_back(step);
  return s;
}

// ------------------------------------------------------------------ which windows stand for objects

// A top-level window with the focus: FindWindow would answer "found"; its property,
// when it has one, leads to "marked".
struct HostWindowCase {
  const char* name;
  const char* className;
  uint32_t style;
  Record record;
  std::vector<std::string> events;
};

const std::vector<std::string> kFound = {"km.FindWindow(window)", "km.KeyDown(found, k1)"};
const std::vector<std::string> kMarked = {"km.KeyDown(marked, k1)"};

const HostWindowCase kHostWindows[] = {
    {"an RB class with a dialog frame is asked about", "RBWindow", kFormStyle, Record::kObject, kFound},
    {"an RB class with a dialog frame and no property", "RBWindow", kFormStyle, Record::kNone, kFound},
    {"the class RB itself", "RB", kFormStyle, Record::kObject, kFound},
    {"an RB class without a dialog frame goes by its property", "RBWindow", kPopupStyle, Record::kObject, kMarked},
    {"an RB class without a dialog frame or property", "RBWindow", kPopupStyle, Record::kNone, {}},
    {"Rb is not RB", "RbWindow", kFormStyle, Record::kObject, kMarked},
    {"rb is not RB", "rbWindow", kFormStyle, Record::kNone, {}},
    {"a one-letter class", "R", kFormStyle, Record::kObject, kMarked},
    {"another class with a dialog frame", "Dialog", kFormStyle, Record::kObject, kMarked},
    {"a property record whose object is null", "Edit", kVisible, Record::kNullObject, {}},
    {"a property record without its inner record", "Edit", kVisible, Record::kNoInnerRecord, {}},
    {"no property", "Edit", kVisible, Record::kNone, {}},
};

Scenario HostWindow(const HostWindowCase& c) {
  WindowShape w = {.name = "window", .className = c.className, .style = c.style, .record = c.record, .found = "found"};
  if (c.record == Record::kObject) w.property = "marked";
  return {std::string("WhichWindowsStandForObjects_") + c.name,
          {{w}, "window"},
          {Manager("km"), Press('A', kPassed), Release('A', kPassed), Events(c.events)}};
}

// ------------------------------------------------------------------ where the focus search ends

// Without a focus window the search starts at the active window ("main") and goes down
// the top child of each window: a dialog-framed window replaces the candidate, an MDI
// client hands over to its active child. The tree: main holds edit (below) and b; b
// holds below (framed) and c (on top); c holds d. Every window stands for an object of
// its own name, so the first KeyDown names the window found.
struct FocusCase {
  const char* name;
  bool focusOnEdit;
  const char* bClass;
  uint32_t bStyle, cStyle, dStyle;
  const char* mdiActive;  // b's active MDI child, or null
  const char* found;
};

constexpr uint32_t kPlain = kControlStyle, kFramed = kControlStyle | kCaption;

const FocusCase kFocusCases[] = {
    {"the focus window wins", true, "Panel", kFramed, kFramed, kFramed, nullptr, "edit"},
    {"the active window itself", false, "Panel", kPlain, kPlain, kPlain, nullptr, "main"},
    {"the innermost dialog frame", false, "Panel", kFramed, kFramed, kPlain, nullptr, "c"},
    {"a dialog frame, then plain windows", false, "Panel", kFramed, kPlain, kPlain, nullptr, "b"},
    {"plain windows are passed through", false, "Panel", kPlain, kPlain, kFramed, nullptr, "d"},
    {"an MDI client's active child", false, "MDIClient", kPlain, kPlain, kPlain, "c", "c"},
    {"a dialog frame below the MDI child", false, "MDIClient", kPlain, kPlain, kFramed, "c", "d"},
    {"an MDI child that is not on top", false, "mdiclient", kPlain, kPlain, kFramed, "below", "below"},
    {"an MDI client without an active child", false, "MDICLIENT", kPlain, kFramed, kPlain, nullptr, "b"},
    {"a longer class is no MDI client", false, "MDICLIENTX", kPlain, kFramed, kPlain, nullptr, "c"},
};

Scenario FocusSearch(const FocusCase& c) {
  // Children are made top first: each goes to the bottom of its siblings.
  Scenario s{std::string("WhereTheSearchStarts_") + c.name,
             {{{.name = "main", .className = "Main", .style = kVisible, .property = "main"},
               {.name = "b", .className = c.bClass, .style = c.bStyle, .parent = "main", .property = "b"},
               {.name = "edit", .className = "Edit", .style = kPlain, .parent = "main", .property = "edit"},
               {.name = "c", .className = "Child", .style = c.cStyle, .parent = "b", .property = "c"},
               {.name = "below", .className = "Below", .style = kFramed, .parent = "b", .property = "below"},
               {.name = "d", .className = "Inner", .style = c.dStyle, .parent = "c", .property = "d"}}},
             {}};
  s.steps.push_back(c.focusOnEdit ? Focus("edit") : Activate("main"));
  if (c.mdiActive) s.steps.push_back(MdiActive("b", c.mdiActive));
  // With no focus window, keys go to the active window as system keys.
  const Delivery d = c.focusOnEdit ? kPassed : kSystemKey;
  for (Step step : {Manager("km"), Press('A', d), Release('A', d), FirstOffer(c.found)}) s.steps.push_back(step);
  return s;
}

}  // namespace

const std::vector<Scenario>& KeyboardScenarios() {
  static const std::vector<Scenario> all = [] {
    std::vector<Scenario> out = Behaviours();
    for (const KeyCase& c : kKeyCases) out.push_back(KeyReport(c));
    for (const HostWindowCase& c : kHostWindows) out.push_back(HostWindow(c));
    for (const FocusCase& c : kFocusCases) out.push_back(FocusSearch(c));
    return out;
  }();
  return all;
}

}  // namespace keyboard_scenarios

// plughost's events and keyboard: handlers attached with On and Off (event_probe's
// Bell raises an event of every argument and result type), and inputtap.dll typed at on the
// simulated desktop through the keyboard builtins. Each case is a script and exactly
// what it prints; every case must also leave the host's ledger clean.
#include <gtest/gtest.h>

#include "host/declaration.h"
#include "host/host.h"
#include "tests/plughost/run_statements.h"
#include "tests/support/golden_listing.h"
#include "tools/plughost/builtins.h"
#include "tools/plughost/key_names.h"

using plughost_test::Output;
using plughost_test::RunScript;
using plughost_test::TestDll;

namespace {

struct Case {
  std::string script;
  std::string expected;
};

void RunTable(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const Output r = RunScript({host::DistDll("inputtap"), TestDll("event_probe")}, c.script);
    EXPECT_EQ(r.out, c.expected);
    EXPECT_EQ(r.err, "") << "the host's ledger complained";
    EXPECT_EQ(r.failed, c.expected.find("error: ") != std::string::npos);
  }
}

// A form found through FindWindow (a top-level "RB" window with WS_DLGFRAME) holding an
// edit control marked with the host's "RBInstance" property; the control has the focus.
constexpr const char kForm[] =
    "form = New Window\n"
    "edit = New Object\n"
    "f = NewWindow(\"RBWindow\", WS_DLGFRAME + WS_VISIBLE)\n"
    "e = NewWindow(\"Edit\", WS_CHILD + WS_VISIBLE, f)\n"
    "SetWindowObject(e, edit)\n"
    "Focus(e)\n";

std::string WithForm(const std::string& handlers, const std::string& rest) { return handlers + kForm + rest; }

TEST(PlughostEvents, EveryArgumentAndResultType) {
  RunTable({
      // Without a handler the plug-in gets nothing and answers its neutral value.
      {"b = New Bell\nb.Ask(\"why\", 1.5, True)\nb.Count(3)\nb.Ring(1)", "False\n0\n"},
      {"b = New Bell\nOn b.Asked Show question, weight, urgent Return True\nb.Ask(\"why\", 1.5, True)",
       "event b.Asked(\"why\", 1.5, True): \"why\", 1.5, True -> True\nTrue\n"},
      {"b = New Bell\nOn b.Asked\nb.Ask(nil, -2, False)", "event b.Asked(nil, -2.0, False) -> False\nFalse\n"},
      // An object answer carries a reference for the plug-in, which passes it on.
      {"b = New Bell\nc = New Window\nOn b.Picked Show n Return offered\nx = b.Pick(3, c)\nx",
       "event b.Picked(3, c): 3 -> c\n<Window>\n"},
      {"b = New Bell\nOn b.Picked Return New Keystroke\nb.Pick(1, nil).KeyCode",
       "event b.Picked(1, nil) -> <Keystroke>\n0\n"},
      {"b = New Bell\nOn b.Named Return KeyCodeLabel(n)\nb.Name(4193)", "event b.Named(4193) -> \"Ctrl+A\"\n\"Ctrl+A\"\n"},
      {"b = New Bell\nOn b.Named\nb.Name(5)", "event b.Named(5) -> nil\nnil\n"},
      {"b = New Bell\nOn b.Measured Return -x\nb.Measure(0.25)", "event b.Measured(0.25) -> -0.25\n-0.25\n"},
      {"b = New Bell\nOn b.Measured Return 3\nb.Measure(0.25)", "event b.Measured(0.25) -> 3\n3.0\n"},
      {"b = New Bell\nOn b.Counted Return n - 1\nb.Count(-2147483648)",
       "event b.Counted(-2147483648) -> 2147483647\n2147483647\n"},
      {"b = New Bell\nOn b.Rang Show n, n + 1\nb.Ring(7)", "event b.Rang(7): 7, 8\n"},
      // The parameters hide variables of the same name while the handler runs.
      {"n = 40\nb = New Bell\nOn b.Counted Return n\nb.Count(2)\nn", "event b.Counted(2) -> 2\n2\n40\n"},
      // The handler's expressions may call the plug-ins, even the object raising the event.
      {"b = New Bell\nOn b.Counted Return 1\nOn b.Rang Show b.Count(n)\nb.Ring(4)",
       "event b.Counted(4) -> 1\nevent b.Rang(4): 1\n"},
      // An object not held by a variable is shown by its class.
      {"On Bell.Rang\nNew Bell.Ring(1)", "event <Bell>.Rang(1)\n"},
  });
}

TEST(PlughostEvents, ObjectHandlersOverrideClassHandlers) {
  RunTable({
      {"On Bell.Counted Return 1\na = New Bell\nb = New Bell\nOn b.Counted Return 2\na.Count(0)\nb.Count(0)",
       "event a.Counted(0) -> 1\n1\nevent b.Counted(0) -> 2\n2\n"},
      // Off on the object leaves the class's handler; Off on the class leaves none.
      {"On Bell.Counted Return 1\nb = New Bell\nOn b.Counted Return 2\nOff b.Counted\nb.Count(0)\nOff Bell.Counted\n"
       "b.Count(0)",
       "event b.Counted(0) -> 1\n1\n0\n"},
      // A class handler also serves instances created before it.
      {"b = New Bell\nOn Bell.Rang\nb.Ring(2)", "event b.Rang(2)\n"},
      // A variable hides a class of the same name (names ignore case).
      {"bell = New Bell\nOn bell.Rang Show 1\nOn Bell.Rang Show 2\nbell.Ring(0)\nNew Bell.Ring(0)",
       "event bell.Rang(0): 2\n"},
      // The host forgets an object's handlers when the object goes.
      {"b = New Bell\nOn b.Rang\nb = nil\nb = New Bell\nb.Ring(1)", ""},
  });
}

TEST(PlughostEvents, HandlersThatCannotRun) {
  RunTable({
      {"On Nope.Rang", "error: unknown name Nope (neither a variable nor a class)\n"},
      {"x = 5\nOn x.Rang", "error: x is a value of type Integer, not an object with events\n"},
      {"x = nil\nOn x.Rang", "error: x is nil, not an object with events\n"},
      {"On Bell.Nope",
       "error: Bell has no event Nope (its events: Asked, Picked, Named, Measured, Counted, Rang)\n"},
      {"On KeyManager.Nope", "error: KeyManager has no event Nope (its events: KeyDown, KeyUp, FindWindow)\n"},
      {"On Window.Open", "error: Window has no event Open (it has no events)\n"},
      {"On Bell.Rang Return 1", "error: Rang has no result: there is nothing to Return\n"},
      // A failing expression prints the event, then the error; the plug-in gets the neutral answer.
      {"b = New Bell\nOn b.Counted Return \"text\"\nb.Count(1)",
       "event b.Counted(1) -> 0\nerror: the answer to Counted must be Integer, not String\n0\n"},
      {"b = New Bell\nOn b.Counted Show Nope(n) Return 5\nb.Count(1)",
       "event b.Counted(1) -> 0\nerror: unknown method Nope\n0\n"},
      {"b = New Bell\nOn b.Rang Show Tap(\"A\")\nb.Ring(1)",
       "event b.Rang(1)\nerror: Tap cannot run inside an event handler (it runs while a key message is being "
       "retrieved)\n"},
  });
}

TEST(PlughostEvents, HandlerSyntax) {
  RunTable({
      {"On Bell", "error: expected '.' and an event name, found the end of the statement\n"},
      {"On Bell.", "error: expected an event name after '.', found the end of the statement\n"},
      {"On New.Rang", "error: expected an object or class name, found New\n"},
      {"On Bell.Rang Show", "error: expected a value, found the end of the statement\n"},
      {"On Bell.Counted Return", "error: expected a value, found the end of the statement\n"},
      {"On Bell.Counted Return 1 Show 2", "error: a name where Show, Return or the end should be\n"},
      {"On Bell.Counted Return 1 = 2", "error: '=' where Show, Return or the end should be\n"},
      {"Off Bell.Counted Return 1", "error: a name where the statement should end\n"},
      // On and Off are names like any other where no name follows them.
      {"on = 5\noff = on + 1\noff", "6\n"},
      {"On Bell.Rang ' a comment", ""},
  });
}

TEST(PlughostKeyboard, AShortcutCaughtByTheControl) {
  RunTable({
      {WithForm("On KeyManager.KeyDown Show key.Label Return True\nOn KeyManager.KeyUp Show key.Label, key.StillDown\n"
                "km = New KeyManager\n",
                "Chord(\"Ctrl+S\")\nReceived(e)\nModifierState"),
       "event km.KeyDown(edit, <Keystroke>): \"Ctrl\" -> True\n"
       "event km.KeyDown(edit, <Keystroke>): \"Ctrl+S\" -> True\n"
       "event km.KeyUp(edit, <Keystroke>): \"Ctrl+S\", True\n"
       "event km.KeyUp(edit, <Keystroke>): \"Ctrl\", True\n"
       "\"\"\n0\n"},
      // Refused by the control and the form (found through FindWindow): the window gets the keys.
      {WithForm("On KeyManager.KeyDown Show key.Label, key.CharCode\nOn KeyManager.KeyUp\n"
                "On KeyManager.FindWindow Return form\nkm = New KeyManager\n",
                "TypeText(\"a!\")\nReceived(e)"),
       "event km.KeyDown(edit, <Keystroke>): \"A\", 97 -> False\n"
       "event km.FindWindow(f) -> form\n"
       "event km.KeyDown(form, <Keystroke>): \"A\", 97 -> False\n"
       "event km.KeyDown(edit, <Keystroke>): \"Shft\", 0 -> False\n"
       "event km.KeyDown(form, <Keystroke>): \"Shft\", 0 -> False\n"
       "event km.KeyDown(edit, <Keystroke>): \"Shft+1\", 33 -> False\n"
       "event km.KeyDown(form, <Keystroke>): \"Shft+1\", 33 -> False\n"
       "\"down A, up A, down Shift, down 1, up 1, up Shift\"\n"},
      // FindWindow is asked once per window; nil is remembered as well.
      {WithForm("On KeyManager.KeyDown Return False\nOn KeyManager.FindWindow\nkm = New KeyManager\n", "Tap(\"A\")\nTap(\"B\")"),
       "event km.KeyDown(edit, <Keystroke>) -> False\n"
       "event km.FindWindow(f) -> nil\n"
       "event km.KeyDown(edit, <Keystroke>) -> False\n"},
      // Alt keys arrive as system keys; Alt itself comes up as a plain key after Alt+X
      // (only Alt pressed and released alone, which opens a menu, is a system key up).
      {WithForm("On KeyManager.KeyDown Show key.Label\nkm = New KeyManager\n",
                "Chord(\"Alt+X\")\nReceived(e)\nTap(\"Alt\")\nReceived(e)"),
       "event km.KeyDown(edit, <Keystroke>): \"Alt\" -> False\n"
       "event km.KeyDown(edit, <Keystroke>): \"Alt+X\" -> False\n"
       "\"sysdown Alt, sysdown X, sysup X, up Alt\"\n"
       "event km.KeyDown(edit, <Keystroke>): \"Alt\" -> False\n"
       "\"sysdown Alt, sysup Alt\"\n"},
  });
}

TEST(PlughostKeyboard, TheManagerTakesItsHandlersWhenConstructed) {
  RunTable({
      // Handlers of the class, answers of the object: looked up at each raising.
      {WithForm("On KeyManager.KeyDown Return True\nkm = New KeyManager\nOn km.KeyDown Show key.Label Return False\n",
                "Tap(\"A\")\nReceived(e)"),
       "event km.KeyDown(edit, <Keystroke>): \"A\" -> False\n\"down A, up A\"\n"},
      // Without a KeyDown handler when it is constructed, a manager stays inert.
      {WithForm("km = New KeyManager\nOn km.KeyDown Return True\n", "Tap(\"A\")\nReceived(e)"), "\"down A, up A\"\n"},
      // The first manager with a handler is the active one; the second stays inert.
      {WithForm("On KeyManager.KeyDown\nk1 = New KeyManager\nk2 = New KeyManager\n", "Tap(\"A\")\nk1 = nil\nTap(\"B\")"),
       "event k1.KeyDown(edit, <Keystroke>) -> False\n"},
      // Destroyed while a key is held: nothing more is raised (not even that key's KeyUp,
      // though its release is still swallowed); the hook goes with the key.
      {WithForm("On KeyManager.KeyDown Return True\nOn KeyManager.KeyUp\nkm = New KeyManager\n",
                "Press(\"A\")\nkm = nil\nRelease(\"A\")\nTap(\"B\")\nkm = New KeyManager\nTap(\"C\")\nReceived(e)"),
       "event km.KeyDown(edit, <Keystroke>) -> True\n"
       "event km.KeyDown(edit, <Keystroke>) -> True\n"
       "event km.KeyUp(edit, <Keystroke>)\n"
       "\"down B, up B\"\n"},
  });
}

TEST(PlughostKeyboard, FocusAndOtherApplications) {
  RunTable({
      // A key released while another application has the focus: its KeyUp comes when
      // the runner's thread next retrieves a message, here on getting the focus back.
      {WithForm("On KeyManager.KeyDown Show key.Label Return True\nOn KeyManager.KeyUp Show key.Label\n"
                "km = New KeyManager\nother = NewOtherWindow(\"Notepad\", WS_CAPTION)\n",
                "Press(\"Q\")\nFocus(other)\nRelease(\"Q\")\nTap(\"W\")\nFocus(e)\nTap(\"E\")\nReceived(e)"),
       "event km.KeyDown(edit, <Keystroke>): \"Q\" -> True\n"
       "event km.KeyUp(edit, <Keystroke>): \"Q\"\n"
       "event km.KeyDown(edit, <Keystroke>): \"E\" -> True\n"
       "event km.KeyUp(edit, <Keystroke>): \"E\"\n"
       "\"\"\n"},
      // With no focus window, the active form is the starting point and keys are system keys.
      {WithForm("On KeyManager.KeyDown Return False\nOn KeyManager.FindWindow Return form\nkm = New KeyManager\n",
                "Focus(0)\nTap(\"A\")\nReceived(f)"),
       "event km.FindWindow(f) -> form\nevent km.KeyDown(form, <Keystroke>) -> False\n\"sysdown A, sysup A\"\n"},
      // A pop-up owned by the form: the search ends at a window without WS_CHILD.
      {WithForm("On KeyManager.KeyDown Return False\nOn KeyManager.FindWindow Return form\nkm = New KeyManager\n",
                "p = NewWindow(\"Popup\", WS_POPUP + WS_VISIBLE, f)\nlist = New Object\nSetWindowObject(p, list)\n"
                "Focus(p)\nTap(\"A\")"),
       "event km.KeyDown(list, <Keystroke>) -> False\n"},
  });
}

TEST(PlughostKeyboard, KeysByNameCodeAndText) {
  RunTable({
      {WithForm("On KeyManager.KeyDown Show key.Label, key.Char\nkm = New KeyManager\n",
                "Tap(&h41)\nTap(\"f5\")\nTap(\"Num5\")\nSetToggle(\"NumLock\", True)\nTap(\"Num5\")\nTap(\"`\")\n"
                "Tap(\"Space\")\nTypeText(\"Z\\x0a\")"),
       "event km.KeyDown(edit, <Keystroke>): \"A\", \"a\" -> False\n"
       "event km.KeyDown(edit, <Keystroke>): \"F5\", nil -> False\n"
       // The keypad's 5 is Clear without Num Lock, as on a keyboard.
       "event km.KeyDown(edit, <Keystroke>): \"Clear\", nil -> False\n"
       "event km.KeyDown(edit, <Keystroke>): \"Num+5\", \"5\" -> False\n"
       "event km.KeyDown(edit, <Keystroke>): \"`\", \"`\" -> False\n"
       "event km.KeyDown(edit, <Keystroke>): \"Space\", \" \" -> False\n"
       "event km.KeyDown(edit, <Keystroke>): \"Shft\", nil -> False\n"
       "event km.KeyDown(edit, <Keystroke>): \"Shft+Z\", \"Z\" -> False\n"
       "event km.KeyDown(edit, <Keystroke>): \"Enter\", nil -> False\n"},
      // Caps Lock changes the character, not the key code.
      {WithForm("On KeyManager.KeyDown Show key.Label, key.Char\nkm = New KeyManager\n",
                "SetToggle(\"CapsLock\", True)\nTap(\"Q\")\nSetToggle(\"CapsLock\", False)\nTap(\"Q\")"),
       "event km.KeyDown(edit, <Keystroke>): \"Q\", \"Q\" -> False\n"
       "event km.KeyDown(edit, <Keystroke>): \"Q\", \"q\" -> False\n"},
  });
}

TEST(PlughostKeyboard, BuiltinsThatCannotRun) {
  RunTable({
      {"Press(\"Hyper\")", "error: Press: no key is named \"Hyper\" (A-Z, 0-9, F1-F24, Num0-Num9, Shift, Ctrl, Alt, "
                           "Enter, Esc, Space, Tab, Left..., or a virtual-key code)\n"},
      {"Tap(0)", "error: Tap: a virtual-key code is 1 to 254, not 0\n"},
      {"Release(255)", "error: Release: a virtual-key code is 1 to 254, not 255\n"},
      {"Chord(\"Ctrl++\")", "error: Chord: no key is named \"\" (A-Z, 0-9, F1-F24, Num0-Num9, Shift, Ctrl, Alt, "
                            "Enter, Esc, Space, Tab, Left..., or a virtual-key code)\n"},
      {"TypeText(\"caf\\xe9\")", "error: TypeText: no key of a US keyboard types \"\\xe9\"\n"},
      {"Press(True)", "error: Press: key must be a String, not Boolean (Press(key as String))\n"},
      {"Focus(12345)", "error: Focus: no window 12345\n"},
      {"NewWindow(\"Edit\", 0, 77)", "error: NewWindow: no window 77\n"},
      {"NewWindow(\"Edit\")", "error: NewWindow takes 2 arguments, not 1\n"},
      {"Received(-1)", "error: Received: no window -1\n"},
      {"SetWindowObject(1, nil)", "error: SetWindowObject: no window 1\n"},
      {"SetToggle(\"A\", True)", "error: SetToggle: only NumLock, CapsLock and ScrollLock have a toggle state\n"},
      {"SetToggle(\"NumLock\", 1)", "error: SetToggle: on must be a Boolean, not Integer (SetToggle(key as String, on as "
                                    "Boolean))\n"},
      // Keys pressed while there is no window go nowhere.
      {"Tap(\"A\")\nw = NewWindow(\"X\", WS_CAPTION)\nReceived(w)", "\"\"\n"},
      {"WS_CHILD + WS_VISIBLE\nws_dlgframe", "1342177280\n4194304\n"},
  });
}

TEST(PlughostKeyboard, KeyNames) {
  struct NameCase {
    const char* name;
    uint32_t vk;
    const char* shown;  // the name shown for vk
  };
  const NameCase cases[] = {
      {"a", 0x41, "A"},          {"Z", 0x5A, "Z"},         {"0", 0x30, "0"},        {"F1", 0x70, "F1"},
      {"f24", 0x87, "F24"},      {"Num0", 0x1000, "Num0"}, {"num9", 0x1009, "Num9"}, {"Shift", 0x10, "Shift"},
      {"CONTROL", 0x11, "Ctrl"}, {"Esc", 0x1B, "Esc"},     {"Escape", 0x1B, "Esc"}, {"Num+", 0x6B, "Num+"},
      {";", 0xBA, ";"},          {"'", 0xDE, "'"},         {"\\", 0xDC, "\\"},      {"Del", 0x2E, "Del"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t vk = 0;
    ASSERT_TRUE(plughost::VirtualKeyOfName(c.name, vk));
    EXPECT_EQ(vk, c.vk);
    EXPECT_EQ(plughost::NameOfVirtualKey(vk), c.shown);
  }
  for (const char* bad : {"", "F0", "F25", "F01", "Num10", "Num", "AB", "Shift+A", "+"}) {
    uint32_t vk = 0;
    EXPECT_FALSE(plughost::VirtualKeyOfName(bad, vk)) << bad;
  }
  EXPECT_EQ(plughost::NameOfVirtualKey(0xA6), "&hA6");
  EXPECT_EQ(plughost::NameOfVirtualKey(0x65), "Num5");  // VK_NUMPAD5, as Received shows it

  std::vector<plughost::TypedKey> keys;
  char untypable = 0;
  ASSERT_TRUE(plughost::KeysOfText("aZ1!~ \t\n", keys, untypable));
  const std::vector<std::pair<uint32_t, bool>> typed = {{0x41, false}, {0x5A, true}, {0x31, false}, {0x31, true},
                                                        {0xC0, true},  {0x20, false}, {0x09, false}, {0x0D, false}};
  ASSERT_EQ(keys.size(), typed.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].vk, typed[i].first) << i;
    EXPECT_EQ(keys[i].shift, typed[i].second) << i;
  }
  EXPECT_FALSE(plughost::KeysOfText("ok\x01", keys, untypable));
  EXPECT_EQ(untypable, '\x01');
}

// The runner's builtins are looked up before the DLLs' global methods, so a builtin
// of the same name would hide a method from every script.
TEST(PlughostBuiltins, NoneHidesAGlobalMethodOfAShippedDll) {
  host::Host h;
  const std::unique_ptr<plughost::DesktopDriver> desktop = plughost::MakeDesktopDriver();
  const plughost::Builtins builtins(h, *desktop);
  for (const char* dll : {"rtaccess", "checksums", "blockext", "plugin", "inputtap"}) {
    for (const std::string& text : golden::ReadListing(dll).GlobalDeclarations()) {
      host::Declaration decl;
      std::string error;
      ASSERT_TRUE(host::ParseDeclaration(text, decl, error)) << text;
      EXPECT_FALSE(builtins.Has(decl.name)) << dll << ": " << text;
    }
  }
}

}  // namespace

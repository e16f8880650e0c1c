// Keyboard behaviours written once and checked in two worlds: the tracker kernel
// against a scripted world (tracker_world.cpp) and the shipped inputtap.dll in the
// stand-in host on its simulated desktop (desktop_world.cpp).
//
// A scenario is a set of windows and a list of steps: user code makes and drops
// managers and decides what KeyDown answers; the user presses and releases keys; the
// thread retrieves messages; and checks of what user code saw (events, with the
// keystroke read inside each), what became of each key message, and the references,
// hooks and keystrokes left. Each world plays Windows and user code behind the
// KeyboardWorld interface; RunScenario drives it and checks, besides the steps, what
// must hold for every event and at the end of every scenario.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/desktop/window_rules.h"

namespace keyboard_scenarios {

// --- Windows values the tables use ---
constexpr uint32_t kChild = host::desktop::WS_CHILD, kPopup = host::desktop::WS_POPUP;
constexpr uint32_t kVisible = host::desktop::WS_VISIBLE, kDialogFrame = host::desktop::WS_DLGFRAME;
constexpr uint32_t kCaption = host::desktop::WS_CAPTION, kSysMenu = host::desktop::WS_SYSMENU;
constexpr uint32_t kFormStyle = kCaption | kSysMenu | kVisible;  // a top-level host form
constexpr uint32_t kControlStyle = kChild | kVisible;
constexpr uint32_t kPopupStyle = kPopup | kVisible;

constexpr uint32_t VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_CAPITAL = 0x14;
constexpr uint32_t VK_RETURN = 0x0D, VK_CLEAR = 0x0C, VK_SPACE = 0x20, VK_NUMPAD5 = 0x65, VK_F5 = 0x74;
constexpr uint32_t VK_OEM_1 = 0xBA, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_8 = 0xDF;

constexpr uint32_t WM_KEYUP = 0x0101, WM_SYSKEYUP = 0x0105, WM_TIMER = 0x0113;

// --- windows ---
enum class Record {
  kNone,           // no "RBInstance" property
  kObject,         // the property leads to `property`
  kNullObject,     // the record chain is there, its object word is null
  kNoInnerRecord,  // the first record's second word is null
};

struct WindowShape {
  const char* name;
  const char* className;
  uint32_t style;
  const char* parent = nullptr;    // the parent of a child window, the owner of any other
  const char* property = nullptr;  // the object its "RBInstance" property leads to
  Record record = Record::kNone;   // set to kObject by `property`
  const char* found = nullptr;     // the object FindWindow answers for it (nil if none)
};

struct Layout {
  std::vector<WindowShape> windows = {};
  const char* focus = nullptr;  // the window that has the focus at the start
};

// --- what became of a key message ---
enum class Delivery {
  kSwallowed,          // a hook discarded it
  kPassed,             // the window got it (a peeked message: it stays queued)
  kPassedAsSystemKey,  // the window got it as WM_SYSKEYDOWN/UP (where a world shows it)
  kPassedEither,       // the window got it, plain or as a system key
};

// --- a keystroke as user code reads it inside an event ---
struct KeyView {
  int keyCode = 0;    // KeyCode: the modifiers at the press in the high byte, the key's code
  int modifiers = 0;  // as CommandKey, ControlKey, ShiftKey and OptionKey report them
  int charCode = 0;
  int count = 0;
  bool stillDown = false;  // the property is True once the key is up
  std::string label, text;
  int modifierState = 0;                // ModifierState() while the event runs
  std::vector<const void*> chord;       // Key(0), Key(1), ... up to the first nil
  bool chordEndsRight = false;          // Key(-1), Key(Count - 1) and Key(Count) are nil
  int targetRefs = 0, keyRefs = 0;      // counted references while user code runs
  std::optional<int> ownKeyCode;        // the record's own key code, where a world can read it
};

struct Event {
  std::string kind;     // "KeyDown", "KeyUp" or "FindWindow"
  std::string manager;  // the manager raising it
  std::string target;   // the object (KeyDown, KeyUp) or the window (FindWindow)
  const void* key = nullptr;
  KeyView view;
};

struct Handlers {
  bool keyDown = true, keyUp = true, findWindow = true;
};

// What a keystroke must show at its first KeyDown; unset fields are not checked.
struct KeyExpect {
  std::optional<int> keyCode = {}, ownKeyCode = {}, modifiers = {}, charCode = {}, count = {}, modifierState = {};
  std::optional<int> keyRefs = {}, targetRefs = {};  // while KeyDown runs
  std::optional<std::string> label = {}, text = {};
};

// --- steps ---
enum class Op {
  // user code
  kManager, kDrop, kDropDuring, kAnswer, kKeep, kForget,
  // the world around
  kFailHookInstall, kFailKeystrokes, kAccentPending, kFocus, kActivate, kMdiActive, kBringToTop,
  // keys and messages
  kPress, kRepeat, kRelease, kPeekPress, kPeekRelease, kPump, kReleaseAway, kRetrieve, kPeekAt,
  // checks
  kEvents, kFirstOffer, kKeystroke, kChord, kLive, kHooks, kModifiers, kRefs, kUserData, kNoAccentPending,
  // checks of the tracker's own state, where a world can see it
  kSequence, kHeld,
};

struct Step {
  Op op;
  std::string name = {}, other = {};  // managers, objects, windows, keystrokes ("k1"), event kinds
  uint32_t vk = 0;          // a key, a message, a raw answer or a count
  uint32_t n = 0;
  int keypad = -1;          // a keypad digit pressed as such (the desktop follows Num Lock)
  bool numLock = false;
  Delivery delivery = Delivery::kPassed;
  Handlers handlers = {};
  std::vector<std::string> texts = {};  // events, chord members or held keys
  KeyExpect expect = {};
};

// User code.
Step Manager(const std::string& name, Handlers handlers = {});
Step Drop(const std::string& manager);
Step DropDuring(const std::string& manager, const std::string& event);  // inside its next such event
Step Answer(const std::string& object, uint32_t raw);  // KeyDown's raw 32-bit answer for a target
Step Accept(const std::string& object);
Step Refuse(const std::string& object);
Step Keep();    // user code keeps every keystroke an event gives it...
Step Forget();  // ...until now; their chords must not have changed meanwhile
// The world around.
Step FailHookInstall();  // the next hook installation fails
Step FailKeystrokes();   // the host makes no Keystroke objects from now on
Step AccentPending();    // another translation left the dead accent pending
Step Focus(const std::string& window);
Step Activate(const std::string& window);  // its top-level window is active, no window has the focus
Step MdiActive(const std::string& client, const std::string& child);
Step BringToTop(const std::string& window);
// Keys: each is retrieved by the thread at once.
Step Press(uint32_t vk, Delivery d);
Step Repeat(uint32_t vk, Delivery d);  // an auto-repeat of a key that is down
Step Release(uint32_t vk, Delivery d);
Step PressKeypad(int digit, bool numLock, uint32_t vk, Delivery d);  // vk: what the key sends
Step ReleaseKeypad(int digit, bool numLock, uint32_t vk, Delivery d);
Step PeekPress(uint32_t vk, Delivery d);    // the thread looks at the press without removing it
Step PeekRelease(uint32_t vk, Delivery d);
Step Pump(Delivery d);                      // the thread removes the key message it looked at
Step ReleaseAway(uint32_t vk);              // let go while another application is active
Step Retrieve(uint32_t message);            // the thread removes a message from its queue
Step PeekAt(uint32_t message);              // the thread looks at a message without removing it
// Checks.
Step Events(std::vector<std::string> since);  // every event since the previous Events, in order
Step FirstOffer(const std::string& object);  // the target of the first KeyDown so far
Step Keystroke(const std::string& key, KeyExpect expect);
Step Chord(const std::string& key, std::vector<std::string> members);  // Key(0), Key(1), ...
Step Live(int keystrokes);
Step Hooks(int keyboard, int message);
Step Modifiers(int state);
Step Refs(const std::string& objectOrKey, int refs);  // 0: the object is gone
Step UserData(const std::string& window, const std::string& cached);  // "0", "-1" or an object
Step NoAccentPending();
Step Sequence(int eventSequence);
Step Held(std::vector<std::string> keys);  // virtual keys as letters, newest first

struct Scenario {
  std::string name;
  Layout layout;
  std::vector<Step> steps = {};
  // Why Wine's desktop does otherwise than Windows here (README, "Where the platforms
  // differ"), for a scenario the Wine tier must leave out; null if it runs it.
  const char* wineDeparts = nullptr;
};

// Every shared scenario: the behaviours, what each key reports, which windows stand
// for objects, and where the search for the focus window ends.
const std::vector<Scenario>& KeyboardScenarios();

// --- a world ---
class KeyboardWorld {
 public:
  virtual ~KeyboardWorld() = default;

  // Windows that show system keys report kPassedAsSystemKey for WM_SYSKEY messages.
  virtual bool ShowsSystemKeys() const = 0;
  // Whether the world sees the host's side as well as what user code and windows see:
  // references, live keystrokes, hooks, window data, pending dead keys, and chords
  // walked inside events. A world that does not is left those checks; it answers the
  // calls for them with nothing that is checked.
  virtual bool SeesTheHost() const { return true; }

  virtual void AddWindow(const WindowShape& window) = 0;
  virtual void Focus(const std::string& window) = 0;
  virtual void Activate(const std::string& window) = 0;
  virtual void SetMdiActive(const std::string& client, const std::string& child) = 0;
  virtual void BringToTop(const std::string& window) = 0;

  virtual void NewManager(const std::string& name, Handlers handlers) = 0;
  virtual void DropManager(const std::string& name) = 0;
  // Inside the next `event` raised through it, user code drops its last reference to
  // the manager; the world appends to managerAliveAfterDrop whether it still lives then.
  virtual void DropManagerDuring(const std::string& name, const std::string& event) = 0;
  virtual void Answer(const std::string& object, uint32_t raw) = 0;
  virtual void KeepKeys(bool keep) = 0;

  virtual void FailHookInstall() = 0;
  virtual void FailKeystrokes() = 0;
  virtual void LeaveAccentPending() = 0;

  // A key message, retrieved (or only looked at) by the thread.
  virtual Delivery Key(const Step& step) = 0;
  virtual Delivery PumpQueued() = 0;
  virtual void ReleaseAway(uint32_t vk) = 0;
  virtual void Retrieve(uint32_t message, bool remove) = 0;

  // Events raised since the last call.
  virtual std::vector<Event> TakeEvents() = 0;
  // A keystroke's chord read now (Key first, then Count), as its view holds it.
  virtual KeyView ChordNow(const void* key) = 0;
  virtual int LiveKeystrokes() = 0;
  virtual int HookCount(bool keyboard) = 0;
  virtual int ModifierState() = 0;
  virtual int Refs(const std::string& object) = 0;
  virtual int KeyRefs(const void* key) = 0;  // 0 once the keystroke is gone
  virtual std::string UserData(const std::string& window) = 0;
  virtual bool AccentIsPending() = 0;
  virtual std::optional<int> EventSequence() { return std::nullopt; }
  // From now on a key message may meet what the scenario did not foresee (a press
  // looked at and left queued, where it expected the press discarded): the world only
  // reports what became of it.
  virtual void ExpectOnlyInvariants() {}
  virtual std::optional<std::vector<uint32_t>> HeldKeys() { return std::nullopt; }

  std::vector<bool> managerAliveAfterDrop;
};

void RunScenario(KeyboardWorld& world, const Scenario& scenario);

// A run of a scenario where the world may have failed it (a host or Windows call
// refused): only what holds whatever happened is checked (for every event, and at the
// end: nothing left alive, hooked or referenced), not the steps' own checks. Then
// `atTheEnd` runs, and a fresh form and a fresh manager see one key typed; what user
// code saw of it goes to `afterwards`, one line per event (nothing for a scenario that
// makes the world fail by its own steps: those failures may still be pending).
void RunScenarioAfterFailure(KeyboardWorld& world, const Scenario& scenario, const std::function<void()>& atTheEnd,
                             std::vector<std::string>& afterwards);

// A test name for a scenario (letters, digits and underscores), and how gtest shows one.
std::string TestName(const Scenario& scenario);
void PrintTo(const Scenario& scenario, std::ostream* out);

}  // namespace keyboard_scenarios

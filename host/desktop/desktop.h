// A simulated Windows desktop for the stand-in host: the user32/kernel32 stand-ins a
// plug-in imports answer from it (host/standins_user32.cpp).
//
// It keeps windows (class name, style, parent, Z order, user data, properties, an MDI
// client's active child), per-thread focus and active windows, the foreground window,
// a physical keyboard and each thread's own view of the key state, thread-local hook
// chains and per-thread message queues.
//
// Windows are made as Windows makes them (window_rules.h: which are children, the
// styles the system adds, where a new one goes among its siblings); class names ignore
// case, and a window reports its class as the name was first spelt. Activating a
// top-level window brings it to the top of the Z order with the windows it owns above it.
//
// Keys behave as on Windows: pressing or releasing a key posts WM_KEYDOWN/WM_KEYUP
// (WM_SYS... with Alt, for F10, or without a focus window; Alt's own release only when
// no key came between its press and release) to the foreground thread's queue,
// with the repeat count, scan code, extended, context, previous-state and transition
// bits in lParam; pressing a key that is down is an auto-repeat. The left and right
// Shift, Control and Alt keys are sent as the plain key (the scan code and extended
// bit tell the side), and every key state keeps the side's own key beside it. When the thread
// retrieves a key message its key state takes the key's new state, then its
// WH_KEYBOARD chain runs (HC_ACTION when the message is removed, HC_NOREMOVE when it
// is only peeked at); a non-zero answer discards the message, even a peeked one. Every message that is
// retrieved then passes the WH_GETMESSAGE chain (wParam PM_REMOVE or PM_NOREMOVE,
// lParam the message record) and, when removed, is delivered to its window, which
// logs it. Hook procedures are stdcall code of a loaded DLL; CallNextHookEx calls the
// next one in the chain; hooks may be installed and removed from inside a hook
// procedure (a removed hook is skipped, a new one first runs for the next message).
// A thread that becomes the foreground thread again takes the physical key state, so
// a key released while another application was active reads as up from then on.
//
// One Desktop is current at a time; misuse by a plug-in (a bad window handle, a hook
// removed twice, CallNextHookEx outside a hook) is written to the current Host's
// ledger, so the test fails in its audit.
#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "host/desktop/window_rules.h"

namespace host::desktop {

using Hwnd = uint32_t;
using ThreadId = uint32_t;

// The thread the tests run on: GetCurrentThreadId's answer outside a Pump of another thread.
constexpr ThreadId kMainThread = 0x1d4c;
// A thread of another application.
constexpr ThreadId kOtherThread = 0x2a10;

// Window long indexes.
constexpr int GWL_STYLE = -16, GWL_EXSTYLE = -20, GWL_ID = -12, GWL_USERDATA = -21;
// Messages.
constexpr uint32_t WM_NULL = 0, WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105, WM_TIMER = 0x0113, WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_MDIGETACTIVE = 0x0229;
// Hooks.
constexpr int WH_KEYBOARD = 2, WH_GETMESSAGE = 3;
constexpr int HC_ACTION = 0, HC_NOREMOVE = 3;
constexpr uint32_t PM_NOREMOVE = 0, PM_REMOVE = 1;
// Virtual keys named by the desktop.
constexpr uint8_t VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_CAPITAL = 0x14, VK_F10 = 0x79;
constexpr uint8_t VK_NUMLOCK = 0x90, VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3;
constexpr uint8_t VK_LMENU = 0xA4, VK_RMENU = 0xA5;

// The MSG record as a hook procedure sees it (28 bytes).
struct Msg {
  Hwnd hwnd;
  uint32_t message;
  uint32_t wParam;
  int32_t lParam;
  uint32_t time;
  int32_t ptX, ptY;
};
static_assert(sizeof(Msg) == 28);

// A message as a window received it (posted and dispatched, or sent).
struct Delivered {
  Hwnd hwnd;
  uint32_t message;
  uint32_t wParam;
  int32_t lParam;
  bool sent;
};

class Desktop {
 public:
  Desktop();
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;
  static Desktop* Current();

  // --- windows ---
  // A new window, placed and styled as Windows does (above). With a parent and without
  // WS_CHILD, or with WS_POPUP too, it is a top-level window owned by `parent`; 0 for
  // WS_CHILD without a parent. Windows belong to their parent's (owner's) thread.
  Hwnd CreateWindow(const std::string& className, uint32_t style, Hwnd parent = 0, ThreadId thread = kMainThread);
  bool IsWindow(Hwnd w) const;
  Hwnd TopLevelOf(Hwnd w) const;
  ThreadId ThreadOf(Hwnd w) const;
  void BringToTop(Hwnd w);
  // Sets WS_VISIBLE, as ShowWindow does.
  void Show(Hwnd w);
  int32_t UserData(Hwnd w) const;
  void SetUserData(Hwnd w, int32_t value);
  void SetProp(Hwnd w, const std::string& name, uint32_t value);
  // The host's mark on its windows: an "RBInstance" property pointing at a record
  // whose second word points at a record whose second word is `object` (may be 0).
  void SetInstanceProperty(Hwnd w, uint32_t object);
  void SetMdiActive(Hwnd client, Hwnd child);

  // --- focus and activation ---
  // Brings w's top-level window to the foreground and gives w the keyboard focus.
  void SetFocus(Hwnd w);
  // Brings a top-level window to the foreground; the focus stays only if it is inside.
  void Activate(Hwnd topLevel);
  void ClearFocus(ThreadId thread = kMainThread);
  Hwnd Foreground() const { return foreground_; }

  // --- the keyboard ---
  // Presses a key (an auto-repeat if it is already down) or releases it.
  void Press(uint32_t vk);
  void Release(uint32_t vk);
  // A keypad digit key, sending what Num Lock selects.
  void PressKeypad(int digit);
  void ReleaseKeypad(int digit);
  bool IsDown(uint32_t vk) const { return (physical_[vk & 0xFF] & 0x80) != 0; }
  bool IsToggled(uint32_t vk) const { return (physical_[vk & 0xFF] & 0x01) != 0; }
  void SetToggled(uint32_t vk, bool on);
  // A dead key left pending in a thread's translation state, as another translation would.
  void SetPendingDeadKey(ThreadId thread, uint8_t accent) { threads_[thread].pendingDead = accent; }
  uint8_t PendingDeadKey(ThreadId thread) { return threads_[thread].pendingDead; }

  // --- messages ---
  void Post(Hwnd w, uint32_t message, uint32_t wParam = 0, int32_t lParam = 0);
  // The thread removes every message of its queue (PM_REMOVE); returns how many it retrieved.
  size_t Pump(ThreadId thread = kMainThread);
  // The thread peeks at its first message without removing it; false if none is left.
  bool Peek(ThreadId thread = kMainThread);
  size_t QueueLength(ThreadId thread = kMainThread) { return threads_[thread].queue.size(); }
  const std::vector<Delivered>& delivered() const { return delivered_; }
  std::vector<Delivered> DeliveredTo(Hwnd w) const;
  void ClearDelivered() { delivered_.clear(); }
  // Key messages a WH_KEYBOARD hook discarded, in order.
  const std::vector<Msg>& discarded() const { return discarded_; }

  // --- hooks ---
  int HookCount(int type, ThreadId thread = kMainThread) const;
  // The next `count` hook installations fail.
  void FailHookInstalls(int count) { failInstalls_ = count; }
  // Calls of each stand-in by name.
  int Calls(const std::string& function) const;

  // --- the stand-ins' side (the functions a plug-in imports) ---
  void CountCall(const char* function) { ++calls_[function]; }
  ThreadId CurrentThread() const { return currentThread_; }
  uint32_t SetWindowsHookEx(int type, uint32_t proc, uint32_t module, ThreadId thread);
  int32_t UnhookWindowsHookEx(uint32_t hook);
  int32_t CallNextHookEx(uint32_t hook, int code, uint32_t wParam, int32_t lParam);
  int16_t GetKeyState(int vk);
  int32_t GetKeyboardState(uint8_t* state);
  int32_t ToAscii(uint32_t vk, uint32_t scan, const uint8_t* state, uint16_t* chars, uint32_t flags);
  uint32_t MapVirtualKey(uint32_t code, uint32_t mapType);
  Hwnd GetFocus();
  Hwnd GetActiveWindow();
  Hwnd GetTopWindow(Hwnd w);
  // GetWindow(w, GW_HWNDNEXT): the sibling below w in the Z order.
  Hwnd GetNextWindow(Hwnd w);
  Hwnd GetParent(Hwnd w);
  int32_t GetWindowLong(Hwnd w, int index);
  int32_t SetWindowLong(Hwnd w, int index, int32_t value);
  int32_t GetClassName(Hwnd w, char* buffer, int size);
  int32_t SendMessage(Hwnd w, uint32_t message, uint32_t wParam, int32_t lParam);
  uint32_t GetProp(Hwnd w, const char* name);

  void Complain(const std::string& what);
  // Complaints made while no Host was current.
  const std::vector<std::string>& complaints() const { return complaints_; }

 private:
  struct Window {
    Hwnd hwnd = 0;
    std::string className;
    uint32_t style = 0;
    int32_t id = 0;
    int32_t userData = 0;
    Hwnd parent = 0;  // child windows only
    Hwnd owner = 0;   // owned top-level windows only
    ThreadId thread = 0;
    std::vector<Hwnd> children;  // top of the Z order first
    std::map<std::string, uint32_t> props;
    Hwnd mdiActive = 0;
  };
  struct Thread {
    Hwnd focus = 0;
    Hwnd active = 0;
    uint8_t keys[256] = {};  // the thread's key state: 0x80 down, 0x01 toggled
    uint8_t pendingDead = 0;
    std::deque<Msg> queue;
  };
  struct Hook {
    uint32_t handle;
    int type;
    ThreadId thread;
    uint32_t proc;
    bool live;
  };
  struct Walk {
    std::list<Hook>::iterator at;
  };

  Window* Find(Hwnd w, const char* use);
  std::vector<Hwnd>& SiblingsOf(const Window& w) { return w.parent ? windows_[w.parent].children : topLevel_; }
  bool Owns(Hwnd owner, Hwnd w) const;
  // Brings a top-level window to the top of the Z order, the windows it owns above it.
  void Raise(Hwnd top);
  const Window* Find(Hwnd w) const;
  void KeyEvent(uint32_t vk, uint32_t scan, bool extended, bool down);
  // Runs a thread's chain of `type` from the first live hook after `from` (or from the
  // newest when `from` is the end); 0 when none is left.
  int32_t RunChain(std::list<Hook>::iterator from, int type, ThreadId thread, int code, uint32_t wParam,
                   int32_t lParam);
  void Compact();
  void Retrieve(ThreadId thread, bool remove);

  Desktop* previous_ = nullptr;
  std::map<Hwnd, Window> windows_;
  std::vector<std::string> classes_;  // every class name, as first spelt
  std::vector<Hwnd> topLevel_;  // top of the Z order first
  std::map<ThreadId, Thread> threads_;
  Hwnd foreground_ = 0;
  Hwnd nextHwnd_ = 0x00010010;
  uint8_t physical_[256] = {};
  bool altAlone_ = false;  // Alt went down as a system key and no key came after it
  ThreadId currentThread_ = kMainThread;
  std::list<Hook> hooks_;  // newest first
  std::vector<Walk> walks_;
  uint32_t nextHook_ = 0x00A00001;
  int failInstalls_ = 0;
  std::vector<Delivered> delivered_;
  std::vector<Msg> discarded_;
  std::map<std::string, int> calls_;
  std::vector<uint8_t*> records_;  // RBInstance records, guarded
  std::vector<std::string> complaints_;
  uint32_t time_ = 1000;
};

}  // namespace host::desktop

// The keyboard builtins on a real Windows desktop (plughost.exe): real windows of the
// runner's thread, a thread of its own for each window of "another application",
// real focus, and keys sent with SendInput and retrieved by the runner's thread with
// PeekMessage, TranslateMessage and DispatchMessage, as a program's message loop does,
// so the hooks a plug-in installed run inside that retrieval.
#include <windows.h>

#include <map>
#include <set>

#include "host/guard_alloc.h"
#include "tools/plughost/desktop_driver.h"

namespace plughost {
namespace {

// Holds the runner's one lock for its lifetime: the windows of other applications log
// their key messages from their own threads. (The compiler's Windows threads have no
// std::mutex.)
class Locked {
 public:
  Locked() { EnterCriticalSection(Section()); }
  ~Locked() { LeaveCriticalSection(Section()); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  static CRITICAL_SECTION* Section() {
    static CRITICAL_SECTION* section = [] {
      static CRITICAL_SECTION s;
      InitializeCriticalSection(&s);
      return &s;
    }();
    return section;
  }
};

// Every key message a window of the runner received, from any of its threads.
std::vector<std::pair<HWND, KeyMessage>> gReceived;

bool IsKeyMessage(UINT m) { return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP; }

LRESULT CALLBACK WindowProcedure(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsKeyMessage(message)) {
    Locked lock;
    gReceived.push_back({w, KeyMessage{message, static_cast<uint32_t>(wParam & 0xFF)}});
  }
  // System keys and commands are not handed on: the default handling would open the
  // window menu on Alt and run a modal loop.
  if (message == WM_SYSKEYDOWN || message == WM_SYSKEYUP || message == WM_SYSCHAR || message == WM_SYSCOMMAND) return 0;
  return DefWindowProcA(w, message, wParam, lParam);
}

// The window classes the runner registered for the session's windows.
std::set<std::string> gRegistered;

// Registers a window class of the runner under `name` (once per name and thread-safe);
// a class of the runner's own shadows a system class of the same name. Class names
// ignore case: a window made with another spelling of a registered name is of that
// class.
bool RegisterRunnerClass(const std::string& name) {
  Locked lock;
  std::set<std::string>& registered = gRegistered;
  if (registered.count(name)) return true;
  WNDCLASSEXA c{};
  c.cbSize = sizeof c;
  c.lpfnWndProc = WindowProcedure;
  c.hInstance = GetModuleHandleA(nullptr);
  c.hCursor = LoadCursor(nullptr, IDC_ARROW);
  c.lpszClassName = name.c_str();
  if (RegisterClassExA(&c) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  registered.insert(name);
  return true;
}

// Windows are made hidden and then shown without being activated, so that making a
// window moves neither the focus nor the foreground (only Focus does).
HWND MakeWindow(const std::string& className, uint32_t style, HWND parent, std::string& error) {
  if (!RegisterRunnerClass(className)) {
    error = "cannot register the window class " + className + " (error " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  HWND w = CreateWindowExA(0, className.c_str(), "", style & ~WS_VISIBLE, 0, 0, 240, 120, parent, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  if (w == nullptr) {
    error = "CreateWindowEx failed (error " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  if (style & WS_VISIBLE) ShowWindow(w, SW_SHOWNA);
  return w;
}

// Extended keys, whose scan codes are sent with the extended flag.
bool IsExtendedKey(uint32_t vk) {
  switch (vk) {
    case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME: case VK_LEFT: case VK_UP: case VK_RIGHT:
    case VK_DOWN: case VK_INSERT: case VK_DELETE: case VK_DIVIDE: case VK_NUMLOCK: case VK_RCONTROL:
    case VK_RMENU: case VK_LWIN: case VK_RWIN: case VK_APPS: return true;
  }
  return false;
}

// A window of "another application": a thread of its own that makes it and then runs
// a message loop until the runner ends.
struct OtherThread {
  std::string className;
  uint32_t style = 0;
  HWND window = nullptr;
  std::string error;
  HANDLE ready = nullptr;
};

DWORD WINAPI RunOtherThread(void* parameter) {
  auto* t = static_cast<OtherThread*>(parameter);
  t->window = MakeWindow(t->className, t->style & ~WS_CHILD, nullptr, t->error);
  SetEvent(t->ready);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    if (m.message == WM_APP && m.hwnd == nullptr) {
      SetFocus(reinterpret_cast<HWND>(m.lParam));  // the runner asks for the focus here
      SetEvent(reinterpret_cast<HANDLE>(m.wParam));
      continue;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return 0;
}

class WindowsDesktop : public DesktopDriver {
 public:
  // The keyboard is shared by every program of the desktop, and its state outlives a
  // run: a session starts, as on the simulated desktop, with no key down and Num Lock,
  // Caps Lock and Scroll Lock off.
  WindowsDesktop() {
    ReleaseKeysThatAreDown();
    for (uint32_t vk : {VK_NUMLOCK, VK_CAPITAL, VK_SCROLL}) SetToggled(vk, false);
  }

  // Keys left down are let go (a plug-in whose keystrokes are still held keeps its
  // hooks until then), and the windows go.
  ~WindowsDesktop() override {
    ReleaseKeysThatAreDown();
    for (const auto& [w, thread] : otherThreads_) PostThreadMessageA(thread.id, WM_QUIT, 0, 0);
    for (const auto& [w, thread] : otherThreads_) {
      WaitForSingleObject(thread.handle, 5000);
      CloseHandle(thread.handle);
    }
    for (uint32_t w : windows_) {
      if (::IsWindow(Hwnd(w)) && GetWindowThreadProcessId(Hwnd(w), nullptr) == GetCurrentThreadId()) {
        DestroyWindow(Hwnd(w));
      }
    }
    PumpOwnMessages();
    Locked lock;
    gReceived.clear();
    // A session starts with none of the runner's classes, as on the simulated desktop.
    for (const std::string& name : gRegistered) UnregisterClassA(name.c_str(), GetModuleHandleA(nullptr));
    gRegistered.clear();
  }

  uint32_t NewWindow(const std::string& className, uint32_t style, uint32_t parent, std::string& error) override {
    if (parent != 0 && !IsWindow(parent)) {
      error = "no window " + std::to_string(parent);
      return 0;
    }
    HWND w = MakeWindow(className, style, reinterpret_cast<HWND>(static_cast<uintptr_t>(parent)), error);
    if (w == nullptr) return 0;
    windows_.insert(Handle(w));
    if (ownWindow_ == nullptr) ownWindow_ = w;
    return Handle(w);
  }

  uint32_t NewOtherWindow(const std::string& className, uint32_t style, std::string& error) override {
    OtherThread t;
    t.className = className;
    t.style = style;
    t.ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, RunOtherThread, &t, 0, &id);
    if (thread == nullptr) {
      CloseHandle(t.ready);
      error = "cannot start a thread (error " + std::to_string(GetLastError()) + ")";
      return 0;
    }
    WaitForSingleObject(t.ready, INFINITE);
    CloseHandle(t.ready);
    if (t.window == nullptr) {
      WaitForSingleObject(thread, 5000);
      CloseHandle(thread);
      error = t.error;
      return 0;
    }
    windows_.insert(Handle(t.window));
    otherThreads_[Handle(t.window)] = ThreadOfOther{id, thread};
    return Handle(t.window);
  }

  bool IsWindow(uint32_t window) override { return windows_.count(window) != 0 && ::IsWindow(Hwnd(window)); }

  void SetInstanceProperty(uint32_t window, uint32_t object) override {
    // Two records of two words each, as the host's, against guard pages (kept until
    // exit): the property points at the outer one.
    auto* inner = reinterpret_cast<uint32_t*>(host::GuardedAlloc(8));
    auto* outer = reinterpret_cast<uint32_t*>(host::GuardedAlloc(8));
    inner[0] = 0x1AB0C7E5;
    inner[1] = object;
    outer[0] = 0x2AB0C7E5;
    outer[1] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(inner));
    SetPropA(Hwnd(window), "RBInstance", outer);
  }

  void Focus(uint32_t window) override {
    if (window == 0) {
      SetFocus(nullptr);
    } else {
      HWND w = Hwnd(window);
      HWND top = GetAncestor(w, GA_ROOT);
      if (!IsWindowVisible(top)) ShowWindow(top, SW_SHOWNA);
      SetForegroundWindow(top);
      auto other = otherThreads_.find(Handle(top));
      if (other == otherThreads_.end()) {
        SetActiveWindow(top);
        SetFocus(w);
      } else {
        // The focus is a thread's own: that thread sets it.
        HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        PostThreadMessageA(other->second.id, WM_APP, reinterpret_cast<WPARAM>(done), reinterpret_cast<LPARAM>(w));
        WaitForSingleObject(done, 5000);
        CloseHandle(done);
      }
    }
    // The runner retrieves a message of its own, as a running program keeps doing.
    if (ownWindow_ != nullptr) {
      PostMessageA(ownWindow_, WM_NULL, 0, 0);
      PumpOwnMessages();
    }
  }

  void Key(uint32_t vk, bool down) override { Send(vk, MapVirtualKeyA(vk, MAPVK_VK_TO_VSC), IsExtendedKey(vk), down); }

  void KeypadKey(int digit, bool down) override {
    // Scan codes of the keypad's digits 0-9, and what each sends without Num Lock.
    static constexpr uint8_t kScan[] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    static constexpr uint8_t kNavigation[] = {VK_INSERT, VK_END,   VK_DOWN, VK_NEXT, VK_LEFT,
                                              VK_CLEAR,  VK_RIGHT, VK_HOME, VK_UP,   VK_PRIOR};
    PumpOwnMessages();
    const bool numLock = (GetKeyState(VK_NUMLOCK) & 1) != 0;
    Send(numLock ? VK_NUMPAD0 + digit : kNavigation[digit], kScan[digit], false, down);
  }

  void Send(uint32_t vk, uint32_t scan, bool extended, bool down) {
    const HWND foreground = GetForegroundWindow();
    const DWORD foregroundThread = GetWindowThreadProcessId(foreground, nullptr);
    size_t receivedBefore;
    {
      Locked lock;
      receivedBefore = gReceived.size();
    }
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = static_cast<WORD>(vk);
    input.ki.wScan = static_cast<WORD>(scan);
    input.ki.dwFlags = (down ? 0 : KEYEVENTF_KEYUP) | (extended ? KEYEVENTF_EXTENDEDKEY : 0);
    SendInput(1, &input, sizeof input);
    if (foregroundThread == GetCurrentThreadId()) {
      // The key message reaches this thread's queue; take it (and what came with it).
      MsgWaitForMultipleObjectsEx(0, nullptr, 1000, QS_KEY, MWMO_INPUTAVAILABLE);
      PumpOwnMessages();
    } else if (windows_.count(Handle(foreground))) {
      // Another thread of the runner takes it: wait until one of its windows has it.
      for (int waited = 0; waited < 1000; ++waited) {
        {
          Locked lock;
          if (gReceived.size() > receivedBefore) break;
        }
        Sleep(1);
      }
      PumpOwnMessages();
    } else {
      // Another program, or nobody, takes it: nothing of the runner's will log it, so
      // wait only until the system has taken it (the keyboard's state shows it).
      for (int waited = 0; waited < 1000 && ((GetAsyncKeyState(static_cast<int>(vk)) & 0x8000) != 0) != down;
           ++waited) {
        Sleep(1);
      }
      PumpOwnMessages();
    }
  }

  void SetToggled(uint32_t vk, bool on) override {
    PumpOwnMessages();
    if (((GetKeyState(static_cast<int>(vk)) & 1) != 0) == on) return;
    Key(vk, true);
    Key(vk, false);
  }

  uint32_t Style(uint32_t window) override { return static_cast<uint32_t>(GetWindowLongA(Hwnd(window), GWL_STYLE)); }

  std::vector<uint32_t> ZOrder(uint32_t window) override {
    std::vector<uint32_t> out;
    for (HWND w = GetTopWindow(Hwnd(window)); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
      // The desktop's top-level windows are every program's: only the runner's count.
      if (window != 0 || windows_.count(Handle(w))) out.push_back(Handle(w));
    }
    return out;
  }

  uint32_t Parent(uint32_t window) override { return Handle(GetParent(Hwnd(window))); }

  std::string ClassName(uint32_t window) override {
    char name[256];
    return std::string(name, static_cast<size_t>(GetClassNameA(Hwnd(window), name, sizeof name)));
  }
  uint32_t FocusWindow() override { return Handle(GetFocus()); }
  uint32_t ActiveWindow() override { return Handle(GetActiveWindow()); }
  uint32_t ForegroundWindow() override { return Handle(GetForegroundWindow()); }
  int16_t KeyState(uint32_t vk) override { return GetKeyState(static_cast<int>(vk)); }
  void KeyboardState(uint8_t state[256]) override { GetKeyboardState(state); }

  int Translate(uint32_t vk, const uint8_t state[256], uint16_t chars[2]) override {
    return ToAscii(vk, MapVirtualKeyA(vk, MAPVK_VK_TO_VSC), state, chars, 0);
  }

  std::vector<KeyMessage> TakeReceived(uint32_t window) override {
    PumpOwnMessages();
    Locked lock;
    std::vector<KeyMessage> out;
    std::vector<std::pair<HWND, KeyMessage>> rest;
    for (const auto& [w, m] : gReceived) {
      if (Handle(w) == window) {
        out.push_back(m);
      } else {
        rest.push_back({w, m});
      }
    }
    gReceived.swap(rest);
    return out;
  }

 private:
  struct ThreadOfOther {
    DWORD id;
    HANDLE handle;
  };

  void ReleaseKeysThatAreDown() {
    for (uint32_t vk = 8; vk < 255; ++vk) {
      if (GetAsyncKeyState(static_cast<int>(vk)) & 0x8000) Key(vk, false);
    }
  }

  static uint32_t Handle(HWND w) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(w)); }
  static HWND Hwnd(uint32_t w) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(w)); }

  void PumpOwnMessages() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }

  std::set<uint32_t> windows_;                // every window the runner made
  std::map<uint32_t, ThreadOfOther> otherThreads_;  // windows of other applications: their threads
  HWND ownWindow_ = nullptr;
};

}  // namespace

std::unique_ptr<DesktopDriver> MakeDesktopDriver() { return std::make_unique<WindowsDesktop>(); }

}  // namespace plughost

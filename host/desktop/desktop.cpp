#include "host/desktop/desktop.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/desktop/us_layout.h"
#include "host/foreign_call.h"
#include "host/guard_alloc.h"
#include "host/host.h"

namespace host::desktop {
namespace {

Desktop* gCurrent = nullptr;

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%x", v);
  return buf;
}

bool IsKeyMessage(uint32_t message) { return message >= WM_KEYDOWN && message <= 0x0108; }

bool SameClass(const std::string& a, const std::string& b) { return SameName(a, b); }

// The left or right key of a modifier key going down or up (0 for other keys): the
// right Shift has its own scan code, the right Control and Alt are extended keys.
uint32_t SideOf(uint32_t vk, uint32_t scan, bool extended) {
  switch (vk) {
    case VK_SHIFT: return scan == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL: return extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU: return extended ? VK_RMENU : VK_LMENU;
    default: return 0;
  }
}

// The key a left or right modifier key is sent as; other keys are their own.
uint32_t PlainKey(uint32_t vk) {
  switch (vk) {
    case VK_LSHIFT: case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL: case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU: case VK_RMENU: return VK_MENU;
    default: return vk;
  }
}

// A key of a key-state array going down or up: a fresh press sets the down bit and
// flips the toggle bit (every key has one), a repeat keeps it down, a release clears it.
void TakeKey(uint8_t& key, bool down, bool fresh) {
  if (down && fresh) key = static_cast<uint8_t>(0x80 | ((key & 1) ^ 1));
  if (down) key |= 0x80;
  if (!down) key &= 0x01;
}

}  // namespace

Desktop::Desktop() : previous_(gCurrent) {
  gCurrent = this;
  threads_[kMainThread];
}

Desktop::~Desktop() {
  for (uint8_t* r : records_) GuardedFree(r);
  gCurrent = previous_;
}

Desktop* Desktop::Current() { return gCurrent; }

void Desktop::Complain(const std::string& what) {
  if (Host* host = Host::Current()) {
    host->ledger().Complain("desktop: " + what);
  } else {
    complaints_.push_back(what);
  }
}

int Desktop::Calls(const std::string& function) const {
  auto it = calls_.find(function);
  return it == calls_.end() ? 0 : it->second;
}

// ---------------------------------------------------------------- windows

Hwnd Desktop::CreateWindow(const std::string& className, uint32_t style, Hwnd parent, ThreadId thread) {
  if ((style & WS_CHILD) && parent == 0) return 0;  // no top-level window has WS_CHILD
  const bool child = IsChildStyle(style);
  Window w;
  w.hwnd = nextHwnd_;
  nextHwnd_ += 0x10;
  // Class names ignore case: a window is of the class first made with any spelling of
  // its name, and reports that spelling.
  auto known = std::find_if(classes_.begin(), classes_.end(),
                            [&](const std::string& c) { return SameClass(c, className); });
  if (known == classes_.end()) known = classes_.insert(classes_.end(), className);
  w.className = *known;
  w.style = StyleAsMade(style);
  w.thread = thread;
  if (parent != 0) {
    Window* p = Find(parent, "CreateWindow");
    if (p == nullptr) return 0;
    w.thread = p->thread;
    (child ? w.parent : w.owner) = parent;
  }
  std::vector<Hwnd>& siblings = SiblingsOf(w);
  siblings.insert(MadeAtTheBottom(style) ? siblings.end() : siblings.begin(), w.hwnd);
  threads_[w.thread];
  windows_[w.hwnd] = w;
  return w.hwnd;
}

Desktop::Window* Desktop::Find(Hwnd w, const char* use) {
  auto it = windows_.find(w);
  if (it == windows_.end()) {
    Complain(std::string(use) + ": no window " + Hex(w));
    return nullptr;
  }
  return &it->second;
}

const Desktop::Window* Desktop::Find(Hwnd w) const {
  auto it = windows_.find(w);
  return it == windows_.end() ? nullptr : &it->second;
}

bool Desktop::IsWindow(Hwnd w) const { return Find(w) != nullptr; }

Hwnd Desktop::TopLevelOf(Hwnd w) const {
  for (const Window* win = Find(w); win; win = Find(win->parent)) {
    if (win->parent == 0) return win->hwnd;
  }
  return 0;
}

ThreadId Desktop::ThreadOf(Hwnd w) const {
  const Window* win = Find(w);
  return win ? win->thread : 0;
}

void Desktop::BringToTop(Hwnd w) {
  Window* win = Find(w, "BringToTop");
  if (win == nullptr) return;
  std::vector<Hwnd>& siblings = SiblingsOf(*win);
  siblings.erase(std::find(siblings.begin(), siblings.end(), w));
  siblings.insert(siblings.begin(), w);
}

void Desktop::Show(Hwnd w) {
  if (Window* win = Find(w, "Show")) win->style |= WS_VISIBLE;
}

bool Desktop::Owns(Hwnd owner, Hwnd w) const {
  for (const Window* win = Find(w); win && win->owner; win = Find(win->owner)) {
    if (win->owner == owner) return true;
  }
  return false;
}

void Desktop::Raise(Hwnd top) {
  std::vector<Hwnd> raised, rest;
  for (Hwnd w : topLevel_) (Owns(top, w) ? raised : rest).push_back(w);
  raised.push_back(top);
  rest.erase(std::find(rest.begin(), rest.end(), top));
  raised.insert(raised.end(), rest.begin(), rest.end());
  topLevel_ = raised;
}

int32_t Desktop::UserData(Hwnd w) const {
  const Window* win = Find(w);
  return win ? win->userData : 0;
}

void Desktop::SetUserData(Hwnd w, int32_t value) {
  if (Window* win = Find(w, "SetUserData")) win->userData = value;
}

void Desktop::SetProp(Hwnd w, const std::string& name, uint32_t value) {
  if (Window* win = Find(w, "SetProp")) win->props[name] = value;
}

void Desktop::SetInstanceProperty(Hwnd w, uint32_t object) {
  // Each record is two words against a guard page: reading past them faults.
  auto* inner = reinterpret_cast<uint32_t*>(GuardedAlloc(8));
  auto* outer = reinterpret_cast<uint32_t*>(GuardedAlloc(8));
  records_.push_back(reinterpret_cast<uint8_t*>(inner));
  records_.push_back(reinterpret_cast<uint8_t*>(outer));
  inner[0] = 0x1AB0C7E5;
  inner[1] = object;
  outer[0] = 0x2AB0C7E5;
  outer[1] = reinterpret_cast<uint32_t>(inner);
  SetProp(w, "RBInstance", reinterpret_cast<uint32_t>(outer));
}

void Desktop::SetMdiActive(Hwnd client, Hwnd child) {
  if (Window* win = Find(client, "SetMdiActive")) win->mdiActive = child;
}

// ---------------------------------------------------------------- focus

void Desktop::Activate(Hwnd topLevel) {
  const Hwnd top = TopLevelOf(topLevel);
  if (top == 0) {
    Complain("Activate: no window " + Hex(topLevel));
    return;
  }
  const ThreadId thread = ThreadOf(top);
  const ThreadId before = foreground_ ? ThreadOf(foreground_) : 0;
  if (before != 0 && before != thread) {
    threads_[before].active = 0;
    threads_[before].focus = 0;
  }
  Thread& t = threads_[thread];
  if (before != thread) {
    // Coming to the foreground, the thread learns the keyboard's real state.
    for (int vk = 0; vk < 256; ++vk) t.keys[vk] = physical_[vk];
  }
  foreground_ = top;
  t.active = top;
  Raise(top);
  if (t.focus != 0 && TopLevelOf(t.focus) != top) t.focus = 0;
}

void Desktop::SetFocus(Hwnd w) {
  Activate(w);
  if (IsWindow(w)) threads_[ThreadOf(w)].focus = w;
}

void Desktop::ClearFocus(ThreadId thread) { threads_[thread].focus = 0; }

// ---------------------------------------------------------------- the keyboard

void Desktop::SetToggled(uint32_t vk, bool on) {
  vk &= 0xFF;
  physical_[vk] = static_cast<uint8_t>((physical_[vk] & 0x80) | (on ? 1 : 0));
  for (auto& [id, t] : threads_) t.keys[vk] = static_cast<uint8_t>((t.keys[vk] & 0x80) | (on ? 1 : 0));
}

void Desktop::KeyEvent(uint32_t vk, uint32_t scan, bool extended, bool down) {
  vk = PlainKey(vk & 0xFF);
  const bool wasDown = (physical_[vk] & 0x80) != 0;
  TakeKey(physical_[vk], down, !wasDown);
  if (const uint32_t side = SideOf(vk, scan, extended)) TakeKey(physical_[side], down, !(physical_[side] & 0x80));
  if (foreground_ == 0) return;  // nobody receives keys
  const ThreadId thread = ThreadOf(foreground_);
  Thread& t = threads_[thread];
  const bool alt = (physical_[VK_MENU] & 0x80) != 0, control = (physical_[VK_CONTROL] & 0x80) != 0;
  // System keys: any key with Alt held (and not Control), F10, and every key when no
  // window has the focus. Alt itself goes down as a system key unless Control is held,
  // and comes up as one only if no other key came between (that release is what opens
  // a window's menu); after Alt+key it comes up as a plain key.
  bool system;
  if (vk == VK_MENU) {
    system = down ? !control : altAlone_;
    altAlone_ = down && !control;
  } else {
    system = (alt && !control) || vk == VK_F10;
    if (system) altAlone_ = false;
  }
  system = system || t.focus == 0;
  uint32_t flags = 1 | (scan & 0xFF) << 16;
  if (extended) flags |= 1u << 24;
  if (alt) flags |= 1u << 29;
  if (wasDown) flags |= 1u << 30;
  if (!down) flags |= 1u << 31;
  Msg m{};
  m.hwnd = t.focus ? t.focus : t.active;
  m.message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  m.wParam = vk;
  m.lParam = static_cast<int32_t>(flags);
  m.time = ++time_;
  t.queue.push_back(m);
}

void Desktop::Press(uint32_t vk) { KeyEvent(vk, ScanCodeOf(vk & 0xFF), IsExtendedKey(vk & 0xFF), true); }
void Desktop::Release(uint32_t vk) { KeyEvent(vk, ScanCodeOf(vk & 0xFF), IsExtendedKey(vk & 0xFF), false); }

void Desktop::PressKeypad(int digit) {
  const uint32_t vk = KeypadVirtualKey(digit, physical_[VK_NUMLOCK] & 1);
  KeyEvent(vk, ScanCodeOf(0x60 + static_cast<uint32_t>(digit)), false, true);
}

void Desktop::ReleaseKeypad(int digit) {
  const uint32_t vk = KeypadVirtualKey(digit, physical_[VK_NUMLOCK] & 1);
  KeyEvent(vk, ScanCodeOf(0x60 + static_cast<uint32_t>(digit)), false, false);
}

// ---------------------------------------------------------------- messages

void Desktop::Post(Hwnd w, uint32_t message, uint32_t wParam, int32_t lParam) {
  Window* win = Find(w, "Post");
  if (win == nullptr) return;
  threads_[win->thread].queue.push_back(Msg{w, message, wParam, lParam, ++time_, 0, 0});
}

void Desktop::Retrieve(ThreadId thread, bool remove) {
  Thread& t = threads_[thread];
  Msg m = t.queue.front();
  if (remove) t.queue.pop_front();
  if (IsKeyMessage(m.message)) {
    // The thread's key state follows the key messages it takes from its queue, those
    // a hook discards included.
    auto takeKeyState = [&t, &m] {
      const uint32_t vk = m.wParam & 0xFF;
      const bool down = (m.lParam & (1 << 31)) == 0, fresh = (m.lParam & (1 << 30)) == 0;
      TakeKey(t.keys[vk], down, fresh);
      const uint32_t side = SideOf(vk, (static_cast<uint32_t>(m.lParam) >> 16) & 0xFF, (m.lParam & (1 << 24)) != 0);
      if (side != 0) TakeKey(t.keys[side], down, !(t.keys[side] & 0x80));
    };
    if (remove) takeKeyState();
    if (RunChain(hooks_.end(), WH_KEYBOARD, thread, remove ? HC_ACTION : HC_NOREMOVE, m.wParam, m.lParam) != 0) {
      if (!remove) {
        t.queue.pop_front();
        takeKeyState();
      }
      discarded_.push_back(m);
      return;
    }
  }
  RunChain(hooks_.end(), WH_GETMESSAGE, thread, HC_ACTION, remove ? PM_REMOVE : PM_NOREMOVE,
           static_cast<int32_t>(reinterpret_cast<uintptr_t>(&m)));
  if (remove && IsWindow(m.hwnd)) delivered_.push_back(Delivered{m.hwnd, m.message, m.wParam, m.lParam, false});
}

size_t Desktop::Pump(ThreadId thread) {
  const ThreadId saved = currentThread_;
  currentThread_ = thread;
  size_t n = 0;
  while (!threads_[thread].queue.empty()) {
    Retrieve(thread, true);
    ++n;
  }
  currentThread_ = saved;
  return n;
}

bool Desktop::Peek(ThreadId thread) {
  if (threads_[thread].queue.empty()) return false;
  const ThreadId saved = currentThread_;
  currentThread_ = thread;
  Retrieve(thread, false);
  currentThread_ = saved;
  return true;
}

std::vector<Delivered> Desktop::DeliveredTo(Hwnd w) const {
  std::vector<Delivered> out;
  for (const Delivered& d : delivered_) {
    if (d.hwnd == w) out.push_back(d);
  }
  return out;
}

// ---------------------------------------------------------------- hooks

int Desktop::HookCount(int type, ThreadId thread) const {
  int n = 0;
  for (const Hook& h : hooks_) n += h.live && h.type == type && h.thread == thread;
  return n;
}

uint32_t Desktop::SetWindowsHookEx(int type, uint32_t proc, uint32_t module, ThreadId thread) {
  if (proc == 0) {
    Complain("SetWindowsHookExA without a procedure");
    return 0;
  }
  if (thread == 0) {
    // A global hook needs the module of its procedure; none is expected of a plug-in.
    Complain("SetWindowsHookExA for every thread (module " + Hex(module) + ")");
    return 0;
  }
  if (threads_.find(thread) == threads_.end()) return 0;  // no such thread
  if (failInstalls_ > 0) {
    --failInstalls_;
    return 0;
  }
  const uint32_t handle = nextHook_++;
  hooks_.push_front(Hook{handle, type, thread, proc, true});
  return handle;
}

int32_t Desktop::UnhookWindowsHookEx(uint32_t hook) {
  for (Hook& h : hooks_) {
    if (h.handle == hook && h.live) {
      h.live = false;
      Compact();
      return 1;
    }
  }
  Complain("UnhookWindowsHookEx of a hook that is not installed: " + Hex(hook));
  return 0;
}

void Desktop::Compact() {
  if (!walks_.empty()) return;  // a chain is being walked: keep the nodes it stands on
  hooks_.remove_if([](const Hook& h) { return !h.live; });
}

int32_t Desktop::RunChain(std::list<Hook>::iterator from, int type, ThreadId thread, int code, uint32_t wParam,
                          int32_t lParam) {
  auto it = from == hooks_.end() ? hooks_.begin() : std::next(from);
  while (it != hooks_.end() && !(it->live && it->type == type && it->thread == thread)) ++it;
  if (it == hooks_.end()) return 0;
  walks_.push_back(Walk{it});
  const uint32_t proc = it->proc;
  const int32_t result =
      static_cast<int32_t>(CallForeign32(proc, static_cast<uint32_t>(code), wParam, static_cast<uint32_t>(lParam)));
  walks_.pop_back();
  Compact();
  return result;
}

int32_t Desktop::CallNextHookEx(uint32_t hook, int code, uint32_t wParam, int32_t lParam) {
  if (walks_.empty()) {
    Complain("CallNextHookEx outside a hook procedure");
    return 0;
  }
  const Walk walk = walks_.back();
  // Windows ignores the handle; a handle that is neither the running hook's own (it may
  // have removed itself) nor a live hook of this chain means the caller has lost track
  // of its hooks.
  bool known = hook == walk.at->handle;
  for (const Hook& h : hooks_) known |= h.handle == hook && h.live && h.type == walk.at->type;
  if (!known) Complain("CallNextHookEx with a handle that is not a live hook of this chain: " + Hex(hook));
  return RunChain(walk.at, walk.at->type, walk.at->thread, code, wParam, lParam);
}

// ---------------------------------------------------------------- keyboard queries

int16_t Desktop::GetKeyState(int vk) {
  const uint8_t key = threads_[currentThread_].keys[vk & 0xFF];
  return static_cast<int16_t>(((key & 0x80) ? 0xFF80 : 0) | (key & 0x01));
}

int32_t Desktop::GetKeyboardState(uint8_t* state) {
  std::memcpy(state, threads_[currentThread_].keys, 256);
  return 1;
}

int32_t Desktop::ToAscii(uint32_t vk, uint32_t scan, const uint8_t* state, uint16_t* chars, uint32_t flags) {
  if (flags != 0 && flags != 1) Complain("ToAscii with flags " + Hex(flags));
  if ((scan & 0x8000) != 0) return 0;  // a key going up translates to nothing
  if (ScanCodeOf(vk & 0xFF) != 0 && (scan & 0xFF) != ScanCodeOf(vk & 0xFF)) {
    Complain("ToAscii: scan code " + Hex(scan) + " does not belong to key " + Hex(vk));
  }
  return TranslateKey(vk, state, chars, threads_[currentThread_].pendingDead);
}

uint32_t Desktop::MapVirtualKey(uint32_t code, uint32_t mapType) {
  switch (mapType) {
    case 0: return ScanCodeOf(code & 0xFF);
    case 1: return VirtualKeyOfScanCode(code & 0xFF);
    case 2: return CharOfVirtualKey(code & 0xFF);
    default: return 0;
  }
}

// ---------------------------------------------------------------- window queries

Hwnd Desktop::GetFocus() { return threads_[currentThread_].focus; }

Hwnd Desktop::GetActiveWindow() { return threads_[currentThread_].active; }

Hwnd Desktop::GetTopWindow(Hwnd w) {
  if (w == 0) return topLevel_.empty() ? 0 : topLevel_.front();
  Window* win = Find(w, "GetTopWindow");
  return win && !win->children.empty() ? win->children.front() : 0;
}

Hwnd Desktop::GetNextWindow(Hwnd w) {
  Window* win = Find(w, "GetWindow");
  if (win == nullptr) return 0;
  const std::vector<Hwnd>& siblings = SiblingsOf(*win);
  auto it = std::find(siblings.begin(), siblings.end(), w);
  return it == siblings.end() || std::next(it) == siblings.end() ? 0 : *std::next(it);
}

Hwnd Desktop::GetParent(Hwnd w) {
  Window* win = Find(w, "GetParent");
  if (win == nullptr) return 0;
  // A pop-up's owner (WS_CHILD or not); a child's parent; nothing for other windows.
  return (win->style & WS_POPUP) ? win->owner : (win->style & WS_CHILD) ? win->parent : 0;
}

int32_t Desktop::GetWindowLong(Hwnd w, int index) {
  Window* win = Find(w, "GetWindowLongA");
  if (win == nullptr) return 0;
  switch (index) {
    case GWL_STYLE: return static_cast<int32_t>(win->style);
    case GWL_EXSTYLE: return 0;
    case GWL_ID: return win->id;
    case GWL_USERDATA: return win->userData;
    default:
      Complain("GetWindowLongA with index " + std::to_string(index));
      return 0;
  }
}

int32_t Desktop::SetWindowLong(Hwnd w, int index, int32_t value) {
  Window* win = Find(w, "SetWindowLongA");
  if (win == nullptr) return 0;
  int32_t old = 0;
  switch (index) {
    case GWL_STYLE:
      old = static_cast<int32_t>(win->style);
      win->style = static_cast<uint32_t>(value);
      break;
    case GWL_USERDATA:
      old = win->userData;
      win->userData = value;
      break;
    default:
      Complain("SetWindowLongA with index " + std::to_string(index));
  }
  return old;
}

int32_t Desktop::GetClassName(Hwnd w, char* buffer, int size) {
  Window* win = Find(w, "GetClassNameA");
  if (win == nullptr || size <= 0) return 0;
  const int n = std::min(static_cast<int>(win->className.size()), size - 1);
  std::memcpy(buffer, win->className.data(), static_cast<size_t>(n));
  buffer[n] = 0;
  return n;
}

int32_t Desktop::SendMessage(Hwnd w, uint32_t message, uint32_t wParam, int32_t lParam) {
  Window* win = Find(w, "SendMessageA");
  if (win == nullptr) return 0;
  delivered_.push_back(Delivered{w, message, wParam, lParam, true});
  if (message == WM_MDIGETACTIVE && SameClass(win->className, "MDICLIENT")) {
    if (lParam != 0) *reinterpret_cast<int32_t*>(static_cast<uintptr_t>(lParam)) = 0;  // not maximised
    return static_cast<int32_t>(win->mdiActive);
  }
  return 0;
}

uint32_t Desktop::GetProp(Hwnd w, const char* name) {
  Window* win = Find(w, "GetPropA");
  if (win == nullptr) return 0;
  if (reinterpret_cast<uintptr_t>(name) < 0x10000) return 0;  // an atom: none are registered here
  auto it = win->props.find(name);
  return it == win->props.end() ? 0 : it->second;
}

}  // namespace host::desktop

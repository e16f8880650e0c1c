#include "tests/inputtap/fake_world.h"

#include <cstring>
#include <strings.h>

#include "host/desktop/window_rules.h"

namespace fake {

World* World::current = nullptr;

uint32_t ScanCode(uint32_t vk) { return ((vk & 0xFF) * 7 + 3) & 0xFF; }

namespace {

World& W() { return *World::current; }

// --- host services ---
KeystrokeData* NewKeystrokeObject() {
  if (W().failNewKeystroke) return nullptr;
  Object* o = W().NewObject("keystroke");
  o->isKeystroke = true;
  InitKeystroke(&o->data, o);
  return &o->data;
}
void LockObject(ObjectRef o) { W().Lock(World::Of(o)); }
void UnlockObject(ObjectRef o) { W().Unlock(World::Of(o)); }

// --- hooks ---
HookHandle SetHook(int kind, HookProc proc) {
  const bool expected = (kind == kHookKeyboard && proc == &KeyboardHookProc) ||
                        (kind == kHookGetMessage && proc == &MessageHookProc);
  if (!expected) W().errors.push_back("hook installed with the wrong procedure");
  if (W().failHookInstalls > 0) {
    --W().failHookInstalls;
    return nullptr;
  }
  W().hooks.push_back({kind, true});
  return reinterpret_cast<HookHandle>(W().hooks.size());
}

Hook* FindHook(HookHandle h) {
  const size_t i = reinterpret_cast<size_t>(h);
  return i >= 1 && i <= W().hooks.size() ? &W().hooks[i - 1] : nullptr;
}

void Unhook(HookHandle h) {
  Hook* hook = FindHook(h);
  if (hook == nullptr || !hook->installed) {
    W().errors.push_back("unhook of a hook that is not installed");
    return;
  }
  hook->installed = false;
}

intptr_t CallNext(HookHandle h, int, uintptr_t, intptr_t) {
  Hook* hook = FindHook(h);
  if (hook == nullptr || !hook->installed) W().errors.push_back("CallNextHookEx with a hook that is not installed");
  ++W().callNextCount;
  return W().nextHookResult;
}

// --- keyboard ---
int16_t KeyState(uint32_t vk) { return W().down.count(vk) ? static_cast<int16_t>(0xFF80) : 0; }

void KeyboardState(uint8_t state[256]) {
  std::memset(state, 0, 256);
  for (uint32_t vk : W().down) state[vk & 0xFF] = 0x80;
}

// A small layout: letters (Shift for capitals, Control for control characters),
// digits (Shift for the US symbols), keypad digits (without Shift or Control), space, and one dead key (0xC0, the
// grave accent; the tilde with Shift) that combines with e into 0xE8 and gives itself
// with space.
int ToAscii(uint32_t vk, uint32_t scan, const uint8_t state[256], uint16_t chars[2]) {
  if (scan != ScanCode(vk)) W().errors.push_back("ToAscii given the wrong scan code for key " + std::to_string(vk));
  const bool shift = state[0x10] & 0x80, control = state[0x11] & 0x80;
  uint16_t c = 0;
  if (vk >= 'A' && vk <= 'Z') {
    c = control ? static_cast<uint16_t>(vk - 'A' + 1) : static_cast<uint16_t>(shift ? vk : vk + 32);
  } else if (vk >= '0' && vk <= '9') {
    c = static_cast<uint16_t>(shift ? ")!@#$%^&*("[vk - '0'] : vk);
  } else if (vk == ' ' || vk == 0x0D || vk == 0x08 || vk == 0x1B) {
    c = static_cast<uint16_t>(vk);  // Enter, Backspace and Esc give control characters
  } else if (vk == 0xC0 && shift) {
    c = '~';
  } else if (vk >= 0x60 && vk <= 0x69) {
    if (!shift && !control) c = static_cast<uint16_t>('0' + vk - 0x60);  // the keypad's digits: no modifier
  } else if (vk != 0xC0 && W().layoutChars.count(vk)) {
    c = static_cast<uint16_t>(W().layoutChars[vk] & 0xFF);
  } else if (vk == 0xC0) {
    chars[0] = '`';
    if (W().deadKeyPending) {
      W().deadKeyPending = false;
      chars[1] = '`';
      return 2;
    }
    W().deadKeyPending = true;
    return -1;
  }
  if (c == 0) return 0;
  if (W().deadKeyPending) {
    W().deadKeyPending = false;
    if (c == ' ') c = '`';
    else if (c == 'e') c = 0xE8;
    else {
      chars[0] = '`';
      chars[1] = c;
      return 2;
    }
  }
  chars[0] = c;
  return 1;
}

uint32_t MapKey(uint32_t code, uint32_t mapType) {
  if (mapType == kMapToScanCode) {
    ++W().mapToScanCodeCalls;
    if (W().failScanCodeLookups > 0) {
      --W().failScanCodeLookups;
      return 0;
    }
    return ScanCode(code);
  }
  auto it = W().layoutChars.find(code);
  return it == W().layoutChars.end() ? 0 : it->second;
}

// --- windows ---
Window* Win(WindowHandle w) { return static_cast<Window*>(w); }
WindowHandle Focus() { return W().focus; }
WindowHandle Active() { return W().active; }
WindowHandle TopChild(WindowHandle w) { return Win(w)->children.empty() ? nullptr : Win(w)->children.front(); }
WindowHandle Parent(WindowHandle w) { return Win(w)->parent; }

intptr_t WindowLong(WindowHandle w, int index) {
  if (index == kWindowStyle) return static_cast<int32_t>(Win(w)->style);
  if (index == kWindowUserData) return Win(w)->userData;
  W().errors.push_back("GetWindowLong with index " + std::to_string(index));
  return 0;
}

void SetLong(WindowHandle w, int index, intptr_t value) {
  if (index != kWindowUserData) W().errors.push_back("SetWindowLong with index " + std::to_string(index));
  Win(w)->userData = value;
}

int ClassName(WindowHandle w, char* buffer, int size) {
  if (size <= 0) return 0;
  const std::string& name = Win(w)->className;
  const int n = std::min(static_cast<int>(name.size()), size - 1);
  std::memcpy(buffer, name.data(), static_cast<size_t>(n));
  buffer[n] = 0;
  return n;
}

intptr_t Send(WindowHandle w, uint32_t message, uintptr_t, intptr_t) {
  if (message != kMessageMdiGetActive || strcasecmp(Win(w)->className.c_str(), "MDICLIENT") != 0) {
    W().errors.push_back("unexpected SendMessage");
    return 0;
  }
  return reinterpret_cast<intptr_t>(Win(w)->mdiActive);
}

void* Property(WindowHandle w, const char* name) {
  if (std::strcmp(name, "RBInstance") != 0) W().errors.push_back(std::string("GetProp of ") + name);
  return Win(w)->instanceProperty;
}

const TrackerServices kFakeServices = {
    NewKeystrokeObject, LockObject, UnlockObject, SetHook, Unhook, CallNext, KeyState, KeyboardState, ToAscii, MapKey,
    Focus, Active, TopChild, Parent, WindowLong, SetLong, ClassName, Send, Property,
};

// --- event handlers, as the host would run user code ---
void Raise(const char* kind, ObjectRef manager, Object* target, Object* key, Window* window) {
  World& w = W();
  Object* m = World::Of(manager);
  if (m == nullptr || m->destroyed || m->manager.self != manager) w.errors.push_back(std::string(kind) + " for no manager");
  w.events.push_back({kind, target, key, window, m});
  if (w.duringEvent) w.duringEvent(w, w.events.back());
}

uint32_t OnKeyDown(ObjectRef manager, ObjectRef target, ObjectRef key) {
  Raise("KeyDown", manager, World::Of(target), World::Of(key), nullptr);
  auto it = W().answers.find(World::Of(target));
  return it == W().answers.end() ? 0 : it->second;
}

void OnKeyUp(ObjectRef manager, ObjectRef target, ObjectRef key) {
  Raise("KeyUp", manager, World::Of(target), World::Of(key), nullptr);
}

ObjectRef OnFindWindow(ObjectRef manager, intptr_t window) {
  Window* win = reinterpret_cast<Window*>(window);
  Raise("FindWindow", manager, nullptr, nullptr, win);
  auto it = W().findWindowAnswers.find(win);
  if (it == W().findWindowAnswers.end() || it->second == nullptr) return nullptr;
  W().Lock(it->second);
  return it->second;
}

}  // namespace

World::World() {
  current = this;
  tracker = TrackerState{};
  tracker.services = &kFakeServices;
}

World::~World() {
  tracker = TrackerState{};
  current = nullptr;
}

Object* World::NewObject(const std::string& name) {
  objects_.push_back(Object{});
  objects_.back().name = name;
  return &objects_.back();
}

void World::Lock(Object* o) {
  if (o == nullptr || o->destroyed) {
    errors.push_back("lock of a destroyed or null object");
    return;
  }
  ++o->refs;
}

void World::Unlock(Object* o) {
  if (o == nullptr || o->destroyed || o->refs <= 0) {
    errors.push_back("unlock of a destroyed or null object");
    return;
  }
  if (--o->refs > 0) return;
  o->destroyed = true;
  if (o->isKeystroke) ClearKeystroke(&o->data);
  if (o->manager.self == o) StopManager(&o->manager);
}

int World::LiveKeystrokes() const {
  int n = 0;
  for (const Object& o : objects_) n += o.isKeystroke && !o.destroyed;
  return n;
}

Window* World::NewWindow(const std::string& className, uint32_t style, Window* parent) {
  windows_.push_back(Window{});
  Window* w = &windows_.back();
  w->className = className;
  w->style = style;
  w->parent = parent;
  // Children go to the bottom of their siblings, as Windows places them.
  if (parent) {
    std::vector<Window*>& siblings = parent->children;
    siblings.insert(host::desktop::MadeAtTheBottom(style) ? siblings.end() : siblings.begin(), w);
  }
  return w;
}

void World::SetInstanceProperty(Window* window, Object* object) {
  records_.push_back({nullptr, object});
  void* inner = records_.back().data();
  records_.push_back({nullptr, inner});
  window->instanceProperty = records_.back().data();
}

void World::SetPropertyWithoutInnerRecord(Window* window) {
  records_.push_back({nullptr, nullptr});
  window->instanceProperty = records_.back().data();
}

int World::Installed(int kind) const {
  int n = 0;
  for (const Hook& h : hooks) n += h.kind == kind && h.installed;
  return n;
}

Object* World::NewManager(bool keyDown, bool keyUp, bool findWindow) {
  Object* o = NewObject("manager");
  o->manager = KeyManagerData{o, keyDown ? &OnKeyDown : nullptr, keyUp ? &OnKeyUp : nullptr,
                              findWindow ? &OnFindWindow : nullptr};
  StartManager(&o->manager);
  return o;
}

namespace {
intptr_t KeyFlags(uint32_t vk, bool wasDown, bool up) {
  uint32_t flags = 1 | (ScanCode(vk) << 16);
  if (wasDown) flags |= 1u << 30;
  if (up) flags |= 1u << 31;
  return static_cast<intptr_t>(static_cast<int32_t>(flags));
}
}  // namespace

intptr_t World::Press(uint32_t vk, int code) {
  down.insert(vk);
  return KeyboardHookProc(code, vk, KeyFlags(vk, false, false));
}

intptr_t World::Repeat(uint32_t vk, int code) { return KeyboardHookProc(code, vk, KeyFlags(vk, true, false)); }

intptr_t World::Release(uint32_t vk, int code) {
  down.erase(vk);
  return KeyboardHookProc(code, vk, KeyFlags(vk, true, true));
}

intptr_t World::Retrieve(uint32_t message, uintptr_t peek, int code) {
  RetrievedMessage m{nullptr, message};
  return MessageHookProc(code, peek, reinterpret_cast<intptr_t>(&m));
}

}  // namespace fake

// The builtins that drive the desktop, so that a keyboard plug-in can be tried:
//   NewWindow(className, style [, parent])   a window of the runner's thread (its handle)
//   NewOtherWindow(className, style)         a top-level window of another application
//   SetWindowObject(window, object)          marks the window as standing for the object
//   Focus(window)                            the window gets the focus (0: none)
//   Press(key), Release(key), Tap(key)       a key by name ("A", "F5", "Ctrl") or code
//   Chord("Ctrl+Shift+A")                    presses in order, releases in reverse
//   TypeText("Hi!")                          taps each character's key, Shift as needed
//   SetToggle("NumLock", on)                 Num Lock or Caps Lock on or off
//   Received(window)                         the key messages it got since last asked
//   WS_CHILD, WS_POPUP, WS_VISIBLE, WS_CAPTION, WS_DLGFRAME, WS_BORDER, WS_SYSMENU
//   Same(a, b)                               whether two values are the same object,
//                                            for a handler that answers by its target
// and those that report what the runner's thread is told, to compare desktops:
//   WindowStyle(window)                      its style as the system reports it, by name
//   ZOrder(window)                           its children, top first (0: the top-level windows)
//   ParentWindow(window)                     a child's parent, a pop-up's owner
//   WindowClass(window)                      its class's name, as the system spells it
//   FocusWindow(), ActiveWindow(), ForegroundWindow()
//   KeyState(key), KeyboardState()           the thread's view of the keyboard
//   ToAscii(key, "Shift+CapsLock")           what the key types with those keys down or on
// Every key goes to the foreground window's thread; when that is the runner's, its
// messages are retrieved at once, so the hooks a plug-in installed run (and raise
// its events) before the statement ends.
#include <cstdio>

#include "host/desktop/window_rules.h"
#include "tools/plughost/builtins.h"
#include "tools/plughost/key_names.h"
#include "tools/plughost/outcome.h"

namespace plughost {

using host::Value;

namespace {

// Message numbers of the key messages a window can receive.
constexpr uint32_t kWmKeyDown = 0x0100, kWmKeyUp = 0x0101, kWmSysKeyDown = 0x0104, kWmSysKeyUp = 0x0105;
namespace ws = host::desktop;

struct StyleName {
  uint32_t bits;
  const char* name;
};
// How WindowStyle names a style, in this order; WS_CAPTION is both frame bits.
constexpr StyleName kStyleNames[] = {
    {ws::WS_POPUP, "WS_POPUP"},           {ws::WS_CHILD, "WS_CHILD"},
    {ws::WS_VISIBLE, "WS_VISIBLE"},       {ws::WS_CLIPSIBLINGS, "WS_CLIPSIBLINGS"},
    {ws::WS_CLIPCHILDREN, "WS_CLIPCHILDREN"}, {ws::WS_CAPTION, "WS_CAPTION"},
    {ws::WS_BORDER, "WS_BORDER"},         {ws::WS_DLGFRAME, "WS_DLGFRAME"},
    {ws::WS_SYSMENU, "WS_SYSMENU"},
};
constexpr uint32_t kVkSpace = 0x20, kVkCapsLock = 0x14, kVkNumLock = 0x90, kVkScrollLock = 0x91;

bool IsToggleKey(uint32_t vk) { return vk == kVkCapsLock || vk == kVkNumLock || vk == kVkScrollLock; }

// The bytes a translation produced, as a String's text.
std::string CharactersOf(const uint16_t* chars, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += static_cast<char>(chars[i] & 0xFF);
  return text;
}

uint32_t KeyNamed(const std::string& name, const char* what) {
  uint32_t vk = 0;
  if (!VirtualKeyOfName(name, vk)) {
    throw StatementError(std::string(what) + ": no key is named \"" + name +
                         "\" (A-Z, 0-9, F1-F24, Num0-Num9, Shift, Ctrl, Alt, Enter, Esc, Space, Tab, Left..., "
                         "or a virtual-key code)");
  }
  return vk;
}

}  // namespace

const Builtins::Row Builtins::kKeyboardRows[] = {
    {"NewWindow(className as String, style as Integer) as Integer", &Builtins::NewWindow},
    {"NewWindow(className as String, style as Integer, parent as Integer) as Integer", &Builtins::NewWindow},
    {"NewOtherWindow(className as String, style as Integer) as Integer", &Builtins::NewOtherWindow},
    {"SetWindowObject(window as Integer, object as Object)", &Builtins::SetWindowObject},
    {"Focus(window as Integer)", &Builtins::Focus},
    {"Press(key as String)", &Builtins::Press},
    {"Press(key as Integer)", &Builtins::Press},
    {"Release(key as String)", &Builtins::Release},
    {"Release(key as Integer)", &Builtins::Release},
    {"Tap(key as String)", &Builtins::Tap},
    {"Tap(key as Integer)", &Builtins::Tap},
    {"Chord(keys as String)", &Builtins::Chord},
    {"TypeText(text as String)", &Builtins::TypeText},
    {"SetToggle(key as String, on as Boolean)", &Builtins::SetToggle},
    {"Received(window as Integer) as String", &Builtins::Received},
    {"WS_CHILD() as Integer", &Builtins::StyleConstant<ws::WS_CHILD>},
    {"WS_POPUP() as Integer", &Builtins::StyleConstant<ws::WS_POPUP>},
    {"WS_VISIBLE() as Integer", &Builtins::StyleConstant<ws::WS_VISIBLE>},
    {"WS_CAPTION() as Integer", &Builtins::StyleConstant<ws::WS_CAPTION>},
    {"WS_DLGFRAME() as Integer", &Builtins::StyleConstant<ws::WS_DLGFRAME>},
    {"WS_BORDER() as Integer", &Builtins::StyleConstant<ws::WS_BORDER>},
    {"WS_SYSMENU() as Integer", &Builtins::StyleConstant<ws::WS_SYSMENU>},
    {"Same(a as Object, b as Object) as Boolean", &Builtins::Same},
    {"WindowStyle(window as Integer) as String", &Builtins::WindowStyle},
    {"ZOrder(window as Integer) as String", &Builtins::ZOrder},
    {"ParentWindow(window as Integer) as String", &Builtins::ParentWindow},
    {"WindowClass(window as Integer) as String", &Builtins::WindowClass},
    {"FocusWindow() as String", &Builtins::FocusWindow},
    {"ActiveWindow() as String", &Builtins::ActiveWindow},
    {"ForegroundWindow() as String", &Builtins::ForegroundWindow},
    {"KeyState(key as String) as Integer", &Builtins::KeyState},
    {"KeyState(key as Integer) as Integer", &Builtins::KeyState},
    {"KeyboardState() as String", &Builtins::KeyboardState},
    {"ToAscii(key as String, state as String) as String", &Builtins::ToAscii},
    {"ToAscii(key as Integer, state as String) as String", &Builtins::ToAscii},
    {nullptr, nullptr},
};

template <uint32_t Style>
Value Builtins::StyleConstant(const std::vector<Value>&) {
  return Value::Int(static_cast<int32_t>(Style));
}

void Builtins::CheckKeyboardUnlocked(const char* what) const {
  if (keyboardLocked_) {
    throw StatementError(std::string(what) + " cannot run inside an event handler (it runs while a key message is "
                                             "being retrieved)");
  }
}

uint32_t Builtins::WindowArgument(const Value& v, const char* what) {
  const uint32_t w = v.Bits();
  if (!desktop_.IsWindow(w)) throw StatementError(std::string(what) + ": no window " + std::to_string(v.AsInt()));
  return w;
}

uint32_t Builtins::KeyArgument(const Value& v, const char* what) const {
  if (v.kind() != Value::Kind::Integer) return KeyNamed(v.Text(), what);
  const uint32_t vk = v.Bits();
  if (vk < 1 || vk > 254) {
    throw StatementError(std::string(what) + ": a virtual-key code is 1 to 254, not " + std::to_string(v.AsInt()));
  }
  return vk;
}

void Builtins::KeyStroke(uint32_t vk, bool down) {
  if (vk >= kKeypadDigit) {
    desktop_.KeypadKey(static_cast<int>(vk - kKeypadDigit), down);
  } else {
    desktop_.Key(vk, down);
  }
}

Value Builtins::NewWindow(const std::vector<Value>& args) {
  const uint32_t parent = args.size() > 2 ? WindowArgument(args[2], "NewWindow") : 0;
  // Windows makes no top-level window with WS_CHILD.
  if (parent == 0 && (args[1].Bits() & ws::WS_CHILD)) throw StatementError("NewWindow: a WS_CHILD window needs a parent");
  std::string error;
  const uint32_t w = desktop_.NewWindow(args[0].Text(), args[1].Bits(), parent, error);
  if (w == 0) throw StatementError("NewWindow: " + error);
  return Value::Int(static_cast<int32_t>(w));
}

Value Builtins::NewOtherWindow(const std::vector<Value>& args) {
  std::string error;
  const uint32_t w = desktop_.NewOtherWindow(args[0].Text(), args[1].Bits(), error);
  if (w == 0) throw StatementError("NewOtherWindow: " + error);
  return Value::Int(static_cast<int32_t>(w));
}

Value Builtins::SetWindowObject(const std::vector<Value>& args) {
  const uint32_t w = WindowArgument(args[0], "SetWindowObject");
  // The window keeps its object alive as long as the session runs, as a host window
  // does its own.
  desktop_.SetInstanceProperty(w, args[1].IsNil() ? 0 : args[1].Bits());
  if (args[1].IsNil()) {
    windowObjects_.erase(w);
  } else {
    windowObjects_[w] = args[1];
  }
  return Value();
}

void Builtins::ReleaseWindowObjects() {
  while (!windowObjects_.empty()) {
    Value v = std::move(windowObjects_.begin()->second);
    windowObjects_.erase(windowObjects_.begin());
  }
}

Value Builtins::Focus(const std::vector<Value>& args) {
  CheckKeyboardUnlocked("Focus");
  desktop_.Focus(args[0].Bits() == 0 ? 0 : WindowArgument(args[0], "Focus"));
  return Value();
}

Value Builtins::Press(const std::vector<Value>& args) {
  CheckKeyboardUnlocked("Press");
  KeyStroke(KeyArgument(args[0], "Press"), true);
  return Value();
}

Value Builtins::Release(const std::vector<Value>& args) {
  CheckKeyboardUnlocked("Release");
  KeyStroke(KeyArgument(args[0], "Release"), false);
  return Value();
}

Value Builtins::Tap(const std::vector<Value>& args) {
  CheckKeyboardUnlocked("Tap");
  const uint32_t vk = KeyArgument(args[0], "Tap");
  KeyStroke(vk, true);
  KeyStroke(vk, false);
  return Value();
}

Value Builtins::Chord(const std::vector<Value>& args) {
  CheckKeyboardUnlocked("Chord");
  const std::string text = args[0].Text();
  std::vector<uint32_t> keys;
  size_t start = 0;
  for (;;) {
    const size_t plus = text.find('+', start);
    const std::string name = text.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    keys.push_back(KeyNamed(name, "Chord"));
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  for (uint32_t vk : keys) KeyStroke(vk, true);
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) KeyStroke(*it, false);
  return Value();
}

Value Builtins::TypeText(const std::vector<Value>& args) {
  CheckKeyboardUnlocked("TypeText");
  std::vector<TypedKey> keys;
  char untypable = 0;
  if (!KeysOfText(args[0].Text(), keys, untypable)) {
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02x", static_cast<unsigned char>(untypable));
    throw StatementError("TypeText: no key of a US keyboard types \"" + std::string(text) + "\"");
  }
  for (const TypedKey& k : keys) {
    if (k.shift) KeyStroke(kVkShift, true);
    KeyStroke(k.vk, true);
    KeyStroke(k.vk, false);
    if (k.shift) KeyStroke(kVkShift, false);
  }
  return Value();
}

Value Builtins::SetToggle(const std::vector<Value>& args) {
  CheckKeyboardUnlocked("SetToggle");
  const uint32_t vk = KeyArgument(args[0], "SetToggle");
  if (vk != 0x90 && vk != 0x14 && vk != 0x91) {  // NumLock, CapsLock, ScrollLock
    throw StatementError("SetToggle: only NumLock, CapsLock and ScrollLock have a toggle state");
  }
  desktop_.SetToggled(vk, args[1].AsBool());
  return Value();
}

Value Builtins::Received(const std::vector<Value>& args) {
  const uint32_t w = WindowArgument(args[0], "Received");
  std::string text;
  for (const KeyMessage& m : desktop_.TakeReceived(w)) {
    const char* kind = m.message == kWmKeyDown     ? "down "
                       : m.message == kWmKeyUp     ? "up "
                       : m.message == kWmSysKeyDown ? "sysdown "
                       : m.message == kWmSysKeyUp   ? "sysup "
                                                    : "message ";
    text += (text.empty() ? "" : ", ") + std::string(kind) + NameOfVirtualKey(m.vk);
  }
  return host_.NewString(text);
}

Value Builtins::Same(const std::vector<Value>& args) { return Value::Bool(args[0].obj() == args[1].obj()); }

std::string Builtins::WindowName(uint32_t window) {
  if (window == 0) return "none";
  if (!desktop_.IsWindow(window)) return "another window";
  const std::string name = windowName_ ? windowName_(window) : "";
  return name.empty() ? "a window without a variable" : name;
}

// The style's bits by name ("WS_POPUP + WS_VISIBLE"), any others as one &h number.
Value Builtins::WindowStyle(const std::vector<Value>& args) {
  uint32_t style = desktop_.Style(WindowArgument(args[0], "WindowStyle"));
  std::string text;
  for (const StyleName& s : kStyleNames) {
    if ((style & s.bits) != s.bits) continue;
    text += (text.empty() ? "" : " + ") + std::string(s.name);
    style &= ~s.bits;
  }
  if (style != 0 || text.empty()) {
    char rest[16];
    std::snprintf(rest, sizeof rest, "&h%08X", style);
    text += (text.empty() ? "" : " + ") + std::string(rest);
  }
  return host_.NewString(text);
}

Value Builtins::ZOrder(const std::vector<Value>& args) {
  const uint32_t parent = args[0].Bits() == 0 ? 0 : WindowArgument(args[0], "ZOrder");
  std::string text;
  for (uint32_t w : desktop_.ZOrder(parent)) text += (text.empty() ? "" : ", ") + WindowName(w);
  return host_.NewString(text);
}

Value Builtins::ParentWindow(const std::vector<Value>& args) {
  return host_.NewString(WindowName(desktop_.Parent(WindowArgument(args[0], "ParentWindow"))));
}

Value Builtins::WindowClass(const std::vector<Value>& args) {
  return host_.NewString(desktop_.ClassName(WindowArgument(args[0], "WindowClass")));
}

Value Builtins::FocusWindow(const std::vector<Value>&) { return host_.NewString(WindowName(desktop_.FocusWindow())); }
Value Builtins::ActiveWindow(const std::vector<Value>&) { return host_.NewString(WindowName(desktop_.ActiveWindow())); }

Value Builtins::ForegroundWindow(const std::vector<Value>&) {
  return host_.NewString(WindowName(desktop_.ForegroundWindow()));
}

// The key's state with its toggle bit only for the toggle keys: every key has one,
// flipped at each press, but the bit means nothing for the others and a real
// desktop's keys keep theirs from earlier runs.
Value Builtins::KeyState(const std::vector<Value>& args) {
  uint32_t vk = KeyArgument(args[0], "KeyState");
  if (vk >= kKeypadDigit) vk = 0x60 + (vk - kKeypadDigit);  // the keypad digit's own key
  const int16_t state = desktop_.KeyState(vk);
  return Value::Int(IsToggleKey(vk) ? state : state & ~1);
}

// Every key down, and every toggle key on, in key order: "Shift down, NumLock toggled".
Value Builtins::KeyboardState(const std::vector<Value>&) {
  uint8_t state[256] = {};
  desktop_.KeyboardState(state);
  std::string text;
  for (uint32_t vk = 1; vk < 256; ++vk) {
    if (!IsToggleKey(vk)) state[vk] &= static_cast<uint8_t>(~1);
    if (state[vk] == 0) continue;
    text += (text.empty() ? "" : ", ") + NameOfVirtualKey(vk);
    if (state[vk] & 0x80) text += " down";
    if (state[vk] & 0x01) text += " toggled";
    if (state[vk] & 0x7E) text += " " + std::to_string(state[vk]);
  }
  return host_.NewString(text);
}

// The characters a key types with the keys named in `state` down (the toggle keys:
// on), "dead X" for a dead key. The dead key's accent is then typed away with the
// space bar, so that one translation never leaks into the next.
Value Builtins::ToAscii(const std::vector<Value>& args) {
  uint32_t vk = KeyArgument(args[0], "ToAscii");
  if (vk >= kKeypadDigit) vk = 0x60 + (vk - kKeypadDigit);
  uint8_t state[256] = {};
  const std::string names = args[1].Text();
  for (size_t start = 0; start < names.size();) {
    const size_t plus = names.find('+', start);
    const std::string name = names.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    const uint32_t held = KeyNamed(name, "ToAscii");
    state[held & 0xFF] = IsToggleKey(held) ? 0x01 : 0x80;
    start = plus == std::string::npos ? names.size() : plus + 1;
  }
  uint16_t chars[2] = {0, 0};
  const int n = desktop_.Translate(vk, state, chars);
  if (n >= 0) return host_.NewString(CharactersOf(chars, n > 2 ? 2 : n));
  const std::string accent = CharactersOf(chars, 1);
  const uint8_t none[256] = {};
  desktop_.Translate(kVkSpace, none, chars);
  return host_.NewString("dead " + accent);
}

}  // namespace plughost

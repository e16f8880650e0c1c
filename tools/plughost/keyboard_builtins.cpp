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
// Every key goes to the foreground window's thread; when that is the runner's, its
// messages are retrieved at once, so the hooks a plug-in installed run (and raise
// its events) before the statement ends.
#include <cstdio>

#include "tools/plughost/builtins.h"
#include "tools/plughost/key_names.h"
#include "tools/plughost/outcome.h"

namespace plughost {

using host::Value;

namespace {

// Message numbers of the key messages a window can receive.
constexpr uint32_t kWmKeyDown = 0x0100, kWmKeyUp = 0x0101, kWmSysKeyDown = 0x0104, kWmSysKeyUp = 0x0105;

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
    {"WS_CHILD() as Integer", &Builtins::StyleConstant<0x40000000>},
    {"WS_POPUP() as Integer", &Builtins::StyleConstant<0x80000000u>},
    {"WS_VISIBLE() as Integer", &Builtins::StyleConstant<0x10000000>},
    {"WS_CAPTION() as Integer", &Builtins::StyleConstant<0x00C00000>},
    {"WS_DLGFRAME() as Integer", &Builtins::StyleConstant<0x00400000>},
    {"WS_BORDER() as Integer", &Builtins::StyleConstant<0x00800000>},
    {"WS_SYSMENU() as Integer", &Builtins::StyleConstant<0x00080000>},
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

}  // namespace plughost

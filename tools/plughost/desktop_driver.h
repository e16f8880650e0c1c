// What plughost's keyboard builtins do to a desktop: make windows, mark them as the
// host marks its own, move the focus, and press and release keys so that the runner's
// thread retrieves the key messages (and the keyboard hooks a plug-in installed run
// inside that retrieval, raising its events). One implementation drives the stand-in
// host's simulated desktop, another a real Windows desktop (plughost.exe).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plughost {

// A key message a window received: WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN or WM_SYSKEYUP.
struct KeyMessage {
  uint32_t message;
  uint32_t vk;
};

class DesktopDriver {
 public:
  virtual ~DesktopDriver() = default;

  // A new window of the runner's thread, on top of its siblings: a child of `parent`
  // with WS_CHILD in `style`, a top-level window owned by `parent` without it, or a
  // top-level window when `parent` is 0. 0 and `error` if it cannot be made.
  virtual uint32_t NewWindow(const std::string& className, uint32_t style, uint32_t parent, std::string& error) = 0;
  // A top-level window of another application (another thread, with its own focus
  // and its own view of the keyboard); it never reaches the runner's hooks.
  virtual uint32_t NewOtherWindow(const std::string& className, uint32_t style, std::string& error) = 0;
  virtual bool IsWindow(uint32_t window) = 0;
  // The host's mark on its windows: the "RBInstance" property, pointing at a record
  // whose second word points at a record whose second word is `object`.
  virtual void SetInstanceProperty(uint32_t window, uint32_t object) = 0;
  // Brings the window's top-level window to the foreground and gives the window the
  // keyboard focus; 0 leaves the runner's active window without a focus window. Then
  // the runner's thread retrieves its messages, as a running program keeps doing, so a
  // plug-in's message hook runs (and may notice keys released meanwhile).
  virtual void Focus(uint32_t window) = 0;
  // Presses (an auto-repeat if the key is down) or releases a key, then lets the
  // runner's thread retrieve every message it has.
  virtual void Key(uint32_t vk, bool down) = 0;
  // The same for a digit key of the numeric keypad, which sends what Num Lock selects:
  // VK_NUMPAD0-9 when it is on, the key printed below the digit (Ins, End, Down, PgDn,
  // Left, Clear, Right, Home, Up, PgUp) when it is off.
  virtual void KeypadKey(int digit, bool down) = 0;
  // Puts a toggle key (Num Lock, Caps Lock, Scroll Lock) in the given state: presses
  // and releases it if it is not, so the focus window gets both messages; plug-ins do
  // not track these keys, so nothing is raised.
  virtual void SetToggled(uint32_t vk, bool on) = 0;
  // The key messages the window received since the last call, oldest first.
  virtual std::vector<KeyMessage> TakeReceived(uint32_t window) = 0;

  // --- what the runner's thread is told, so that desktops can be compared ---
  // GetWindowLongA(window, GWL_STYLE).
  virtual uint32_t Style(uint32_t window) = 0;
  // The children of `window` from the top of the Z order down; for 0, the top-level
  // windows the runner made (other applications' included), top first.
  virtual std::vector<uint32_t> ZOrder(uint32_t window) = 0;
  // GetParent(window): a child's parent, a pop-up's owner, else 0.
  virtual uint32_t Parent(uint32_t window) = 0;
  // GetClassNameA(window).
  virtual std::string ClassName(uint32_t window) = 0;
  // GetFocus and GetActiveWindow on the runner's thread, and GetForegroundWindow.
  virtual uint32_t FocusWindow() = 0;
  virtual uint32_t ActiveWindow() = 0;
  virtual uint32_t ForegroundWindow() = 0;
  // GetKeyState and GetKeyboardState on the runner's thread.
  virtual int16_t KeyState(uint32_t vk) = 0;
  virtual void KeyboardState(uint8_t state[256]) = 0;
  // ToAscii(vk, its scan code (MapVirtualKeyA), state, chars, 0) on the runner's thread.
  virtual int Translate(uint32_t vk, const uint8_t state[256], uint16_t chars[2]) = 0;
};

// The desktop of this platform: the simulated one in the stand-in host, the real one
// on Windows.
std::unique_ptr<DesktopDriver> MakeDesktopDriver();

}  // namespace plughost

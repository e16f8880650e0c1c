// The keyboard builtins on the stand-in host: the simulated desktop that its user32
// stand-ins answer from (host/desktop/). The runner's thread is the desktop's main
// thread; "other applications" are its other thread.
#include <map>

#include "host/desktop/desktop.h"
#include "tools/plughost/desktop_driver.h"

namespace plughost {
namespace {

namespace dt = host::desktop;

class SimulatedDesktop : public DesktopDriver {
 public:
  uint32_t NewWindow(const std::string& className, uint32_t style, uint32_t parent, std::string& error) override {
    if (parent != 0 && !desktop_.IsWindow(parent)) {
      error = "no window " + std::to_string(parent);
      return 0;
    }
    const dt::Hwnd w = desktop_.CreateWindow(className, style, parent, dt::kMainThread);
    if (ownWindow_ == 0) ownWindow_ = w;
    return w;
  }

  uint32_t NewOtherWindow(const std::string& className, uint32_t style, std::string&) override {
    return desktop_.CreateWindow(className, style & ~dt::WS_CHILD, 0, dt::kOtherThread);
  }

  bool IsWindow(uint32_t window) override { return desktop_.IsWindow(window); }

  void SetInstanceProperty(uint32_t window, uint32_t object) override {
    desktop_.SetInstanceProperty(window, object);
  }

  void Focus(uint32_t window) override {
    if (window == 0) {
      desktop_.ClearFocus(dt::kMainThread);
    } else {
      desktop_.Show(desktop_.TopLevelOf(window));  // Windows activates only visible windows
      desktop_.SetFocus(window);
    }
    // Both threads go on retrieving messages, as running programs do: the other
    // application's empties its queue, and the runner's takes a message of its own,
    // which a plug-in's message hook sees.
    desktop_.Pump(dt::kOtherThread);
    if (ownWindow_ != 0) desktop_.Post(ownWindow_, dt::WM_NULL);
    desktop_.Pump(dt::kMainThread);
  }

  void Key(uint32_t vk, bool down) override {
    if (down) {
      desktop_.Press(vk);
    } else {
      desktop_.Release(vk);
    }
    desktop_.Pump(dt::kOtherThread);
    desktop_.Pump(dt::kMainThread);
  }

  void KeypadKey(int digit, bool down) override {
    if (down) {
      desktop_.PressKeypad(digit);
    } else {
      desktop_.ReleaseKeypad(digit);
    }
    desktop_.Pump(dt::kOtherThread);
    desktop_.Pump(dt::kMainThread);
  }

  // As on a real desktop, the key is pressed and released if it is not as wanted.
  void SetToggled(uint32_t vk, bool on) override {
    if (desktop_.IsToggled(vk) == on) return;
    Key(vk, true);
    Key(vk, false);
  }

  uint32_t Style(uint32_t window) override { return static_cast<uint32_t>(desktop_.GetWindowLong(window, dt::GWL_STYLE)); }

  std::vector<uint32_t> ZOrder(uint32_t window) override {
    std::vector<uint32_t> out;
    for (dt::Hwnd w = desktop_.GetTopWindow(window); w != 0; w = desktop_.GetNextWindow(w)) out.push_back(w);
    return out;
  }

  uint32_t Parent(uint32_t window) override { return desktop_.GetParent(window); }

  std::string ClassName(uint32_t window) override {
    char name[256];
    return std::string(name, static_cast<size_t>(desktop_.GetClassName(window, name, sizeof name)));
  }
  uint32_t FocusWindow() override { return desktop_.GetFocus(); }
  uint32_t ActiveWindow() override { return desktop_.GetActiveWindow(); }
  uint32_t ForegroundWindow() override { return desktop_.Foreground(); }
  int16_t KeyState(uint32_t vk) override { return desktop_.GetKeyState(static_cast<int>(vk)); }
  void KeyboardState(uint8_t state[256]) override { desktop_.GetKeyboardState(state); }

  int Translate(uint32_t vk, const uint8_t state[256], uint16_t chars[2]) override {
    return desktop_.ToAscii(vk, desktop_.MapVirtualKey(vk, 0), state, chars, 0);
  }

  std::vector<KeyMessage> TakeReceived(uint32_t window) override {
    std::vector<KeyMessage> out;
    const std::vector<dt::Delivered>& all = desktop_.delivered();
    size_t& from = taken_[window];
    for (; from < all.size(); ++from) {
      const dt::Delivered& d = all[from];
      const bool key = !d.sent && (d.message == dt::WM_KEYDOWN || d.message == dt::WM_KEYUP ||
                                   d.message == dt::WM_SYSKEYDOWN || d.message == dt::WM_SYSKEYUP);
      if (d.hwnd == window && key) out.push_back(KeyMessage{d.message, d.wParam & 0xFF});
    }
    return out;
  }

 private:
  dt::Desktop desktop_;
  std::map<uint32_t, size_t> taken_;  // by window: how much of the delivered list it has seen
  dt::Hwnd ownWindow_ = 0;  // the runner's first window: its own messages go there
};

}  // namespace

std::unique_ptr<DesktopDriver> MakeDesktopDriver() { return std::make_unique<SimulatedDesktop>(); }

}  // namespace plughost

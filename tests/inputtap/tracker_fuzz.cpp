// Random key sequences against the tracker: presses, repeats, releases, keys let go
// while the thread was not looking, peeks, focus changes, managers made and destroyed
// and targets that change their minds. Whatever the order, no object may be locked or
// unlocked after its end, and once every key is up and the manager gone, nothing may be
// left: no keystroke, no hook, no reference on a target, no modifier.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "inputtap/kernels/key_codes.h"
#include "tests/inputtap/fake_world.h"

using fake::Object;

namespace {

constexpr uint32_t kKeys[] = {0x41, 0x42, 0x43, 0x10, 0x11, 0x12, 0x74, 0x65, 0xC0, 0x14};

void Check(fake::World& w, bool condition, const char* what) {
  if (condition && w.errors.empty()) return;
  std::fprintf(stderr, "%s\n", what);
  for (const std::string& e : w.errors) std::fprintf(stderr, "  %s\n", e.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fake::World w;
  w.layoutChars = {{0xC0, 0x80000060u}};
  Object* form = w.NewObject("form");
  Object* button = w.NewObject("button");
  fake::Window* formWindow = w.NewWindow("RBWindow", kStyleDialogFrame);
  fake::Window* buttonWindow = w.NewWindow("Button", kStyleChild, formWindow);
  w.SetInstanceProperty(buttonWindow, button);
  w.findWindowAnswers[formWindow] = form;
  w.focus = buttonWindow;
  fake::Object* manager = nullptr;

  for (size_t i = 0; i < size; ++i) {
    const uint8_t op = data[i] & 7, arg = data[i] >> 3;
    const uint32_t vk = kKeys[arg % (sizeof kKeys / sizeof kKeys[0])];
    const bool hooked = tracker.keyboardHook != nullptr;
    switch (op) {
      case 0:
        if (hooked) w.down.count(vk) ? w.Repeat(vk, arg & 16 ? 3 : 0) : w.Press(vk);
        break;
      case 1:
        if (hooked) w.Release(vk, arg & 16 ? 3 : 0);
        w.down.erase(vk);
        break;
      case 2:
        w.down.erase(vk);  // let go while another application had the focus
        break;
      case 3:
        if (tracker.messageHook) {
          const uint32_t messages[] = {0x0113, 0x0101, 0x0105, 0x0100};
          w.Retrieve(messages[arg & 3], (arg >> 2) & 1 ? 0 : 1, (arg >> 3) & 1 ? 3 : 0);
        }
        break;
      case 4:
        if (hooked && !w.down.count(vk)) w.Press(vk, 3);  // a press only looked at
        break;
      case 5:
        w.answers.clear();
        if (arg & 1) w.answers[button] = arg & 4 ? 0x101 : 1;
        if (arg & 2) w.answers[form] = arg & 4 ? 0x101 : 1;
        break;
      case 6:
        if (manager == nullptr) {
          manager = w.NewManager(true, arg & 1, arg & 2);
        } else {
          w.Unlock(manager);
          manager = nullptr;
        }
        break;
      case 7:
        w.focus = arg % 3 == 0 ? buttonWindow : arg % 3 == 1 ? formWindow : nullptr;
        w.active = formWindow;
        break;
    }
    Check(w, true, "misuse during the sequence");
    for (KeystrokeData* k = tracker.heldKeys; k; k = k->nextHeld) {
      Check(w, !fake::World::Of(k)->destroyed && fake::World::Of(k)->refs > 0, "a held keystroke is gone");
    }
  }

  // Everything goes up; the thread then retrieves a message; the manager goes.
  for (uint32_t vk : kKeys) {
    if (w.down.count(vk) && tracker.keyboardHook) w.Release(vk);
  }
  w.down.clear();
  if (tracker.messageHook) w.Retrieve(0x0113);
  if (manager) w.Unlock(manager);
  Check(w, tracker.heldKeys == nullptr, "keys still held");
  Check(w, w.LiveKeystrokes() == 0, "keystrokes left alive");
  Check(w, w.Installed(kHookKeyboard) == 0 && w.Installed(kHookGetMessage) == 0, "hooks left installed");
  Check(w, tracker.keyboardHook == nullptr && tracker.messageHook == nullptr, "hook handles left");
  Check(w, form->refs == 1 && button->refs == 1, "a target reference left");
  Check(w, tracker.modifierState == 0, "modifiers left");
  return 0;
}

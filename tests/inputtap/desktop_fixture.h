// Fixture for driving inputtap.dll through the stand-in host and its simulated
// desktop: managers with recording event handlers, a form with a control to type into,
// and the checks every scenario ends with (no Keystroke left, no hook left, every
// target's reference given back).
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/desktop/desktop.h"
#include "tests/support/host_test.h"

namespace inputtap_test {

using host::ObjectRec;
using host::Value;
namespace dt = host::desktop;

constexpr uint32_t VK_A = 0x41, VK_D = 0x44, VK_E = 0x45, VK_F = 0x46, VK_S = 0x53, VK_F5 = 0x74;
constexpr uint32_t VK_RETURN = 0x0D, VK_SPACE = 0x20, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB;
constexpr uint32_t kFormStyle = dt::WS_CAPTION | dt::WS_SYSMENU | dt::WS_VISIBLE;
constexpr uint32_t kControlStyle = dt::WS_CHILD | dt::WS_VISIBLE;

// One event as user code saw it, with the keystroke's properties read inside it.
struct Seen {
  std::string event;  // "KeyDown", "KeyUp" or "FindWindow"
  ObjectRec* manager = nullptr;
  ObjectRec* target = nullptr;
  ObjectRec* key = nullptr;
  uint32_t window = 0;  // FindWindow
  int32_t keyCode = 0, charCode = 0, count = 0, modifierState = 0;
  int32_t modifiers = 0;  // from CommandKey, ControlKey, ShiftKey and OptionKey
  bool stillDown = false;
  std::string label, text;
  std::vector<ObjectRec*> chord;  // Key(0), Key(1), ... up to the first nil
  bool chordEndsRight = false;    // Key(-1), Key(Count - 1) and Key(Count) are nil
  int32_t targetRefs = 0, keyRefs = 0;  // as the hook left them for user code
};

class InputTapTest : public HostTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  struct Handlers {
    bool keyDown = true, keyUp = true, findWindow = true;
  };
  // A KeyManager as user code makes one: its handlers are known before it is constructed.
  Value NewManager(Handlers handlers);
  Value NewManager() { return NewManager(Handlers{}); }
  // An instance of a host class standing for a window or control.
  Value NewObject(const std::string& className = "Window");

  // A top-level form (found through FindWindow) holding a control (marked with an
  // "RBInstance" property); the control has the focus.
  void MakeForm();

  // Types: the key event goes to the foreground thread, which then retrieves it.
  void Press(uint32_t vk);
  void Release(uint32_t vk);
  void Tap(uint32_t vk) {
    Press(vk);
    Release(vk);
  }

  int LiveKeystrokes();
  std::vector<std::string> Events() const;
  std::vector<Seen> EventsOf(const std::string& kind) const;
  // Messages of `kind` the window received for `vk`.
  int Received(dt::Hwnd w, uint32_t message, uint32_t vk) const;
  int32_t ModifierState();
  // Key(0), Key(1)... then Count, as user code would walk a chord.
  void ReadChord(const Value& key, Seen& into);

  // What KeyDown answers, by target; the raw 32-bit result (only its low byte counts).
  std::map<ObjectRec*, uint32_t> answers;
  // What FindWindow answers, by window; windows not listed get nil.
  std::map<dt::Hwnd, ObjectRec*> windowObjects;
  // Run inside each event after it is recorded.
  std::function<void(const Seen&)> during;
  std::vector<Seen> seen;

  dt::Desktop desktop;
  dt::Hwnd form = 0, control = 0;
  Value formObject, controlObject;

  static InputTapTest* current;

 private:
  friend uint32_t OnKeyDown(ObjectRec*, ObjectRec*, ObjectRec*);
  friend void OnKeyUp(ObjectRec*, ObjectRec*, ObjectRec*);
  friend ObjectRec* OnFindWindow(ObjectRec*, int32_t);
  Seen Record(const char* event, ObjectRec* manager, ObjectRec* target, ObjectRec* key);
};

}  // namespace inputtap_test

#include "tests/inputtap/desktop_fixture.h"

namespace inputtap_test {

InputTapTest* InputTapTest::current = nullptr;

// The host runs user code's handlers through these (C calling convention).
uint32_t OnKeyDown(ObjectRec* manager, ObjectRec* target, ObjectRec* key) {
  InputTapTest& t = *InputTapTest::current;
  t.Record("KeyDown", manager, target, key);
  auto it = t.answers.find(target);
  return it == t.answers.end() ? 0 : it->second;
}

void OnKeyUp(ObjectRec* manager, ObjectRec* target, ObjectRec* key) {
  InputTapTest::current->Record("KeyUp", manager, target, key);
}

ObjectRec* OnFindWindow(ObjectRec* manager, int32_t window) {
  InputTapTest& t = *InputTapTest::current;
  Seen s;
  s.event = "FindWindow";
  s.manager = manager;
  s.window = static_cast<uint32_t>(window);
  t.seen.push_back(s);
  if (t.during) t.during(s);
  auto it = t.windowObjects.find(static_cast<dt::Hwnd>(window));
  if (it == t.windowObjects.end() || it->second == nullptr) return nullptr;
  t.host.LockObject(it->second);  // the answer carries a reference for the caller
  return it->second;
}

Seen InputTapTest::Record(const char* event, ObjectRec* manager, ObjectRec* target, ObjectRec* key) {
  Seen s;
  s.event = event;
  s.manager = manager;
  s.target = target;
  s.key = key;
  s.targetRefs = target->refCount;
  s.keyRefs = key->refCount;
  const Value k = Value::BorrowObject(host, key);
  ReadChord(k, s);
  s.keyCode = host.Get(k, "KeyCode").AsInt();
  s.charCode = host.Get(k, "CharCode").AsInt();
  s.stillDown = host.Get(k, "StillDown").AsBool();
  const struct {
    const char* property;
    int32_t bit;
  } modifiers[] = {{"CommandKey", 0x08}, {"ControlKey", 0x10}, {"ShiftKey", 0x20}, {"OptionKey", 0x40}};
  for (const auto& m : modifiers) s.modifiers |= host.Get(k, m.property).AsBool() ? m.bit : 0;
  s.label = host.Get(k, "Label").Text();
  s.text = host.Get(k, "Char").Text();
  s.modifierState = ModifierState();
  seen.push_back(s);
  if (during) during(s);
  return s;
}

void InputTapTest::SetUp() {
  current = this;
  LoadDist("inputtap");
  host.DefineClass("Control", host.FindClass("Object"), host::kHeaderSize + 8);
}

void InputTapTest::TearDown() {
  formObject = Value();
  controlObject = Value();
  during = nullptr;
  EXPECT_EQ(LiveKeystrokes(), 0) << "keystrokes left alive";
  EXPECT_EQ(desktop.HookCount(dt::WH_KEYBOARD), 0) << "keyboard hook left installed";
  EXPECT_EQ(desktop.HookCount(dt::WH_GETMESSAGE), 0) << "message hook left installed";
  current = nullptr;
  HostTest::TearDown();
}

Value InputTapTest::NewManager(Handlers handlers) {
  Value m = host.NewInstance("KeyManager");
  if (handlers.keyDown) host.SetEventHandler(m, "KeyDown", reinterpret_cast<uintptr_t>(&OnKeyDown));
  if (handlers.keyUp) host.SetEventHandler(m, "KeyUp", reinterpret_cast<uintptr_t>(&OnKeyUp));
  if (handlers.findWindow) host.SetEventHandler(m, "FindWindow", reinterpret_cast<uintptr_t>(&OnFindWindow));
  host.CallRaw(host.FindClass("KeyManager")->constructor, {m.Bits()});
  return m;
}

Value InputTapTest::NewObject(const std::string& className) { return host.NewInstance(className); }

void InputTapTest::MakeForm() {
  formObject = NewObject("Window");
  controlObject = NewObject("Control");
  form = desktop.CreateWindow("RBWindow", kFormStyle);
  control = desktop.CreateWindow("Edit", kControlStyle, form);
  desktop.SetInstanceProperty(control, controlObject.Bits());
  windowObjects[form] = formObject.obj();
  desktop.SetFocus(control);
}

void InputTapTest::Press(uint32_t vk) {
  desktop.Press(vk);
  desktop.Pump();
}

void InputTapTest::Release(uint32_t vk) {
  desktop.Release(vk);
  desktop.Pump();
}

int InputTapTest::LiveKeystrokes() {
  int n = 0;
  for (ObjectRec* o : host.LiveObjects()) {
    host::ClassInfo* c = host.ClassOf(o);
    n += c && c->name == "Keystroke";
  }
  return n;
}

std::vector<std::string> InputTapTest::Events() const {
  std::vector<std::string> out;
  for (const Seen& s : seen) out.push_back(s.event);
  return out;
}

std::vector<Seen> InputTapTest::EventsOf(const std::string& kind) const {
  std::vector<Seen> out;
  for (const Seen& s : seen) {
    if (s.event == kind) out.push_back(s);
  }
  return out;
}

int InputTapTest::Received(dt::Hwnd w, uint32_t message, uint32_t vk) const {
  int n = 0;
  for (const dt::Delivered& d : desktop.DeliveredTo(w)) n += d.message == message && d.wParam == vk && !d.sent;
  return n;
}

int32_t InputTapTest::ModifierState() { return host.Call("ModifierState", {}).AsInt(); }

void InputTapTest::ReadChord(const Value& key, Seen& into) {
  into.chord.clear();
  for (int32_t i = 0; i < 64; ++i) {
    const Value member = host.CallMethod(key, "Key", {Int(i)});
    if (member.IsNil()) break;
    into.chord.push_back(member.obj());
  }
  into.count = host.Get(key, "Count").AsInt();
  into.chordEndsRight = true;
  for (int32_t i : {-1, into.count - 1, into.count}) into.chordEndsRight &= host.CallMethod(key, "Key", {Int(i)}).IsNil();
}

}  // namespace inputtap_test

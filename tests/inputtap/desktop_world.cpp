// The keyboard scenarios against the shipped inputtap.dll in the stand-in host, typed
// at through the simulated desktop: user code is the fixture's handlers, keys go
// through the desktop's queues and hook chains, and what a window received (or a hook
// discarded) says what became of each key message.
#include <algorithm>
#include <memory>

#include "host/desktop/us_layout.h"
#include "host/guard_alloc.h"
#include "tests/inputtap/desktop_fixture.h"
#include "tests/inputtap/keyboard_scenarios.h"
#include "tests/inputtap/scenario_failures.h"

namespace inputtap_test {
namespace {

namespace ks = keyboard_scenarios;
using ks::Delivery;
using ks::Op;

bool IsKeyMessage(uint32_t message) { return message >= dt::WM_KEYDOWN && message <= 0x0108; }

class DesktopScenario : public InputTapTest, public ks::KeyboardWorld, public ::testing::WithParamInterface<ks::Scenario> {
 protected:
  void SetUp() override {
    InputTapTest::SetUp();
    during = [this](const Seen& s) { During(s); };
  }

  void TearDown() override {
    kept_.clear();
    managers_.clear();
    objects_.clear();
    for (uint8_t* record : records_) host::GuardedFree(record);
    InputTapTest::TearDown();
  }

  bool ShowsSystemKeys() const override { return true; }

  void AddWindow(const ks::WindowShape& shape) override {
    const dt::Hwnd parent = shape.parent ? windows_.at(shape.parent) : 0;
    const dt::Hwnd w = desktop.CreateWindow(shape.className, shape.style, parent);
    if (shape.property) {
      desktop.SetInstanceProperty(w, Obj(shape.property).Bits());
    } else if (shape.record == ks::Record::kNullObject) {
      desktop.SetInstanceProperty(w, 0);
    } else if (shape.record == ks::Record::kNoInnerRecord) {
      auto* record = reinterpret_cast<uint32_t*>(host::GuardedAlloc(8));
      record[0] = 0x2AB0C7E5;
      record[1] = 0;
      records_.push_back(reinterpret_cast<uint8_t*>(record));
      desktop.SetProp(w, "RBInstance", reinterpret_cast<uint32_t>(record));
    }
    if (shape.found) windowObjects[w] = Obj(shape.found).obj();
    windows_[shape.name] = w;
    windowNames_[w] = shape.name;
  }

  void Focus(const std::string& window) override { desktop.SetFocus(windows_.at(window)); }

  void Activate(const std::string& window) override {
    desktop.Activate(windows_.at(window));
    desktop.ClearFocus();
  }

  void SetMdiActive(const std::string& client, const std::string& child) override {
    desktop.SetMdiActive(windows_.at(client), windows_.at(child));
  }

  void BringToTop(const std::string& window) override { desktop.BringToTop(windows_.at(window)); }

  void NewManager(const std::string& name, ks::Handlers h) override {
    Value m = InputTapTest::NewManager({h.keyDown, h.keyUp, h.findWindow});
    managerRecs_[name] = m.obj();
    names_[m.obj()] = name;
    managers_[name] = std::move(m);
  }

  void DropManager(const std::string& name) override { managers_.erase(name); }

  void DropManagerDuring(const std::string& name, const std::string& event) override {
    dropManager_ = name;
    dropIn_ = event;
  }

  void Answer(const std::string& object, uint32_t raw) override { answers[Obj(object).obj()] = raw; }

  void KeepKeys(bool keep) override {
    if (!keep) kept_.clear();
    keeping_ = keep;
  }

  void FailHookInstall() override { desktop.FailHookInstalls(1); }
  void FailKeystrokes() override { host.SetEntryMode("PluginNewInstance", host::EntryMode::Missing); }
  void LeaveAccentPending() override { desktop.SetPendingDeadKey(dt::kMainThread, host::desktop::kDeadGrave); }

  Delivery Key(const ks::Step& s) override {
    const bool up = s.op == Op::kRelease || s.op == Op::kPeekRelease;
    const bool peek = s.op == Op::kPeekPress || s.op == Op::kPeekRelease;
    const bool wasDown = desktop.IsDown(s.vk);
    if (s.op == Op::kPress || s.op == Op::kPeekPress) {
      EXPECT_FALSE(wasDown) << "a fresh press of a key that is down";
    }
    if (s.op == Op::kRepeat) {
      EXPECT_TRUE(wasDown) << "a repeat of a key that is up";
    }
    const size_t queued = desktop.QueueLength();
    Mark();
    if (s.keypad >= 0) {
      EXPECT_EQ(host::desktop::KeypadVirtualKey(s.keypad, s.numLock), s.vk) << "what the keypad key sends";
      desktop.SetToggled(dt::VK_NUMLOCK, s.numLock);
      up ? desktop.ReleaseKeypad(s.keypad) : desktop.PressKeypad(s.keypad);
    } else {
      up ? desktop.Release(s.vk) : desktop.Press(s.vk);
    }
    const Sent sent = {s.vk, wasDown || up, up};
    if (!peek) {
      desktop.Pump();
      return Classify(sent);
    }
    desktop.Peek();
    if (desktop.discarded().size() > discarded_) {
      EXPECT_EQ(desktop.QueueLength(), queued) << "a key message discarded at a peek leaves the queue";
      return Classify(sent);
    }
    EXPECT_EQ(desktop.QueueLength(), queued + 1) << "a key message only looked at stays queued";
    peeked_ = sent;
    return Delivery::kPassed;
  }

  Delivery PumpQueued() override {
    if (!onlyInvariants_) {
      EXPECT_EQ(desktop.QueueLength(), 1u) << "the key message looked at is still queued";
    }
    Mark();
    desktop.Pump();
    return Classify(peeked_);
  }

  void ReleaseAway(uint32_t vk) override {
    if (other_ == 0) other_ = desktop.CreateWindow("OtherApp", kFormStyle, 0, dt::kOtherThread);
    const dt::Hwnd focus = desktop.GetFocus(), active = desktop.GetActiveWindow();
    desktop.SetFocus(other_);  // the user switches applications...
    const size_t queued = desktop.QueueLength(dt::kOtherThread);
    desktop.Release(vk);  // ...and lets go of the key there
    EXPECT_EQ(desktop.QueueLength(dt::kOtherThread), queued + 1) << "the release goes to the other application";
    desktop.Pump(dt::kOtherThread);
    EXPECT_EQ(desktop.HookCount(dt::WH_KEYBOARD, dt::kOtherThread), 0) << "no hook in the other application";
    if (focus) {
      desktop.SetFocus(focus);
    } else {
      desktop.Activate(active);
      desktop.ClearFocus();
    }
  }

  void Retrieve(uint32_t message, bool remove) override {
    const dt::Hwnd to = desktop.GetFocus() ? desktop.GetFocus() : desktop.GetActiveWindow();
    if (IsKeyMessage(message)) {  // a key nobody tracks (Caps Lock going up)
      desktop.Post(to, message, dt::VK_CAPITAL, static_cast<int32_t>(0xC0000001u | (0x3A << 16)));
    } else {
      desktop.Post(to, message, 1);
    }
    remove ? static_cast<void>(desktop.Pump()) : static_cast<void>(desktop.Peek());
  }

  std::vector<ks::Event> TakeEvents() override {
    std::vector<ks::Event> out;
    for (; taken_ < seen.size(); ++taken_) {
      const Seen& s = seen[taken_];
      ks::Event e;
      e.kind = s.event;
      e.manager = NameOf(s.manager);
      if (s.event == "FindWindow") {
        e.target = windowNames_.at(s.window);
      } else {
        e.target = NameOf(s.target);
        e.key = s.key;
        e.view = View(s);
      }
      out.push_back(std::move(e));
    }
    return out;
  }

  ks::KeyView ChordNow(const void* key) override {
    Seen s;
    ReadChord(Value::BorrowObject(host, const_cast<ObjectRec*>(static_cast<const ObjectRec*>(key))), s);
    return View(s);
  }

  int LiveKeystrokes() override { return InputTapTest::LiveKeystrokes(); }
  int HookCount(bool keyboard) override { return desktop.HookCount(keyboard ? dt::WH_KEYBOARD : dt::WH_GETMESSAGE); }
  int ModifierState() override { return InputTapTest::ModifierState(); }

  int Refs(const std::string& name) override {
    auto m = managerRecs_.find(name);
    return m != managerRecs_.end() ? KeyRefs(m->second) : Obj(name).obj()->refCount;
  }

  int KeyRefs(const void* object) override {
    for (ObjectRec* o : host.LiveObjects()) {
      if (o == object) return o->refCount;
    }
    return 0;
  }

  std::string UserData(const std::string& window) override {
    const int32_t data = desktop.UserData(windows_.at(window));
    if (data == 0 || data == -1) return std::to_string(data);
    for (const auto& [name, o] : objects_) {
      if (o.Bits() == static_cast<uint32_t>(data)) return name;
    }
    return "an unknown object";
  }

  bool AccentIsPending() override { return desktop.PendingDeadKey(dt::kMainThread) != 0; }

  void ExpectOnlyInvariants() override { onlyInvariants_ = true; }

 private:
  Value& Obj(const std::string& name) {
    Value& v = objects_[name];
    if (v.IsVoid()) {
      v = NewObject("Window");
      names_[v.obj()] = name;
    }
    return v;
  }

  std::string NameOf(ObjectRec* o) const {
    auto it = names_.find(o);
    return it == names_.end() ? "an unknown object" : it->second;
  }

  static ks::KeyView View(const Seen& s) {
    ks::KeyView v;
    v.keyCode = s.keyCode;
    v.modifiers = s.modifiers;
    v.charCode = s.charCode;
    v.count = s.count;
    v.stillDown = s.stillDown;
    v.label = s.label;
    v.text = s.text;
    v.modifierState = s.modifierState;
    v.chord.assign(s.chord.begin(), s.chord.end());
    v.chordEndsRight = s.chordEndsRight;
    v.targetRefs = s.targetRefs;
    v.keyRefs = s.keyRefs;
    return v;
  }

  // Inside an event, after the fixture read the keystroke: what user code does.
  void During(const Seen& s) {
    if (keeping_ && s.key && std::none_of(kept_.begin(), kept_.end(), [&](const Value& v) { return v.obj() == s.key; })) {
      kept_.push_back(Value::BorrowObject(host, s.key));
    }
    if (!dropManager_.empty() && s.event == dropIn_ && s.manager == managerRecs_.at(dropManager_)) {
      managers_.erase(std::exchange(dropManager_, {}));  // user code's last reference
      managerAliveAfterDrop.push_back(KeyRefs(s.manager) > 0);
    }
  }

  // What became of the key message a step sent: delivered to a window, or discarded.
  void Mark() {
    delivered_ = desktop.delivered().size();
    discarded_ = desktop.discarded().size();
  }

  // A key message as the desktop sent it.
  struct Sent {
    uint32_t vk;
    bool previouslyDown, up;
  };

  Delivery Classify(const Sent& sent) {
    std::vector<std::pair<uint32_t, int32_t>> got;  // message, lParam
    for (size_t i = delivered_; i < desktop.delivered().size(); ++i) {
      const dt::Delivered& d = desktop.delivered()[i];
      if (IsKeyMessage(d.message) && !d.sent && d.wParam == sent.vk) got.push_back({d.message, d.lParam});
    }
    const size_t passed = got.size();
    for (size_t i = discarded_; i < desktop.discarded().size(); ++i) {
      const dt::Msg& m = desktop.discarded()[i];
      if (m.wParam == sent.vk) got.push_back({m.message, m.lParam});
    }
    if (got.size() != 1) {
      if (!onlyInvariants_) ADD_FAILURE() << got.size() << " key messages for key " << sent.vk << " instead of one";
      return Delivery::kPassedEither;
    }
    const auto [message, lParam] = got.front();
    EXPECT_EQ((lParam & (1 << 30)) != 0, sent.previouslyDown) << "the previous-state bit";
    EXPECT_EQ((lParam & (1u << 31)) != 0, sent.up) << "the transition bit";
    if (passed == 0) return Delivery::kSwallowed;
    return message == dt::WM_SYSKEYDOWN || message == dt::WM_SYSKEYUP ? Delivery::kPassedAsSystemKey
                                                                        : Delivery::kPassed;
  }

  std::map<std::string, Value> objects_, managers_;
  std::map<std::string, ObjectRec*> managerRecs_;
  std::map<ObjectRec*, std::string> names_;
  std::map<std::string, dt::Hwnd> windows_;
  std::map<dt::Hwnd, std::string> windowNames_;
  std::vector<uint8_t*> records_;
  dt::Hwnd other_ = 0;
  Sent peeked_ = {};
  size_t taken_ = 0, delivered_ = 0, discarded_ = 0;
  bool keeping_ = false;
  std::vector<Value> kept_;
  std::string dropManager_, dropIn_;
  bool onlyInvariants_ = false;
};

TEST_P(DesktopScenario, Holds) { ks::RunScenario(*this, GetParam()); }

INSTANTIATE_TEST_SUITE_P(ShippedDll, DesktopScenario, ::testing::ValuesIn(ks::KeyboardScenarios()),
                         [](const ::testing::TestParamInfo<ks::Scenario>& info) { return ks::TestName(info.param); });

}  // namespace
}  // namespace inputtap_test

namespace inputtap_test {
namespace {

// The same scenarios with the host or Windows failing at each call in turn
// (scenario_failures.h), each run in a world of its own.
class DesktopFailureRun : public DesktopScenario, public ks::FailureRun {
 public:
  DesktopFailureRun() { SetUp(); }
  ks::KeyboardWorld& World() override { return *this; }
  host::Host& Host() override { return host; }
  void Finish() override { TearDown(); }

 private:
  void TestBody() override {}
};

TEST_P(DesktopScenario, SurvivesFailures) {
  ks::SweepFailures(GetParam(), [] { return std::make_unique<DesktopFailureRun>(); });
}

}  // namespace
}  // namespace inputtap_test

// The keyboard scenarios against the tracker kernel in the scripted world: the world
// plays user code and a thread's message retrieval (a key message runs the keyboard
// hook, then, unless discarded, the message hook), and reads keystrokes straight from
// their records.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <utility>

#include "host/desktop/window_rules.h"
#include "inputtap/kernels/chord.h"
#include "inputtap/kernels/key_label.h"
#include "tests/inputtap/fake_world.h"
#include "tests/inputtap/keyboard_scenarios.h"

namespace keyboard_scenarios {
namespace {

using fake::Object;
using fake::Window;

constexpr int HC_NOREMOVE = 3;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr intptr_t kNextMessageHook = 0x4D;  // what the hooks after the message hook answer

bool IsKeyMessage(uint32_t message) { return message >= 0x0100 && message <= 0x0108; }

class TrackerWorld : public KeyboardWorld {
 public:
  TrackerWorld() {
    world_.layoutChars = {{VK_OEM_1, ';'}, {VK_OEM_4, '['}, {VK_OEM_3, 0x80000060u}};
    world_.duringEvent = [this](fake::World&, const fake::Event& e) { Seen(e); };
  }

  ~TrackerWorld() override {
    for (const std::string& e : world_.errors) ADD_FAILURE() << e;
  }

  bool ShowsSystemKeys() const override { return false; }

  void AddWindow(const WindowShape& shape) override {
    // Made as Windows makes windows: the styles it adds, its rule for children.
    Window* parent = shape.parent ? windows_.at(shape.parent) : nullptr;
    const bool child = host::desktop::IsChildStyle(shape.style);
    Window* w = world_.NewWindow(shape.className, host::desktop::StyleAsMade(shape.style), child ? parent : nullptr);
    if (!child) w->parent = parent;  // an owner: what GetParent gives for a pop-up
    if (shape.property) {
      world_.SetInstanceProperty(w, Obj(shape.property));
    } else if (shape.record == Record::kNullObject) {
      world_.SetInstanceProperty(w, nullptr);
    } else if (shape.record == Record::kNoInnerRecord) {
      world_.SetPropertyWithoutInnerRecord(w);
    }
    if (shape.found) world_.findWindowAnswers[w] = Obj(shape.found);
    windows_[shape.name] = w;
    windowNames_[w] = shape.name;
  }

  void Focus(const std::string& window) override {
    world_.focus = windows_.at(window);
    world_.active = TopLevel(world_.focus);
  }

  void Activate(const std::string& window) override {
    world_.focus = nullptr;
    world_.active = TopLevel(windows_.at(window));
  }

  void SetMdiActive(const std::string& client, const std::string& child) override {
    windows_.at(client)->mdiActive = windows_.at(child);
  }

  void BringToTop(const std::string& window) override {
    Window* w = windows_.at(window);
    std::vector<Window*>& siblings = w->parent->children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), w));
    siblings.insert(siblings.begin(), w);
  }

  void NewManager(const std::string& name, Handlers h) override {
    Object* m = world_.NewManager(h.keyDown, h.keyUp, h.findWindow);
    m->name = name;
    managers_[name] = m;
  }

  void DropManager(const std::string& name) override { world_.Unlock(managers_.at(name)); }

  void DropManagerDuring(const std::string& name, const std::string& event) override {
    dropManager_ = managers_.at(name);
    dropIn_ = event;
  }

  void Answer(const std::string& object, uint32_t raw) override { world_.answers[Obj(object)] = raw; }

  void KeepKeys(bool keep) override {
    if (!keep) {
      for (Object* k : kept_) world_.Unlock(k);
      kept_.clear();
    }
    keeping_ = keep;
  }

  void FailHookInstall() override { world_.failHookInstalls = 1; }
  void FailKeystrokes() override { world_.failNewKeystroke = true; }
  void LeaveAccentPending() override { world_.deadKeyPending = true; }

  Delivery Key(const Step& s) override {
    const bool wasDown = world_.down.count(s.vk) != 0;
    if (s.op == Op::kPress || s.op == Op::kPeekPress) {
      EXPECT_FALSE(wasDown) << "a fresh press of a key that is down";
    }
    if (s.op == Op::kRepeat) {
      EXPECT_TRUE(wasDown) << "a repeat of a key that is up";
    }
    const bool up = s.op == Op::kRelease || s.op == Op::kPeekRelease;
    uint32_t flags = 1 | (fake::ScanCode(s.vk) << 16);
    if (wasDown || up) flags |= 1u << 30;
    if (up) flags |= 1u << 31;
    queue_.push_back({up ? WM_KEYDOWN + 1 : WM_KEYDOWN, s.vk, static_cast<intptr_t>(static_cast<int32_t>(flags))});
    if (s.op == Op::kPeekPress || s.op == Op::kPeekRelease) return Take(false);
    return PumpAll();
  }

  Delivery PumpQueued() override {
    EXPECT_EQ(queue_.size(), 1u) << "one key message left in the queue";
    return PumpAll();
  }

  void ReleaseAway(uint32_t vk) override { world_.down.erase(vk); }

  void Retrieve(uint32_t message, bool remove) override {
    // A key message of a key nobody tracks (Caps Lock going up).
    const uint32_t flags = 0xC0000001u | (fake::ScanCode(VK_CAPITAL) << 16);
    queue_.push_back({message, VK_CAPITAL, static_cast<intptr_t>(static_cast<int32_t>(flags))});
    if (remove) PumpAll();
    else Take(false);
  }

  std::vector<Event> TakeEvents() override { return std::exchange(seen_, {}); }

  KeyView ChordNow(const void* key) override {
    Object* o = const_cast<Object*>(static_cast<const Object*>(key));
    KeyView v;
    o->data.chordCount = 0;  // worked out afresh from the records
    ReadChord(&o->data, v);
    return v;
  }

  int LiveKeystrokes() override { return world_.LiveKeystrokes(); }
  int HookCount(bool keyboard) override { return world_.Installed(keyboard ? kHookKeyboard : kHookGetMessage); }
  int ModifierState() override { return tracker.modifierState; }

  int Refs(const std::string& name) override {
    auto m = managers_.find(name);
    const Object* o = m != managers_.end() ? m->second : Obj(name);
    return o->destroyed ? 0 : o->refs;
  }

  int KeyRefs(const void* key) override {
    const Object* o = static_cast<const Object*>(key);
    return o->destroyed ? 0 : o->refs;
  }

  std::string UserData(const std::string& window) override {
    const intptr_t data = windows_.at(window)->userData;
    if (data == 0 || data == -1) return std::to_string(data);
    for (const auto& [name, o] : objects_) {
      if (reinterpret_cast<intptr_t>(o) == data) return name;
    }
    return "an unknown object";
  }

  bool AccentIsPending() override { return world_.deadKeyPending; }
  std::optional<int> EventSequence() override { return tracker.eventSequence; }
  std::optional<std::vector<uint32_t>> HeldKeys() override {
    std::vector<uint32_t> keys;
    for (const KeystrokeData* k = tracker.heldKeys; k; k = k->nextHeld) keys.push_back(k->virtualKey);
    return keys;
  }

 private:
  struct Queued {
    uint32_t message;
    uint32_t vk;
    intptr_t lParam;
  };

  Object* Obj(const std::string& name) {
    auto it = objects_.find(name);
    if (it != objects_.end()) return it->second;
    return objects_[name] = world_.NewObject(name);
  }

  static Window* TopLevel(Window* w) {
    while (host::desktop::IsChildStyle(w->style) && w->parent) w = w->parent;
    return w;
  }

  // The thread takes the first message of its queue, or only looks at it.
  Delivery Take(bool remove) {
    const Queued m = queue_.front();
    if (remove) queue_.pop_front();
    if (IsKeyMessage(m.message)) {
      const bool up = (m.lParam & (1u << 31)) != 0;
      auto takeKeyState = [&] {
        if (up) world_.down.erase(m.vk);
        else world_.down.insert(m.vk);
      };
      if (remove) takeKeyState();
      if (world_.Installed(kHookKeyboard) > 0) {
        const int calls = world_.callNextCount;
        const intptr_t r = KeyboardHookProc(remove ? kHookAction : HC_NOREMOVE, m.vk, m.lParam);
        const bool passedOn = world_.callNextCount > calls;
        if (r != 0) {
          EXPECT_TRUE(r == 1 && !passedOn) << "a key discarded with " << r << " after calling the next hook: "
                                           << passedOn;
          if (!remove) {
            queue_.pop_front();
            takeKeyState();
          }
          return Delivery::kSwallowed;
        }
        EXPECT_TRUE(passedOn) << "a key let through without calling the next hook";
      }
    }
    if (world_.Installed(kHookGetMessage) > 0) {
      // The message hook answers what the rest of the chain answers.
      RetrievedMessage msg{nullptr, m.message};
      const int calls = world_.callNextCount;
      world_.nextHookResult = kNextMessageHook;
      const intptr_t r = MessageHookProc(kHookAction, remove ? kPeekRemove : 0, reinterpret_cast<intptr_t>(&msg));
      world_.nextHookResult = 0;
      EXPECT_EQ(r, kNextMessageHook) << "the message hook's answer";
      EXPECT_EQ(world_.callNextCount, calls + 1) << "the message hook calls the next one once";
    }
    return Delivery::kPassed;
  }

  // The thread removes every message of its queue; what became of the last.
  Delivery PumpAll() {
    Delivery d = Delivery::kPassed;
    while (!queue_.empty()) d = Take(true);
    return d;
  }

  // Inside an event: the keystroke as user code reads it, before user code acts.
  void Seen(const fake::Event& e) {
    Event out;
    out.kind = e.kind;
    out.manager = e.manager ? e.manager->name : "no manager";
    if (e.kind == "FindWindow") {
      out.target = windowNames_.at(e.window);
    } else {
      out.target = e.target->name;
      out.key = e.key;
      const KeystrokeData& k = e.key->data;
      KeyView& v = out.view;
      v.ownKeyCode = k.keyCode;
      v.modifiers = k.modifiers;
      v.keyCode = (k.modifiers << 8) | k.keyCode;
      v.charCode = k.charCode;
      v.stillDown = k.upSequence != 0;
      char label[kMaxKeyLabel];
      v.label.assign(label, static_cast<size_t>(KeyCodeLabelText(static_cast<uint32_t>(v.keyCode), label)));
      if (k.charCode) v.text = std::string(1, static_cast<char>(k.charCode));
      v.modifierState = tracker.modifierState;
      v.targetRefs = e.target->refs;
      v.keyRefs = e.key->refs;
      ReadChord(&e.key->data, v);
      if (e.kind == "KeyUp") {
        EXPECT_EQ(k.target, e.target) << "during KeyUp the keystroke still holds its target";
      }
      if (keeping_ && std::find(kept_.begin(), kept_.end(), e.key) == kept_.end()) {
        world_.Lock(e.key);
        kept_.push_back(e.key);
      }
    }
    seen_.push_back(out);
    if (dropManager_ && e.manager == dropManager_ && e.kind == dropIn_) {
      Object* m = std::exchange(dropManager_, nullptr);
      world_.Unlock(m);  // user code's last reference
      managerAliveAfterDrop.push_back(!m->destroyed && tracker.activeManager == &m->manager);
    }
  }

  // Key before Count: Key works out the count on the way.
  static void ReadChord(KeystrokeData* k, KeyView& v) {
    v.chord.clear();
    for (int32_t i = 0; i < 64; ++i) {
      KeystrokeData* m = ChordMember(k, i);
      if (m == nullptr) break;
      v.chord.push_back(fake::World::Of(m));
    }
    v.count = ChordCount(k);
    v.chordEndsRight = ChordMember(k, -1) == nullptr && ChordMember(k, v.count - 1) == nullptr &&
                       ChordMember(k, v.count) == nullptr;
  }

  fake::World world_;
  std::map<std::string, Object*> objects_, managers_;
  std::map<std::string, Window*> windows_;
  std::map<const Window*, std::string> windowNames_;
  std::deque<Queued> queue_;
  std::vector<Event> seen_;
  bool keeping_ = false;
  std::vector<Object*> kept_;
  Object* dropManager_ = nullptr;
  std::string dropIn_;
};

class TrackerScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(TrackerScenario, Holds) {
  TrackerWorld world;
  RunScenario(world, GetParam());
}

INSTANTIATE_TEST_SUITE_P(ScriptedWorld, TrackerScenario, ::testing::ValuesIn(KeyboardScenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return TestName(info.param); });

}  // namespace
}  // namespace keyboard_scenarios

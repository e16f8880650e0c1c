// Runs a keyboard scenario in a world: builds its windows, does its steps, and checks
// beside them what must hold for every event (the keystroke's state, the references
// the hook holds while user code runs, a chord consistent with Count) and at the end
// (nothing left alive, hooked or referenced once the managers are gone).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

#include "tests/inputtap/keyboard_scenarios.h"

namespace keyboard_scenarios {

// ------------------------------------------------------------------ steps

namespace {
Step Named(Op op, const std::string& name, const std::string& other = {}) {
  Step s{op};
  s.name = name;
  s.other = other;
  return s;
}
Step KeyStep(Op op, uint32_t vk, Delivery d) {
  Step s{op};
  s.vk = vk;
  s.delivery = d;
  return s;
}
Step Count(Op op, uint32_t n, uint32_t m = 0) {
  Step s{op};
  s.vk = n;
  s.n = m;
  return s;
}
}  // namespace

Step Manager(const std::string& name, Handlers handlers) {
  Step s = Named(Op::kManager, name);
  s.handlers = handlers;
  return s;
}
Step Drop(const std::string& manager) { return Named(Op::kDrop, manager); }
Step DropDuring(const std::string& manager, const std::string& event) { return Named(Op::kDropDuring, manager, event); }
Step Answer(const std::string& object, uint32_t raw) {
  Step s = Named(Op::kAnswer, object);
  s.vk = raw;
  return s;
}
Step Accept(const std::string& object) { return Answer(object, 1); }
Step Refuse(const std::string& object) { return Answer(object, 0); }
Step Keep() { return Step{Op::kKeep}; }
Step Forget() { return Step{Op::kForget}; }
Step FailHookInstall() { return Step{Op::kFailHookInstall}; }
Step FailKeystrokes() { return Step{Op::kFailKeystrokes}; }
Step AccentPending() { return Step{Op::kAccentPending}; }
Step Focus(const std::string& window) { return Named(Op::kFocus, window); }
Step Activate(const std::string& window) { return Named(Op::kActivate, window); }
Step MdiActive(const std::string& client, const std::string& child) { return Named(Op::kMdiActive, client, child); }
Step BringToTop(const std::string& window) { return Named(Op::kBringToTop, window); }
Step Press(uint32_t vk, Delivery d) { return KeyStep(Op::kPress, vk, d); }
Step Repeat(uint32_t vk, Delivery d) { return KeyStep(Op::kRepeat, vk, d); }
Step Release(uint32_t vk, Delivery d) { return KeyStep(Op::kRelease, vk, d); }
Step PressKeypad(int digit, bool numLock, uint32_t vk, Delivery d) {
  Step s = KeyStep(Op::kPress, vk, d);
  s.keypad = digit;
  s.numLock = numLock;
  return s;
}
Step ReleaseKeypad(int digit, bool numLock, uint32_t vk, Delivery d) {
  Step s = PressKeypad(digit, numLock, vk, d);
  s.op = Op::kRelease;
  return s;
}
Step PeekPress(uint32_t vk, Delivery d) { return KeyStep(Op::kPeekPress, vk, d); }
Step PeekRelease(uint32_t vk, Delivery d) { return KeyStep(Op::kPeekRelease, vk, d); }
Step Pump(Delivery d) { return KeyStep(Op::kPump, 0, d); }
Step ReleaseAway(uint32_t vk) { return Count(Op::kReleaseAway, vk); }
Step Retrieve(uint32_t message) { return Count(Op::kRetrieve, message); }
Step PeekAt(uint32_t message) { return Count(Op::kPeekAt, message); }
Step Events(std::vector<std::string> since) {
  Step s{Op::kEvents};
  s.texts = std::move(since);
  return s;
}
Step FirstOffer(const std::string& object) { return Named(Op::kFirstOffer, object); }
Step Keystroke(const std::string& key, KeyExpect expect) {
  Step s = Named(Op::kKeystroke, key);
  s.expect = expect;
  return s;
}
Step Chord(const std::string& key, std::vector<std::string> members) {
  Step s = Named(Op::kChord, key);
  s.texts = std::move(members);
  return s;
}
Step Live(int keystrokes) { return Count(Op::kLive, static_cast<uint32_t>(keystrokes)); }
Step Hooks(int keyboard, int message) {
  return Count(Op::kHooks, static_cast<uint32_t>(keyboard), static_cast<uint32_t>(message));
}
Step Modifiers(int state) { return Count(Op::kModifiers, static_cast<uint32_t>(state)); }
Step Refs(const std::string& objectOrKey, int refs) {
  Step s = Named(Op::kRefs, objectOrKey);
  s.vk = static_cast<uint32_t>(refs);
  return s;
}
Step UserData(const std::string& window, const std::string& cached) { return Named(Op::kUserData, window, cached); }
Step NoAccentPending() { return Step{Op::kNoAccentPending}; }
Step Sequence(int eventSequence) { return Count(Op::kSequence, static_cast<uint32_t>(eventSequence)); }
Step Held(std::vector<std::string> keys) {
  Step s{Op::kHeld};
  s.texts = std::move(keys);
  return s;
}

std::string TestName(const Scenario& scenario) {
  std::string out;
  for (char c : scenario.name) {
    const bool word = std::isalnum(static_cast<unsigned char>(c));
    if (word) out += c;
    else if (!out.empty() && out.back() != '_') out += '_';
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out;
}

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

// ------------------------------------------------------------------ running

namespace {

std::string KeyText(uint32_t vk) {
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return std::string(1, static_cast<char>(std::tolower(static_cast<int>(vk))));
  std::ostringstream s;
  s << "0x" << std::hex << vk;
  return s.str();
}

const char* DeliveryText(Delivery d) {
  switch (d) {
    case Delivery::kSwallowed: return "swallowed";
    case Delivery::kPassed: return "passed";
    case Delivery::kPassedAsSystemKey: return "passed as a system key";
    case Delivery::kPassedEither: return "passed";
  }
  return "?";
}

bool Matches(Delivery expected, Delivery seen, bool showsSystemKeys) {
  if (expected == Delivery::kSwallowed || seen == Delivery::kSwallowed) return expected == seen;
  if (expected == Delivery::kPassedEither || !showsSystemKeys) return true;
  return expected == seen;
}

template <typename T>
void Expect(const std::optional<T>& wanted, const T& seen, const char* what) {
  if (wanted) {
    EXPECT_EQ(seen, *wanted) << what;
  }
}

// The checks of a step: what the scenario expects to see.
bool IsCheck(Op op) { return op >= Op::kEvents; }

class Runner {
 public:
  Runner(KeyboardWorld& world, const Scenario& scenario, bool invariantsOnly = false)
      : w_(world), scenario_(scenario), invariantsOnly_(invariantsOnly) {}

  // After the end: a fresh form with a control, a fresh manager with every handler,
  // and one key typed into the control; the events it raised, as user code saw them.
  std::vector<std::string> Afterwards() {
    static constexpr uint32_t kKey = 'Q';
    w_.AddWindow({.name = "later form", .className = "RBWindow", .style = kDialogFrame | kVisible, .found = "later form"});
    w_.AddWindow({.name = "later control", .className = "Edit", .style = kControlStyle, .parent = "later form",
                  .property = "later control"});
    objects_.insert({"later form", "later control"});
    w_.Focus("later control");
    w_.NewManager("later", Handlers{});
    Step press{Op::kPress};
    press.vk = kKey;
    w_.Key(press);
    Step release{Op::kRelease};
    release.vk = kKey;
    w_.Key(release);
    std::vector<std::string> seen;
    for (const Event& e : w_.TakeEvents()) {
      std::ostringstream line;
      line << e.manager << "." << e.kind << "(" << e.target << ")";
      if (e.kind != "FindWindow") {
        const KeyView& v = e.view;
        line << " " << v.label << " code " << v.keyCode << " char " << v.charCode << " modifiers " << v.modifiers
             << " state " << v.modifierState << " count " << v.count;
      }
      seen.push_back(line.str());
    }
    w_.DropManager("later");
    EXPECT_EQ(w_.LiveKeystrokes(), 0) << "keystrokes left alive after the key typed at the end";
    EXPECT_EQ(w_.HookCount(true), 0) << "keyboard hook left installed after the key typed at the end";
    EXPECT_EQ(w_.HookCount(false), 0) << "message hook left installed after the key typed at the end";
    for (const std::string& o : objects_) EXPECT_EQ(w_.Refs(o), 1) << "a reference left on " << o;
    return seen;
  }

  void Run() {
    for (const WindowShape& shape : scenario_.layout.windows) {
      w_.AddWindow(shape);
      if (shape.property) objects_.insert(shape.property);
      if (shape.found) objects_.insert(shape.found);
    }
    if (scenario_.layout.focus) w_.Focus(scenario_.layout.focus);
    for (size_t i = 0; i < scenario_.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i + 1) + " of " + scenario_.name);
      Do(scenario_.steps[i]);
      Collect();
    }
    Finish();
  }

 private:
  void Do(const Step& s) {
    if (invariantsOnly_ && IsCheck(s.op)) return;
    switch (s.op) {
      case Op::kManager:
        w_.NewManager(s.name, s.handlers);
        managers_.insert(s.name);
        everyManager_.insert(s.name);
        break;
      case Op::kDrop:
        w_.DropManager(s.name);
        managers_.erase(s.name);
        break;
      case Op::kDropDuring:
        w_.DropManagerDuring(s.name, s.other);
        managers_.erase(s.name);
        ++dropsInside_;
        break;
      case Op::kAnswer: w_.Answer(s.name, s.vk); break;
      case Op::kKeep:
        keeping_ = true;
        w_.KeepKeys(true);
        break;
      case Op::kForget: ForgetKept(); break;
      case Op::kFailHookInstall: w_.FailHookInstall(); break;
      case Op::kFailKeystrokes: w_.FailKeystrokes(); break;
      case Op::kAccentPending: w_.LeaveAccentPending(); break;
      case Op::kFocus: w_.Focus(s.name); break;
      case Op::kActivate: w_.Activate(s.name); break;
      case Op::kMdiActive: w_.SetMdiActive(s.name, s.other); break;
      case Op::kBringToTop: w_.BringToTop(s.name); break;
      case Op::kPress:
      case Op::kRepeat:
      case Op::kRelease:
      case Op::kPeekPress:
      case Op::kPeekRelease: ExpectDelivery(s, w_.Key(s)); break;
      case Op::kPump: ExpectDelivery(s, w_.PumpQueued()); break;
      case Op::kReleaseAway: w_.ReleaseAway(s.vk); break;
      case Op::kRetrieve: w_.Retrieve(s.vk, true); break;
      case Op::kPeekAt: w_.Retrieve(s.vk, false); break;
      case Op::kEvents: {
        Collect();
        std::vector<std::string> seen;
        for (size_t i = checkedUpTo_; i < all_.size(); ++i) seen.push_back(Render(all_[i]));
        EXPECT_EQ(seen, s.texts);
        checkedUpTo_ = all_.size();
        eventsChecked_ = true;
        break;
      }
      case Op::kFirstOffer: {
        std::string first;
        for (const Event& e : all_) {
          if (e.kind == "KeyDown") {
            first = e.target;
            break;
          }
        }
        EXPECT_EQ(first, s.name) << "the first KeyDown's target";
        break;
      }
      case Op::kKeystroke: ExpectKeystroke(s.name, s.expect); break;
      case Op::kChord: {
        const KeyView* v = FirstDown(s.name);
        if (v) {
          EXPECT_EQ(Names(v->chord), s.texts) << "the chord of " << s.name;
        }
        break;
      }
      case Op::kLive:
        if (w_.SeesTheHost()) {
          EXPECT_EQ(w_.LiveKeystrokes(), static_cast<int>(s.vk)) << "keystrokes alive";
        }
        break;
      case Op::kHooks:
        if (!w_.SeesTheHost()) break;
        EXPECT_EQ(w_.HookCount(true), static_cast<int>(s.vk)) << "keyboard hooks";
        EXPECT_EQ(w_.HookCount(false), static_cast<int>(s.n)) << "message hooks";
        break;
      case Op::kModifiers: EXPECT_EQ(w_.ModifierState(), static_cast<int>(s.vk)) << "ModifierState"; break;
      case Op::kRefs: {
        if (!w_.SeesTheHost()) break;
        auto k = keys_.find(s.name);
        const int refs = k != keys_.end() ? w_.KeyRefs(k->second) : w_.Refs(s.name);
        EXPECT_EQ(refs, static_cast<int>(s.vk)) << "references on " << s.name;
        break;
      }
      case Op::kUserData:
        if (w_.SeesTheHost()) {
          EXPECT_EQ(w_.UserData(s.name), s.other) << "user data of " << s.name;
        }
        break;
      case Op::kNoAccentPending:
        if (w_.SeesTheHost()) {
          EXPECT_FALSE(w_.AccentIsPending());
        }
        break;
      case Op::kSequence:
        if (auto n = w_.EventSequence()) {
          EXPECT_EQ(*n, static_cast<int>(s.vk)) << "the event sequence";
        }
        break;
      case Op::kHeld:
        if (auto held = w_.HeldKeys()) {
          std::vector<std::string> keys;
          for (uint32_t vk : *held) keys.push_back(KeyText(vk));
          EXPECT_EQ(keys, s.texts) << "the held keys, newest first";
        }
        break;
    }
  }

  void ExpectDelivery(const Step& s, Delivery seen) {
    if (invariantsOnly_) return;
    EXPECT_TRUE(Matches(s.delivery, seen, w_.ShowsSystemKeys()))
        << "key " << KeyText(s.vk) << ": expected " << DeliveryText(s.delivery) << ", was " << DeliveryText(seen);
  }

  // New events: keystrokes are named k1, k2... in the order they first appear; every
  // event is checked for what holds whatever the scenario.
  void Collect() {
    for (Event& e : w_.TakeEvents()) {
      if (e.kind != "FindWindow") {
        const std::string name = NameOf(e.key);
        const KeyView& v = e.view;
        SCOPED_TRACE(e.manager + "." + e.kind + " of " + name);
        EXPECT_EQ(v.stillDown, e.kind == "KeyUp") << "StillDown is True only once the key is up";
        if (w_.SeesTheHost()) {
          EXPECT_GE(v.targetRefs, 2) << "the target is held while user code runs";
          EXPECT_GE(v.keyRefs, 2) << "the keystroke is held while user code runs";
          EXPECT_EQ(static_cast<size_t>(v.count), v.chord.size() + 1) << "Count and the members Key gives";
          EXPECT_TRUE(v.chordEndsRight) << "Key(-1), Key(Count - 1) and Key(Count) are nil";
          if (v.count >= 2 && !v.chord.empty()) {
            EXPECT_EQ(v.chord[0], e.key) << "Key(0) is the keystroke itself";
          }
        }
        if (e.kind == "KeyDown" && !firstDown_.count(e.key)) firstDown_[e.key] = v;
        if (keeping_ && std::find(kept_.begin(), kept_.end(), e.key) == kept_.end()) kept_.push_back(e.key);
      }
      all_.push_back(std::move(e));
    }
  }

  std::string NameOf(const void* key) {
    auto it = names_.find(key);
    if (it != names_.end()) return it->second;
    const std::string name = "k" + std::to_string(names_.size() + 1);
    names_[key] = name;
    keys_[name] = key;
    return name;
  }

  std::vector<std::string> Names(const std::vector<const void*>& keys) const {
    std::vector<std::string> out;
    for (const void* k : keys) {
      auto it = names_.find(k);
      out.push_back(it == names_.end() ? "?" : it->second);
    }
    return out;
  }

  std::string Render(const Event& e) const {
    std::string s = e.manager + "." + e.kind + "(" + e.target;
    if (e.kind != "FindWindow") s += ", " + names_.at(e.key);
    return s + ")";
  }

  const KeyView* FirstDown(const std::string& key) const {
    auto k = keys_.find(key);
    auto v = k == keys_.end() ? firstDown_.end() : firstDown_.find(k->second);
    if (v == firstDown_.end()) {
      ADD_FAILURE() << key << " had no KeyDown";
      return nullptr;
    }
    return &v->second;
  }

  void ExpectKeystroke(const std::string& key, const KeyExpect& x) {
    const KeyView* v = FirstDown(key);
    if (v == nullptr) return;
    SCOPED_TRACE(key + " at its KeyDown");
    Expect(x.keyCode, v->keyCode, "KeyCode");
    if (v->ownKeyCode) Expect(x.ownKeyCode, *v->ownKeyCode, "the record's key code");
    Expect(x.modifiers, v->modifiers, "modifiers");
    Expect(x.charCode, v->charCode, "CharCode");
    Expect(x.count, v->count, "Count");
    Expect(x.modifierState, v->modifierState, "ModifierState");
    if (w_.SeesTheHost()) {
      Expect(x.keyRefs, v->keyRefs, "references on the keystroke");
      Expect(x.targetRefs, v->targetRefs, "references on the target");
    }
    Expect(x.label, v->label, "Label");
    Expect(x.text, v->text, "Char");
  }

  // The chord of a keystroke never changes once it exists: read again now, after the
  // releases, it must be what its KeyDown saw.
  void ForgetKept() {
    for (const void* key : kept_) {
      SCOPED_TRACE("the chord of " + names_.at(key) + " read again");
      auto first = firstDown_.find(key);
      if (first == firstDown_.end()) continue;
      const KeyView now = w_.ChordNow(key);
      EXPECT_EQ(now.count, first->second.count);
      EXPECT_EQ(Names(now.chord), Names(first->second.chord));
    }
    kept_.clear();
    keeping_ = false;
    w_.KeepKeys(false);
  }

  void Finish() {
    SCOPED_TRACE("the end of " + scenario_.name);
    if (eventsChecked_ && !invariantsOnly_) {
      std::vector<std::string> unexpected;
      for (size_t i = checkedUpTo_; i < all_.size(); ++i) unexpected.push_back(Render(all_[i]));
      EXPECT_EQ(unexpected, std::vector<std::string>{}) << "events after the last check";
    }
    EXPECT_FALSE(keeping_) << "keystrokes kept to the end";
    // A manager meant to be dropped inside an event may have met no event.
    for (const std::string& m : invariantsOnly_ ? everyManager_ : managers_) w_.DropManager(m);
    Collect();
    if (!w_.SeesTheHost()) return;
    EXPECT_EQ(w_.LiveKeystrokes(), 0) << "keystrokes left alive";
    EXPECT_EQ(w_.HookCount(true), 0) << "keyboard hook left installed";
    EXPECT_EQ(w_.HookCount(false), 0) << "message hook left installed";
    // A translation the world refused may leave a dead key pending; the tracker cannot
    // know.
    if (!invariantsOnly_) {
      EXPECT_FALSE(w_.AccentIsPending()) << "a dead key left pending";
    }
    for (const std::string& o : objects_) EXPECT_EQ(w_.Refs(o), 1) << "a reference left on " << o;
    if (!invariantsOnly_) {
      EXPECT_EQ(w_.managerAliveAfterDrop.size(), static_cast<size_t>(dropsInside_)) << "managers dropped inside events";
    }
    for (bool alive : w_.managerAliveAfterDrop) EXPECT_TRUE(alive) << "the hook holds the manager while user code runs";
  }

  KeyboardWorld& w_;
  const Scenario& scenario_;
  const bool invariantsOnly_;
  std::vector<Event> all_;
  size_t checkedUpTo_ = 0;
  bool eventsChecked_ = false;
  std::map<const void*, std::string> names_;
  std::map<std::string, const void*> keys_;
  std::map<const void*, KeyView> firstDown_;
  bool keeping_ = false;
  std::vector<const void*> kept_;
  std::set<std::string> managers_;
  std::set<std::string> everyManager_;
  std::set<std::string> objects_;
  int dropsInside_ = 0;
};

}  // namespace

void RunScenario(KeyboardWorld& world, const Scenario& scenario) { Runner(world, scenario).Run(); }

void RunScenarioAfterFailure(KeyboardWorld& world, const Scenario& scenario, const std::function<void()>& atTheEnd,
                             std::vector<std::string>& afterwards) {
  world.ExpectOnlyInvariants();
  Runner runner(world, scenario, true);
  runner.Run();
  atTheEnd();
  const bool failsByItself = std::any_of(scenario.steps.begin(), scenario.steps.end(), [](const Step& s) {
    return s.op == Op::kFailHookInstall || s.op == Op::kFailKeystrokes;
  });
  afterwards.clear();
  if (!failsByItself) afterwards = runner.Afterwards();
}

}  // namespace keyboard_scenarios

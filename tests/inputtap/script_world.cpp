// The keyboard scenarios as plughost scripts: every step becomes runner statements,
// run one at a time in a session of the runner on the stand-in host, and what they
// print is read back as the events user code saw (the keystroke read inside each by
// the handlers' Show expressions) and the key messages the windows got. plughost_test
// runs this world, so its scripts go into the batch that the Wine tier plays again
// through plughost.exe (tier.sh tables) and that must print the same there: the
// scenarios the runner can express also run against Wine's user32.
//
// The runner shows what user code and windows see, not the host's side (references,
// hooks, window data): those checks are left to the other worlds, and the host's
// ledger must be clean when the session ends. A scenario is left out when the runner
// cannot express it: faults injected into the host, messages only looked at, MDI
// clients, keys kept or a manager dropped by user code inside an event, KeyDown
// answers other than True and False or True for two targets at once, FindWindow
// answering differently for different windows.
//
// Keystrokes are told apart by what the runner shows of them: a KeyDown raised while a
// key is pressed or repeats is for that key's newest keystroke; a KeyUp is for the
// newest held keystroke with its key code.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include "host/desktop/window_rules.h"
#include "tests/inputtap/keyboard_scenarios.h"
#include "tests/plughost/run_statements.h"
#include "tools/plughost/key_names.h"
#include "tools/plughost/session.h"

namespace keyboard_scenarios {
namespace {

// What the KeyDown and KeyUp handlers show of a keystroke, in this order.
constexpr const char* kShown =
    "key.KeyCode, key.CharCode, key.Count, key.StillDown, key.Label, key.Char, ModifierState(), key.CommandKey, "
    "key.ControlKey, key.ShiftKey, key.OptionKey";

std::string Window(const std::string& name) { return "w_" + name; }

std::string KeyCode(uint32_t vk) {
  char text[8];
  std::snprintf(text, sizeof text, "&h%02X", vk);
  return text;
}

std::string StyleLiteral(uint32_t style) {
  char text[16];
  std::snprintf(text, sizeof text, "&h%08X", style);
  return text;
}

// The object FindWindow answers for every window it can be asked about, "" for nil;
// false if the windows want different answers.
bool FindWindowAnswer(const Layout& layout, std::string& answer) {
  std::set<std::string> answers;
  for (const WindowShape& w : layout.windows) {
    const std::string cls = w.className;
    if (cls.rfind("RB", 0) == 0 && (host::desktop::StyleAsMade(w.style) & kDialogFrame)) {
      answers.insert(w.found ? w.found : "");
    }
  }
  answer = answers.empty() ? "" : *answers.begin();
  return answers.size() <= 1;
}

bool Expressible(const Scenario& s) {
  std::string found;
  if (!FindWindowAnswer(s.layout, found)) return false;
  for (const WindowShape& w : s.layout.windows) {
    if (w.record == Record::kNoInnerRecord) return false;
  }
  std::set<std::string> accepting;
  for (const Step& step : s.steps) {
    switch (step.op) {
      case Op::kDropDuring: case Op::kKeep: case Op::kForget: case Op::kFailHookInstall: case Op::kFailKeystrokes:
      case Op::kAccentPending: case Op::kMdiActive: case Op::kBringToTop: case Op::kPeekPress: case Op::kPeekRelease:
      case Op::kPump: case Op::kRetrieve: case Op::kPeekAt: case Op::kChord:
        return false;
      case Op::kAnswer:
        if (step.vk > 1) return false;
        if (step.vk) accepting.insert(step.name); else accepting.erase(step.name);
        if (accepting.size() > 1) return false;
        break;
      default: break;
    }
  }
  return true;
}

// The Show values of an event line, split at the commas between them.
std::vector<std::string> SplitShown(const std::string& text) {
  std::vector<std::string> out;
  std::string item;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') quoted = !quoted;
    if (!quoted && c == ',' && i + 1 < text.size() && text[i + 1] == ' ') {
      out.push_back(item);
      item.clear();
      ++i;
      continue;
    }
    item += c;
  }
  out.push_back(item);
  return out;
}

// A printed String's bytes ("\xNN" escapes); nil is the empty String.
std::string Unquote(const std::string& v) {
  if (v == "nil" || v.size() < 2) return "";
  std::string out;
  for (size_t i = 1; i + 1 < v.size(); ++i) {
    if (v[i] == '\\' && i + 3 < v.size() && v[i + 1] == 'x') {
      out += static_cast<char>(std::stoi(v.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += v[i];
    }
  }
  return out;
}

class ScriptWorld : public KeyboardWorld {
 public:
  explicit ScriptWorld(const Scenario& scenario) : session_(out_, err_), dll_(host::DistDll("inputtap")) {
    FindWindowAnswer(scenario.layout, found_);
    session_.Load(dll_);
  }

  // The session ends: the ledger must have nothing to say, and the script goes to the
  // batch for the Wine tier unless Wine is known to do otherwise than Windows there.
  void Finish(const Scenario& scenario) {
    session_.Finish();
    EXPECT_EQ(err_.str(), "") << "the host's ledger complained";
    EXPECT_FALSE(session_.failed());
    if (scenario.wineDeparts == nullptr) plughost_test::AppendToBatch({dll_}, script_);
  }

  bool ShowsSystemKeys() const override { return true; }
  bool SeesTheHost() const override { return false; }

  void AddWindow(const WindowShape& shape) override {
    std::string line = Window(shape.name) + " = NewWindow(\"" + shape.className + "\", " + StyleLiteral(shape.style);
    if (shape.parent) line += ", " + Window(shape.parent);
    Run(line + ")");
    if (shape.property) Run("SetWindowObject(" + Window(shape.name) + ", " + Object(shape.property) + ")");
    if (shape.record == Record::kNullObject) Run("SetWindowObject(" + Window(shape.name) + ", nil)");
    if (shape.found) Object(shape.found);
    const bool child = shape.parent && host::desktop::IsChildStyle(shape.style);
    topLevel_[shape.name] = child ? topLevel_[shape.parent] : shape.name;
  }

  void Focus(const std::string& window) override {
    Run("Focus(" + Window(window) + ")");
    focus_ = window;
    active_ = topLevel_[window];
  }

  void Activate(const std::string& window) override {
    Focus(window);
    Run("Focus(0)");
    focus_.clear();
  }

  void SetMdiActive(const std::string&, const std::string&) override { ADD_FAILURE() << "no MDI clients"; }
  void BringToTop(const std::string&) override { ADD_FAILURE() << "no Z order changes"; }

  void NewManager(const std::string& name, Handlers h) override {
    Run(h.keyDown ? KeyDownHandler() : "Off KeyManager.KeyDown");
    Run(h.keyUp ? std::string("On KeyManager.KeyUp Show ") + kShown : "Off KeyManager.KeyUp");
    Run(h.findWindow ? "On KeyManager.FindWindow Return " + (found_.empty() ? std::string("nil") : Object(found_))
                     : "Off KeyManager.FindWindow");
    Run(name + " = New KeyManager");
  }

  void DropManager(const std::string& name) override { Run(name + " = nil"); }
  void DropManagerDuring(const std::string&, const std::string&) override { ADD_FAILURE() << "not expressible"; }

  void Answer(const std::string& object, uint32_t raw) override {
    if (raw) accepting_.insert(object); else accepting_.erase(object);
    Run(KeyDownHandler());
  }

  void KeepKeys(bool) override { ADD_FAILURE() << "not expressible"; }
  void FailHookInstall() override { ADD_FAILURE() << "not expressible"; }
  void FailKeystrokes() override { ADD_FAILURE() << "not expressible"; }
  void LeaveAccentPending() override { ADD_FAILURE() << "not expressible"; }

  Delivery Key(const Step& s) override {
    const bool up = s.op == Op::kRelease;
    std::string key = KeyCode(s.vk);  // the virtual key itself
    if (s.keypad >= 0) {               // the keypad's key, sending what Num Lock selects
      Run(std::string("SetToggle(\"NumLock\", ") + (s.numLock ? "True" : "False") + ")");
      key = "\"Num" + std::to_string(s.keypad) + "\"";
    }
    if (s.op == Op::kPress) keys_.push_back(Keystroke{s.vk});
    Keystroke* stroke = Newest(s.vk);
    pressed_ = up ? nullptr : stroke;
    Run(std::string(up ? "Release" : "Press") + "(" + key + ")");
    pressed_ = nullptr;
    if (up && stroke != nullptr) stroke->held = false;
    return DeliveryOf(s.vk);
  }

  Delivery PumpQueued() override {
    ADD_FAILURE() << "not expressible";
    return Delivery::kPassed;
  }

  void ReleaseAway(uint32_t vk) override {
    if (!madeOther_) Run("w__other = NewOtherWindow(\"OtherApp\", " + StyleLiteral(kCaption) + ")");
    madeOther_ = true;
    Run("Focus(w__other)");
    Run("Release(" + KeyCode(vk) + ")");
    if (!focus_.empty()) {
      Focus(focus_);
    } else {
      Activate(active_);
    }
  }

  void Retrieve(uint32_t, bool) override { ADD_FAILURE() << "not expressible"; }

  std::vector<Event> TakeEvents() override { return std::exchange(events_, {}); }
  KeyView ChordNow(const void*) override { return {}; }
  int LiveKeystrokes() override { return 0; }
  int HookCount(bool) override { return 0; }
  int Refs(const std::string&) override { return 0; }
  int KeyRefs(const void*) override { return 0; }
  std::string UserData(const std::string&) override { return ""; }
  bool AccentIsPending() override { return false; }

  int ModifierState() override {
    const std::vector<std::string> lines = Run("ModifierState()");
    return lines.size() == 1 ? std::stoi(lines[0]) : -1;
  }

 private:
  struct Keystroke {
    uint32_t vk;
    int keyCode = -1;  // as its first KeyDown showed it
    bool held = true;
  };

  std::string Object(const std::string& name) {
    if (objects_.insert(name).second) Run(name + " = New Window");
    return name;
  }

  std::string KeyDownHandler() {
    const std::string answer = accepting_.empty() ? "False" : "Same(target, " + Object(*accepting_.begin()) + ")";
    return std::string("On KeyManager.KeyDown Show ") + kShown + " Return " + answer;
  }

  Keystroke* Newest(uint32_t vk) {
    for (auto it = keys_.rbegin(); it != keys_.rend(); ++it) {
      if (it->vk == vk && it->held) return &*it;
    }
    return nullptr;
  }

  // Runs a statement; what it printed, its event lines read into events_.
  std::vector<std::string> Run(const std::string& statement) {
    script_ += statement + "\n";
    const size_t before = out_.str().size();
    session_.Run(statement);
    std::istringstream printed(out_.str().substr(before));
    std::vector<std::string> lines;
    for (std::string line; std::getline(printed, line);) {
      if (line.rfind("event ", 0) == 0) {
        ReadEvent(line.substr(6));
      } else {
        EXPECT_NE(line.rfind("error: ", 0), 0u) << statement;
        lines.push_back(line);
      }
    }
    return lines;
  }

  // "km.KeyDown(control, <Keystroke>): 97, ... -> False", "km.FindWindow(w_form) -> form".
  void ReadEvent(const std::string& text) {
    Event e;
    const size_t dot = text.find('.'), open = text.find('('), close = text.find(')');
    if (dot == std::string::npos || open == std::string::npos || close == std::string::npos) {
      ADD_FAILURE() << "an event line the world cannot read: " << text;
      return;
    }
    e.manager = text.substr(0, dot);
    e.kind = text.substr(dot + 1, open - dot - 1);
    const std::string args = text.substr(open + 1, close - open - 1);
    e.target = args.substr(0, args.find(','));
    if (e.kind == "FindWindow") {
      e.target = e.target.substr(Window("").size());
      events_.push_back(e);
      return;
    }
    std::string shown = text.substr(close + 1);
    if (shown.rfind(": ", 0) != 0) {
      ADD_FAILURE() << "an event without the keystroke shown: " << text;
      return;
    }
    shown = shown.substr(2);
    if (e.kind == "KeyDown") shown = shown.substr(0, shown.rfind(" -> "));
    const std::vector<std::string> v = SplitShown(shown);
    if (v.size() != 11) {
      ADD_FAILURE() << "an event line the world cannot read: " << text;
      return;
    }
    KeyView& view = e.view;
    view.keyCode = std::stoi(v[0]);
    view.charCode = std::stoi(v[1]);
    view.count = std::stoi(v[2]);
    view.stillDown = v[3] == "True";
    view.label = Unquote(v[4]);
    view.text = Unquote(v[5]);
    view.modifierState = std::stoi(v[6]);
    const int bits[4] = {0x08, 0x10, 0x20, 0x40};
    for (int i = 0; i < 4; ++i) view.modifiers |= v[7 + i] == "True" ? bits[i] : 0;
    e.key = KeystrokeOf(e.kind, view.keyCode);
    events_.push_back(e);
  }

  const void* KeystrokeOf(const std::string& kind, int keyCode) {
    if (kind == "KeyDown") {
      if (pressed_ == nullptr) {
        ADD_FAILURE() << "a KeyDown while no key went down";
        return nullptr;
      }
      if (pressed_->keyCode < 0) pressed_->keyCode = keyCode;
      return pressed_;
    }
    for (auto it = keys_.rbegin(); it != keys_.rend(); ++it) {
      if (it->held && it->keyCode == keyCode) {
        it->held = false;
        return &*it;
      }
    }
    ADD_FAILURE() << "a KeyUp for no held keystroke with key code " << keyCode;
    return nullptr;
  }

  // What became of the key message for `vk` the last step sent, by what its window got.
  Delivery DeliveryOf(uint32_t vk) {
    const std::string to = focus_.empty() ? active_ : focus_;
    const std::vector<std::string> lines = Run("Received(" + Window(to) + ")");
    if (lines.size() != 1) return Delivery::kPassedEither;
    const std::string name = plughost::NameOfVirtualKey(vk);
    std::vector<std::string> got;
    for (const std::string& m : SplitShown(Unquote(lines[0]))) {
      if (m.size() > name.size() && m.compare(m.size() - name.size(), name.size(), name) == 0 &&
          m[m.size() - name.size() - 1] == ' ') {
        got.push_back(m);
      }
    }
    if (got.empty()) return Delivery::kSwallowed;
    EXPECT_EQ(got.size(), 1u) << "key messages for " << name << ": " << lines[0];
    return got[0].rfind("sys", 0) == 0 ? Delivery::kPassedAsSystemKey : Delivery::kPassed;
  }

  std::ostringstream out_, err_;
  plughost::Session session_;
  std::string dll_;
  std::string script_;
  std::string found_;
  std::set<std::string> objects_;
  std::set<std::string> accepting_;
  std::map<std::string, std::string> topLevel_;  // by window: its top-level window
  std::string focus_, active_;
  bool madeOther_ = false;
  std::deque<Keystroke> keys_;
  Keystroke* pressed_ = nullptr;  // the key going down or repeating in this step
  std::vector<Event> events_;
};

std::vector<Scenario> ExpressibleScenarios() {
  std::vector<Scenario> out;
  for (const Scenario& s : KeyboardScenarios()) {
    if (Expressible(s)) out.push_back(s);
  }
  return out;
}

class RunnerScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(RunnerScenario, Holds) {
  ScriptWorld world(GetParam());
  RunScenario(world, GetParam());
  world.Finish(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Runner, RunnerScenario, ::testing::ValuesIn(ExpressibleScenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return TestName(info.param); });

}  // namespace
}  // namespace keyboard_scenarios

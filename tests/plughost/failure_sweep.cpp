#include "tests/plughost/failure_sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "host/host.h"
#include "tools/plughost/session.h"

namespace plughost_test {
namespace {

enum class Setting { kOff, kSample, kFull };

Setting SettingOfEnvironment() {
  const char* value = std::getenv("PLUG_FAILURE_SWEEP");
  const std::string s = value ? value : "";
  if (s == "sample") return Setting::kSample;
  if (s == "full") return Setting::kFull;
  if (!s.empty() && s != "off") ADD_FAILURE() << "PLUG_FAILURE_SWEEP=" << s << ": off, sample or full expected";
  return Setting::kOff;
}

// A session with more calls that can fail than this is a runaway, not a table case.
constexpr int kMostRuns = 20000;

// What each DLL went through, for the summary.
struct DllTally {
  std::set<uint32_t> sites;       // offsets of the instructions that made a failed call
  std::set<std::string> calls;    // the calls failed
  int sessions = 0;
  long runs = 0;
};

struct Tally {
  std::map<std::string, DllTally> dlls;  // by file name
  int sessions = 0, skipped = 0;
  long runs = 0;
  double seconds = 0;
};

Tally& Totals() {
  static Tally t;
  return t;
}

class Summary : public ::testing::Environment {
 public:
  void TearDown() override {
    const Tally& t = Totals();
    std::printf("failure sweep: %d sessions swept (%d skipped: not clean without a failure), %ld runs, %.1f s\n",
                t.sessions, t.skipped, t.runs, t.seconds);
    for (const auto& [dll, d] : t.dlls) {
      std::string calls;
      for (const std::string& c : d.calls) calls += (calls.empty() ? "" : ", ") + c;
      std::printf("  %s: %zu call sites failed in turn (%s), %d sessions, %ld runs\n", dll.c_str(), d.sites.size(),
                  calls.c_str(), d.sessions, d.runs);
    }
  }
};

std::string FileName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The statements of a script, as Session::RunLines picks them.
std::vector<std::string> StatementsOf(const std::string& script) {
  std::vector<std::string> out;
  std::istringstream in(script);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '\'') continue;
    out.push_back(line);
  }
  return out;
}

// Where a run met its failure.
constexpr int kNotReached = -3, kWhileLoading = -2, kAtTheEnd = -1;

struct Run {
  std::vector<std::string> outputs;  // what each statement printed
  std::vector<std::string> errors;   // what each statement wrote to standard error
  std::string err;                   // all of standard error, the audit at the end included
  int failedAt = kNotReached;  // the statement during which the failure was made
  std::string call, dll;       // the call that failed, and the DLL it was called from
  uint32_t offset = 0;         // where in that DLL
  int counted = 0;             // the calls that could fail, when not reached
};

Run RunSession(const std::vector<std::string>& dlls, const std::vector<std::string>& statements, int n,
               bool onwards) {
  std::ostringstream out, err;
  Run r;
  {
    plughost::Session session(out, err);
    host::Host& h = session.host();
    if (n > 0) h.failures().ArmAny(n, onwards);
    auto note = [&](int at) {
      if (r.failedAt != kNotReached || !h.failures().reached()) return;
      r.failedAt = at;
      r.call = host::InfoOf(h.failures().failed()).name;
      const host::LoadedPlugin* p = h.PluginAt(h.failures().caller());
      r.dll = p ? p->name + ".dll" : "(not a plug-in)";
      r.offset = p ? static_cast<uint32_t>(h.failures().caller() - reinterpret_cast<uintptr_t>(p->dll->base())) : 0;
    };
    for (const std::string& dll : dlls) session.Load(dll);
    note(kWhileLoading);
    std::string errSoFar = err.str();
    for (size_t i = 0; i < statements.size(); ++i) {
      out.str("");
      session.Run(statements[i]);
      r.outputs.push_back(out.str());
      r.errors.push_back(err.str().substr(errSoFar.size()));
      errSoFar = err.str();
      note(static_cast<int>(i));
    }
    session.Finish();
    note(kAtTheEnd);
    r.counted = h.failures().counted();
  }
  r.err = err.str();
  return r;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
bool IsEvent(const std::string& line) { return StartsWith(line, "event "); }
bool IsFault(const std::string& line) {
  return StartsWith(line, "error: ") &&
         (line.find("faulted") != std::string::npos || line.find("fault at address") != std::string::npos);
}
// A fault where user code read or wrote memory through an address it made itself from
// what a failure left it (a nil, a 0, an empty block): at an address in the lowest
// page, or inside a method that takes its address as an Integer and trusts it.
bool IsFaultAtUsersAddress(const std::string& line) {
  if (!IsFault(line)) return false;
  for (const char* trusting : {"error: Mem", "error: Bitfield", "error: Peek", "error: Poke"}) {
    if (StartsWith(line, trusting)) return true;
  }
  const size_t at = line.find("at address 0x");
  return at != std::string::npos && std::strtoul(line.c_str() + at + 13, nullptr, 16) < 0x1000;
}
bool IsNeutral(const std::string& line) {
  for (const char* v : {"0", "0.0", "-1", "False", "nil", "\"\""}) {
    if (line == v) return true;
  }
  return false;
}
// The runner's own error for a nil that user code went on to use as an object.
bool IsNilUse(const std::string& line) {
  if (!StartsWith(line, "error: ")) return false;
  for (const char* nil : {" on nil", " is nil", ", not nil"}) {
    if (line.find(nil) != std::string::npos) return true;
  }
  return false;
}
// The host's complaint about a nil a plug-in handed it because user code asked it to:
// rtaccess passes its argument to the lock, unlock and string entries as received.
bool IsNilPassedOn(const std::string& line) {
  return StartsWith(line, "warning: host: ") && line.find(": nil is not a") != std::string::npos;
}
// Whether a statement computes with the runner's own arithmetic, so that a neutral
// value from a call becomes some other number.
bool HasArithmetic(const std::string& statement) {
  char previous = ' ';  // the last character outside a string literal that is not a blank
  for (size_t i = 0; i < statement.size(); ++i) {
    const char c = statement[i];
    if (c == '"') {
      for (++i; i < statement.size() && statement[i] != '"'; ++i) i += statement[i] == '\\';
      previous = '"';
      continue;
    }
    if (c == '\'') break;
    const bool operand = std::isalnum(static_cast<unsigned char>(previous)) || previous == ')' || previous == '"';
    if (c == '+' || (c == '-' && operand)) return true;
    if (c != ' ') previous = c;
  }
  return false;
}
// Addresses differ from run to run: hex numbers of five digits and more are masked.
std::string MaskAddresses(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    size_t j = i + 2;
    while (text.compare(i, 2, "0x") == 0 && j < text.size() && std::isxdigit(static_cast<unsigned char>(text[j]))) ++j;
    if (j - i - 2 >= 5) {
      out += "0x?";
      i = j;
    } else {
      out += text[i++];
    }
  }
  return out;
}
std::vector<std::string> MaskAddresses(const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  for (const std::string& t : texts) out.push_back(MaskAddresses(t));
  return out;
}
// An exception a plug-in raises by name (not a nil raised as one).
bool IsNamedRaise(const std::string& line) { return StartsWith(line, "raised ") && line.find('(') == std::string::npos; }

// Lowercase identifiers outside string literals and comments.
std::set<std::string> Identifiers(const std::string& statement) {
  std::set<std::string> names;
  std::string name;
  auto flush = [&] {
    if (!name.empty()) names.insert(name);
    name.clear();
  };
  for (size_t i = 0; i < statement.size(); ++i) {
    const char c = statement[i];
    if (c == '"') {
      flush();
      for (++i; i < statement.size() && statement[i] != '"'; ++i) {
        if (statement[i] == '\\') ++i;
      }
    } else if (c == '\'') {
      break;
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (!name.empty() && c >= '0' && c <= '9')) {
      name += static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c);
    } else {
      flush();
    }
  }
  flush();
  return names;
}

// The variable a statement sets ("name = ..."), or "".
std::string AssignedVariable(const std::string& statement) {
  const size_t eq = statement.find('=');
  if (eq == std::string::npos) return "";
  const std::set<std::string> before = Identifiers(statement.substr(0, eq));
  const std::string head = statement.substr(0, eq);
  if (before.size() != 1 || head.find_first_of(".()\"") != std::string::npos) return "";
  return *before.begin();
}

// Sessions whose statements share a world beyond their variables: windows, keys and
// event handlers. After a failure every statement there may see what it changed.
bool SharesAWorld(const std::vector<std::string>& statements) {
  static const std::set<std::string> kWorld = {"on",     "off",      "newwindow", "newotherwindow", "setwindowobject",
                                               "focus",  "press",    "release",   "tap",            "chord",
                                               "typetext", "settoggle", "keymanager"};
  for (const std::string& s : statements) {
    for (const std::string& id : Identifiers(s)) {
      if (kWorld.count(id)) return true;
    }
  }
  return false;
}

std::string Describe(const Run& r) {
  std::ostringstream s;
  s << r.call << " failing, called from " << r.dll << "+0x" << std::hex << r.offset;
  return s.str();
}

// The rules for one run whose failure was reached, against the run without one.
void CheckRun(const std::vector<std::string>& statements, const Run& base, const Run& r, bool onwards,
              bool sharedWorld, const std::set<std::string>& variables, const std::string& reproduce) {
  SCOPED_TRACE(Describe(r) + (onwards ? " and every call after it" : "") + "; to reproduce: " + reproduce);
  // The audit at the end: no leak, no count changed behind the host's back.
  std::string audit = r.err;
  for (const std::string& e : r.errors) audit.erase(audit.find(e), e.size());
  EXPECT_EQ(audit, "") << "the host's ledger complained at the end";
  std::set<std::string> tainted;
  bool allTainted = false;  // an exception that could not be raised: user code went on
  for (size_t i = 0; i < statements.size(); ++i) {
    const int at = static_cast<int>(i);
    const std::string where = "statement " + std::to_string(i + 1) + " `" + statements[i] + "`";
    const bool before = r.failedAt != kWhileLoading && (r.failedAt == kAtTheEnd || at < r.failedAt);
    const std::set<std::string> ids = Identifiers(statements[i]);
    bool touched = !before && (at == r.failedAt || r.failedAt == kWhileLoading || sharedWorld || allTainted || onwards);
    for (const std::string& id : ids) touched = touched || (!before && tainted.count(id) > 0);
    if (before || !touched) {
      // Ran before the failure, or uses nothing it touched: as without a failure.
      EXPECT_EQ(MaskAddresses(r.outputs[i]), MaskAddresses(base.outputs[i]))
          << where << (before ? " ran before the failure" : " uses nothing the failure touched") << ", yet prints otherwise";
      EXPECT_EQ(r.errors[i], base.errors[i]) << where << ": the host's ledger complained";
      continue;
    }
    for (const std::string& id : ids) {
      if (variables.count(id)) tainted.insert(id);
    }
    const bool met = at == r.failedAt;
    for (const std::string& line : Lines(r.errors[i])) {
      EXPECT_TRUE(!met && IsNilPassedOn(line)) << where << ": the host's ledger complained: " << line;
    }
    const std::vector<std::string> was = Lines(base.outputs[i]);
    const bool raisedBefore = met && !was.empty() && StartsWith(was.back(), "raised ") &&
                              (r.outputs[i].empty() || !StartsWith(Lines(r.outputs[i]).back(), "raised "));
    if (raisedBefore) {
      // The exception could not be made, so nothing was raised: the statement went on
      // as user code would, with the neutral result, and so does the session.
      allTainted = true;
      for (const std::string& line : Lines(r.outputs[i])) EXPECT_FALSE(IsFault(line)) << where << ": " << line;
      continue;
    }
    for (const std::string& line : Lines(r.outputs[i])) {
      if (IsEvent(line)) continue;
      bool fine = IsNilUse(line) || std::find(was.begin(), was.end(), line) != was.end();
      if (met) {
        // The statement that met the failure: its neutral result (or the exception it
        // raises anyway); arithmetic of the runner's own may make any number of it, and
        // user code may go on to read or write through it.
        fine = fine || IsNeutral(line) || IsFaultAtUsersAddress(line) ||
               (HasArithmetic(statements[i]) && !StartsWith(line, "error: ") && !StartsWith(line, "raised "));
      } else {
        // Statements using what the failure touched: any value, an exception by name,
        // or user code reading through a nil it was given.
        fine = fine || IsFaultAtUsersAddress(line) ||
               (!StartsWith(line, "error: ") && (!StartsWith(line, "raised ") || IsNamedRaise(line)));
      }
      EXPECT_TRUE(fine) << where << (met ? " met the failure and" : "") << " printed " << line
                        << "; without a failure it printed: " << base.outputs[i];
    }
  }
}

// The failures the current test has reported so far.
int BrokenRules() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  return test ? test->result()->total_part_count() : 0;
}


}  // namespace

void SweepFailures(const std::vector<std::string>& dlls, const std::string& script) {
  static const Setting setting = SettingOfEnvironment();
  if (setting == Setting::kOff) return;
  static ::testing::Environment* const summary = ::testing::AddGlobalTestEnvironment(new Summary);
  (void)summary;

  const auto start = std::chrono::steady_clock::now();
  Tally& tally = Totals();
  const std::vector<std::string> statements = StatementsOf(script);
  const Run base = RunSession(dlls, statements, 0, false);
  bool clean = base.err.empty();
  for (const std::string& out : base.outputs) {
    for (const std::string& line : Lines(out)) clean = clean && !IsFault(line);
  }
  if (!clean) {
    ++tally.skipped;
    return;
  }
  std::set<std::string> variables;
  for (const std::string& s : statements) {
    const std::string v = AssignedVariable(s);
    if (!v.empty()) variables.insert(v);
  }
  const bool sharedWorld = SharesAWorld(statements);
  std::string arguments;
  for (const std::string& dll : dlls) arguments += " " + dll;
  for (const std::string& s : statements) arguments += " -e '" + s + "'";

  const int broken = BrokenRules();
  long runs = 0;
  // One call failing alone; under "full" also each call and every one after it.
  for (const bool onwards : {false, true}) {
    if (onwards && setting != Setting::kFull) break;
    int n = 1;
    for (; n <= kMostRuns && BrokenRules() == broken; ++n) {
      const Run r = RunSession(dlls, statements, n, onwards);
      ++runs;
      if (r.failedAt == kNotReached) {
        EXPECT_EQ(r.counted, n - 1) << "the calls that can fail, counted by the switch";
        EXPECT_EQ(MaskAddresses(r.outputs), MaskAddresses(base.outputs))
            << "a failure armed but never reached changed the output";
        break;
      }
      CheckRun(statements, base, r, onwards, sharedWorld, variables,
               "plughost --fail any:" + std::to_string(n) + (onwards ? "+" : "") + arguments);
      DllTally& d = tally.dlls[r.dll];
      d.sites.insert(r.offset);
      d.calls.insert(r.call);
    }
    EXPECT_LE(n, kMostRuns) << "a session with more calls that can fail than a table case should have";
  }
  ++tally.sessions;
  tally.runs += runs;
  for (const std::string& dll : dlls) {
    DllTally& d = tally.dlls[FileName(dll)];
    ++d.sessions;
    d.runs += runs;
  }
  tally.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace plughost_test

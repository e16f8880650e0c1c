#include "tests/inputtap/scenario_failures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

namespace keyboard_scenarios {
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

// A scenario with more calls that can fail than this is a runaway.
constexpr int kMostRuns = 20000;

struct Tally {
  std::set<uint32_t> sites;     // offsets in inputtap.dll of the instructions whose call failed
  std::set<std::string> calls;  // the calls failed
  int scenarios = 0;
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
    std::string calls;
    for (const std::string& c : t.calls) calls += (calls.empty() ? "" : ", ") + c;
    std::printf("failure sweep of the keyboard scenarios: %d scenarios, %ld runs, %.1f s; inputtap.dll: %zu call "
                "sites failed in turn (%s)\n",
                t.scenarios, t.runs, t.seconds, t.sites.size(), calls.c_str());
  }
};

// The failures the current test has reported so far.
int BrokenRules() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  return test ? test->result()->total_part_count() : 0;
}

uint32_t Fnv1a(const std::string& s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

// Runs the scenario with the n-th call that can fail failing (with `onwards`, every
// call after it too), for n = 1, 2, ... until a run does not reach the failure.
void SweepOneWay(const Scenario& scenario, const std::function<std::unique_ptr<FailureRun>()>& makeRun,
                 const std::vector<std::string>& normally, bool onwards) {
  Tally& tally = Totals();
  const int broken = BrokenRules();
  int n = 1;
  for (; n <= kMostRuns && BrokenRules() == broken; ++n) {
    std::unique_ptr<FailureRun> run = makeRun();
    host::FailureSwitch& failures = run->Host().failures();
    failures.ArmAny(n, onwards);
    ++tally.runs;
    bool reachedBefore = false;
    std::string where;
    std::vector<std::string> afterwards;
    SCOPED_TRACE("--fail any:" + std::to_string(n) + (onwards ? "+" : ""));
    const auto atTheEnd = [&] {
      reachedBefore = failures.reached();
      if (!reachedBefore) return;
      const host::LoadedPlugin* p = run->Host().PluginAt(failures.caller());
      const uint32_t offset =
          p ? static_cast<uint32_t>(failures.caller() - reinterpret_cast<uintptr_t>(p->dll->base())) : 0;
      std::ostringstream s;
      s << host::InfoOf(failures.failed()).name << " failing, called from "
        << (p ? p->name + ".dll" : "(not a plug-in)") << "+0x" << std::hex << offset;
      where = s.str();
      tally.sites.insert(offset);
      tally.calls.insert(host::InfoOf(failures.failed()).name);
    };
    RunScenarioAfterFailure(run->World(), scenario, atTheEnd, afterwards);
    SCOPED_TRACE(where);
    // Failing onwards, the fresh manager meets failures of its own.
    if (reachedBefore && !onwards) {
      EXPECT_EQ(Join(afterwards), Join(normally)) << "a fresh manager on a fresh form, after the failure";
    }
    run->Finish();
    if (!failures.reached()) break;
  }
  EXPECT_LE(n, kMostRuns) << "a scenario with more calls that can fail than a table case should have";
}

}  // namespace

void SweepFailures(const Scenario& scenario, const std::function<std::unique_ptr<FailureRun>()>& makeRun) {
  static const Setting setting = SettingOfEnvironment();
  if (setting == Setting::kOff) GTEST_SKIP() << "PLUG_FAILURE_SWEEP is off";
  static ::testing::Environment* const summary = ::testing::AddGlobalTestEnvironment(new Summary);
  (void)summary;
  if (setting == Setting::kSample && Fnv1a(scenario.name) % kSampleEvery != 0) GTEST_SKIP() << "not in the sample";

  const auto start = std::chrono::steady_clock::now();
  std::vector<std::string> normally;
  {
    std::unique_ptr<FailureRun> run = makeRun();
    RunScenarioAfterFailure(run->World(), scenario, [] {}, normally);
    run->Finish();
  }
  SweepOneWay(scenario, makeRun, normally, false);
  if (setting == Setting::kFull) SweepOneWay(scenario, makeRun, normally, true);
  Tally& tally = Totals();
  ++tally.scenarios;
  tally.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace keyboard_scenarios

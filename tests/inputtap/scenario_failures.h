// The failure campaign over the keyboard scenarios: each runs again in a fresh world
// with the first call that can fail failing (host/failures.h), then the second, the
// third... until a run ends without reaching the failure. Each run must keep what holds
// whatever happens (every event's invariants; at the end no keystroke alive, no hook
// installed, every reference given back, the ledger clean) and, afterwards, a fresh
// manager on a fresh form must see a key typed exactly as after the run without a
// failure.
//
// PLUG_FAILURE_SWEEP chooses how much, as for the runner's sessions: unset or "off"
// none; "sample" one scenario in kSampleEvery (chosen by its name, so the choice is
// stable), one call failing at a time; "full" every scenario, also with each call and
// every call after it failing (then only what holds whatever happens is checked).
#pragma once

#include <functional>
#include <memory>

#include "host/host.h"
#include "tests/inputtap/keyboard_scenarios.h"

namespace keyboard_scenarios {

constexpr unsigned kSampleEvery = 3;

// One run: a world of its own on a host of its own; Finish runs the world's own
// checks at its end.
class FailureRun {
 public:
  virtual ~FailureRun() = default;
  virtual KeyboardWorld& World() = 0;
  virtual host::Host& Host() = 0;
  virtual void Finish() = 0;
};

void SweepFailures(const Scenario& scenario, const std::function<std::unique_ptr<FailureRun>()>& makeRun);

}  // namespace keyboard_scenarios

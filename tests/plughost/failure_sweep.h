// The failure campaign over the runner's sessions: every script the tests run through
// RunScript (the statement tables, the keyboard tables, the reference pages' examples)
// is run again with the first call that can fail failing, then the second, the
// third... until a run ends without reaching the failure (host/failures.h). Each run
// must not fault, must leave the ledger clean, must give the statement that met the
// failure its neutral result (0, 0.0, -1, False, nil, "") or what it gives anyway, and
// must run the statements after it as before unless they use what the failure touched.
//
// PLUG_FAILURE_SWEEP chooses how much: unset or "off" none; "sample" (the test suite's
// setting) every session, one call failing at a time; "full" every session also with
// each call and every call after it failing (a host that stays out of memory), where
// every statement from the failure on is held to the rules of one that met it. At the
// end of the program a summary goes to standard output: per DLL the call sites in it
// that were failed, the sessions and the runs.
#pragma once

#include <string>
#include <vector>

namespace plughost_test {

// Sweeps one session (DLL paths, statements one per line) as PLUG_FAILURE_SWEEP says,
// reporting every broken rule as a test failure.
void SweepFailures(const std::vector<std::string>& dlls, const std::string& script);

}  // namespace plughost_test

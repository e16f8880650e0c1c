// Runs plughost in-process: a fresh session with some DLLs, statements fed as lines,
// and what it wrote to its standard output and error.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "tests/plughost/failure_sweep.h"
#include "tools/plughost/command_line.h"
#include "tools/plughost/session.h"

namespace plughost_test {

inline std::string TestDll(const std::string& name) { return std::string(PLUG_TEST_DLL_DIR) + "/" + name + ".dll"; }

struct Output {
  std::string out;
  std::string err;
  bool failed = false;
};

// With PLUGHOST_BATCH_OUT set, every script run by RunScript is also appended to that
// file as a session of `plughost --batch` (batch.h), so that the tables of cases can be
// played again through another build of the runner (plughost.exe under Wine).
inline void AppendToBatch(const std::vector<std::string>& dlls, const std::string& script) {
  const char* file = std::getenv("PLUGHOST_BATCH_OUT");
  if (file == nullptr || *file == 0) return;
  static int count = 0;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::ofstream batch(file, std::ios::binary | std::ios::app);
  batch << "#session " << (test ? std::string(test->test_suite_name()) + "." + test->name() : "script") << "."
        << ++count << "\n";
  for (const std::string& dll : dlls) batch << "#dll " << dll << "\n";
  batch << script << (script.empty() || script.back() == '\n' ? "" : "\n");
}

// Loads `dlls` (paths) in order and runs `script`, one statement per line; with
// PLUG_FAILURE_SWEEP set, sweeps it with failures as well (failure_sweep.h).
inline Output RunScript(const std::vector<std::string>& dlls, const std::string& script) {
  AppendToBatch(dlls, script);
  SweepFailures(dlls, script);
  std::ostringstream out, err;
  Output result;
  {
    plughost::Session session(out, err);
    for (const std::string& dll : dlls) session.Load(dll);
    std::istringstream in(script);
    session.RunLines(in);
    session.Finish();
    result.failed = session.failed();
  }
  result.out = out.str();
  result.err = err.str();
  return result;
}

struct CommandResult {
  int status = 0;
  std::string out;
  std::string err;
};

inline CommandResult RunCommand(const std::vector<std::string>& args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  CommandResult r;
  r.status = plughost::RunCommandLine(args, in, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

}  // namespace plughost_test

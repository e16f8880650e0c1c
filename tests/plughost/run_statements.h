// Runs plughost in-process: a fresh session with some DLLs, statements fed as lines,
// and what it wrote to its standard output and error.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "tools/plughost/command_line.h"
#include "tools/plughost/session.h"

namespace plughost_test {

inline std::string TestDll(const std::string& name) { return std::string(PLUG_TEST_DLL_DIR) + "/" + name + ".dll"; }

struct Output {
  std::string out;
  std::string err;
  bool failed = false;
};

// Loads `dlls` (paths) in order and runs `script`, one statement per line.
inline Output RunScript(const std::vector<std::string>& dlls, const std::string& script) {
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

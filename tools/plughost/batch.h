// plughost --batch FILE: many sessions in one run, each as if plughost had been started
// anew for it (a fresh host, the DLLs loaded afresh), so that tables of cases can be run
// through one process, which matters where starting a process is slow (under Wine).
//
// FILE holds sessions, each introduced by "#session NAME" and then "#dll PATH" lines
// and at most one "#fail CALL:N" line (as plughost --fail), followed by its statements
// (no statement starts with "#"). For each session the
// output is
//   #session NAME
//   ...what it wrote to standard output...
//   #stderr
//   ...what it wrote to standard error...
//   #status N          (the exit status a separate run would have had)
#pragma once

#include <iosfwd>
#include <string>

namespace plughost {

// Runs every session of `file`; the status is 2 if the file cannot be read or is
// malformed, else 0.
int RunBatch(const std::string& file, std::ostream& out, std::ostream& err);

}  // namespace plughost

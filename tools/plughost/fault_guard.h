// Survives a fault in code the runner does not control: a plug-in function handed a
// bad address, or Peek/Poke on memory that is not there.
//
// On Linux the body runs with handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT
// on an alternate stack (so that a plug-in that overflows its stack is caught too); on
// Windows a vectored exception handler catches access violations, arithmetic and
// instruction faults and stack overflows, and resumes on a stack of its own
// (fault_guard_posix.cpp, fault_guard_win32.cpp). A fault jumps back out of the body,
// the x87 and SSE control state the body may have changed is reset, and the fault is
// described in the platform's words ("segmentation fault at address 0x...", "access
// violation at address 0x..."). Whatever the body had under way is
// abandoned, so keep bodies small: one host operation each. A fault outside any guard
// keeps the default action.
#pragma once

#include <functional>
#include <string>

namespace plughost {

// Runs `body`. True if it returned (or threw: exceptions pass through); false and a
// one-line description in `fault` if it faulted.
bool RunCatchingFaults(const std::function<void()>& body, std::string& fault);

}  // namespace plughost

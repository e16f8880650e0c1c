#include "tools/plughost/fault_guard.h"
#include "tools/plughost/fpu_state.h"

#include <setjmp.h>
#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace plughost {
namespace {

struct Guard {
  sigjmp_buf jump;
  Guard* outer;
};

Guard* gActive = nullptr;
int gSignal = 0;
void* gAddress = nullptr;

// SIGABRT too: the stand-in host aborts when it cannot map memory for a string or an
// object, which a plug-in asking for a huge string would otherwise turn into a crash.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void OnFault(int sig, siginfo_t* info, void*) {
  if (gActive == nullptr) {
    // Not ours to survive: fall back to the default action, which the faulting
    // instruction meets again on return.
    signal(sig, SIG_DFL);
    return;
  }
  gSignal = sig;
  gAddress = info ? info->si_addr : nullptr;
  siglongjmp(gActive->jump, 1);
}

void InstallHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  static char altStack[64 * 1024];
  stack_t ss{};
  ss.ss_sp = altStack;
  ss.ss_size = sizeof altStack;
  sigaltstack(&ss, nullptr);
  struct sigaction sa {};
  sa.sa_sigaction = OnFault;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (int sig : kSignals) sigaction(sig, &sa, nullptr);
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "segmentation fault";
    case SIGBUS: return "bus error";
    case SIGFPE: return "arithmetic fault";
    case SIGILL: return "illegal instruction";
    case SIGABRT: return "abort (the host ran out of memory?)";
  }
  return "fault";
}

}  // namespace

bool RunCatchingFaults(const std::function<void()>& body, std::string& fault) {
  InstallHandlers();
  Guard guard;
  guard.outer = gActive;
  FpuState fpu;
  fpu.Save();
  if (sigsetjmp(guard.jump, 1) != 0) {
    gActive = guard.outer;
    fpu.Restore();
    char text[96];
    std::snprintf(text, sizeof text, "%s at address 0x%08x", SignalName(gSignal),
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(gAddress)));
    fault = text;
    return false;
  }
  gActive = &guard;
  try {
    body();
  } catch (...) {
    gActive = guard.outer;
    throw;
  }
  gActive = guard.outer;
  return true;
}

}  // namespace plughost

// kernel32.dll functions a plug-in may import (stdcall, as on Windows).
#include "host/desktop/desktop.h"
#include "host/standins.h"

namespace host {
namespace {

#define WINAPI __attribute__((stdcall))

// The thread the simulated desktop is running code for (the tests' own thread unless
// it is pumping another thread's messages).
uint32_t WINAPI GetCurrentThreadId() {
  const desktop::Desktop* d = desktop::Desktop::Current();
  return d ? d->CurrentThread() : desktop::kMainThread;
}

}  // namespace

#define STAND_IN(name) {#name, reinterpret_cast<uintptr_t>(&name)}
const StandIn kKernel32StandIns[] = {
    STAND_IN(GetCurrentThreadId),
    {nullptr, 0},
};
#undef STAND_IN

}  // namespace host

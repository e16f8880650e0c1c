// kernel32.dll functions a plug-in may import (stdcall, as on Windows).
#include "host/standins.h"

namespace host {
namespace {

#define WINAPI __attribute__((stdcall))

uint32_t WINAPI GetCurrentThreadId() { return 0x1d4c; }

}  // namespace

#define STAND_IN(name) {#name, reinterpret_cast<uintptr_t>(&name)}
const StandIn kKernel32StandIns[] = {
    STAND_IN(GetCurrentThreadId),
    {nullptr, 0},
};
#undef STAND_IN

}  // namespace host

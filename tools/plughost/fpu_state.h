// The floating-point control state of the runner, put back after a fault: the plug-in
// runs with the Windows x87 control word and may leave values on the x87 stack or change
// the SSE modes when it is cut short. A processor without SSE has no SSE modes to keep.
#pragma once

#include <cstdint>

namespace plughost {

struct FpuState {
  uint16_t x87 = 0;
  uint32_t sse = 0;
  bool hasSse = __builtin_cpu_supports("sse");
  void Save() {
    asm volatile("fnstcw %0" : "=m"(x87));
    if (hasSse) asm volatile("stmxcsr %0" : "=m"(sse));
  }
  void Restore() {
    asm volatile("fninit");
    asm volatile("fldcw %0" : : "m"(x87));
    if (hasSse) asm volatile("ldmxcsr %0" : : "m"(sse));
  }
};

}  // namespace plughost

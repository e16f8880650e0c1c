#include "host/foreign_call.h"

extern "C" uint64_t host_call_foreign(uint32_t function, const uint32_t* slots, uint32_t count, double* st0Out,
                                      uint32_t controlWord, uint32_t misalign);

namespace host {

namespace {

// The stack offset (above a 16-byte boundary) of the next call: 0, 4, 8, 12, 0, ...
// Windows callers keep only 4-byte alignment, so a callee that assumes more must
// fault here, whichever of its calls it is, rather than on a user's machine.
uint32_t NextMisalignment() {
  static uint32_t calls = 0;
  return (calls++ & 3) * 4;
}

}  // namespace

ForeignResult CallForeign(uintptr_t function, const std::vector<uint32_t>& slots, bool returnsDouble) {
  ForeignResult result;
  const uint64_t r = host_call_foreign(static_cast<uint32_t>(function), slots.data(),
                                       static_cast<uint32_t>(slots.size()), returnsDouble ? &result.st0 : nullptr,
                                       kWindowsFpuControlWord, NextMisalignment());
  result.eax = static_cast<uint32_t>(r);
  result.edx = static_cast<uint32_t>(r >> 32);
  return result;
}

}  // namespace host

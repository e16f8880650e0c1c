#include "host/foreign_call.h"

extern "C" uint64_t host_call_foreign(uint32_t function, const uint32_t* slots, uint32_t count, double* st0Out,
                                      uint32_t controlWord);

namespace host {

ForeignResult CallForeign(uintptr_t function, const std::vector<uint32_t>& slots, bool returnsDouble) {
  ForeignResult result;
  const uint64_t r = host_call_foreign(static_cast<uint32_t>(function), slots.data(),
                                       static_cast<uint32_t>(slots.size()), returnsDouble ? &result.st0 : nullptr,
                                       kWindowsFpuControlWord);
  result.eax = static_cast<uint32_t>(r);
  result.edx = static_cast<uint32_t>(r >> 32);
  return result;
}

}  // namespace host

// Calling code inside a loaded DLL the way Windows would.
//
// Arguments are laid on the stack as 32-bit slots (a double takes two); the stack
// pointer is only 4-byte aligned (all Windows code may assume), at an offset from a
// 16-byte boundary that rotates through 0, 4, 8 and 12 from call to call; the x87
// control word is the Windows default (0x27F: 53-bit precision) during the call.
// The same call serves cdecl and stdcall functions: the stack pointer is restored
// from the frame, whoever pops the arguments.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

constexpr uint16_t kWindowsFpuControlWord = 0x27F;

struct ForeignResult {
  uint32_t eax = 0;
  uint32_t edx = 0;
  double st0 = 0;  // filled only when the call returns a double
};

ForeignResult CallForeign(uintptr_t function, const std::vector<uint32_t>& slots, bool returnsDouble = false);

// Convenience for the common case of 32-bit arguments and a 32-bit (or no) result.
template <class... Args>
uint32_t CallForeign32(uintptr_t function, Args... args) {
  return CallForeign(function, {static_cast<uint32_t>(args)...}).eax;
}

}  // namespace host

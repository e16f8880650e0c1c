// Pages on Windows: VirtualAlloc, VirtualProtect and VirtualFree. A mapping reserves
// whole allocation granules (64 KiB), so the host's many small guarded allocations
// use up address space faster than on Linux; the quarantine of freed ones is the same.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "host/pages.h"

namespace host::pages {

size_t Size() {
  static const size_t page = [] {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return static_cast<size_t>(info.dwPageSize);
  }();
  return page;
}

uint8_t* Map(size_t length) {
  void* m = VirtualAlloc(nullptr, length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (m == nullptr) {
    std::fprintf(stderr, "plughost: VirtualAlloc failed (error %lu)\n", GetLastError());
    std::abort();
  }
  return static_cast<uint8_t*>(m);
}

void Forbid(uint8_t* base, size_t length) {
  DWORD old = 0;
  VirtualProtect(base, length, PAGE_NOACCESS, &old);
}

void Unmap(uint8_t* base, size_t) { VirtualFree(base, 0, MEM_RELEASE); }

}  // namespace host::pages

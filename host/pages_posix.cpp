// Pages on Linux: mmap, mprotect and munmap.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "host/pages.h"

namespace host::pages {

size_t Size() {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

uint8_t* Map(size_t length) {
  void* m = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) {
    std::perror("stand-in host: mmap");
    std::abort();
  }
  return static_cast<uint8_t*>(m);
}

void Forbid(uint8_t* base, size_t length) { mprotect(base, length, PROT_NONE); }

void Unmap(uint8_t* base, size_t length) { munmap(base, length); }

}  // namespace host::pages

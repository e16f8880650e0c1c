#include "host/guard_alloc.h"

#include <deque>
#include <map>

#include "host/pages.h"

namespace host {
namespace {

struct Region {
  uint8_t* base;
  size_t length;  // accessible bytes, the guard page excluded
};

// Live regions by base address, and freed ones awaiting unmapping.
std::map<uintptr_t, Region>& LiveRegions() {
  static std::map<uintptr_t, Region> regions;
  return regions;
}
std::deque<Region>& Quarantine() {
  static std::deque<Region> freed;
  return freed;
}
size_t& QuarantinedBytes() {
  static size_t bytes = 0;
  return bytes;
}
// Freed regions stay mapped and forbidden for a while, so that a use after free
// faults; the oldest are unmapped beyond this many, or this much address space.
constexpr size_t kQuarantineRegions = 4096;
constexpr size_t kQuarantineBytes = size_t{256} << 20;

size_t PageSize() { return pages::Size(); }

const Region* FindRegion(const void* p) {
  auto& regions = LiveRegions();
  auto it = regions.upper_bound(reinterpret_cast<uintptr_t>(p));
  if (it == regions.begin()) return nullptr;
  --it;
  const Region& r = it->second;
  auto a = reinterpret_cast<const uint8_t*>(p);
  return (a >= r.base && a < r.base + r.length + PageSize()) ? &r : nullptr;
}

}  // namespace

uint8_t* GuardedAlloc(size_t size, uint8_t** header, size_t headerSize) {
  const size_t page = PageSize();
  const size_t usable = (headerSize + size + page - 1) / page * page;
  uint8_t* base = pages::Map(usable + page);
  pages::Forbid(base + usable, page);
  LiveRegions()[reinterpret_cast<uintptr_t>(base)] = Region{base, usable};
  if (header) *header = base;
  return base + usable - size;
}

void GuardedFree(void* p) {
  const Region* found = FindRegion(p);
  if (found == nullptr) return;
  Region r = *found;
  LiveRegions().erase(reinterpret_cast<uintptr_t>(r.base));
  pages::Forbid(r.base, r.length);
  auto& quarantine = Quarantine();
  quarantine.push_back(r);
  QuarantinedBytes() += r.length;
  while (quarantine.size() > kQuarantineRegions || (QuarantinedBytes() > kQuarantineBytes && quarantine.size() > 1)) {
    Region old = quarantine.front();
    quarantine.pop_front();
    QuarantinedBytes() -= old.length;
    pages::Unmap(old.base, old.length + PageSize());
  }
}

bool GuardedIsLive(const void* p) { return FindRegion(p) != nullptr; }

}  // namespace host

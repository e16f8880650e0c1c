// The host's rule for ranges inside a MemoryBlock, shared by every deliverable that
// reads or writes a block through its size.
#pragma once

#include <cstdint>

// Whether `count` (≥ 0) bytes from `offset` lie inside a block that reports `size`
// bytes. The host reports size 0 for a block made over a bare address: it has no size
// to test against, and the caller vouches for its memory whatever the offset. The sum
// is formed in 64 bits, so an offset or count near the Integer limit is refused
// rather than wrapped round into range.
constexpr bool RangeInsideBlock(int32_t size, int64_t offset, int64_t count) {
  return size == 0 || (offset >= 0 && offset + count <= size);
}

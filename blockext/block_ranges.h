// Range tests for MemoryBlock members: whether an access at a byte offset stays inside
// a block of a given size, and how far a run of bytes is clipped to fit.
//
// Size 0 means the host has no size for the block (one made over a bare address):
// every upper limit is then off and the caller vouches for the memory, but negative
// offsets and counts are still refused. Every sum is formed in 64 bits, so an offset
// or count near the Integer limit is refused instead of wrapping round into range.
#pragma once

#include <cstdint>

#include "frame/block_range.h"

// A field of `width` bytes at `offset` lies in the block. Width 0 tests an address:
// the offset may equal the size (the address just past the end).
constexpr bool FieldFits(int32_t size, int32_t offset, int32_t width) {
  if (offset < 0) return false;
  return size == 0 || int64_t{offset} + width <= size;
}

// The bytes that can be read from `offset` when `count` are asked for: `count` clipped
// to the end of the block, possibly 0 (an offset equal to the size); -1 if refused.
constexpr int32_t ReadableRun(int32_t size, int32_t offset, int32_t count) {
  if (count < 0 || offset < 0) return -1;
  if (size == 0) return count;
  if (offset > size) return -1;
  return int64_t{offset} + count > size ? size - offset : count;
}

// The bytes that can be changed from `offset` when `count` are given: `count` clipped
// to the end of the block; 0 (nothing to do) if refused. The offset must name a byte
// of the block, so an offset equal to the size is refused.
constexpr int32_t WritableRun(int32_t size, int32_t offset, int32_t count) {
  if (count <= 0 || offset < 0) return 0;
  if (size == 0) return count;
  if (offset >= size) return 0;
  return int64_t{offset} + count > size ? size - offset : count;
}

// One side of a copy: `count` bytes from `offset` lie wholly in the block. Copies are
// never clipped, and a negative count is refused whatever the size. A block without a
// size (0) accepts any offset: its memory is the caller's to vouch for.
constexpr bool CopyRangeFits(int32_t size, int32_t offset, int32_t count) {
  return count >= 0 && RangeInsideBlock(size, offset, count);
}

// MemoryBlock copies (within a block, between blocks, to and from foreign pointers
// and handles) and the global methods: the version, the initialisation call and
// blocks made over foreign memory.
//
// A pointer is the address of the first byte; a handle is the address of a word, the
// master pointer, that holds it. Every copy is overlap-safe (memmove: the result is as
// if the source were read whole before the destination is written), moves exactly
// numBytes bytes or nothing, and works out all its addresses before moving a byte: the
// master pointer of a handle is read once, first, so a copy uses the memory the handle
// named when the call began.
//
// What a copy refuses, silently and before touching memory:
//   - a negative numBytes;
//   - on a block that reports a size, a negative offset or a range past its end; a
//     block reporting 0 has no size to test and its memory is the caller's to vouch for;
//   - a nil destination block, and a block the host gives no data address for;
//   - a null pointer, a null handle or an empty handle (master pointer 0).
// Ranges in foreign memory cannot be tested and remain the caller's responsibility.
#include <cstring>

#include "blockext/block_ranges.h"
#include "blockext/methods.h"
#include "frame/address.h"
#include "frame/host_entry.h"

namespace {

constexpr int32_t kBlockExtVersion = 0x00010600;
static_assert(kBlockExtVersion == 67072);

// The master pointer a handle holds; null for a null handle.
uint8_t* MasterPointer(uint32_t handle) {
  if (handle == 0) return nullptr;
  uint32_t master;
  std::memcpy(&master, AddressOf(handle), 4);
  return AddressOf(master);
}

// The address of `count` bytes at `offset` in a block, or null when they do not lie in
// it or the block has no data address. The host is asked for the block's address only
// once its size has let the range through.
uint8_t* RangeIn(HostObject* block, int32_t offset, int32_t count) {
  if (!CopyRangeFits(MemoryBlockSize(block), offset, count)) return nullptr;
  uint8_t* data = MemoryBlockData(block);
  return data ? OffsetAddress(data, offset) : nullptr;
}

void Move(uint8_t* dest, const uint8_t* src, int32_t count) {
  if (dest != nullptr && src != nullptr) std::memmove(dest, src, static_cast<size_t>(count));
}

}  // namespace

void BlockCopyBytes(HostObject* self, int32_t srcOfs, int32_t numBytes, int32_t destOfs) {
  if (numBytes <= 0) return;
  const int32_t size = MemoryBlockSize(self);
  if (!CopyRangeFits(size, srcOfs, numBytes) || !CopyRangeFits(size, destOfs, numBytes)) return;
  uint8_t* data = MemoryBlockData(self);
  if (data) Move(OffsetAddress(data, destOfs), OffsetAddress(data, srcOfs), numBytes);
}

void BlockCopyBytesToBlock(HostObject* self, int32_t srcOfs, int32_t numBytes, HostObject* destBlk,
                           int32_t destOfs) {
  if (numBytes <= 0 || destBlk == nullptr) return;
  if (!CopyRangeFits(MemoryBlockSize(self), srcOfs, numBytes)) return;
  if (!CopyRangeFits(MemoryBlockSize(destBlk), destOfs, numBytes)) return;
  // The source's address first, then the destination's.
  uint8_t* src = MemoryBlockData(self);
  uint8_t* dest = MemoryBlockData(destBlk);
  if (src && dest) Move(OffsetAddress(dest, destOfs), OffsetAddress(src, srcOfs), numBytes);
}

void BlockCopyBytesToMacPtr(HostObject* self, int32_t srcOfs, int32_t numBytes, uint32_t destPtr) {
  if (numBytes <= 0 || destPtr == 0) return;
  Move(AddressOf(destPtr), RangeIn(self, srcOfs, numBytes), numBytes);
}

void BlockCopyBytesFromMacPtr(HostObject* self, uint32_t srcPtr, int32_t numBytes, int32_t destOfs) {
  if (numBytes <= 0 || srcPtr == 0) return;
  Move(RangeIn(self, destOfs, numBytes), AddressOf(srcPtr), numBytes);
}

void BlockCopyBytesToMacHandle(HostObject* self, int32_t srcOfs, int32_t numBytes, uint32_t destHandle) {
  if (numBytes <= 0) return;
  uint8_t* dest = MasterPointer(destHandle);
  if (dest == nullptr) return;
  Move(dest, RangeIn(self, srcOfs, numBytes), numBytes);
}

void BlockCopyBytesFromMacHandle(HostObject* self, uint32_t srcHandle, int32_t numBytes, int32_t destOfs) {
  if (numBytes <= 0) return;
  const uint8_t* src = MasterPointer(srcHandle);
  if (src == nullptr) return;
  Move(RangeIn(self, destOfs, numBytes), src, numBytes);
}

int32_t QorMemoryBlockVersion() { return kBlockExtVersion; }

void QorMemoryBlockInit() {}

// The address goes to the host unchanged, 0 included; the new block's reference passes
// straight to the caller.
HostObject* MacPtrToMemoryBlock(uint32_t thePtr) { return MemoryBlockAtAddress(AddressOf(thePtr)); }

HostObject* MacHandleToMemoryBlock(uint32_t theHdl) {
  uint8_t* data = MasterPointer(theHdl);
  return data ? MemoryBlockAtAddress(data) : nullptr;
}

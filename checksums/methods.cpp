// Glue between the host's calls and the CRC engines.
//
// Results: the 16-bit CRC zero-extended, the 32-bit CRC as its bit pattern (negative
// from 0x80000000 up), the variable-width CRC as a new 8-byte String holding the
// 64-bit register least significant byte first.
//
// What is refused, without reading any memory:
//   - a width outside 16..64: the variable-width methods return nil;
//   - on a MemoryBlock with a size (non-zero), a range that starts before the block or
//     ends after it: the result is that of an empty range. A block of size 0 (made over
//     a bare address) has no size to test; its memory is the caller's to vouch for, as
//     is the memory named by the InMem methods;
//   - a MemoryBlock whose data address is 0 (made over a null pointer), whatever its
//     size: it has no memory, and the offset must not become an address of its own.
//     The result is that of an empty range.
#include "checksums/methods.h"

#include "checksums/kernels/crc_engines.h"
#include "frame/address.h"
#include "frame/block_range.h"
#include "frame/host_entry.h"

namespace {

HostString* RegisterImage(uint64_t r) {
  uint8_t bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(r >> (8 * i));
  return BuildHostString(bytes, 8);
}

HostString* VantorString(int32_t bitWidth, const void* data, int32_t length) {
  if (!VantorWidthValid(bitWidth)) return nullptr;
  return RegisterImage(CrcVantor(bitWidth, data, length));
}

// A MemoryBlock range as the engines take it: its start and its length, the length 0
// when the range is refused or empty.
struct BlockRange {
  const uint8_t* data;
  int32_t length;
};

BlockRange RangeOf(const HostObject* self, int32_t offset, int32_t numBytes) {
  const auto* block = reinterpret_cast<const MemoryBlockInstance*>(self);
  if (block == nullptr || block->data == nullptr || numBytes <= 0) return {nullptr, 0};
  if (!RangeInsideBlock(block->size, offset, numBytes)) return {nullptr, 0};
  return {OffsetAddress(block->data, offset), numBytes};
}

}  // namespace

int32_t CrcCcittInMem(uint32_t address, int32_t length) { return CrcCcitt(AddressOf(address), length); }

int32_t Crc32InMem(uint32_t address, int32_t length) {
  return static_cast<int32_t>(Crc32(AddressOf(address), length));
}

HostString* CrcVantorInMem(int32_t bitWidth, uint32_t address, int32_t length) {
  return VantorString(bitWidth, AddressOf(address), length);
}

int32_t CrcCcittOfStr(HostString* s) { return CrcCcitt(HostStringText(s), HostStringLength(s)); }

int32_t Crc32OfStr(HostString* s) { return static_cast<int32_t>(Crc32(HostStringText(s), HostStringLength(s))); }

HostString* CrcVantorOfStr(int32_t bitWidth, HostString* s) {
  return VantorString(bitWidth, HostStringText(s), HostStringLength(s));
}

int32_t BlockCrcCcitt(HostObject* self, int32_t offset, int32_t numBytes) {
  const BlockRange r = RangeOf(self, offset, numBytes);
  return CrcCcitt(r.data, r.length);
}

int32_t BlockCrc32(HostObject* self, int32_t offset, int32_t numBytes) {
  const BlockRange r = RangeOf(self, offset, numBytes);
  return static_cast<int32_t>(Crc32(r.data, r.length));
}

HostString* BlockCrcVantor(HostObject* self, int32_t bitWidth, int32_t offset, int32_t numBytes) {
  const BlockRange r = RangeOf(self, offset, numBytes);
  return VantorString(bitWidth, r.data, r.length);
}

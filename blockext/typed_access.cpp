// MemoryBlock typed access: fields at byte offsets (addresses, doubles, Boolean bytes,
// four-byte type codes, runs of bytes as strings, 64-bit integers as decimal text),
// byte reversal, the Size property and the inert FSSpec accessor.
//
// Each member asks the host for the block's size, applies its range test from
// block_ranges.h, and only then asks for the data address. Values are moved with
// memcpy: offsets carry no alignment.
#include <cstring>

#include "blockext/block_ranges.h"
#include "blockext/kernels/byte_runs.h"
#include "blockext/kernels/int64_text.h"
#include "blockext/methods.h"
#include "frame/address.h"
#include "frame/host_entry.h"

namespace {

// The `width` bytes at `offset`, or null when the range test refuses them or the block
// has no data address.
uint8_t* FieldAt(HostObject* block, int32_t offset, int32_t width) {
  if (!FieldFits(MemoryBlockSize(block), offset, width)) return nullptr;
  uint8_t* data = MemoryBlockData(block);
  return data ? OffsetAddress(data, offset) : nullptr;
}

}  // namespace

int32_t BlockAddress(HostObject* self, int32_t offset) {
  return IntegerOf(FieldAt(self, offset, 0));
}

double BlockDoubleValue(HostObject* self, int32_t offset) {
  double value = 0.0;
  if (const uint8_t* p = FieldAt(self, offset, 8)) std::memcpy(&value, p, 8);
  return value;
}

void BlockSetDoubleValue(HostObject* self, int32_t offset, uint64_t valueBits) {
  if (uint8_t* p = FieldAt(self, offset, 8)) std::memcpy(p, &valueBits, 8);
}

int32_t BlockBool(HostObject* self, int32_t offset) {
  const uint8_t* p = FieldAt(self, offset, 1);
  return p != nullptr && *p != 0;
}

// The host's Boolean slot is 32 bits wide, but only its low byte is meaningful.
void BlockSetBool(HostObject* self, int32_t offset, uint32_t value) {
  if (uint8_t* p = FieldAt(self, offset, 1)) *p = (value & 0xff) != 0;
}

HostString* BlockOSType(HostObject* self, int32_t offset) {
  const uint8_t* p = FieldAt(self, offset, 4);
  return p ? BuildHostString(p, 4) : nullptr;
}

// Text shorter than four bytes is padded with blanks; empty text changes nothing.
void BlockSetOSType(HostObject* self, int32_t offset, HostString* value) {
  uint8_t code[4];
  if (!TypeCodeFromText(HostStringText(value), HostStringLength(value), code)) return;
  if (uint8_t* p = FieldAt(self, offset, 4)) std::memcpy(p, code, 4);
}

HostString* BlockGetString(HostObject* self, int32_t offset, int32_t numBytes) {
  const int32_t count = ReadableRun(MemoryBlockSize(self), offset, numBytes);
  if (count < 0) return nullptr;
  uint8_t* data = MemoryBlockData(self);
  return data ? BuildHostString(OffsetAddress(data, offset), count) : nullptr;
}

// The string's bytes only: no length byte, no terminator. The text may lie in the
// block itself, so the copy is one that allows the two ranges to overlap.
void BlockSetString(HostObject* self, HostString* str, int32_t offset) {
  const int32_t count = WritableRun(MemoryBlockSize(self), offset, HostStringLength(str));
  if (count == 0) return;
  uint8_t* data = MemoryBlockData(self);
  if (data) std::memmove(OffsetAddress(data, offset), HostStringText(str), static_cast<size_t>(count));
}

HostString* BlockInt64Str(HostObject* self, int32_t offset) {
  const uint8_t* p = FieldAt(self, offset, 8);
  if (p == nullptr) return nullptr;
  int64_t value;
  std::memcpy(&value, p, 8);
  char text[kInt64TextMax];
  return BuildHostString(text, FormatInt64(value, text));
}

// Text without a number leaves the eight bytes as they were.
void BlockSetInt64Str(HostObject* self, int32_t offset, HostString* value) {
  uint8_t* p = FieldAt(self, offset, 8);
  int64_t number;
  if (p != nullptr && ParseInt64(HostStringText(value), HostStringLength(value), &number)) {
    std::memcpy(p, &number, 8);
  }
}

void BlockSwapBytes(HostObject* self, int32_t offset, int32_t numBytes) {
  const int32_t count = WritableRun(MemoryBlockSize(self), offset, numBytes);
  if (count == 0) return;
  uint8_t* data = MemoryBlockData(self);
  if (data) ReverseBytes(OffsetAddress(data, offset), static_cast<size_t>(count));
}

int32_t BlockSize(HostObject* self) { return MemoryBlockSize(self); }

// There is no FolderItem behind a block on this platform: the getter yields nil and
// the assignment form is accepted and ignored.
HostObject* BlockFSSpec(HostObject*, int32_t) { return nullptr; }

void BlockSetFSSpec(HostObject*, int32_t, HostObject*) {}

/*
 * Defines each bit-field routine one bit at a time over Get and Put, which address bit b as bit b
 * & 7 of byte b >> 3, lowest bit first. Routines that take a field length n touch only bits 0 to n
 * - 1. CopyBits and ClearBits take offsets that may be negative.
 */
#include "tests/plugin/bit_field_model.h"

#include <vector>

namespace bitmodel {

using bitfield::Op;

// A negative bit such as -1 maps to bit 7 of byte -1, which is how offsets reach below the base
// pointer.
bool Get(const uint8_t* base, int64_t bit) { return (base[bit >> 3] >> (bit & 7)) & 1; }

void Put(uint8_t* base, int64_t bit, bool value) {
  const uint8_t mask = static_cast<uint8_t>(1u << (bit & 7));
  if (value) {
    base[bit >> 3] |= mask;
  } else {
    base[bit >> 3] &= static_cast<uint8_t>(~mask);
  }
}

bool Bit(const uint8_t* base, int32_t n, int32_t bitNum) { return bitNum >= 0 && bitNum < n && Get(base, bitNum); }

void Set(uint8_t* base, int32_t n, int32_t bitNum, bool value) {
  if (bitNum >= 0 && bitNum < n) Put(base, bitNum, value);
}

void Clear(uint8_t* base, int32_t n) {
  for (int32_t i = 0; i < n; ++i) Put(base, i, false);
}

bool Empty(const uint8_t* base, int32_t n) { return Find(base, n, 0, true) < 0; }

void Not(uint8_t* base, int32_t n) {
  for (int32_t i = 0; i < n; ++i) Put(base, i, !Get(base, i));
}

bool ApplyBit(Op op, bool a, bool b) {
  switch (op) {
    case Op::And: return a && b;
    case Op::Or: return a || b;
    case Op::XOr: return a != b;
    case Op::NOr: return !a || !b;
    case Op::NAnd: return !a && !b;
    case Op::Diff: return a && !b;
    case Op::Copy: return a;
    case Op::Not: return !a;
    case Op::Count: break;
  }
  return false;
}

void Combine(Op op, const uint8_t* src1, int32_t n, const uint8_t* src2, uint8_t* dest) {
  for (int32_t i = 0; i < n; ++i) Put(dest, i, ApplyBit(op, Get(src1, i), Get(src2, i)));
}

void Copy(const uint8_t* src, int32_t n, uint8_t* dest) { bitmodel::Combine(Op::Copy, src, n, src, dest); }

void Shift(uint8_t* base, int32_t n, int32_t shiftCount) {
  // Widened so that INT32_MIN negates without overflow; a shift as long as the field leaves it
  // untouched.
  const int64_t magnitude = shiftCount < 0 ? -int64_t{shiftCount} : shiftCount;
  if (n <= 0 || shiftCount == 0 || magnitude >= n) return;
  std::vector<bool> old(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) old[i] = Get(base, i);
  // Bit i takes old bit i - shiftCount, zero-filling the vacated end: 0x1234 over 16 bits shifted
  // by 4 gives 0x2340.
  for (int64_t i = 0; i < n; ++i) {
    const int64_t from = i - shiftCount;
    Put(base, i, from >= 0 && from < n && old[static_cast<size_t>(from)]);
  }
}

int32_t Find(const uint8_t* base, int32_t n, int32_t startBit, bool value) {
  for (int32_t i = startBit < 0 ? 0 : startBit; i < n; ++i) {
    if (Get(base, i) == value) return i;
  }
  return -1;
}

int32_t Compare(const uint8_t* src1, int32_t n, const uint8_t* src2) {
  for (int32_t i = 0; i < n; ++i) {
    if (Get(src1, i) != Get(src2, i)) return i;
  }
  return -1;
}

void CopyBits(const uint8_t* src, int32_t srcBitOfs, uint8_t* dest, int32_t destBitOfs, int32_t bits) {
  if (bits <= 0) return;
  // All source bits are read before any is written, so overlapping ranges copy as if from a
  // separate buffer.
  std::vector<bool> temp(static_cast<size_t>(bits));
  for (int64_t i = 0; i < bits; ++i) temp[static_cast<size_t>(i)] = Get(src, srcBitOfs + i);
  for (int64_t i = 0; i < bits; ++i) Put(dest, destBitOfs + i, temp[static_cast<size_t>(i)]);
}

void ClearBits(uint8_t* base, int32_t bitOfs, int32_t bits) {
  // The 64-bit index keeps bitOfs + i from overflowing near INT32_MAX.
  for (int64_t i = 0; i < bits; ++i) Put(base, bitOfs + i, false);
}

}  // namespace bitmodel

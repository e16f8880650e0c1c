// Bit fields in memory: a run of bytes read as an array of bits.
//
// Bit i of a field lies in the byte at base + (i >> 3), at position i & 7 of that byte
// (position 0 is the least significant bit). A bit offset may be negative: bit -1 is
// the top bit of the byte before the base. A field of n bits occupies bytes 0 to
// (n - 1) >> 3; when n is not a multiple of 8 only the low n & 7 bits of the last byte
// belong to it and no routine changes the others. A size of 0 or less is an empty
// field. Every routine touches only the bytes that hold bits of the fields it is given.
//
// The routines work a machine word or a vector at a time on the whole bytes and use
// the partial-byte masks only at the ends. Their results are those of the plain
// byte-at-a-time order (bitfield::bytewise below), overlaps included:
//   - Copy and the combinations run from the lowest byte upward, so a destination that
//     overlaps a source from above sees bytes it has already written (Copy with
//     dest = src + 1 repeats the first byte over the whole field);
//   - CopyBits (and Shift, which is built on it) copies as if through a temporary.
//
// Each routine takes the table of primitives to use; the default is the best one this
// CPU runs. Tests and benchmarks pass capped tables to reach every path.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/cpu_features.h"

namespace bitfield {

// The per-byte operations of the combining routines. Copy and Not read only the first
// source. NOr is (NOT a) OR (NOT b), NAnd is (NOT a) AND (NOT b), Diff is a AND NOT b.
enum class Op : int { And, Or, XOr, NOr, NAnd, Diff, Copy, Not, Count };

// Word-at-a-time primitives over whole bytes, one table per CPU tier.
struct Kernels {
  // Bit index of the first bit that differs from `skip` in `count` bytes at p (every
  // byte is compared with skip: 0x00 finds a 1 bit, 0xFF a 0 bit); -1 if none.
  int64_t (*firstBitNotEqual)(const uint8_t* p, size_t count, uint8_t skip);
  // Bit index of the first bit at which `count` bytes at a and b differ; -1 if none.
  int64_t (*firstDifference)(const uint8_t* a, const uint8_t* b, size_t count);
  // d[i] = op(a[i], b[i]) for i = 0 to count - 1, with the result of doing it one byte
  // at a time from i = 0 upward however d overlaps a or b.
  void (*combine[static_cast<int>(Op::Count)])(const uint8_t* a, const uint8_t* b, uint8_t* d, size_t count);
  // Destination bytes [first, first + count) of a copy whose source bits sit `shift`
  // places lower (shift 1..7) or higher (-7..-1) within the bytes: dst[k] takes the
  // bits of src[k] and src[k - 1] (shift > 0) or src[k] and src[k + 1] (shift < 0),
  // all of which must belong to the source. Runs from the top down when `backward`.
  void (*copyShifted)(const uint8_t* src, uint8_t* dst, size_t first, size_t count, int shift, bool backward);
  const char* name;
};

// The table for a set of CPU features, and the one for this machine (picked once).
const Kernels& KernelsFor(const CpuFeatures& features);
const Kernels& DefaultKernels();

// The scalar tier (64-bit words), always present; the SSE2 and AVX2 tiers hand their
// short ranges and tails to it.
extern const Kernels kScalarKernels;

// True if 0 <= bitNum < n and the bit is 1.
bool Bit(const uint8_t* base, int32_t n, int32_t bitNum);
// If 0 <= bitNum < n, sets the bit to `value`; otherwise does nothing.
void Set(uint8_t* base, int32_t n, int32_t bitNum, bool value);
// Bits 0 to n - 1 become 0.
void Clear(uint8_t* base, int32_t n);
// True if bits 0 to n - 1 are all 0 (true for an empty field).
bool Empty(const uint8_t* base, int32_t n, const Kernels& k = DefaultKernels());
// Inverts bits 0 to n - 1.
void Not(uint8_t* base, int32_t n, const Kernels& k = DefaultKernels());
// dest bit i = op(src1 bit i, src2 bit i) for i = 0 to n - 1 (op is not Copy or Not).
void Combine(Op op, const uint8_t* src1, int32_t n, const uint8_t* src2, uint8_t* dest,
             const Kernels& k = DefaultKernels());
// dest bit i = src bit i for i = 0 to n - 1, in increasing byte order.
void Copy(const uint8_t* src, int32_t n, uint8_t* dest);
// Moves the field's bits `shiftCount` places toward higher bit numbers (negative:
// lower); zeros enter. A shift whose magnitude is n or more changes nothing.
void Shift(uint8_t* base, int32_t n, int32_t shiftCount, const Kernels& k = DefaultKernels());
// The lowest bit number i with startBit <= i < n whose bit equals `value`; -1 if none.
// A negative startBit searches from 0.
int32_t Find(const uint8_t* base, int32_t n, int32_t startBit, bool value, const Kernels& k = DefaultKernels());
// -1 if the two fields are equal; otherwise the lowest bit number at which they differ.
int32_t Compare(const uint8_t* src1, int32_t n, const uint8_t* src2, const Kernels& k = DefaultKernels());
// dest bit destBitOfs + i = src bit srcBitOfs + i for i = 0 to bits - 1, as if the
// source bits were first copied to a temporary.
void CopyBits(const uint8_t* src, int32_t srcBitOfs, uint8_t* dest, int32_t destBitOfs, int32_t bits,
              const Kernels& k = DefaultKernels());
// Bits bitOfs to bitOfs + bits - 1 become 0.
void ClearBits(uint8_t* base, int32_t bitOfs, int32_t bits);

// The same routines one byte per step, in the order the results above are defined by.
// Slow; kept as the yardstick the word-at-a-time routines are measured against.
namespace bytewise {
void Clear(uint8_t* base, int32_t n);
bool Empty(const uint8_t* base, int32_t n);
void Not(uint8_t* base, int32_t n);
void Combine(Op op, const uint8_t* src1, int32_t n, const uint8_t* src2, uint8_t* dest);
void Copy(const uint8_t* src, int32_t n, uint8_t* dest);
void Shift(uint8_t* base, int32_t n, int32_t shiftCount);
int32_t Find(const uint8_t* base, int32_t n, int32_t startBit, bool value);
int32_t Compare(const uint8_t* src1, int32_t n, const uint8_t* src2);
void CopyBits(const uint8_t* src, int32_t srcBitOfs, uint8_t* dest, int32_t destBitOfs, int32_t bits);
void ClearBits(uint8_t* base, int32_t bitOfs, int32_t bits);
}  // namespace bytewise

// Internal: the scalar word primitives (used by the wider tiers for their tails) and
// the vector tables.
namespace detail {
int64_t FirstBitNotEqualWords(const uint8_t* p, size_t count, uint8_t skip);
int64_t FirstDifferenceWords(const uint8_t* a, const uint8_t* b, size_t count);
void CombineWords(Op op, const uint8_t* a, const uint8_t* b, uint8_t* d, size_t count);
void CopyShiftedWords(const uint8_t* src, uint8_t* dst, size_t first, size_t count, int shift, bool backward);
extern const Kernels kSse2Kernels;
extern const Kernels kAvx2Kernels;
}  // namespace detail

}  // namespace bitfield

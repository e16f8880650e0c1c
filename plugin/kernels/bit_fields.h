// Bit fields in memory: a run of bytes read as an array of bits.
//
// Bit i of a field lies in the byte at base + (i >> 3), at position i & 7 of that byte
// (position 0 is the least significant bit). A bit offset may be negative: bit -1 is
// the top bit of the byte before the base. A field of n bits occupies bytes 0 to
// (n - 1) >> 3; when n is not a multiple of 8 only the low n & 7 bits of the last byte
// belong to it and no routine changes the others. A size of 0 or less is an empty
// field. Every routine touches only the bytes that hold bits of the fields it is given.
// Arguments come destination first, then the sources, then positions and values, and
// the field's size in bits last.
//
// A kernel family (common/kernel_family.h): the routines work a machine word or a
// vector at a time on the whole bytes, through the primitives of a BitFieldKernels
// table, and use the partial-byte masks (bit_masks.h) only at the ends. Their results
// are those of the reference routines (*Ref below, one byte at a time), overlaps
// included:
//   - Copy and the combinations run from the lowest byte upward, so a destination that
//     overlaps a source from above sees bytes it has already written (Copy with
//     dst = src + 1 repeats the first byte over the whole field);
//   - CopyBits (and Shift, which is built on it) copies as if through a temporary.
//
// Each routine that has primitives to choose takes the table to use; the default is
// this machine's. Tests and benchmarks pass other tiers' tables (bit_fields_tiers.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/kernel_family.h"

namespace bitfield {

// The per-byte operations of the combining routines. Copy and Not read only the first
// source. NOr is (NOT a) OR (NOT b), NAnd is (NOT a) AND (NOT b), Diff is a AND NOT b.
enum class Op : int { And, Or, XOr, NOr, NAnd, Diff, Copy, Not, Count };

// Primitives over whole bytes, one table per tier.
struct BitFieldKernels {
  const char* name;
  // Bit index of the first bit that differs from `skip` in `count` bytes at p (every
  // byte is compared with skip: 0x00 finds a 1 bit, 0xFF a 0 bit); -1 if none.
  int64_t (*firstBitNotEqual)(const uint8_t* p, uint8_t skip, size_t count);
  // Bit index of the first bit at which `count` bytes at a and b differ; -1 if none.
  int64_t (*firstDifference)(const uint8_t* a, const uint8_t* b, size_t count);
  // d[i] = op(a[i], b[i]) for i = 0 to count - 1, with the result of doing it one byte
  // at a time from i = 0 upward however d overlaps a or b.
  void (*combine[static_cast<int>(Op::Count)])(uint8_t* d, const uint8_t* a, const uint8_t* b, size_t count);
  // Destination bytes [first, first + count) of a copy whose source bits sit `shift`
  // places lower (shift 1..7) or higher (-7..-1) within the bytes: dst[k] takes the
  // bits of src[k] and src[k - 1] (shift > 0) or src[k] and src[k + 1] (shift < 0),
  // all of which must belong to the source. Runs from the top down when `backward`.
  void (*copyShifted)(uint8_t* dst, const uint8_t* src, int shift, bool backward, size_t first, size_t count);
};

// The fastest table that `features` allow.
const BitFieldKernels& SelectBitFieldKernels(const CpuFeatures& features);
// SelectBitFieldKernels(DetectedCpuFeatures()), chosen on the first call.
const BitFieldKernels& ActiveBitFieldKernels();

// True if 0 <= bitNum < nbits and the bit is 1.
bool Bit(const uint8_t* base, int32_t bitNum, int32_t nbits);
// If 0 <= bitNum < nbits, sets the bit to `value`; otherwise does nothing.
void Set(uint8_t* base, int32_t bitNum, bool value, int32_t nbits);
// Bits 0 to nbits - 1 become 0.
void Clear(uint8_t* base, int32_t nbits);
// True if bits 0 to nbits - 1 are all 0 (true for an empty field).
bool Empty(const uint8_t* base, int32_t nbits, const BitFieldKernels& k = ActiveBitFieldKernels());
// Inverts bits 0 to nbits - 1.
void Not(uint8_t* base, int32_t nbits, const BitFieldKernels& k = ActiveBitFieldKernels());
// dst bit i = op(src1 bit i, src2 bit i) for i = 0 to nbits - 1 (op is not Copy or Not).
void Combine(Op op, uint8_t* dst, const uint8_t* src1, const uint8_t* src2, int32_t nbits,
             const BitFieldKernels& k = ActiveBitFieldKernels());
// dst bit i = src bit i for i = 0 to nbits - 1, in increasing byte order.
void Copy(uint8_t* dst, const uint8_t* src, int32_t nbits);
// Moves the field's bits `shiftCount` places toward higher bit numbers (negative:
// lower); zeros enter. A shift whose magnitude is nbits or more changes nothing.
void Shift(uint8_t* base, int32_t shiftCount, int32_t nbits, const BitFieldKernels& k = ActiveBitFieldKernels());
// The lowest bit number i with startBit <= i < nbits whose bit equals `value`; -1 if
// none. A negative startBit searches from 0.
int32_t Find(const uint8_t* base, int32_t startBit, bool value, int32_t nbits,
             const BitFieldKernels& k = ActiveBitFieldKernels());
// -1 if the two fields are equal; otherwise the lowest bit number at which they differ.
int32_t Compare(const uint8_t* src1, const uint8_t* src2, int32_t nbits,
                const BitFieldKernels& k = ActiveBitFieldKernels());
// dst bit dstBitOfs + i = src bit srcBitOfs + i for i = 0 to nbits - 1, as if the
// source bits were first copied to a temporary.
void CopyBits(uint8_t* dst, int32_t dstBitOfs, const uint8_t* src, int32_t srcBitOfs, int32_t nbits,
              const BitFieldKernels& k = ActiveBitFieldKernels());
// Bits bitOfs to bitOfs + nbits - 1 become 0.
void ClearBits(uint8_t* base, int32_t bitOfs, int32_t nbits);

// The reference routines: one byte per step, in the order the results above are defined
// by (bit_fields_ref.cpp). Slow; the yardstick the routines above are measured against.
void ClearRef(uint8_t* base, int32_t nbits);
bool EmptyRef(const uint8_t* base, int32_t nbits);
void NotRef(uint8_t* base, int32_t nbits);
void CombineRef(Op op, uint8_t* dst, const uint8_t* src1, const uint8_t* src2, int32_t nbits);
void CopyRef(uint8_t* dst, const uint8_t* src, int32_t nbits);
void ShiftRef(uint8_t* base, int32_t shiftCount, int32_t nbits);
int32_t FindRef(const uint8_t* base, int32_t startBit, bool value, int32_t nbits);
int32_t CompareRef(const uint8_t* src1, const uint8_t* src2, int32_t nbits);
void CopyBitsRef(uint8_t* dst, int32_t dstBitOfs, const uint8_t* src, int32_t srcBitOfs, int32_t nbits);
void ClearBitsRef(uint8_t* base, int32_t bitOfs, int32_t nbits);

}  // namespace bitfield

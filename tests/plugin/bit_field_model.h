// A bit-at-a-time model of the bit-field routines, for tests only: every routine reads
// and writes single bits in increasing bit order, straight from the definition of each
// operation. Copy and the combinations therefore see bits they wrote earlier when the
// destination overlaps a source from above (as a run in increasing byte order does);
// CopyBits and Shift go through a temporary.
#pragma once

#include <cstdint>

#include "plugin/kernels/bit_fields.h"

namespace bitmodel {

bool Get(const uint8_t* base, int64_t bit);
void Put(uint8_t* base, int64_t bit, bool value);

bool Bit(const uint8_t* base, int32_t n, int32_t bitNum);
void Set(uint8_t* base, int32_t n, int32_t bitNum, bool value);
void Clear(uint8_t* base, int32_t n);
bool Empty(const uint8_t* base, int32_t n);
void Not(uint8_t* base, int32_t n);
bool ApplyBit(bitfield::Op op, bool a, bool b);
void Combine(bitfield::Op op, const uint8_t* src1, int32_t n, const uint8_t* src2, uint8_t* dest);
void Copy(const uint8_t* src, int32_t n, uint8_t* dest);
void Shift(uint8_t* base, int32_t n, int32_t shiftCount);
int32_t Find(const uint8_t* base, int32_t n, int32_t startBit, bool value);
int32_t Compare(const uint8_t* src1, int32_t n, const uint8_t* src2);
void CopyBits(const uint8_t* src, int32_t srcBitOfs, uint8_t* dest, int32_t destBitOfs, int32_t bits);
void ClearBits(uint8_t* base, int32_t bitOfs, int32_t bits);

}  // namespace bitmodel

// The functions plugin registers besides the integer bit functions of
// kernels/int_bits.h: the bit-field global methods (bit_field_methods.cpp) and the
// QorBitSet class (bit_set.cpp).
#pragma once

#include <cstdint>

#include "frame/host_layout.h"
#include "frame/records.h"

// ============================================================ bit_field_methods.cpp
// The bit-field global methods: raw addresses as Integers, Booleans as 32-bit slots
// (any non-zero value is True), Boolean results 1 or 0.

int32_t BitfieldBit(int32_t address, int32_t sizeOfBitfield, int32_t bitNum);
void BitfieldSet(int32_t address, int32_t sizeOfBitfield, int32_t bitNum, int32_t val);
void BitfieldClear(int32_t address, int32_t sizeOfBitfield);
int32_t BitfieldEmpty(int32_t address, int32_t sizeOfBitfield);
void BitfieldNot(int32_t address, int32_t sizeOfBitfield);
void BitfieldAnd(int32_t srcAddr1, int32_t sizeOfBitfield, int32_t srcAddr2, int32_t destAddr);
void BitfieldOr(int32_t srcAddr1, int32_t sizeOfBitfield, int32_t srcAddr2, int32_t destAddr);
void BitfieldXOr(int32_t srcAddr1, int32_t sizeOfBitfield, int32_t srcAddr2, int32_t destAddr);
void BitfieldNOr(int32_t srcAddr1, int32_t sizeOfBitfield, int32_t srcAddr2, int32_t destAddr);
void BitfieldNAnd(int32_t srcAddr1, int32_t sizeOfBitfield, int32_t srcAddr2, int32_t destAddr);
void BitfieldCopy(int32_t srcAddr, int32_t sizeOfBitfield, int32_t destAddr);
void BitfieldDiff(int32_t srcAddr1, int32_t sizeOfBitfield, int32_t srcAddr2, int32_t destAddr);
void BitfieldShift(int32_t address, int32_t sizeOfBitfield, int32_t shiftCount);
int32_t BitfieldFind(int32_t address, int32_t sizeOfBitfield, int32_t startBit, int32_t value);
int32_t BitfieldCompare(int32_t srcAddr1, int32_t sizeOfBitfield, int32_t srcAddr2);
void BitfieldCopyBits(int32_t srcAddr, int32_t srcBitOfs, int32_t destAddr, int32_t destBitOfs, int32_t bitsToCopy);
void BitfieldClearBits(int32_t address, int32_t bitOfs, int32_t bits);

// ============================================================ bit_set.cpp
// The QorBitSet class: a fixed number of bits kept in the text of a host string the
// object owns one reference to, worked on by the bit-field kernels.

// The instance data of a QorBitSet, found through ClassData.
struct BitSetData {
  int32_t bitCount;     // 0 for a set without storage
  int32_t byteCount;    // (bitCount + 7) / 8; 0 without storage
  HostString* storage;  // the string whose text holds the bits, or null
};
static_assert(sizeof(BitSetData) == 12);

extern ClassDefinition3 bitSetClass;

void BitSetDestructor(HostObject* self);
int32_t BitSetBits(HostObject* self);
int32_t BitSetSize(HostObject* self);
int32_t BitSetAddress(HostObject* self);

void BitSetConstruct(HostObject* self, int32_t bits);
int32_t BitSetBit(HostObject* self, int32_t bitNum);
void BitSetSetBit(HostObject* self, int32_t bitNum, int32_t value);
HostObject* BitSetClone(HostObject* self);
int32_t BitSetEmpty(HostObject* self);
int32_t BitSetEquals(HostObject* self, HostObject* other);
void BitSetClear(HostObject* self);
void BitSetCopy(HostObject* self, HostObject* source);
void BitSetInvert(HostObject* self);
void BitSetOr(HostObject* self, HostObject* source);
void BitSetOr2(HostObject* self, HostObject* src1, HostObject* src2);
void BitSetAnd(HostObject* self, HostObject* source);
void BitSetAnd2(HostObject* self, HostObject* src1, HostObject* src2);
void BitSetNOr(HostObject* self, HostObject* source);
void BitSetNOr2(HostObject* self, HostObject* src1, HostObject* src2);
void BitSetNAnd(HostObject* self, HostObject* source);
void BitSetNAnd2(HostObject* self, HostObject* src1, HostObject* src2);
void BitSetXOr(HostObject* self, HostObject* source);
void BitSetXOr2(HostObject* self, HostObject* src1, HostObject* src2);
void BitSetDiff(HostObject* self, HostObject* source);
void BitSetDiff2(HostObject* self, HostObject* src1, HostObject* src2);
void BitSetShift(HostObject* self, int32_t shiftCount);
void BitSetClearBits(HostObject* self, int32_t startBit, int32_t numBits);
void BitSetCopyBitsWithin(HostObject* self, int32_t srcBitNum, int32_t destBitNum, int32_t numBits);
void BitSetCopyBits(HostObject* self, HostObject* source, int32_t srcBitNum, int32_t destBitNum, int32_t numBits);

// The QorBitSet class: a fixed number of bits kept in the text of a host string the
// object owns one reference to, worked on by the bit-field kernels.
#pragma once

#include <cstdint>

#include "frame/records.h"
#include "frame/host_layout.h"

// The instance data of a QorBitSet, found through ClassData.
struct BitSetData {
  int32_t bitCount;     // 0 for a set without storage
  int32_t byteCount;    // (bitCount + 7) / 8; 0 without storage
  HostString* storage;  // the string whose text holds the bits, or null
};
static_assert(sizeof(BitSetData) == 12);

extern ClassDefinition3 bitSetClass;

extern "C" {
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
}

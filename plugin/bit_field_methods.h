// The bit-field global methods: raw addresses as Integers, Booleans as 32-bit slots
// (any non-zero value is True), Boolean results 1 or 0.
#pragma once

#include <cstdint>

extern "C" {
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
}

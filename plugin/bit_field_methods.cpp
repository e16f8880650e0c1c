// The bit-field global methods: each turns its Integer addresses into pointers and
// hands the rest to the kernel of the same name unchanged. The addresses are trusted:
// the caller vouches for every byte that holds a bit of the fields.
#include "plugin/methods.h"

#include "plugin/kernels/bit_fields.h"

namespace {

uint8_t* At(int32_t address) { return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(static_cast<uint32_t>(address))); }

}  // namespace

int32_t BitfieldBit(int32_t address, int32_t sizeOfBitfield, int32_t bitNum) {
  return bitfield::Bit(At(address), sizeOfBitfield, bitNum) ? 1 : 0;
}

void BitfieldSet(int32_t address, int32_t sizeOfBitfield, int32_t bitNum, int32_t val) {
  bitfield::Set(At(address), sizeOfBitfield, bitNum, val != 0);
}

void BitfieldClear(int32_t address, int32_t sizeOfBitfield) { bitfield::Clear(At(address), sizeOfBitfield); }

int32_t BitfieldEmpty(int32_t address, int32_t sizeOfBitfield) {
  return bitfield::Empty(At(address), sizeOfBitfield) ? 1 : 0;
}

void BitfieldNot(int32_t address, int32_t sizeOfBitfield) { bitfield::Not(At(address), sizeOfBitfield); }

void BitfieldAnd(int32_t srcAddr1, int32_t sizeOfBitfield, int32_t srcAddr2, int32_t destAddr) {
  bitfield::Combine(bitfield::Op::And, At(srcAddr1), sizeOfBitfield, At(srcAddr2), At(destAddr));
}

void BitfieldOr(int32_t srcAddr1, int32_t sizeOfBitfield, int32_t srcAddr2, int32_t destAddr) {
  bitfield::Combine(bitfield::Op::Or, At(srcAddr1), sizeOfBitfield, At(srcAddr2), At(destAddr));
}

void BitfieldXOr(int32_t srcAddr1, int32_t sizeOfBitfield, int32_t srcAddr2, int32_t destAddr) {
  bitfield::Combine(bitfield::Op::XOr, At(srcAddr1), sizeOfBitfield, At(srcAddr2), At(destAddr));
}

void BitfieldNOr(int32_t srcAddr1, int32_t sizeOfBitfield, int32_t srcAddr2, int32_t destAddr) {
  bitfield::Combine(bitfield::Op::NOr, At(srcAddr1), sizeOfBitfield, At(srcAddr2), At(destAddr));
}

void BitfieldNAnd(int32_t srcAddr1, int32_t sizeOfBitfield, int32_t srcAddr2, int32_t destAddr) {
  bitfield::Combine(bitfield::Op::NAnd, At(srcAddr1), sizeOfBitfield, At(srcAddr2), At(destAddr));
}

void BitfieldCopy(int32_t srcAddr, int32_t sizeOfBitfield, int32_t destAddr) {
  bitfield::Copy(At(srcAddr), sizeOfBitfield, At(destAddr));
}

void BitfieldDiff(int32_t srcAddr1, int32_t sizeOfBitfield, int32_t srcAddr2, int32_t destAddr) {
  bitfield::Combine(bitfield::Op::Diff, At(srcAddr1), sizeOfBitfield, At(srcAddr2), At(destAddr));
}

void BitfieldShift(int32_t address, int32_t sizeOfBitfield, int32_t shiftCount) {
  bitfield::Shift(At(address), sizeOfBitfield, shiftCount);
}

int32_t BitfieldFind(int32_t address, int32_t sizeOfBitfield, int32_t startBit, int32_t value) {
  return bitfield::Find(At(address), sizeOfBitfield, startBit, value != 0);
}

int32_t BitfieldCompare(int32_t srcAddr1, int32_t sizeOfBitfield, int32_t srcAddr2) {
  return bitfield::Compare(At(srcAddr1), sizeOfBitfield, At(srcAddr2));
}

void BitfieldCopyBits(int32_t srcAddr, int32_t srcBitOfs, int32_t destAddr, int32_t destBitOfs, int32_t bitsToCopy) {
  bitfield::CopyBits(At(srcAddr), srcBitOfs, At(destAddr), destBitOfs, bitsToCopy);
}

void BitfieldClearBits(int32_t address, int32_t bitOfs, int32_t bits) {
  bitfield::ClearBits(At(address), bitOfs, bits);
}

// The bit-field global methods: each turns its Integer addresses into pointers and
// hands them with the rest to the kernel of the same name, in the kernels' order
// (destination, sources, positions and values, the field's size last). The addresses
// are trusted: the caller vouches for every byte that holds a bit of the fields.
#include "plugin/methods.h"

#include "plugin/kernels/bit_fields.h"

namespace {

uint8_t* At(int32_t address) { return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(static_cast<uint32_t>(address))); }

}  // namespace

int32_t BitfieldBit(int32_t address, int32_t sizeOfBitfield, int32_t bitNum) {
  return bitfield::Bit(At(address), bitNum, sizeOfBitfield) ? 1 : 0;
}

void BitfieldSet(int32_t address, int32_t sizeOfBitfield, int32_t bitNum, int32_t val) {
  bitfield::Set(At(address), bitNum, val != 0, sizeOfBitfield);
}

void BitfieldClear(int32_t address, int32_t sizeOfBitfield) { bitfield::Clear(At(address), sizeOfBitfield); }

int32_t BitfieldEmpty(int32_t address, int32_t sizeOfBitfield) {
  return bitfield::Empty(At(address), sizeOfBitfield) ? 1 : 0;
}

void BitfieldNot(int32_t address, int32_t sizeOfBitfield) { bitfield::Not(At(address), sizeOfBitfield); }

void BitfieldAnd(int32_t srcAddr1, int32_t sizeOfBitfield, int32_t srcAddr2, int32_t destAddr) {
  bitfield::Combine(bitfield::Op::And, At(destAddr), At(srcAddr1), At(srcAddr2), sizeOfBitfield);
}

void BitfieldOr(int32_t srcAddr1, int32_t sizeOfBitfield, int32_t srcAddr2, int32_t destAddr) {
  bitfield::Combine(bitfield::Op::Or, At(destAddr), At(srcAddr1), At(srcAddr2), sizeOfBitfield);
}

void BitfieldXOr(int32_t srcAddr1, int32_t sizeOfBitfield, int32_t srcAddr2, int32_t destAddr) {
  bitfield::Combine(bitfield::Op::XOr, At(destAddr), At(srcAddr1), At(srcAddr2), sizeOfBitfield);
}

void BitfieldNOr(int32_t srcAddr1, int32_t sizeOfBitfield, int32_t srcAddr2, int32_t destAddr) {
  bitfield::Combine(bitfield::Op::NOr, At(destAddr), At(srcAddr1), At(srcAddr2), sizeOfBitfield);
}

void BitfieldNAnd(int32_t srcAddr1, int32_t sizeOfBitfield, int32_t srcAddr2, int32_t destAddr) {
  bitfield::Combine(bitfield::Op::NAnd, At(destAddr), At(srcAddr1), At(srcAddr2), sizeOfBitfield);
}

void BitfieldCopy(int32_t srcAddr, int32_t sizeOfBitfield, int32_t destAddr) {
  bitfield::Copy(At(destAddr), At(srcAddr), sizeOfBitfield);
}

void BitfieldDiff(int32_t srcAddr1, int32_t sizeOfBitfield, int32_t srcAddr2, int32_t destAddr) {
  bitfield::Combine(bitfield::Op::Diff, At(destAddr), At(srcAddr1), At(srcAddr2), sizeOfBitfield);
}

void BitfieldShift(int32_t address, int32_t sizeOfBitfield, int32_t shiftCount) {
  bitfield::Shift(At(address), shiftCount, sizeOfBitfield);
}

int32_t BitfieldFind(int32_t address, int32_t sizeOfBitfield, int32_t startBit, int32_t value) {
  return bitfield::Find(At(address), startBit, value != 0, sizeOfBitfield);
}

int32_t BitfieldCompare(int32_t srcAddr1, int32_t sizeOfBitfield, int32_t srcAddr2) {
  return bitfield::Compare(At(srcAddr1), At(srcAddr2), sizeOfBitfield);
}

void BitfieldCopyBits(int32_t srcAddr, int32_t srcBitOfs, int32_t destAddr, int32_t destBitOfs, int32_t bitsToCopy) {
  bitfield::CopyBits(At(destAddr), destBitOfs, At(srcAddr), srcBitOfs, bitsToCopy);
}

void BitfieldClearBits(int32_t address, int32_t bitOfs, int32_t bits) {
  bitfield::ClearBits(At(address), bitOfs, bits);
}

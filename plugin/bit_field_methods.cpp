// The bit-field global methods: each turns its Integer addresses into pointers and
// hands them with the rest to the kernel of the same name, in the kernels' order
// (destination, sources, positions and values, the field's size last). The addresses
// are trusted: the caller vouches for every byte that holds a bit of the fields.
#include "plugin/methods.h"

#include "frame/address.h"
#include "plugin/kernels/bit_fields.h"

int32_t BitfieldBit(int32_t address, int32_t sizeOfBitfield, int32_t bitNum) {
  return bitfield::Bit(AddressOf(address), bitNum, sizeOfBitfield) ? 1 : 0;
}

void BitfieldSet(int32_t address, int32_t sizeOfBitfield, int32_t bitNum, int32_t val) {
  bitfield::Set(AddressOf(address), bitNum, val != 0, sizeOfBitfield);
}

void BitfieldClear(int32_t address, int32_t sizeOfBitfield) { bitfield::Clear(AddressOf(address), sizeOfBitfield); }

int32_t BitfieldEmpty(int32_t address, int32_t sizeOfBitfield) {
  return bitfield::Empty(AddressOf(address), sizeOfBitfield) ? 1 : 0;
}

void BitfieldNot(int32_t address, int32_t sizeOfBitfield) { bitfield::Not(AddressOf(address), sizeOfBitfield); }

void BitfieldAnd(int32_t srcAddr1, int32_t sizeOfBitfield, int32_t srcAddr2, int32_t destAddr) {
  bitfield::Combine(bitfield::Op::And, AddressOf(destAddr), AddressOf(srcAddr1), AddressOf(srcAddr2), sizeOfBitfield);
}

void BitfieldOr(int32_t srcAddr1, int32_t sizeOfBitfield, int32_t srcAddr2, int32_t destAddr) {
  bitfield::Combine(bitfield::Op::Or, AddressOf(destAddr), AddressOf(srcAddr1), AddressOf(srcAddr2), sizeOfBitfield);
}

void BitfieldXOr(int32_t srcAddr1, int32_t sizeOfBitfield, int32_t srcAddr2, int32_t destAddr) {
  bitfield::Combine(bitfield::Op::XOr, AddressOf(destAddr), AddressOf(srcAddr1), AddressOf(srcAddr2), sizeOfBitfield);
}

void BitfieldNOr(int32_t srcAddr1, int32_t sizeOfBitfield, int32_t srcAddr2, int32_t destAddr) {
  bitfield::Combine(bitfield::Op::NOr, AddressOf(destAddr), AddressOf(srcAddr1), AddressOf(srcAddr2), sizeOfBitfield);
}

void BitfieldNAnd(int32_t srcAddr1, int32_t sizeOfBitfield, int32_t srcAddr2, int32_t destAddr) {
  bitfield::Combine(bitfield::Op::NAnd, AddressOf(destAddr), AddressOf(srcAddr1), AddressOf(srcAddr2), sizeOfBitfield);
}

void BitfieldCopy(int32_t srcAddr, int32_t sizeOfBitfield, int32_t destAddr) {
  bitfield::Copy(AddressOf(destAddr), AddressOf(srcAddr), sizeOfBitfield);
}

void BitfieldDiff(int32_t srcAddr1, int32_t sizeOfBitfield, int32_t srcAddr2, int32_t destAddr) {
  bitfield::Combine(bitfield::Op::Diff, AddressOf(destAddr), AddressOf(srcAddr1), AddressOf(srcAddr2), sizeOfBitfield);
}

void BitfieldShift(int32_t address, int32_t sizeOfBitfield, int32_t shiftCount) {
  bitfield::Shift(AddressOf(address), shiftCount, sizeOfBitfield);
}

int32_t BitfieldFind(int32_t address, int32_t sizeOfBitfield, int32_t startBit, int32_t value) {
  return bitfield::Find(AddressOf(address), startBit, value != 0, sizeOfBitfield);
}

int32_t BitfieldCompare(int32_t srcAddr1, int32_t sizeOfBitfield, int32_t srcAddr2) {
  return bitfield::Compare(AddressOf(srcAddr1), AddressOf(srcAddr2), sizeOfBitfield);
}

void BitfieldCopyBits(int32_t srcAddr, int32_t srcBitOfs, int32_t destAddr, int32_t destBitOfs, int32_t bitsToCopy) {
  bitfield::CopyBits(AddressOf(destAddr), destBitOfs, AddressOf(srcAddr), srcBitOfs, bitsToCopy);
}

void BitfieldClearBits(int32_t address, int32_t bitOfs, int32_t bits) {
  bitfield::ClearBits(AddressOf(address), bitOfs, bits);
}

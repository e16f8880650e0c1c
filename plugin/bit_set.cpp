// QorBitSet: every method is a bit-field routine on the set's storage, plus the rules
// for sets of different sizes: combinations and Copy work on the bits all the sets
// involved have; BitsClear and BitsCopy clip their ranges to the set(s).
//
// A nil QorBitSet argument counts as a set of 0 bits: Equals(nil) holds only for a set
// of 0 bits, and every other method given nil changes nothing.
#include "plugin/methods.h"

#include <cstring>

#include "frame/address.h"
#include "frame/host_entry.h"
#include "plugin/kernels/bit_fields.h"

namespace {

BitSetData* Data(HostObject* self) { return static_cast<BitSetData*>(ClassData(self, bitSetClass)); }

// A set's bits as the kernels take them; nil reads as an empty set.
struct Bits {
  uint8_t* base;
  int32_t count;
};

Bits BitsOf(HostObject* set) {
  if (set == nullptr) return {reinterpret_cast<uint8_t*>(const_cast<char*>(HostStringText(nullptr))), 0};
  const BitSetData* d = Data(set);
  return {reinterpret_cast<uint8_t*>(const_cast<char*>(HostStringText(d->storage))), d->bitCount};
}

int32_t Smaller(int32_t a, int32_t b) { return a < b ? a : b; }

// Gives a set without storage `bits` bits: a copy of `source` (byteCount bytes) or
// zeros. Fails, changing nothing, for bits <= 0, for a set that already has storage
// (a set's size never changes, and its string must not be dropped unreleased), and
// when the host builds no string.
bool SizeBitSet(HostObject* self, int32_t bits, const uint8_t* source) {
  BitSetData* d = Data(self);
  if (bits <= 0 || d->storage != nullptr) return false;
  const int32_t bytes = (bits >> 3) + ((bits & 7) != 0 ? 1 : 0);  // (bits + 7) / 8 without overflow
  HostString* s = BuildHostString(source, bytes);
  if (s == nullptr) {
    d->bitCount = d->byteCount = 0;
    return false;
  }
  if (source == nullptr) std::memset(const_cast<char*>(HostStringText(s)), 0, static_cast<size_t>(bytes));
  d->bitCount = bits;
  d->byteCount = bytes;
  d->storage = s;
  return true;
}

// this bit i = op(src1 bit i, src2 bit i) below the smallest of the three counts.
void Combine(bitfield::Op op, HostObject* self, HostObject* src1, HostObject* src2) {
  const Bits t = BitsOf(self), a = BitsOf(src1), b = BitsOf(src2);
  bitfield::Combine(op, t.base, a.base, b.base, Smaller(t.count, Smaller(a.count, b.count)));
}

}  // namespace

void BitSetDestructor(HostObject* self) {
  BitSetData* d = Data(self);
  if (d->storage == nullptr) return;
  d->bitCount = d->byteCount = 0;
  UnlockHostString(d->storage);
  d->storage = nullptr;
}

int32_t BitSetBits(HostObject* self) { return Data(self)->bitCount; }
int32_t BitSetSize(HostObject* self) { return Data(self)->byteCount; }
int32_t BitSetAddress(HostObject* self) {
  return IntegerOf(HostStringText(Data(self)->storage));
}

void BitSetConstruct(HostObject* self, int32_t bits) { SizeBitSet(self, bits, nullptr); }

int32_t BitSetBit(HostObject* self, int32_t bitNum) {
  const Bits t = BitsOf(self);
  return bitfield::Bit(t.base, bitNum, t.count) ? 1 : 0;
}

void BitSetSetBit(HostObject* self, int32_t bitNum, int32_t value) {
  const Bits t = BitsOf(self);
  bitfield::Set(t.base, bitNum, value != 0, t.count);
}

HostObject* BitSetClone(HostObject* self) {
  HostObject* copy = NewHostInstance("QorBitSet");
  if (copy == nullptr) return nullptr;
  const Bits t = BitsOf(self);
  if (!SizeBitSet(copy, t.count, t.base)) {
    UnlockHostObject(copy);
    return nullptr;
  }
  return copy;  // the reference its creation gave passes to the caller
}

int32_t BitSetEmpty(HostObject* self) {
  const Bits t = BitsOf(self);
  return bitfield::Empty(t.base, t.count) ? 1 : 0;
}

int32_t BitSetEquals(HostObject* self, HostObject* other) {
  const Bits t = BitsOf(self), o = BitsOf(other);
  if (t.count != o.count) return 0;
  return bitfield::Compare(t.base, o.base, t.count) == -1 ? 1 : 0;
}

void BitSetClear(HostObject* self) {
  const Bits t = BitsOf(self);
  bitfield::Clear(t.base, t.count);
}

void BitSetCopy(HostObject* self, HostObject* source) {
  const Bits t = BitsOf(self), s = BitsOf(source);
  bitfield::Copy(t.base, s.base, Smaller(s.count, t.count));
}

void BitSetInvert(HostObject* self) {
  const Bits t = BitsOf(self);
  bitfield::Not(t.base, t.count);
}

// The one-source forms combine (source, this) into this.
void BitSetOr(HostObject* self, HostObject* source) { Combine(bitfield::Op::Or, self, source, self); }
void BitSetOr2(HostObject* self, HostObject* src1, HostObject* src2) { Combine(bitfield::Op::Or, self, src1, src2); }
void BitSetAnd(HostObject* self, HostObject* source) { Combine(bitfield::Op::And, self, source, self); }
void BitSetAnd2(HostObject* self, HostObject* src1, HostObject* src2) { Combine(bitfield::Op::And, self, src1, src2); }
void BitSetNOr(HostObject* self, HostObject* source) { Combine(bitfield::Op::NOr, self, source, self); }
void BitSetNOr2(HostObject* self, HostObject* src1, HostObject* src2) { Combine(bitfield::Op::NOr, self, src1, src2); }
void BitSetNAnd(HostObject* self, HostObject* source) { Combine(bitfield::Op::NAnd, self, source, self); }
void BitSetNAnd2(HostObject* self, HostObject* src1, HostObject* src2) {
  Combine(bitfield::Op::NAnd, self, src1, src2);
}
void BitSetXOr(HostObject* self, HostObject* source) { Combine(bitfield::Op::XOr, self, source, self); }
void BitSetXOr2(HostObject* self, HostObject* src1, HostObject* src2) { Combine(bitfield::Op::XOr, self, src1, src2); }
void BitSetDiff(HostObject* self, HostObject* source) { Combine(bitfield::Op::Diff, self, source, self); }
void BitSetDiff2(HostObject* self, HostObject* src1, HostObject* src2) {
  Combine(bitfield::Op::Diff, self, src1, src2);
}

void BitSetShift(HostObject* self, int32_t shiftCount) {
  const Bits t = BitsOf(self);
  bitfield::Shift(t.base, shiftCount, t.count);
}

// Clears the bits of [startBit, startBit + numBits) that lie inside the set. The
// arithmetic is 64-bit so that no clipping step can overflow.
void BitSetClearBits(HostObject* self, int32_t startBit, int32_t numBits) {
  const Bits t = BitsOf(self);
  int64_t start = startBit, count = numBits;
  if (start < 0) {
    count += start;  // the bits below 0 are dropped
    start = 0;
  }
  const int64_t avail = t.count - start;
  if (avail <= 0) return;
  if (count > avail) count = avail;
  bitfield::ClearBits(t.base, static_cast<int32_t>(start), static_cast<int32_t>(count < 0 ? 0 : count));
}

// Copies numBits bits from source bit srcBitNum to this bit destBitNum, both ranges
// clipped to the smaller of the two sets.
void BitSetCopyBits(HostObject* self, HostObject* source, int32_t srcBitNum, int32_t destBitNum, int32_t numBits) {
  const Bits t = BitsOf(self), s = BitsOf(source);
  const int64_t limit = Smaller(t.count, s.count);
  int64_t from = srcBitNum, to = destBitNum, count = numBits, avail;
  if (count <= 0) return;
  if (from < to) {
    if (from < 0) {  // drop the part of the request below source bit 0
      to -= from;
      count += from;
      from = 0;
    }
    avail = limit - to;
  } else {
    if (to < 0) {  // drop the part below destination bit 0
      from -= to;
      count += to;
      to = 0;
    }
    avail = limit - from;
  }
  if (avail <= 0) return;
  if (count > avail) count = avail;
  if (count <= 0) return;
  bitfield::CopyBits(t.base, static_cast<int32_t>(to), s.base, static_cast<int32_t>(from), static_cast<int32_t>(count));
}

void BitSetCopyBitsWithin(HostObject* self, int32_t srcBitNum, int32_t destBitNum, int32_t numBits) {
  BitSetCopyBits(self, self, srcBitNum, destBitNum, numBits);
}

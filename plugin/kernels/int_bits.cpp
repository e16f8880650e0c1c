// Bit operations on Integers.
//
// Shift counts act modulo 32 on their magnitude (the sign picks the direction), so a
// count of 32 or -32 leaves the value alone. Bit numbers outside 0..31 select no bit.
// Rotation works on a field [offset, offset + width) clipped to the word; the field
// arithmetic is done in 64 bits so that no clipping step can overflow.
#include "plugin/kernels/int_bits.h"

#include "plugin/kernels/bit_masks.h"

namespace {

// Magnitude of a negative count modulo 32, computed on the bit pattern.
constexpr uint32_t RightDistance(int32_t count) { return (0u - static_cast<uint32_t>(count)) & 31; }

}  // namespace

int32_t ArithmeticShift(int32_t value, int32_t count) {
  if (count < 0) return value >> RightDistance(count);
  return static_cast<int32_t>(static_cast<uint32_t>(value) << (count & 31));
}

int32_t LogicalShift(int32_t value, int32_t count) {
  if (count < 0) return static_cast<int32_t>(static_cast<uint32_t>(value) >> RightDistance(count));
  return static_cast<int32_t>(static_cast<uint32_t>(value) << (count & 31));
}

int32_t BitwiseRotate(int32_t value, int32_t count, int32_t offset, int32_t width) {
  if (count == 0) return value;
  int64_t off = offset, w = width;
  if (off < 0) {
    w += off;  // drop the part of the field below bit 0
    off = 0;
  }
  if (off + w > 32) w = 32 - off;  // and the part above bit 31
  if (w <= 1) return value;

  // Right-rotation amount in 0..w-1.
  const int64_t c = count;
  const int64_t r = c < 0 ? (-c) % w : (w - c % w) % w;
  if (r == 0) return value;

  const uint32_t v = static_cast<uint32_t>(value);
  const uint32_t mask = LowMask<uint32_t>(w) << off;
  const uint32_t low = v & (LowMask<uint32_t>(r) << off);  // bits that wrap round to the top
  const uint32_t field = ((low << (w - r)) | ((v & mask) >> r)) & mask;
  return static_cast<int32_t>(field | (v & ~mask));
}

int32_t BitwiseNot(int32_t value) { return ~value; }

int32_t BitVal(int32_t bitNumber) {
  const uint32_t n = static_cast<uint32_t>(bitNumber);
  return n > 31 ? 0 : static_cast<int32_t>(uint32_t{1} << n);
}

int32_t BitIncl(int32_t value, int32_t bitNumber) { return value | BitVal(bitNumber); }

int32_t BitExcl(int32_t value, int32_t bitNumber) { return value & ~BitVal(bitNumber); }

int32_t BitIsSet(int32_t value, int32_t bitNumber) { return (value & BitVal(bitNumber)) != 0; }

int32_t BitwiseDiff(int32_t val1, int32_t val2) { return val1 & ~val2; }

int32_t BitwiseNOr(int32_t val1, int32_t val2) { return ~val1 | ~val2; }

int32_t BitwiseNAnd(int32_t val1, int32_t val2) { return ~val1 & ~val2; }

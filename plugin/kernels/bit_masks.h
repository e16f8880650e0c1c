// Masks of the bits of a word that belong to a field, and the byte a shifted copy of a
// field assembles from two source bytes: one definition for the integer and bit-field
// kernels and the reference routines. Bit i of a word is the bit of value 2^i.
#pragma once

#include <cstdint>

// The low n bits (n from 0 to the width of T).
template <class T>
constexpr T LowMask(int64_t n) {
  return n >= int64_t{sizeof(T) * 8} ? static_cast<T>(~T{0}) : static_cast<T>((T{1} << n) - 1);
}

// In the byte that holds bit `bit` of a field: that bit and the bits above it.
constexpr uint8_t FirstByteMask(int64_t bit) { return static_cast<uint8_t>(0xFF << (bit & 7)); }

// In the last byte of a field of n bits (n > 0): the bits that belong to it, all eight
// when n is a multiple of 8.
constexpr uint8_t LastByteMask(int64_t n) { return static_cast<uint8_t>(0xFF >> (-n & 7)); }

// Byte k of a copy whose bits move `shift` places up (1..7) or down (-7..-1) within the
// bytes: source bytes k - 1 and k, or k and k + 1. A neighbour outside [0, srcBytes),
// at the ends of the copy, counts as 0 and is not read.
inline uint8_t ShiftedByte(const uint8_t* src, int64_t srcBytes, int64_t k, int shift) {
  if (shift > 0) {
    const unsigned hi = k < srcBytes ? src[k] : 0;
    const unsigned lo = k >= 1 ? src[k - 1] : 0;
    return static_cast<uint8_t>((hi << shift) | (lo >> (8 - shift)));
  }
  const unsigned hi = k + 1 < srcBytes ? src[k + 1] : 0;
  return static_cast<uint8_t>((src[k] >> -shift) | (hi << (8 + shift)));
}

static_assert(LowMask<uint8_t>(0) == 0 && LowMask<uint8_t>(3) == 0x07 && LowMask<uint8_t>(8) == 0xFF);
static_assert(LowMask<uint32_t>(31) == 0x7FFFFFFFu && LowMask<uint32_t>(32) == 0xFFFFFFFFu);
static_assert(FirstByteMask(0) == 0xFF && FirstByteMask(11) == 0xF8);
static_assert(LastByteMask(8) == 0xFF && LastByteMask(3) == 0x07 && LastByteMask(17) == 0x01);

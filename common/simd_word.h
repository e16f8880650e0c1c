// Whole-word operations on a general register of bytes (uint64_t or uint8_t), by the
// names common/simd_vec*.h give the vector registers, so that a loop written once over a
// width also runs a word (or a byte) at a time. Plain code: no target needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

template <class Word>
struct WordLanes {
  using T = Word;
  static constexpr size_t kBytes = sizeof(Word);

  static T Load(const uint8_t* p) {
    T w;
    std::memcpy(&w, p, sizeof w);
    return w;  // little-endian: byte j of memory is byte j of the word
  }
  static void Store(uint8_t* p, T w) { std::memcpy(p, &w, sizeof w); }

  static T And(T a, T b) { return a & b; }
  static T Or(T a, T b) { return a | b; }
  static T Xor(T a, T b) { return a ^ b; }
  static T AndNot(T a, T b) { return static_cast<T>(a & ~b); }  // a AND NOT b
  static T Not(T a) { return static_cast<T>(~a); }

  // The word shifted by `bits` (less than its width) towards its high or low end.
  using Count = int;
  static Count ShiftCount(int bits) { return bits; }
  static T ShiftUp(T a, Count bits) { return static_cast<T>(a << bits); }
  static T ShiftDown(T a, Count bits) { return static_cast<T>(a >> bits); }

  static void ZeroUpper() {}
};

using Word64 = WordLanes<uint64_t>;
using Word8 = WordLanes<uint8_t>;

}  // namespace

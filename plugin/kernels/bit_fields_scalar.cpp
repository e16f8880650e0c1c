// The scalar tier of the bit-field primitives: a 64-bit word at a time, for every CPU,
// and the tails of the vector tiers.
//
// Searches XOR each word with the byte that cannot hold a hit (0x00 when looking for a
// 1, 0xFF for a 0), skip words that come out 0 and take the bit with count-trailing-
// zeros: on a little-endian machine bit j of a loaded word is bit j of the field. The
// combinations and the shifted copy are the loops of bit_fields_loops.h on words, with
// single bytes for what is left.
#include "common/simd_word.h"
#include "plugin/kernels/bit_fields_loops.h"
#include "plugin/kernels/bit_fields_tiers.h"

namespace bitfield {
namespace {

int64_t FirstBit(size_t byteIndex, uint8_t bits) { return static_cast<int64_t>(byteIndex) * 8 + __builtin_ctz(bits); }

}  // namespace

int64_t FirstBitNotEqualScalar(const uint8_t* p, uint8_t skip, size_t count) {
  const Word64::T skipWord = Word64::T{skip} * 0x0101010101010101ull;
  size_t i = 0;
  for (; i + Word64::kBytes <= count; i += Word64::kBytes) {
    const Word64::T w = Word64::Load(p + i) ^ skipWord;
    if (w != 0) return static_cast<int64_t>(i) * 8 + __builtin_ctzll(w);
  }
  for (; i < count; ++i) {
    if (p[i] != skip) return FirstBit(i, static_cast<uint8_t>(p[i] ^ skip));
  }
  return -1;
}

int64_t FirstDifferenceScalar(const uint8_t* a, const uint8_t* b, size_t count) {
  size_t i = 0;
  for (; i + Word64::kBytes <= count; i += Word64::kBytes) {
    const Word64::T w = Word64::Load(a + i) ^ Word64::Load(b + i);
    if (w != 0) return static_cast<int64_t>(i) * 8 + __builtin_ctzll(w);
  }
  for (; i < count; ++i) {
    if (a[i] != b[i]) return FirstBit(i, static_cast<uint8_t>(a[i] ^ b[i]));
  }
  return -1;
}

constinit const BitFieldKernels kBitFieldKernelsScalar =
    TierTable<BitFieldLoops<Word64, 1, false, ToBytes>>("scalar", FirstBitNotEqualScalar, FirstDifferenceScalar);

}  // namespace bitfield

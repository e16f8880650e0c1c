// The Avx2 tier of the bit-field primitives: 32 bytes at a time. Ranges shorter than a
// vector, and the bytes after the last whole vector, go to the scalar tier.
//
// Searches and comparisons fold eight vectors per step into one and test it (VPTEST),
// from an aligned address on, and rescan the block vector by vector only once it is
// known to hold a hit. The search for a 1 or a 0 bit, the combinations and the shifted
// copy are the loops of bit_fields_loops.h, two vectors a step; the shifted copy stores
// aligned.
#include <immintrin.h>

#include "common/kernel_family.h"
#include "plugin/kernels/bit_fields_tiers.h"

PLUG_TARGET_BEGIN(AVX2)
#include "common/simd_vec256.h"
#include "plugin/kernels/bit_fields_loops.h"

namespace bitfield {
namespace {

constexpr size_t kVector = Vec256::kBytes;

// The combinations and the shifted copy: two vectors a step, aligned stores, the rest to the scalar tier.
using LoopsAvx2 = BitFieldLoops<Vec256, 2, true, ToScalar>;

inline bool AnyBit(__m256i v) { return !_mm256_testz_si256(v, v); }

// Bit index of the first 1 bit of x, which holds bytes from offset `at` and is not 0.
inline int64_t FirstBitOf(__m256i x, size_t at) {
  const uint32_t zeroBytes =
      static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, _mm256_setzero_si256())));
  const unsigned byte = static_cast<unsigned>(__builtin_ctz(~zeroBytes));
  alignas(32) uint8_t lanes[kVector];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), x);
  return static_cast<int64_t>(at + byte) * 8 + __builtin_ctz(lanes[byte]);
}

// The first bit of the vector at p + at that differs from the bytes of s, or -1.
struct HitAvx2 {
  static int64_t First(const uint8_t* p, size_t at, __m256i s, uint8_t) {
    const __m256i x = _mm256_xor_si256(Vec256::Load(p + at), s);
    return AnyBit(x) ? FirstBitOf(x, at) : -1;
  }
};

int64_t FirstBitNotEqualAvx2(const uint8_t* p, uint8_t skip, size_t count) {
  return FirstBitNotEqualLoop<Vec256, HitAvx2>(p, skip, count);
}

inline __m256i XorAt(const uint8_t* a, const uint8_t* b, size_t k) {
  return _mm256_xor_si256(Vec256::Load(a + k), Vec256::Load(b + k));
}

int64_t FirstDifferenceAvx2(const uint8_t* a, const uint8_t* b, size_t count) {
  size_t i = 0;
  if (count >= 8 * kVector) {
    // One unaligned pair, then on from the first field's next 32-byte boundary.
    const __m256i x = XorAt(a, b, 0);
    if (AnyBit(x)) {
      const int64_t hit = FirstBitOf(x, 0);
      _mm256_zeroupper();
      return hit;
    }
    i = kVector - (reinterpret_cast<uintptr_t>(a) & (kVector - 1));
  }
  for (; i + 8 * kVector <= count; i += 8 * kVector) {
    const __m256i x = _mm256_or_si256(
        _mm256_or_si256(_mm256_or_si256(XorAt(a, b, i), XorAt(a, b, i + kVector)),
                        _mm256_or_si256(XorAt(a, b, i + 2 * kVector), XorAt(a, b, i + 3 * kVector))),
        _mm256_or_si256(_mm256_or_si256(XorAt(a, b, i + 4 * kVector), XorAt(a, b, i + 5 * kVector)),
                        _mm256_or_si256(XorAt(a, b, i + 6 * kVector), XorAt(a, b, i + 7 * kVector))));
    if (AnyBit(x)) break;
  }
  for (; i + kVector <= count; i += kVector) {
    const __m256i x = _mm256_xor_si256(Vec256::Load(a + i), Vec256::Load(b + i));
    if (AnyBit(x)) {
      const int64_t hit = FirstBitOf(x, i);
      _mm256_zeroupper();
      return hit;
    }
  }
  _mm256_zeroupper();
  return FromByte(i, FirstDifferenceScalar(a + i, b + i, count - i));
}

}  // namespace

constinit const BitFieldKernels kBitFieldKernelsAvx2 =
    TierTable<LoopsAvx2>("avx2", FirstBitNotEqualAvx2, FirstDifferenceAvx2);

}  // namespace bitfield

PLUG_TARGET_END()

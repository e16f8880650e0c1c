// The Sse2 tier of the bit-field primitives: 16 bytes at a time, for processors without
// AVX2. The search for a 1 or a 0 bit, the combinations and the shifted copy are the
// loops of bit_fields_loops.h (one vector a step); the comparison of two fields goes
// vector by vector. SSE2 has no VPTEST: a vector is tested by comparing its bytes with
// a byte and collecting the comparison's mask (PMOVMSKB).
#include <emmintrin.h>

#include "common/kernel_family.h"
#include "plugin/kernels/bit_fields_tiers.h"

PLUG_TARGET_BEGIN(SSE2)
#include "common/simd_vec128.h"
#include "plugin/kernels/bit_fields_loops.h"

namespace bitfield {
namespace {

constexpr size_t kVector = Vec128::kBytes;

// The combinations and the shifted copy: one vector a step, stores as they fall, the rest to the scalar tier.
using LoopsSse2 = BitFieldLoops<Vec128, 1, false, ToScalar>;


// Mask of the bytes of v that differ from those of s (one bit per byte).
inline unsigned Differing(__m128i v, __m128i s) {
  return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, s))) & 0xFFFFu;
}

// The first bit of the vector at p + at that differs from the bytes of s, or -1: the
// differing bytes from the comparison's mask, the bit from memory.
struct HitSse2 {
  static int64_t First(const uint8_t* p, size_t at, __m128i s, uint8_t skip) {
    const unsigned m = Differing(Vec128::Load(p + at), s);
    if (m == 0) return -1;
    const size_t byte = at + static_cast<unsigned>(__builtin_ctz(m));
    return static_cast<int64_t>(byte) * 8 + __builtin_ctz(static_cast<uint8_t>(p[byte] ^ skip));
  }
};

int64_t FirstBitNotEqualSse2(const uint8_t* p, uint8_t skip, size_t count) {
  return FirstBitNotEqualLoop<Vec128, HitSse2>(p, skip, count);
}

int64_t FirstDifferenceSse2(const uint8_t* a, const uint8_t* b, size_t count) {
  size_t i = 0;
  for (; i + kVector <= count; i += kVector) {
    const unsigned m = Differing(Vec128::Load(a + i), Vec128::Load(b + i));
    if (m != 0) {
      const size_t byte = i + static_cast<unsigned>(__builtin_ctz(m));
      return static_cast<int64_t>(byte) * 8 + __builtin_ctz(static_cast<uint8_t>(a[byte] ^ b[byte]));
    }
  }
  return FromByte(i, FirstDifferenceScalar(a + i, b + i, count - i));
}

}  // namespace

constinit const BitFieldKernels kBitFieldKernelsSse2 =
    TierTable<LoopsSse2>("sse2", FirstBitNotEqualSse2, FirstDifferenceSse2);

}  // namespace bitfield

PLUG_TARGET_END()

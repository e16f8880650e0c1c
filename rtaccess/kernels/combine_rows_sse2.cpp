// The combining rows of the Sse2 tier: the 15 byte operators of combine_rows.h, 16 bytes
// per step; the tail goes to the reference rows.
//
// Screen takes the even and odd bytes in place: each 16-bit lane holds an even byte
// (low) and an odd byte (high), and both products are taken where they stand, the even
// one from the complements masked to the low byte (one AND-NOT each), the odd one from
// the lanes shifted down by 8 and complemented there; 0x00FF is the mask and the
// rounding term alike. Two constants instead of the three the unpacking form needs with
// the complements, which keeps the step within eight registers.
#include <emmintrin.h>

#include "common/kernel_family.h"
#include "rtaccess/kernels/pixel_rows_tiers.h"

PLUG_TARGET_BEGIN(SSE2)
#include "common/simd_vec128.h"
#include "rtaccess/kernels/combine_rows.h"

namespace {

template <>
struct Operator<Vec128, kScreen> {
  static __m128i Apply(__m128i a, __m128i b) {
    const __m128i low = _mm_set1_epi16(0x00FF);
    const __m128i a0 = _mm_andnot_si128(a, low);
    const __m128i b0 = _mm_andnot_si128(b, low);
    const __m128i a1 = _mm_xor_si128(_mm_srli_epi16(a, 8), low);
    const __m128i b1 = _mm_xor_si128(_mm_srli_epi16(b, 8), low);
    const __m128i even = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a0, b0), low), 8);
    const __m128i odd = _mm_andnot_si128(low, _mm_add_epi16(_mm_mullo_epi16(a1, b1), low));
    return _mm_xor_si128(_mm_or_si128(even, odd), _mm_set1_epi8(-1));
  }
};

}  // namespace

constinit const CombineRowFunction kCombineForwardSse2[] = PLUG_OPERATOR_ROWS(CombineForward, Vec128, 1);
constinit const CombineRowFunction kCombineBackwardSse2[] = PLUG_OPERATOR_ROWS(CombineBackward, Vec128, 1);

PLUG_TARGET_END()

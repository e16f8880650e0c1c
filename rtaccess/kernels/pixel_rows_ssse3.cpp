// The conversion rows of the Ssse3 tier: SSSE3 byte shuffles, 16 pixels per step; the
// last width mod 16 pixels go to the reference rows.
//
// Four bytes to three (depth 32 to triples or to depth 24): each 16-byte load of four
// pixels is shuffled to twelve bytes at the bottom of the register; four such are
// packed into three full 16-byte stores with byte shifts. Three bytes to four: three
// 16-byte loads hold 16 pixels, `palignr` lines up each group of four at byte 0, and
// a shuffle spreads it to four words with 0 in the fourth byte (a shuffle index with
// its top bit set yields 0). Swapping the outer bytes of 16 triples (48 bytes): each
// output vector gathers its bytes from the two or three input vectors it needs, one
// shuffle per input, ORed together. No load reaches past the pixels of the step.
#include <tmmintrin.h>

#include "common/kernel_family.h"
#include "rtaccess/kernels/pixel_rows_tiers.h"

PLUG_TARGET_BEGIN(SSSE3)

namespace {

constexpr int8_t Z = -128;  // shuffle index that yields 0

// Four 4-byte pixels at the bottom 12 bytes: R,G,B (to triples) or B,G,R (to depth 24).
alignas(16) constexpr int8_t kQuadToRgb[16] = {2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, Z, Z, Z, Z};
alignas(16) constexpr int8_t kQuadToBgr[16] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, Z, Z, Z, Z};
// Four 3-byte groups at bytes 0..11 to four pixels B,G,R,0.
alignas(16) constexpr int8_t kRgbToQuad[16] = {2, 1, 0, Z, 5, 4, 3, Z, 8, 7, 6, Z, 11, 10, 9, Z};
alignas(16) constexpr int8_t kBgrToQuad[16] = {0, 1, 2, Z, 3, 4, 5, Z, 6, 7, 8, Z, 9, 10, 11, Z};

// Shuffles for the triple swap over 48 bytes: output vector o, input vector i.
struct SwapMasks {
  alignas(16) int8_t m[3][3][16];
};
constexpr SwapMasks MakeSwapMasks() {
  SwapMasks s{};
  for (int o = 0; o < 3; ++o) {
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 16; ++j) {
        const int k = 16 * o + j;               // output byte
        const int from = k - k % 3 + 2 - k % 3;  // the byte it takes: outer bytes swapped
        s.m[o][i][j] = (from >= 16 * i && from < 16 * i + 16) ? static_cast<int8_t>(from - 16 * i) : Z;
      }
    }
  }
  return s;
}
constexpr SwapMasks kSwap = MakeSwapMasks();

inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline __m128i Mask(const int8_t* m) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(m)); }

inline int32_t QuadsToTriples(const uint8_t* src, uint8_t* dst, int32_t width, const int8_t* mask) {
  const __m128i shuffle = Mask(mask);
  int32_t x = 0;
  for (; x + 16 <= width; x += 16, src += 64, dst += 48) {
    const __m128i a = _mm_shuffle_epi8(Load(src), shuffle);
    const __m128i b = _mm_shuffle_epi8(Load(src + 16), shuffle);
    const __m128i c = _mm_shuffle_epi8(Load(src + 32), shuffle);
    const __m128i d = _mm_shuffle_epi8(Load(src + 48), shuffle);
    Store(dst, _mm_or_si128(a, _mm_slli_si128(b, 12)));
    Store(dst + 16, _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
    Store(dst + 32, _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
  }
  return x;
}

inline int32_t TriplesToQuads(const uint8_t* src, uint8_t* dst, int32_t width, const int8_t* mask) {
  const __m128i shuffle = Mask(mask);
  int32_t x = 0;
  for (; x + 16 <= width; x += 16, src += 48, dst += 64) {
    const __m128i l0 = Load(src);
    const __m128i l1 = Load(src + 16);
    const __m128i l2 = Load(src + 32);
    Store(dst, _mm_shuffle_epi8(l0, shuffle));
    Store(dst + 16, _mm_shuffle_epi8(_mm_alignr_epi8(l1, l0, 12), shuffle));
    Store(dst + 32, _mm_shuffle_epi8(_mm_alignr_epi8(l2, l1, 8), shuffle));
    Store(dst + 48, _mm_shuffle_epi8(_mm_srli_si128(l2, 4), shuffle));
  }
  return x;
}

}  // namespace

void PixelsToTriples32RowSsse3(const uint8_t* src, uint8_t* dst, int32_t width) {
  const int32_t done = QuadsToTriples(src, dst, width, kQuadToRgb);
  PixelsToTriples32RowRef(src + 4 * done, dst + 3 * done, width - done);
}

void Pixels32ToPixels24RowSsse3(const uint8_t* src, uint8_t* dst, int32_t width) {
  const int32_t done = QuadsToTriples(src, dst, width, kQuadToBgr);
  Pixels32ToPixels24RowRef(src + 4 * done, dst + 3 * done, width - done);
}

void TriplesToPixels32RowSsse3(const uint8_t* src, uint8_t* dst, int32_t width) {
  const int32_t done = TriplesToQuads(src, dst, width, kRgbToQuad);
  TriplesToPixels32RowRef(src + 3 * done, dst + 4 * done, width - done);
}

void Pixels24ToPixels32RowSsse3(const uint8_t* src, uint8_t* dst, int32_t width) {
  const int32_t done = TriplesToQuads(src, dst, width, kBgrToQuad);
  Pixels24ToPixels32RowRef(src + 3 * done, dst + 4 * done, width - done);
}

void SwapTriplesRowSsse3(const uint8_t* src, uint8_t* dst, int32_t width) {
  const __m128i m00 = Mask(kSwap.m[0][0]), m01 = Mask(kSwap.m[0][1]);
  const __m128i m10 = Mask(kSwap.m[1][0]), m11 = Mask(kSwap.m[1][1]), m12 = Mask(kSwap.m[1][2]);
  const __m128i m21 = Mask(kSwap.m[2][1]), m22 = Mask(kSwap.m[2][2]);
  int32_t x = 0;
  for (; x + 16 <= width; x += 16, src += 48, dst += 48) {
    const __m128i l0 = Load(src);
    const __m128i l1 = Load(src + 16);
    const __m128i l2 = Load(src + 32);
    Store(dst, _mm_or_si128(_mm_shuffle_epi8(l0, m00), _mm_shuffle_epi8(l1, m01)));
    Store(dst + 16, _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(l0, m10), _mm_shuffle_epi8(l1, m11)),
                                 _mm_shuffle_epi8(l2, m12)));
    Store(dst + 32, _mm_or_si128(_mm_shuffle_epi8(l1, m21), _mm_shuffle_epi8(l2, m22)));
  }
  SwapTriplesRowRef(src, dst, width - x);
}

PLUG_TARGET_END()

// The conversion rows of the Avx2 tier; the pixels that do not fill a step go to the
// reference rows.
//
// `vpshufb` works within each 128-bit half, so the conversions move whole dwords
// across halves with `vpermd`. Four bytes to three, 32 pixels per step: each load of
// eight pixels is shuffled to twelve bytes at the bottom of each half (dwords 0-2 and
// 4-6), and every one of the three 32-byte stores is a blend of two `vpermd` results
// that gather the dwords it needs. Three bytes to four, 16 pixels per step: `vpermd`
// puts bytes 0-11 of a load in the low half and bytes 12-23 in the high one, then a
// shuffle spreads each to four pixels with 0 in the fourth byte. The second load of a
// step starts 8 bytes early (at byte 16) so that no load reads past byte 48 of the step.
//
// The triple swap has no AVX2 form: its SSSE3 row already runs at memory speed.
#include <immintrin.h>

#include "common/kernel_family.h"
#include "rtaccess/kernels/pixel_rows_tiers.h"

PLUG_TARGET_BEGIN(AVX2)

namespace {

constexpr int8_t Z = -128;  // shuffle index that yields 0

// Per 128-bit half: four 4-byte pixels to 12 bytes R,G,B (to triples) or B,G,R.
alignas(32) constexpr int8_t kQuadToRgb[32] = {2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, Z, Z, Z, Z,
                                               2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, Z, Z, Z, Z};
alignas(32) constexpr int8_t kQuadToBgr[32] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, Z, Z, Z, Z,
                                               0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, Z, Z, Z, Z};
// Per half: four 3-byte groups at bytes 0..11 to four pixels B,G,R,0.
alignas(32) constexpr int8_t kRgbToQuad[32] = {2, 1, 0, Z, 5, 4, 3, Z, 8, 7, 6, Z, 11, 10, 9, Z,
                                               2, 1, 0, Z, 5, 4, 3, Z, 8, 7, 6, Z, 11, 10, 9, Z};
alignas(32) constexpr int8_t kBgrToQuad[32] = {0, 1, 2, Z, 3, 4, 5, Z, 6, 7, 8, Z, 9, 10, 11, Z,
                                               0, 1, 2, Z, 3, 4, 5, Z, 6, 7, 8, Z, 9, 10, 11, Z};

inline __m256i Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void Store(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
inline __m256i Mask(const int8_t* m) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m)); }

inline int32_t QuadsToTriples(const uint8_t* src, uint8_t* dst, int32_t width, const int8_t* mask) {
  const __m256i shuffle = Mask(mask);
  // Dwords of s0..s3 that hold bytes: 0, 1, 2 and 4, 5, 6 (don't-care slots are 0).
  const __m256i p0a = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 0, 0), p0b = _mm256_setr_epi32(0, 0, 0, 0, 0, 0, 0, 1);
  const __m256i p1a = _mm256_setr_epi32(2, 4, 5, 6, 0, 0, 0, 0), p1b = _mm256_setr_epi32(0, 0, 0, 0, 0, 1, 2, 4);
  const __m256i p2a = _mm256_setr_epi32(5, 6, 0, 0, 0, 0, 0, 0), p2b = _mm256_setr_epi32(0, 0, 0, 1, 2, 4, 5, 6);
  int32_t x = 0;
  for (; x + 32 <= width; x += 32, src += 128, dst += 96) {
    const __m256i s0 = _mm256_shuffle_epi8(Load(src), shuffle);
    const __m256i s1 = _mm256_shuffle_epi8(Load(src + 32), shuffle);
    const __m256i s2 = _mm256_shuffle_epi8(Load(src + 64), shuffle);
    const __m256i s3 = _mm256_shuffle_epi8(Load(src + 96), shuffle);
    Store(dst, _mm256_blend_epi32(_mm256_permutevar8x32_epi32(s0, p0a), _mm256_permutevar8x32_epi32(s1, p0b), 0xC0));
    Store(dst + 32,
          _mm256_blend_epi32(_mm256_permutevar8x32_epi32(s1, p1a), _mm256_permutevar8x32_epi32(s2, p1b), 0xF0));
    Store(dst + 64,
          _mm256_blend_epi32(_mm256_permutevar8x32_epi32(s2, p2a), _mm256_permutevar8x32_epi32(s3, p2b), 0xFC));
  }
  _mm256_zeroupper();
  return x;
}

inline int32_t TriplesToQuads(const uint8_t* src, uint8_t* dst, int32_t width, const int8_t* mask) {
  const __m256i shuffle = Mask(mask);
  const __m256i spreadLow = _mm256_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0);   // bytes 0..23 of a load at 0
  const __m256i spreadHigh = _mm256_setr_epi32(2, 3, 4, 0, 5, 6, 7, 0);  // bytes 24..47 of a load at 16
  int32_t x = 0;
  for (; x + 16 <= width; x += 16, src += 48, dst += 64) {
    const __m256i a = _mm256_permutevar8x32_epi32(Load(src), spreadLow);
    const __m256i b = _mm256_permutevar8x32_epi32(Load(src + 16), spreadHigh);
    Store(dst, _mm256_shuffle_epi8(a, shuffle));
    Store(dst + 32, _mm256_shuffle_epi8(b, shuffle));
  }
  _mm256_zeroupper();
  return x;
}

}  // namespace

void PixelsToTriples32RowAvx2(const uint8_t* src, uint8_t* dst, int32_t width) {
  const int32_t done = QuadsToTriples(src, dst, width, kQuadToRgb);
  PixelsToTriples32RowRef(src + 4 * done, dst + 3 * done, width - done);
}

void Pixels32ToPixels24RowAvx2(const uint8_t* src, uint8_t* dst, int32_t width) {
  const int32_t done = QuadsToTriples(src, dst, width, kQuadToBgr);
  Pixels32ToPixels24RowRef(src + 4 * done, dst + 3 * done, width - done);
}

void TriplesToPixels32RowAvx2(const uint8_t* src, uint8_t* dst, int32_t width) {
  const int32_t done = TriplesToQuads(src, dst, width, kRgbToQuad);
  TriplesToPixels32RowRef(src + 3 * done, dst + 4 * done, width - done);
}

void Pixels24ToPixels32RowAvx2(const uint8_t* src, uint8_t* dst, int32_t width) {
  const int32_t done = TriplesToQuads(src, dst, width, kBgrToQuad);
  Pixels24ToPixels32RowRef(src + 3 * done, dst + 4 * done, width - done);
}

PLUG_TARGET_END()

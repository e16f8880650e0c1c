// Carry-less multiplication folding with 512-bit registers (VPCLMULQDQ, AVX-512), for
// all three engines.
//
// The same folding as crc_fold128.cpp, four 128-bit blocks per register and four
// registers running side by side: 256 bytes per step. The registers are then folded
// into one, its four blocks into one 128-bit block, and the rest is the 128-bit path's
// ending: single blocks, then the block and the last bytes through the tables. Every
// call ends with vzeroupper, so SSE code that runs later does not pay for dirty upper
// register halves.
#include <immintrin.h>

#include "checksums/kernels/crc_paths.h"
#include "checksums/kernels/crc_simd.h"

// The compiler's own intrinsics (broadcast, extract) start from an "undefined" vector
// that its headers initialise from itself; that is not a fault of this file.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

constexpr size_t kMinBytes512 = 256;

constexpr FoldConstants kCrc32Fold = MakeFoldConstants(true, 0x04C11DB7u, 32);
constexpr FoldConstants kCcittFold = MakeFoldConstants(false, 0x1021u, 16);

CRC_TARGET_VPCLMUL inline __m128i Pair(const FoldPair& k) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(&k));
}

CRC_TARGET_VPCLMUL inline __m128i ByteReverse() {
  return _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

CRC_TARGET_VPCLMUL inline __m128i Fold(__m128i a, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x00), _mm_clmulepi64_si128(a, k, 0x11));
}

// a moved forward by k's distance, XORed with b (one three-way XOR).
CRC_TARGET_VPCLMUL inline __m512i FoldInto(__m512i a, __m512i k, __m512i b) {
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(a, k, 0x00), _mm512_clmulepi64_epi128(a, k, 0x11), b,
                                   0x96);
}

template <bool kReflected>
CRC_TARGET_VPCLMUL inline __m128i LoadBlock(const uint8_t* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  if constexpr (kReflected) {
    return v;
  } else {
    return _mm_shuffle_epi8(v, ByteReverse());
  }
}

template <bool kReflected>
CRC_TARGET_VPCLMUL inline __m512i Load4Blocks(const uint8_t* p) {
  const __m512i v = _mm512_loadu_si512(p);
  if constexpr (kReflected) {
    return v;
  } else {
    return _mm512_shuffle_epi8(v, _mm512_broadcast_i32x4(ByteReverse()));
  }
}

template <bool kReflected>
CRC_TARGET_VPCLMUL inline void StoreBlock(uint8_t* out, __m128i a) {
  if constexpr (!kReflected) a = _mm_shuffle_epi8(a, ByteReverse());
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), a);
}

// As the 128-bit path's FoldToBlock; n >= kMinBytes512.
template <bool kReflected>
CRC_TARGET_VPCLMUL inline __m128i FoldToBlock(const uint8_t*& p, size_t& n, __m128i first, const FoldConstants& k) {
  __m512i z0 = _mm512_xor_si512(Load4Blocks<kReflected>(p), _mm512_inserti32x4(_mm512_setzero_si512(), first, 0));
  __m512i z1 = Load4Blocks<kReflected>(p + 64);
  __m512i z2 = Load4Blocks<kReflected>(p + 128);
  __m512i z3 = Load4Blocks<kReflected>(p + 192);
  p += 256;
  n -= 256;
  const __m512i by2048 = _mm512_broadcast_i32x4(Pair(k.by2048));
  // Local copies of the position: where this function is not inlined, p and n live in
  // the caller's frame. (32-bit code has eight vector registers with AVX-512 too.)
  const uint8_t* q = p;
  size_t left = n;
  for (; left >= 256; q += 256, left -= 256) {
    z0 = FoldInto(z0, by2048, Load4Blocks<kReflected>(q));
    z1 = FoldInto(z1, by2048, Load4Blocks<kReflected>(q + 64));
    z2 = FoldInto(z2, by2048, Load4Blocks<kReflected>(q + 128));
    z3 = FoldInto(z3, by2048, Load4Blocks<kReflected>(q + 192));
  }
  p = q;
  n = left;
  const __m512i by512 = _mm512_broadcast_i32x4(Pair(k.by512));
  __m512i z = FoldInto(z0, by512, z1);
  z = FoldInto(z, by512, z2);
  z = FoldInto(z, by512, z3);
  for (; n >= 64; p += 64, n -= 64) z = FoldInto(z, by512, Load4Blocks<kReflected>(p));
  // The register's four blocks, earliest first, each moved to the end of the last.
  __m128i a = _mm_xor_si128(Fold(_mm512_extracti32x4_epi32(z, 0), Pair(k.by384)),
                            Fold(_mm512_extracti32x4_epi32(z, 1), Pair(k.by256)));
  a = _mm_xor_si128(a, Fold(_mm512_extracti32x4_epi32(z, 2), Pair(k.by128)));
  a = _mm_xor_si128(a, _mm512_extracti32x4_epi32(z, 3));
  const __m128i by128 = Pair(k.by128);
  for (; n >= 16; p += 16, n -= 16) a = _mm_xor_si128(Fold(a, by128), LoadBlock<kReflected>(p));
  return a;
}

CRC_TARGET_VPCLMUL uint16_t CcittFold(uint16_t r, const uint8_t* p, size_t n) {
  const __m128i first = _mm_slli_si128(_mm_cvtsi32_si128(r), 14);
  uint8_t block[16];
  StoreBlock<false>(block, FoldToBlock<false>(p, n, first, kCcittFold));
  _mm256_zeroupper();
  return CrcCcittSlice8(CrcCcittSlice8(0, block, 16), p, n);
}

CRC_TARGET_VPCLMUL uint32_t Crc32Fold(uint32_t r, const uint8_t* p, size_t n) {
  const __m128i first = _mm_cvtsi32_si128(static_cast<int>(r));
  uint8_t block[16];
  StoreBlock<true>(block, FoldToBlock<true>(p, n, first, kCrc32Fold));
  _mm256_zeroupper();
  return Crc32Slice8(Crc32Slice8(0, block, 16), p, n);
}

CRC_TARGET_VPCLMUL uint64_t VantorFold(const VantorTables& t, uint64_t r, const uint8_t* p, size_t n) {
  const __m128i first = _mm_clmulepi64_si128(_mm_set_epi64x(0, static_cast<long long>(r)), Pair(t.fold.by128), 0x00);
  uint8_t block[16];
  StoreBlock<false>(block, FoldToBlock<false>(p, n, first, t.fold));
  _mm256_zeroupper();
  return CrcVantorSlice8(t, CrcVantorSlice8(t, 0, block, 16), p, n);
}

}  // namespace

uint16_t CrcCcittFold512(uint16_t r, const uint8_t* p, size_t n) {
  return n < kMinBytes512 ? CrcCcittFold128(r, p, n) : CcittFold(r, p, n);
}

uint32_t Crc32Fold512(uint32_t r, const uint8_t* p, size_t n) {
  return n < kMinBytes512 ? Crc32Fold128(r, p, n) : Crc32Fold(r, p, n);
}

uint64_t CrcVantorFold512(const VantorTables& t, uint64_t r, const uint8_t* p, size_t n) {
  return n < kMinBytes512 ? CrcVantorFold128(t, r, p, n) : VantorFold(t, r, p, n);
}

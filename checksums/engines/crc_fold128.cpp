// Carry-less multiplication folding with 128-bit registers (PCLMULQDQ, SSSE3 for the
// byte reversal), for all three engines.
//
// The message is read in 16-byte blocks. Several blocks run side by side, each moved
// forward over the blocks the others cover (crc_fold_constants.h explains one step),
// so the multiplier's latency is hidden; at the end they are folded into one block A
// that is congruent, modulo the generator, to the message read so far. A is written
// back out as 16 bytes in message order and, with the last 0 to 15 bytes, run through
// the eight-byte table path from a zero register: the tables do the final reduction.
//
// The register a call starts from is merged into the first block so that the folded
// message stands for the whole computation:
//   CRC-32 (reflected): XOR into the first four bytes;
//   CRC-16: XOR into the first two bytes (it stands for R * x^(8n-16));
//   variable width: the value is R * x^(8n) with R of up to 64 bits and no augmentation,
//   so R * x^128 mod G, one more product, goes into the first block.
#include <immintrin.h>

#include "checksums/engines/crc_paths.h"
#include "checksums/engines/crc_simd.h"

namespace {

// Running blocks: eight fill sixteen registers on x86_64; 32-bit code has eight.
#if defined(__x86_64__)
constexpr int kLanes = 8;
#else
constexpr int kLanes = 4;
#endif

constexpr FoldConstants kCrc32Fold = MakeFoldConstants(true, 0x04C11DB7u, 32);
constexpr FoldConstants kCcittFold = MakeFoldConstants(false, 0x1021u, 16);

CRC_TARGET_PCLMUL inline __m128i Pair(const FoldPair& k) { return _mm_load_si128(reinterpret_cast<const __m128i*>(&k)); }

CRC_TARGET_PCLMUL inline __m128i Fold(__m128i a, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x00), _mm_clmulepi64_si128(a, k, 0x11));
}

CRC_TARGET_PCLMUL inline __m128i ByteReverse() {
  return _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

// A block with x^k in bit k (MSB-first CRCs) or as it lies (reflected).
template <bool kReflected>
CRC_TARGET_PCLMUL inline __m128i LoadBlock(const uint8_t* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  if constexpr (kReflected) {
    return v;
  } else {
    return _mm_shuffle_epi8(v, ByteReverse());
  }
}

template <bool kReflected>
CRC_TARGET_PCLMUL inline void StoreBlock(uint8_t* out, __m128i a) {
  if constexpr (!kReflected) a = _mm_shuffle_epi8(a, ByteReverse());
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), a);
}

// Folds whole blocks of p[0, n) into one, `first` XORed into the first block;
// advances p and n past them (n < 16 afterwards). n >= 16.
template <bool kReflected>
CRC_TARGET_PCLMUL inline __m128i FoldToBlock(const uint8_t*& p, size_t& n, __m128i first, const FoldConstants& k) {
  const __m128i by128 = Pair(k.by128);
  __m128i a;
  if (n >= 16 * kLanes) {
    __m128i acc[kLanes];
#pragma GCC unroll 8
    for (int i = 0; i < kLanes; ++i) acc[i] = LoadBlock<kReflected>(p + 16 * i);
    acc[0] = _mm_xor_si128(acc[0], first);
    p += 16 * kLanes;
    n -= 16 * kLanes;
    const __m128i far = Pair(kLanes == 8 ? k.by1024 : k.by512);
    while (n >= 16 * kLanes) {
#pragma GCC unroll 8
      for (int i = 0; i < kLanes; ++i) acc[i] = _mm_xor_si128(Fold(acc[i], far), LoadBlock<kReflected>(p + 16 * i));
      p += 16 * kLanes;
      n -= 16 * kLanes;
    }
    a = acc[0];
#pragma GCC unroll 8
    for (int i = 1; i < kLanes; ++i) a = _mm_xor_si128(Fold(a, by128), acc[i]);
  } else {
    a = _mm_xor_si128(LoadBlock<kReflected>(p), first);
    p += 16;
    n -= 16;
  }
  for (; n >= 16; p += 16, n -= 16) a = _mm_xor_si128(Fold(a, by128), LoadBlock<kReflected>(p));
  return a;
}

CRC_TARGET_PCLMUL uint16_t CcittFold(uint16_t r, const uint8_t* p, size_t n) {
  const __m128i first = _mm_slli_si128(_mm_cvtsi32_si128(r), 14);
  uint8_t block[16];
  StoreBlock<false>(block, FoldToBlock<false>(p, n, first, kCcittFold));
  return CrcCcittSlice8(CrcCcittSlice8(0, block, 16), p, n);
}

CRC_TARGET_PCLMUL uint32_t Crc32Fold(uint32_t r, const uint8_t* p, size_t n) {
  const __m128i first = _mm_cvtsi32_si128(static_cast<int>(r));
  uint8_t block[16];
  StoreBlock<true>(block, FoldToBlock<true>(p, n, first, kCrc32Fold));
  return Crc32Slice8(Crc32Slice8(0, block, 16), p, n);
}

CRC_TARGET_PCLMUL uint64_t VantorFold(const VantorTables& t, uint64_t r, const uint8_t* p, size_t n) {
  const __m128i first = _mm_clmulepi64_si128(_mm_set_epi64x(0, static_cast<long long>(r)), Pair(t.fold.by128), 0x00);
  uint8_t block[16];
  StoreBlock<false>(block, FoldToBlock<false>(p, n, first, t.fold));
  return CrcVantorSlice8(t, CrcVantorSlice8(t, 0, block, 16), p, n);
}

}  // namespace

uint16_t CrcCcittFold128(uint16_t r, const uint8_t* p, size_t n) {
  return n < kCrcFoldMinBytes ? CrcCcittSlice8(r, p, n) : CcittFold(r, p, n);
}

uint32_t Crc32Fold128(uint32_t r, const uint8_t* p, size_t n) {
  return n < kCrcFoldMinBytes ? Crc32Slice8(r, p, n) : Crc32Fold(r, p, n);
}

uint64_t CrcVantorFold128(const VantorTables& t, uint64_t r, const uint8_t* p, size_t n) {
  return n < kCrcFoldMinBytes ? CrcVantorSlice8(t, r, p, n) : VantorFold(t, r, p, n);
}

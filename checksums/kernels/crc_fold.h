// Carry-less multiplication folding for the three CRC engines, written once for every
// register width. crc_fold_pclmul.cpp, crc_fold_vpclmul_avx2.cpp and
// crc_fold_vpclmul_avx512.cpp include it inside their target regions
// (common/kernel_family.h), each with the running registers of its width: its Lanes.
//
// The message is read in 16-byte blocks. Several registers of blocks run side by side,
// each moved forward over the blocks the others cover (crc_fold_constants.h explains one
// step), so the multiplier's latency is hidden; at the end they are folded into one block
// A that is congruent, modulo the generator, to the message read so far. A is written
// back out as 16 bytes in message order and, with the last 0 to 15 bytes, run through the
// scalar tier's tables from a zero register: the tables do the final reduction.
//
// The register a call starts from is merged into the first block so that the folded
// message stands for the whole computation:
//   CRC-32 (reflected): XOR into the first four bytes;
//   CRC-16: XOR into the first two bytes (it stands for R * x^(8n-16));
//   variable width: the value is R * x^(8n) with R of up to 64 bits and no augmentation,
//   so R * x^128 mod G, one more product, goes into the first block.
//
// What a Lanes type gives (R: kReflected, the blocks as they lie for CRC-32, else
// byte-reversed so that bit k holds x^k):
//   kMinBytes, kShorter   inputs shorter than kMinBytes go to the tier kShorter
//   kStepBytes            the bytes one step of all its registers covers
//   Start<R>(p, first)    its registers loaded from p[0, kStepBytes), `first` XORed
//                         into the first block
//   Far(k)                the constant that moves a register on by one step
//   Step<R>(far, q)       every register moved on and XORed with its bytes of the step at q
//   Finish<R>(p, n, k)    the registers folded into one 128-bit block, taking in on the
//                         way the whole registers' worth of bytes left at p (advancing
//                         p and n past them)
//   ZeroUpper()           after the last wide instruction: vzeroupper, or nothing
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "checksums/kernels/crc_fold_constants.h"
#include "checksums/kernels/crc_tiers.h"

namespace {

constexpr FoldConstants kCrc32Fold = MakeFoldConstants(true, 0x04C11DB7u, 32);
constexpr FoldConstants kCcittFold = MakeFoldConstants(false, 0x1021u, 16);

inline __m128i Pair(const FoldPair& k) { return _mm_load_si128(reinterpret_cast<const __m128i*>(&k)); }

inline __m128i ByteReverse() { return _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15); }

// a moved forward by k's distance.
inline __m128i Fold(__m128i a, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x00), _mm_clmulepi64_si128(a, k, 0x11));
}

// a moved forward by k's distance, XORed with b.
inline __m128i FoldInto(__m128i a, __m128i k, __m128i b) { return _mm_xor_si128(Fold(a, k), b); }

template <bool kReflected>
inline __m128i LoadBlock(const uint8_t* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  if constexpr (kReflected) {
    return v;
  } else {
    return _mm_shuffle_epi8(v, ByteReverse());
  }
}

template <bool kReflected>
inline void StoreBlock(uint8_t* out, __m128i a) {
  if constexpr (!kReflected) a = _mm_shuffle_epi8(a, ByteReverse());
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), a);
}

// Folds the whole blocks of p[0, n) into one, `first` XORed into the first block;
// advances p and n past them (n < 16 afterwards). n >= Lanes::kMinBytes.
template <class Lanes, bool kReflected>
inline __m128i FoldToBlock(const uint8_t*& p, size_t& n, __m128i first, const FoldConstants& k) {
  __m128i a;
  if (Lanes::kMinBytes >= Lanes::kStepBytes || n >= Lanes::kStepBytes) {
    Lanes lanes;
    lanes.template Start<kReflected>(p, first);
    p += Lanes::kStepBytes;
    n -= Lanes::kStepBytes;
    const auto far = Lanes::Far(k);
    // Local copies of the position: where this function is not inlined, p and n live in
    // the caller's frame.
    const uint8_t* q = p;
    size_t left = n;
    for (; left >= Lanes::kStepBytes; q += Lanes::kStepBytes, left -= Lanes::kStepBytes) {
      lanes.template Step<kReflected>(far, q);
    }
    p = q;
    n = left;
    a = lanes.template Finish<kReflected>(p, n, k);
  } else {
    a = _mm_xor_si128(LoadBlock<kReflected>(p), first);
    p += 16;
    n -= 16;
  }
  const __m128i by128 = Pair(k.by128);
  for (; n >= 16; p += 16, n -= 16) a = FoldInto(a, by128, LoadBlock<kReflected>(p));
  return a;
}

// The three engines folded: the register merged into the first block, the block that
// stands for the message written out and run with the last bytes through the tables.
template <class Lanes>
uint16_t FoldCcitt(uint16_t r, const uint8_t* p, size_t n) {
  const __m128i first = _mm_slli_si128(_mm_cvtsi32_si128(r), 14);
  uint8_t block[16];
  StoreBlock<false>(block, FoldToBlock<Lanes, false>(p, n, first, kCcittFold));
  Lanes::ZeroUpper();
  return CrcCcittUpdateScalar(CrcCcittUpdateScalar(0, block, 16), p, n);
}

template <class Lanes>
uint32_t FoldCrc32(uint32_t r, const uint8_t* p, size_t n) {
  const __m128i first = _mm_cvtsi32_si128(static_cast<int>(r));
  uint8_t block[16];
  StoreBlock<true>(block, FoldToBlock<Lanes, true>(p, n, first, kCrc32Fold));
  Lanes::ZeroUpper();
  return Crc32UpdateScalar(Crc32UpdateScalar(0, block, 16), p, n);
}

template <class Lanes>
uint64_t FoldVantor(const VantorTables& t, uint64_t r, const uint8_t* p, size_t n) {
  const __m128i first = _mm_clmulepi64_si128(_mm_set_epi64x(0, static_cast<long long>(r)), Pair(t.fold.by128), 0x00);
  uint8_t block[16];
  StoreBlock<false>(block, FoldToBlock<Lanes, false>(p, n, first, t.fold));
  Lanes::ZeroUpper();
  return CrcVantorUpdateScalar(t, CrcVantorUpdateScalar(t, 0, block, 16), p, n);
}

// The tier's steps, the entries of its CrcKernels.
template <class Lanes>
uint16_t CrcCcittUpdateFold(uint16_t r, const uint8_t* p, size_t n) {
  return n < Lanes::kMinBytes ? Lanes::kShorter.ccitt(r, p, n) : FoldCcitt<Lanes>(r, p, n);
}

template <class Lanes>
uint32_t Crc32UpdateFold(uint32_t r, const uint8_t* p, size_t n) {
  return n < Lanes::kMinBytes ? Lanes::kShorter.crc32(r, p, n) : FoldCrc32<Lanes>(r, p, n);
}

template <class Lanes>
uint64_t CrcVantorUpdateFold(const VantorTables& t, uint64_t r, const uint8_t* p, size_t n) {
  return n < Lanes::kMinBytes ? Lanes::kShorter.vantor(t, r, p, n) : FoldVantor<Lanes>(t, r, p, n);
}

}  // namespace

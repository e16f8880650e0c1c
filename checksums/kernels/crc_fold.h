// Carry-less multiplication folding for the three CRC engines, written once for every
// register width. crc_fold_pclmul.cpp, crc_fold_vpclmul_avx2.cpp and
// crc_fold_vpclmul_avx512.cpp include it inside their target regions
// (common/kernel_family.h), each with the registers of its width: its Tier.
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
// A tier gives the registers it folds with, as a type Tier (R: kReflected, the blocks
// as they lie for CRC-32, else byte-reversed so that bit k holds x^k):
//   the whole-register operations of its width (common/simd_vec*.h: T, kBytes, Load,
//   Xor, ZeroUpper) and
//   kLanes                  how many registers run side by side: four, or eight
//   Widen(first)            a 128-bit block in the low block of a register, 0 above
//   ReverseBytes(v)         each 16-byte block of v byte-reversed
//   Broadcast(pair)         a fold constant in every block of a register
//   FoldInto(a, k, b)       a moved forward by k's distance, XORed with b
//   Step4<R>(a0..a3, k, p)  FoldInto of four registers with the four at p
//   ToBlock(a, k)           a register's blocks folded into one 128-bit block
//
// Inputs too short to be worth folding at a tier go to the tier below: under 64 bytes
// from Pclmul to the scalar tier, under one step of its registers from a wider tier to
// Pclmul.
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

// A register's worth of the message's blocks at p.
template <class Tier, bool kReflected>
inline typename Tier::T LoadBlocks(const uint8_t* p) {
  const typename Tier::T v = Tier::Load(p);
  if constexpr (kReflected) {
    return v;
  } else {
    return Tier::ReverseBytes(v);
  }
}

// The tier's kLanes registers running side by side.
// The fold constant that moves a block forward by `bits`.
constexpr FoldPair FoldConstants::*FoldBy(size_t bits) {
  switch (bits) {
    case 128: return &FoldConstants::by128;
    case 256: return &FoldConstants::by256;
    case 384: return &FoldConstants::by384;
    case 512: return &FoldConstants::by512;
    case 1024: return &FoldConstants::by1024;
    default: return &FoldConstants::by2048;
  }
}

template <class Tier>
struct Lanes {
  using T = typename Tier::T;
  static constexpr size_t kBytes = Tier::kBytes;
  static constexpr size_t kStepBytes = Tier::kLanes * kBytes;
  static constexpr bool kWide = kBytes > 16;
  static constexpr size_t kMinBytes = kWide ? kStepBytes : 64;
  static constexpr FoldPair FoldConstants::*kFar = FoldBy(8 * kStepBytes);  // one step on
  static constexpr FoldPair FoldConstants::*kNext = FoldBy(8 * kBytes);     // one register on

  T a0, a1, a2, a3, a4, a5, a6, a7;  // a4..a7 with eight lanes

  template <bool kReflected>
  void Start(const uint8_t* p, __m128i first) {
    a0 = Tier::Xor(LoadBlocks<Tier, kReflected>(p), Tier::Widen(first));
    a1 = LoadBlocks<Tier, kReflected>(p + kBytes);
    a2 = LoadBlocks<Tier, kReflected>(p + 2 * kBytes);
    a3 = LoadBlocks<Tier, kReflected>(p + 3 * kBytes);
    if constexpr (Tier::kLanes == 8) {
      a4 = LoadBlocks<Tier, kReflected>(p + 4 * kBytes);
      a5 = LoadBlocks<Tier, kReflected>(p + 5 * kBytes);
      a6 = LoadBlocks<Tier, kReflected>(p + 6 * kBytes);
      a7 = LoadBlocks<Tier, kReflected>(p + 7 * kBytes);
    }
  }

  // Every register moved forward over the kStepBytes at q, its own bytes of them XORed in.
  template <bool kReflected>
  void Step(T far, const uint8_t* q) {
    Tier::template Step4<kReflected>(a0, a1, a2, a3, far, q);
    if constexpr (Tier::kLanes == 8) Tier::template Step4<kReflected>(a4, a5, a6, a7, far, q + 4 * kBytes);
  }

  // The registers into one, then the whole registers' worth of bytes left at p (p and n
  // advanced past them), then the register's blocks into one.
  template <bool kReflected>
  __m128i Finish(const uint8_t*& p, size_t& n, const FoldConstants& k) const {
    const T next = Tier::Broadcast(k.*kNext);
    T a = Tier::FoldInto(a0, next, a1);
    a = Tier::FoldInto(a, next, a2);
    a = Tier::FoldInto(a, next, a3);
    if constexpr (Tier::kLanes == 8) {
      a = Tier::FoldInto(a, next, a4);
      a = Tier::FoldInto(a, next, a5);
      a = Tier::FoldInto(a, next, a6);
      a = Tier::FoldInto(a, next, a7);
    }
    if constexpr (kWide) {
      for (; n >= kBytes; p += kBytes, n -= kBytes) a = Tier::FoldInto(a, next, LoadBlocks<Tier, kReflected>(p));
    }
    return Tier::ToBlock(a, k);
  }
};

// Folds the whole blocks of p[0, n) into one, `first` XORed into the first block;
// advances p and n past them (n < 16 afterwards). n >= Lanes<Tier>::kMinBytes.
template <class Tier, bool kReflected>
inline __m128i FoldToBlock(const uint8_t*& p, size_t& n, __m128i first, const FoldConstants& k) {
  using Running = Lanes<Tier>;
  __m128i a;
  if (Running::kMinBytes >= Running::kStepBytes || n >= Running::kStepBytes) {
    Running lanes;
    lanes.template Start<kReflected>(p, first);
    p += Running::kStepBytes;
    n -= Running::kStepBytes;
    const typename Tier::T far = Tier::Broadcast(k.*Running::kFar);
    // Local copies of the position: where this function is not inlined, p and n live in
    // the caller's frame.
    const uint8_t* q = p;
    size_t left = n;
    for (; left >= Running::kStepBytes; q += Running::kStepBytes, left -= Running::kStepBytes) {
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
template <class Tier>
uint16_t FoldCcitt(uint16_t r, const uint8_t* p, size_t n) {
  const __m128i first = _mm_slli_si128(_mm_cvtsi32_si128(r), 14);
  uint8_t block[16];
  StoreBlock<false>(block, FoldToBlock<Tier, false>(p, n, first, kCcittFold));
  Tier::ZeroUpper();
  return CrcCcittUpdateScalar(CrcCcittUpdateScalar(0, block, 16), p, n);
}

template <class Tier>
uint32_t FoldCrc32(uint32_t r, const uint8_t* p, size_t n) {
  const __m128i first = _mm_cvtsi32_si128(static_cast<int>(r));
  uint8_t block[16];
  StoreBlock<true>(block, FoldToBlock<Tier, true>(p, n, first, kCrc32Fold));
  Tier::ZeroUpper();
  return Crc32UpdateScalar(Crc32UpdateScalar(0, block, 16), p, n);
}

template <class Tier>
uint64_t FoldVantor(const VantorTables& t, uint64_t r, const uint8_t* p, size_t n) {
  const __m128i first = _mm_clmulepi64_si128(_mm_set_epi64x(0, static_cast<long long>(r)), Pair(t.fold.by128), 0x00);
  uint8_t block[16];
  StoreBlock<false>(block, FoldToBlock<Tier, false>(p, n, first, t.fold));
  Tier::ZeroUpper();
  return CrcVantorUpdateScalar(t, CrcVantorUpdateScalar(t, 0, block, 16), p, n);
}

// The tier below, for inputs too short to fold.
template <class Tier>
constexpr const CrcKernels& Shorter() {
  if constexpr (Lanes<Tier>::kWide) {
    return kCrcKernelsPclmul;
  } else {
    return kCrcKernelsScalar;
  }
}

// The tier's steps, the entries of its CrcKernels.
template <class Tier>
uint16_t CrcCcittUpdateFold(uint16_t r, const uint8_t* p, size_t n) {
  return n < Lanes<Tier>::kMinBytes ? Shorter<Tier>().ccitt(r, p, n) : FoldCcitt<Tier>(r, p, n);
}

template <class Tier>
uint32_t Crc32UpdateFold(uint32_t r, const uint8_t* p, size_t n) {
  return n < Lanes<Tier>::kMinBytes ? Shorter<Tier>().crc32(r, p, n) : FoldCrc32<Tier>(r, p, n);
}

template <class Tier>
uint64_t CrcVantorUpdateFold(const VantorTables& t, uint64_t r, const uint8_t* p, size_t n) {
  return n < Lanes<Tier>::kMinBytes ? Shorter<Tier>().vantor(t, r, p, n) : FoldVantor<Tier>(t, r, p, n);
}

}  // namespace

// What every kernel family shares: the instruction-set tiers, each with its compiler
// target and the run-time test that must hold before code built for it runs, and the
// choice of a family's tier on first use.
//
// A kernel family is one job done at several speeds, every one with the same results:
//
//   XxxKernels                the family's table: one function per operation, a name
//   kXxxKernels<Tier>         one constant table per tier (constinit: no code runs to
//                             fill it), the tiers named by what they are compiled for:
//     Ref                     plain C, a byte (or a bit) at a time, written to be
//                             obviously right: the tests' oracle (where a family's
//                             reference is whole routines rather than a table, they are
//                             the routines named *Ref)
//     Scalar                  plain C that every i686 runs, a word or a table at a time
//     Sse2 ... VpclmulAvx512  the instruction-set tiers below
//   const XxxKernels& SelectXxxKernels(const CpuFeatures&)
//                             the fastest table the features allow: the one place that
//                             looks at them (tests and benchmarks pass capped features)
//   const XxxKernels& ActiveXxxKernels()
//                             SelectXxxKernels(DetectedCpuFeatures()), chosen on the
//                             first call (ActiveKernels below)
//
// A function of a tier is named <Operation><Tier> (Crc32UpdateRef, CombineForwardSse2,
// PixelsToTriples32RowSsse3), or is a template of the family's code written once,
// instantiated with the tier's width (CrcCcittUpdateFold<TierPclmul>). What a tier leaves
// over (a tail shorter than its vectors, an input too short to be worth it) goes to a
// lower tier or the reference. Only the tier's own files are compiled for its
// instruction set.
//
// Tiers, their targets and their tests. The target may switch on more than its test
// checks (AVX2 brings SSE4.2 and POPCNT, AVX-512 F brings AVX2): every processor that
// passes the test has those.
//
//   Tier           PLUG_TARGET_BEGIN(...)  compiled for                Has<Tier>(features)
//   Sse2           SSE2                    SSE2                        sse2
//   Ssse3          SSSE3                   SSSE3 (SSE3, SSE2)          Sse2 and ssse3
//   Pclmul         PCLMUL                  PCLMULQDQ, SSE4.1 (SSSE3)   Ssse3, sse41, pclmul
//   Avx2           AVX2                    AVX2 (AVX, SSE4.2)          avx and avx2
//   VpclmulAvx2    VPCLMUL_AVX2            VPCLMULQDQ on 256 bits,     Pclmul, Avx2, vpclmul
//                                          AVX2, PCLMULQDQ
//   Avx512         AVX512                  AVX-512 F and BW (AVX2)     Avx2, avx512f, avx512bw
//   VpclmulAvx512  VPCLMUL_AVX512          VPCLMULQDQ, AVX-512 F, BW   Avx512, avx512vl and
//                                          and VL, PCLMULQDQ           VpclmulAvx2
//
// A tier's source file includes its system and project headers first, then opens
//   PLUG_TARGET_BEGIN(AVX2)
// and closes PLUG_TARGET_END() at its end: every function declared in between,
// templates included, is compiled for the tier. Headers of code shared by several tiers
// (common/simd_*.h, a family's loops written once over vector widths) are included
// inside the region, so that their functions take its target, and keep everything in
// an unnamed namespace: each file gets its own copy, and the linker can never hand one
// tier's copy to another.
#pragma once

#include "common/cpu_features.h"
#include "common/first_use.h"

#define PLUG_ISA_SSE2 "sse2"
#define PLUG_ISA_SSSE3 "ssse3"
#define PLUG_ISA_PCLMUL "pclmul,sse4.1"
#define PLUG_ISA_AVX2 "avx2"
#define PLUG_ISA_VPCLMUL_AVX2 "vpclmulqdq,pclmul,avx2"
#define PLUG_ISA_AVX512 "avx512f,avx512bw"
#define PLUG_ISA_VPCLMUL_AVX512 "vpclmulqdq,pclmul,avx512f,avx512bw,avx512vl"

#define PLUG_PRAGMA(x) _Pragma(#x)
#if defined(__clang__)
#define PLUG_TARGET_PUSH(isa) PLUG_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
#define PLUG_TARGET_END() PLUG_PRAGMA(clang attribute pop)
#else
#define PLUG_TARGET_PUSH(isa) PLUG_PRAGMA(GCC push_options) PLUG_PRAGMA(GCC target(isa))
#define PLUG_TARGET_END() PLUG_PRAGMA(GCC pop_options)
#endif
// PLUG_TARGET_BEGIN(AVX2): what follows, up to PLUG_TARGET_END(), is AVX2 code.
#define PLUG_TARGET_BEGIN(tier) PLUG_TARGET_PUSH(PLUG_ISA_##tier)

constexpr bool HasSse2(const CpuFeatures& f) { return f.sse2; }
constexpr bool HasSsse3(const CpuFeatures& f) { return HasSse2(f) && f.ssse3; }
constexpr bool HasPclmul(const CpuFeatures& f) { return HasSsse3(f) && f.sse41 && f.pclmul; }
constexpr bool HasAvx2(const CpuFeatures& f) { return f.avx && f.avx2; }
constexpr bool HasVpclmulAvx2(const CpuFeatures& f) { return HasPclmul(f) && HasAvx2(f) && f.vpclmul; }
constexpr bool HasAvx512(const CpuFeatures& f) { return HasAvx2(f) && f.avx512f && f.avx512bw; }
constexpr bool HasVpclmulAvx512(const CpuFeatures& f) { return HasAvx512(f) && f.avx512vl && HasVpclmulAvx2(f); }

// The table a family's SelectXxxKernels picks for this machine, chosen on first use:
//   constinit ActiveKernels<CrcKernels, SelectCrcKernels> gActive;
//   const CrcKernels& ActiveCrcKernels() { return *gActive.Get(); }
template <class Kernels, const Kernels& (*kSelect)(const CpuFeatures&)>
const Kernels* SelectForThisMachine() {
  return &kSelect(DetectedCpuFeatures());
}
template <class Kernels, const Kernels& (*kSelect)(const CpuFeatures&)>
using ActiveKernels = FirstUse<const Kernels*, SelectForThisMachine<Kernels, kSelect>>;

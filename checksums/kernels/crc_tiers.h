// The tiers behind CrcKernels, for the selection, the tests and the benchmarks. Every
// step continues a raw register over n bytes.
//
//   Ref            one table lookup per byte: the engines' defining step
//   Scalar         eight bytes per step through eight tables; every i686
//   Pclmul         carry-less multiplication folding, 128-bit registers (PCLMULQDQ)
//   VpclmulAvx2    the same with 256-bit registers (VPCLMULQDQ, AVX2), for processors
//                  without AVX-512
//   VpclmulAvx512  the same with 512-bit registers (VPCLMULQDQ, AVX-512)
//
// The folding tiers hand inputs too short to be worth folding to the tier below them
// (crc_fold.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "checksums/kernels/crc_engines.h"
#include "checksums/kernels/crc_vantor_tables.h"

// The steps of the two plain tiers by name: the folding tiers finish with Scalar, and
// the tests build their expected values with Ref.
uint16_t CrcCcittUpdateRef(uint16_t r, const uint8_t* p, size_t n);
uint32_t Crc32UpdateRef(uint32_t r, const uint8_t* p, size_t n);
uint64_t CrcVantorUpdateRef(const VantorTables& t, uint64_t r, const uint8_t* p, size_t n);

uint16_t CrcCcittUpdateScalar(uint16_t r, const uint8_t* p, size_t n);
uint32_t Crc32UpdateScalar(uint32_t r, const uint8_t* p, size_t n);
uint64_t CrcVantorUpdateScalar(const VantorTables& t, uint64_t r, const uint8_t* p, size_t n);

inline constexpr CrcKernels kCrcKernelsRef = {"ref", CrcCcittUpdateRef, Crc32UpdateRef, CrcVantorUpdateRef};
inline constexpr CrcKernels kCrcKernelsScalar = {"scalar", CrcCcittUpdateScalar, Crc32UpdateScalar,
                                                 CrcVantorUpdateScalar};
extern const CrcKernels kCrcKernelsPclmul;
extern const CrcKernels kCrcKernelsVpclmulAvx2;
extern const CrcKernels kCrcKernelsVpclmulAvx512;

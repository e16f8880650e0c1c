// What the processor and the operating system let the kernels use, read once.
//
// A feature counts only when both the CPU reports it (cpuid) and, for the AVX
// families, the OS saves the wider registers on a context switch (XGETBV). Each kernel
// family picks its tier from a CpuFeatures value in one SelectXxxKernels function
// (common/kernel_family.h); tests pass capped values to reach every tier on any machine.
#pragma once

#include <cstdint>

struct CpuFeatures {
  bool sse2 = false;
  bool ssse3 = false;
  bool sse41 = false;
  bool pclmul = false;
  bool popcnt = false;
  bool avx = false;
  bool avx2 = false;
  bool bmi1 = false;
  bool bmi2 = false;
  bool avx512f = false;
  bool avx512bw = false;
  bool avx512vl = false;
  bool vpclmul = false;
};

// Instruction tiers, lowest first, for capping in tests and benchmarks.
enum class CpuLevel : int {
  Scalar = 0,  // nothing beyond i686
  Sse2,
  Ssse3,
  Sse41Pclmul,  // SSE4.1 and PCLMULQDQ (and POPCNT)
  Avx2,         // AVX, AVX2, BMI1, BMI2
  Avx512,       // AVX-512 F/BW/VL and VPCLMULQDQ
  Best = Avx512
};

// The features of this machine (detected on the first call, then cached).
const CpuFeatures& DetectedCpuFeatures();

// `features` with everything above `level` switched off.
CpuFeatures CapCpuFeatures(const CpuFeatures& features, CpuLevel level);

// The highest tier that `features` fully provides.
CpuLevel CpuLevelOf(const CpuFeatures& features);

const char* CpuLevelName(CpuLevel level);

#include "common/cpu_features.h"

#include <cpuid.h>

#include "common/first_use.h"

namespace {

uint64_t ReadXcr0() {
  uint32_t eax, edx;
  __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
  return (static_cast<uint64_t>(edx) << 32) | eax;
}

CpuFeatures Detect() {
  CpuFeatures f;
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return f;  // no cpuid: plain i686 code
  f.sse2 = edx & bit_SSE2;
  f.ssse3 = ecx & bit_SSSE3;
  f.sse41 = ecx & bit_SSE4_1;
  f.pclmul = ecx & bit_PCLMUL;
  f.popcnt = ecx & bit_POPCNT;
  const bool osxsave = ecx & bit_OSXSAVE;
  const bool cpuAvx = ecx & bit_AVX;

  // The OS must save XMM and YMM state (XCR0 bits 1, 2) for AVX, and opmask and
  // the upper ZMM halves as well (bits 5, 6, 7) for AVX-512.
  uint64_t xcr0 = osxsave ? ReadXcr0() : 0;
  const bool osYmm = (xcr0 & 0x6) == 0x6;
  const bool osZmm = (xcr0 & 0xe6) == 0xe6;
  f.avx = cpuAvx && osYmm;

  unsigned maxLeaf = __get_cpuid_max(0, nullptr);
  if (maxLeaf >= 7) {
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    f.avx2 = f.avx && (ebx & bit_AVX2);
    f.bmi1 = ebx & bit_BMI;
    f.bmi2 = ebx & bit_BMI2;
    f.avx512f = osZmm && (ebx & bit_AVX512F);
    f.avx512bw = f.avx512f && (ebx & bit_AVX512BW);
    f.avx512vl = f.avx512f && (ebx & bit_AVX512VL);
    f.vpclmul = f.avx && (ecx & bit_VPCLMULQDQ);
  }
  return f;
}

constinit FirstUse<CpuFeatures, Detect> gFeatures;

}  // namespace

const CpuFeatures& DetectedCpuFeatures() { return gFeatures.Get(); }

CpuFeatures CapCpuFeatures(const CpuFeatures& features, CpuLevel level) {
  CpuFeatures f = features;
  if (level < CpuLevel::Avx512) f.avx512f = f.avx512bw = f.avx512vl = f.vpclmul = false;
  if (level < CpuLevel::Avx2) f.avx = f.avx2 = f.bmi1 = f.bmi2 = false;
  if (level < CpuLevel::Sse41Pclmul) f.sse41 = f.pclmul = f.popcnt = false;
  if (level < CpuLevel::Ssse3) f.ssse3 = false;
  if (level < CpuLevel::Sse2) f.sse2 = false;
  return f;
}

CpuLevel CpuLevelOf(const CpuFeatures& f) {
  if (!f.sse2) return CpuLevel::Scalar;
  if (!f.ssse3) return CpuLevel::Sse2;
  if (!(f.sse41 && f.pclmul && f.popcnt)) return CpuLevel::Ssse3;
  if (!(f.avx && f.avx2 && f.bmi1 && f.bmi2)) return CpuLevel::Sse41Pclmul;
  if (!(f.avx512f && f.avx512bw && f.avx512vl && f.vpclmul)) return CpuLevel::Avx2;
  return CpuLevel::Avx512;
}

const char* CpuLevelName(CpuLevel level) {
  switch (level) {
    case CpuLevel::Scalar: return "scalar";
    case CpuLevel::Sse2: return "sse2";
    case CpuLevel::Ssse3: return "ssse3";
    case CpuLevel::Sse41Pclmul: return "sse41_pclmul";
    case CpuLevel::Avx2: return "avx2";
    case CpuLevel::Avx512: return "avx512";
  }
  return "?";
}

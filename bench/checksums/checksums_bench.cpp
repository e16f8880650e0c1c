// The CRC engines against their peers, one program, bytes per second, at every size of
// bench/common/sweep.h.
//
// Cases are <operation>/<implementation>, the argument the byte count:
//   ours           the tier the machine's selection picks (the DLL's choice)
//   vpclmul_avx2, pclmul   our lower folding tiers, forced (what processors without
//                  AVX-512, or without VPCLMULQDQ, run)
//   zlib           zlib's crc32
//   libdeflate     libdeflate's crc32
//   isal           ISA-L, its own dispatch (its best tier on this machine)
//   isal128        ISA-L's 128-bit PCLMULQDQ tier, for a same-tier comparison
// ISA-L's CRC-16 (T10-DIF) and CRC-64 (ECMA, MSB first) have other polynomials but the
// same MSB-first shape as ours: speed peers only, under the operation they stand beside
// (crc16, vantor). The variable-width CRC runs at each width of kWidths, and as
// vantor_mixed with the width changing from one call to the next.
#include <benchmark/benchmark.h>
#include <isa-l/crc.h>
#include <isa-l/crc64.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/common/sweep.h"
#include "checksums/kernels/crc_engines.h"

// ISA-L's per-tier functions: exported by the library, not declared by its headers.
extern "C" {
uint32_t crc32_gzip_refl_by8(uint32_t, const unsigned char*, uint64_t);
uint16_t crc16_t10dif_by4(uint16_t, const unsigned char*, uint64_t);
uint64_t crc64_ecma_norm_by8(uint64_t, const unsigned char*, uint64_t);
}

namespace {

constexpr int32_t kWidths[] = {16, 17, 31, 32, 33, 48, 63, 64};

const uint8_t* Data() {
  static const std::vector<uint8_t> data = [] {
    std::vector<uint8_t> v(16 << 20);
    std::mt19937 rng(7);
    for (uint8_t& b : v) b = static_cast<uint8_t>(rng());
    return v;
  }();
  return data.data();
}

CrcKernels Tier(CpuLevel level) { return SelectCrcKernels(CapCpuFeatures(DetectedCpuFeatures(), level)); }

// The 256-bit folding: this CPU made to look like one with VPCLMULQDQ but no AVX-512.
CrcKernels VpclmulAvx2() {
  CpuFeatures f = CapCpuFeatures(DetectedCpuFeatures(), CpuLevel::Avx2);
  f.vpclmul = DetectedCpuFeatures().vpclmul;
  return SelectCrcKernels(f);
}

template <class F>
void Run(benchmark::State& state, F f) {
  const uint8_t* p = Data();
  const int32_t n = static_cast<int32_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(f(p, n));
  state.SetBytesProcessed(int64_t{state.iterations()} * n);
}

template <class F>
void Register(const std::string& name, F f) {
  benchmark::RegisterBenchmark(name.c_str(), [f](benchmark::State& s) { Run(s, f); })
      ->Apply(bench::SweepBytes);
}

// The peers must compute what we compute, or the comparison means nothing.
void CheckPeers() {
  const uint8_t* p = Data();
  const uint32_t ours = Crc32(p, 100000);
  if (crc32(0, p, 100000) != ours || crc32_gzip_refl(0, p, 100000) != ours ||
      crc32_gzip_refl_by8(0, p, 100000) != ours || libdeflate_crc32(0, p, 100000) != ours) {
    std::fprintf(stderr, "CRC-32 peers disagree\n");
    std::exit(1);
  }
}

const int kRegistered = [] {
  CheckPeers();
  const CrcKernels pclmul = Tier(CpuLevel::Sse41Pclmul), avx2 = VpclmulAvx2();

  Register("crc32/ours", [](const uint8_t* p, int32_t n) { return Crc32(p, n); });
  Register("crc32/vpclmul_avx2", [avx2](const uint8_t* p, int32_t n) { return Crc32With(avx2, p, n); });
  Register("crc32/pclmul", [pclmul](const uint8_t* p, int32_t n) { return Crc32With(pclmul, p, n); });
  Register("crc32/zlib", [](const uint8_t* p, int32_t n) { return crc32(0, p, static_cast<uInt>(n)); });
  Register("crc32/libdeflate", [](const uint8_t* p, int32_t n) { return libdeflate_crc32(0, p, static_cast<size_t>(n)); });
  Register("crc32/isal", [](const uint8_t* p, int32_t n) { return crc32_gzip_refl(0, p, static_cast<uint64_t>(n)); });
  Register("crc32/isal128",
           [](const uint8_t* p, int32_t n) { return crc32_gzip_refl_by8(0, p, static_cast<uint64_t>(n)); });

  Register("crc16/ours", [](const uint8_t* p, int32_t n) { return CrcCcitt(p, n); });
  Register("crc16/pclmul", [pclmul](const uint8_t* p, int32_t n) { return CrcCcittWith(pclmul, p, n); });
  Register("crc16/isal", [](const uint8_t* p, int32_t n) { return crc16_t10dif(0, p, static_cast<uint64_t>(n)); });
  Register("crc16/isal128", [](const uint8_t* p, int32_t n) { return crc16_t10dif_by4(0, p, static_cast<uint64_t>(n)); });

  for (int32_t width : kWidths) {
    Register("vantor" + std::to_string(width) + "/ours",
             [width](const uint8_t* p, int32_t n) { return CrcVantor(width, p, n); });
  }
  Register("vantor_mixed/ours", [](const uint8_t* p, int32_t n) {
    static unsigned call = 0;
    return CrcVantor(kWidths[call++ % (sizeof(kWidths) / sizeof(kWidths[0]))], p, n);
  });
  Register("vantor/isal", [](const uint8_t* p, int32_t n) { return crc64_ecma_norm(0, p, static_cast<uint64_t>(n)); });
  Register("vantor/isal128",
           [](const uint8_t* p, int32_t n) { return crc64_ecma_norm_by8(0, p, static_cast<uint64_t>(n)); });
  return 0;
}();

}  // namespace

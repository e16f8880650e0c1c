// The CRC engines against their peers, one program, bytes per second.
//
// Cases are <operation>/<implementation>, the argument the byte count:
//   ours     the tier the machine's selection picks (the DLL's choice)
//   vpclmul_avx2, pclmul, scalar   our lower tiers, forced
//   ref      the byte-at-a-time reference path
//   zlib     zlib's crc32
//   isal     ISA-L, its own dispatch (its best tier on this machine)
//   isal128  ISA-L's 128-bit PCLMULQDQ tier, for a same-tier comparison
// ISA-L's CRC-16 (T10-DIF) and CRC-64 (ECMA, MSB first) have other polynomials but the
// same MSB-first shape as ours: speed peers only. memcpy is the memory-speed ceiling.
#include <benchmark/benchmark.h>
#include <isa-l/crc.h>
#include <isa-l/crc64.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "checksums/kernels/crc_engines.h"
#include "checksums/kernels/crc_tiers.h"

// ISA-L's per-tier functions: exported by the library, not declared by its headers.
extern "C" {
uint32_t crc32_gzip_refl_by8(uint32_t, const unsigned char*, uint64_t);
uint16_t crc16_t10dif_by4(uint16_t, const unsigned char*, uint64_t);
uint64_t crc64_ecma_norm_by8(uint64_t, const unsigned char*, uint64_t);
}

namespace {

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

void Register(const char* name, void (*fn)(benchmark::State&)) {
  benchmark::RegisterBenchmark(name, fn)->Arg(65536)->Arg(1 << 20)->Arg(16 << 20);
}

// The peers must compute what we compute, or the comparison means nothing.
void CheckPeers() {
  const uint8_t* p = Data();
  const uint32_t ours = Crc32(p, 100000);
  if (crc32(0, p, 100000) != ours || crc32_gzip_refl(0, p, 100000) != ours ||
      crc32_gzip_refl_by8(0, p, 100000) != ours) {
    std::fprintf(stderr, "CRC-32 peers disagree\n");
    std::exit(1);
  }
}

const int kRegistered = [] {
  CheckPeers();
  Register("crc32/ours", [](benchmark::State& s) { Run(s, [](const uint8_t* p, int32_t n) { return Crc32(p, n); }); });
  Register("crc32/vpclmul_avx2", [](benchmark::State& s) {
    const CrcKernels k = VpclmulAvx2();
    Run(s, [&](const uint8_t* p, int32_t n) { return Crc32With(k, p, n); });
  });
  Register("crc32/pclmul", [](benchmark::State& s) {
    const CrcKernels k = Tier(CpuLevel::Sse41Pclmul);
    Run(s, [&](const uint8_t* p, int32_t n) { return Crc32With(k, p, n); });
  });
  Register("crc32/scalar", [](benchmark::State& s) {
    const CrcKernels k = Tier(CpuLevel::Scalar);
    Run(s, [&](const uint8_t* p, int32_t n) { return Crc32With(k, p, n); });
  });
  Register("crc32/ref", [](benchmark::State& s) { Run(s, [](const uint8_t* p, int32_t n) { return Crc32Ref(p, n); }); });
  Register("crc32/zlib", [](benchmark::State& s) {
    Run(s, [](const uint8_t* p, int32_t n) { return crc32(0, p, static_cast<uInt>(n)); });
  });
  Register("crc32/isal", [](benchmark::State& s) {
    Run(s, [](const uint8_t* p, int32_t n) { return crc32_gzip_refl(0, p, static_cast<uint64_t>(n)); });
  });
  Register("crc32/isal128", [](benchmark::State& s) {
    Run(s, [](const uint8_t* p, int32_t n) { return crc32_gzip_refl_by8(0, p, static_cast<uint64_t>(n)); });
  });

  Register("crc16/ours", [](benchmark::State& s) { Run(s, [](const uint8_t* p, int32_t n) { return CrcCcitt(p, n); }); });
  Register("crc16/vpclmul_avx2", [](benchmark::State& s) {
    const CrcKernels k = VpclmulAvx2();
    Run(s, [&](const uint8_t* p, int32_t n) { return CrcCcittWith(k, p, n); });
  });
  Register("crc16/pclmul", [](benchmark::State& s) {
    const CrcKernels k = Tier(CpuLevel::Sse41Pclmul);
    Run(s, [&](const uint8_t* p, int32_t n) { return CrcCcittWith(k, p, n); });
  });
  Register("crc16/scalar", [](benchmark::State& s) {
    const CrcKernels k = Tier(CpuLevel::Scalar);
    Run(s, [&](const uint8_t* p, int32_t n) { return CrcCcittWith(k, p, n); });
  });
  Register("crc16/ref", [](benchmark::State& s) {
    Run(s, [](const uint8_t* p, int32_t n) { return CrcCcittRef(p, n); });
  });
  Register("crc16/isal", [](benchmark::State& s) {
    Run(s, [](const uint8_t* p, int32_t n) { return crc16_t10dif(0, p, static_cast<uint64_t>(n)); });
  });
  Register("crc16/isal128", [](benchmark::State& s) {
    Run(s, [](const uint8_t* p, int32_t n) { return crc16_t10dif_by4(0, p, static_cast<uint64_t>(n)); });
  });

  Register("vantor64/ours", [](benchmark::State& s) {
    Run(s, [](const uint8_t* p, int32_t n) { return CrcVantor(64, p, n); });
  });
  Register("vantor32/ours", [](benchmark::State& s) {
    Run(s, [](const uint8_t* p, int32_t n) { return CrcVantor(32, p, n); });
  });
  Register("vantor16/ours", [](benchmark::State& s) {
    Run(s, [](const uint8_t* p, int32_t n) { return CrcVantor(16, p, n); });
  });
  Register("vantor64/vpclmul_avx2", [](benchmark::State& s) {
    const CrcKernels k = VpclmulAvx2();
    Run(s, [&](const uint8_t* p, int32_t n) { return CrcVantorWith(k, 64, p, n); });
  });
  Register("vantor64/pclmul", [](benchmark::State& s) {
    const CrcKernels k = Tier(CpuLevel::Sse41Pclmul);
    Run(s, [&](const uint8_t* p, int32_t n) { return CrcVantorWith(k, 64, p, n); });
  });
  Register("vantor64/scalar", [](benchmark::State& s) {
    const CrcKernels k = Tier(CpuLevel::Scalar);
    Run(s, [&](const uint8_t* p, int32_t n) { return CrcVantorWith(k, 64, p, n); });
  });
  Register("vantor64/ref", [](benchmark::State& s) {
    Run(s, [](const uint8_t* p, int32_t n) { return CrcVantorRef(64, p, n); });
  });
  Register("vantor64/isal", [](benchmark::State& s) {
    Run(s, [](const uint8_t* p, int32_t n) { return crc64_ecma_norm(0, p, static_cast<uint64_t>(n)); });
  });
  Register("vantor64/isal128", [](benchmark::State& s) {
    Run(s, [](const uint8_t* p, int32_t n) { return crc64_ecma_norm_by8(0, p, static_cast<uint64_t>(n)); });
  });

  Register("memcpy", [](benchmark::State& s) {
    static std::vector<uint8_t> out(16 << 20);
    Run(s, [](const uint8_t* p, int32_t n) {
      std::memcpy(out.data(), p, static_cast<size_t>(n));
      return out[0];
    });
  });
  return 0;
}();

}  // namespace

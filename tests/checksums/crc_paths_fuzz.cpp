// Every CRC path the machine can run against the reference paths on arbitrary input:
// the first two bytes pick a width and a split point, the rest is the message, run
// whole through the engine entry points and in two pieces through the raw kernels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "checksums/kernels/crc_engines.h"
#include "checksums/kernels/crc_tiers.h"

namespace {

const std::vector<CrcKernels>& Kernels() {
  static const std::vector<CrcKernels> kernels = [] {
    const CpuFeatures& detected = DetectedCpuFeatures();
    std::vector<CrcKernels> out;
    for (CpuLevel level : {CpuLevel::Scalar, CpuLevel::Sse41Pclmul}) {
      out.push_back(SelectCrcKernels(CapCpuFeatures(detected, level)));
    }
    CpuFeatures wideMultiplierOnly = CapCpuFeatures(detected, CpuLevel::Avx2);  // no AVX-512
    wideMultiplierOnly.vpclmul = detected.vpclmul;
    out.push_back(SelectCrcKernels(wideMultiplierOnly));
    out.push_back(SelectCrcKernels(detected));
    return out;
  }();
  return kernels;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int32_t width = kVantorMinWidth + data[0] % (kVantorMaxWidth - kVantorMinWidth + 1);
  const uint8_t* p = data + 2;
  const size_t n = size - 2;
  const size_t split = n ? data[1] * 37 % (n + 1) : 0;
  const int32_t length = static_cast<int32_t>(n);

  const uint16_t ccitt = CrcCcittRef(p, length);
  const uint32_t crc32 = Crc32Ref(p, length);
  const uint64_t vantor = CrcVantorRef(width, p, length);
  const VantorTables& t = VantorTablesFor(width);
  for (const CrcKernels& k : Kernels()) {
    Check(CrcCcittWith(k, p, length) == ccitt);
    Check(Crc32With(k, p, length) == crc32);
    Check(CrcVantorWith(k, width, p, length) == vantor);
    Check(k.ccitt(k.ccitt(0, p, split), p + split, n - split) == ccitt);
    Check(~k.crc32(k.crc32(~0u, p, split), p + split, n - split) == crc32);
    Check(k.vantor(t, k.vantor(t, t.init, p, split), p + split, n - split) == vantor);
  }
  return 0;
}

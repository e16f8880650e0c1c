// The one place that picks the CRC paths by CPU features, and the engines' entry
// points built on the choice.
#include "checksums/kernels/crc_engines.h"
#include "checksums/kernels/crc_paths.h"
#include "checksums/kernels/crc_vantor_tables.h"

namespace {

constexpr CrcKernels kSlice8 = {CpuLevel::Scalar, "slice8", CrcCcittSlice8, Crc32Slice8, CrcVantorSlice8};
constexpr CrcKernels kFold128 = {CpuLevel::Sse41Pclmul, "fold128", CrcCcittFold128, Crc32Fold128,
                                 CrcVantorFold128};
constexpr CrcKernels kFold256 = {CpuLevel::Avx2, "fold256", CrcCcittFold256, Crc32Fold256,
                                 CrcVantorFold256};
constexpr CrcKernels kFold512 = {CpuLevel::Avx512, "fold512", CrcCcittFold512, Crc32Fold512,
                                 CrcVantorFold512};

// Chosen on first use: the DLL runs no static constructors. The host is single
// threaded; two racing first calls would store the same choice anyway.
CrcKernels gActive;
bool gChosen = false;

}  // namespace

CrcKernels SelectCrcKernels(const CpuFeatures& f) {
  // The wide paths use 128-bit PCLMULQDQ for their short inputs and their ending.
  if (!(f.pclmul && f.sse41 && f.ssse3)) return kSlice8;
  if (f.avx512f && f.avx512bw && f.avx512vl && f.vpclmul) return kFold512;
  if (f.avx2 && f.vpclmul) return kFold256;
  return kFold128;
}

const CrcKernels& ActiveCrcKernels() {
  if (!gChosen) {
    gActive = SelectCrcKernels(DetectedCpuFeatures());
    gChosen = true;
  }
  return gActive;
}

uint16_t CrcCcittWith(const CrcKernels& k, const void* data, int32_t length) {
  if (length <= 0) return 0;
  return k.ccitt(0, static_cast<const uint8_t*>(data), static_cast<size_t>(length));
}

uint32_t Crc32With(const CrcKernels& k, const void* data, int32_t length) {
  if (length <= 0) return 0;
  return ~k.crc32(0xFFFFFFFFu, static_cast<const uint8_t*>(data), static_cast<size_t>(length));
}

uint64_t CrcVantorWith(const CrcKernels& k, int32_t width, const void* data, int32_t length) {
  if (!VantorWidthValid(width)) return 0;
  const VantorTables& t = VantorTablesFor(width);
  if (length <= 0) return t.init;
  return k.vantor(t, t.init, static_cast<const uint8_t*>(data), static_cast<size_t>(length));
}

uint16_t CrcCcitt(const void* data, int32_t length) { return CrcCcittWith(ActiveCrcKernels(), data, length); }
uint32_t Crc32(const void* data, int32_t length) { return Crc32With(ActiveCrcKernels(), data, length); }
uint64_t CrcVantor(int32_t width, const void* data, int32_t length) {
  return CrcVantorWith(ActiveCrcKernels(), width, data, length);
}

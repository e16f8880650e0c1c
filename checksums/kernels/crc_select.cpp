// The one place that picks the CRC tier by CPU features, and the engines' entry points
// built on the choice.
#include "checksums/kernels/crc_engines.h"
#include "checksums/kernels/crc_tiers.h"
#include "checksums/kernels/crc_vantor_tables.h"

const CrcKernels& SelectCrcKernels(const CpuFeatures& f) {
  // The wide tiers use the 128-bit tier for their short inputs and their ending.
  if (HasVpclmulAvx512(f)) return kCrcKernelsVpclmulAvx512;
  if (HasVpclmulAvx2(f)) return kCrcKernelsVpclmulAvx2;
  if (HasPclmul(f)) return kCrcKernelsPclmul;
  return kCrcKernelsScalar;
}

namespace {
constinit ActiveKernels<CrcKernels, SelectCrcKernels> gActive;
}  // namespace

const CrcKernels& ActiveCrcKernels() { return *gActive.Get(); }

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

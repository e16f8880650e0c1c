// The one place that picks the CRC tier by CPU features, and the engines' entry points
// built on the choice.
//
// The engines reach the machine's tier through one pointer, gActive. It starts at a
// table whose steps pick the tier, point gActive at it and run it; every later call
// loads the pointer and calls, with nothing tested. The host calls one at a time; two
// first calls racing anyway would both store the same table.
#include "checksums/kernels/crc_engines.h"
#include "checksums/kernels/crc_tiers.h"
#include "checksums/kernels/crc_vantor_tables.h"

const CrcKernels& SelectCrcKernels(const CpuFeatures& f) {
  if (HasVpclmulAvx512(f)) return kCrcKernelsVpclmulAvx512;
  if (HasVpclmulAvx2(f)) return kCrcKernelsVpclmulAvx2;
  if (HasPclmul(f)) return kCrcKernelsPclmul;
  return kCrcKernelsScalar;
}

namespace {

extern const CrcKernels kCrcKernelsFirstCall;
constinit const CrcKernels* gActive = &kCrcKernelsFirstCall;

const CrcKernels& Choose() {
  const CrcKernels& k = SelectCrcKernels(DetectedCpuFeatures());
  __atomic_store_n(&gActive, &k, __ATOMIC_RELEASE);
  return k;
}

const CrcKernels& Active() { return *__atomic_load_n(&gActive, __ATOMIC_ACQUIRE); }

uint16_t CcittFirstCall(uint16_t r, const uint8_t* p, size_t n) { return Choose().ccitt(r, p, n); }
uint32_t Crc32FirstCall(uint32_t r, const uint8_t* p, size_t n) { return Choose().crc32(r, p, n); }
uint64_t VantorFirstCall(const VantorTables& t, uint64_t r, const uint8_t* p, size_t n) {
  return Choose().vantor(t, r, p, n);
}
constinit const CrcKernels kCrcKernelsFirstCall = {"first call", CcittFirstCall, Crc32FirstCall, VantorFirstCall};

}  // namespace

const CrcKernels& ActiveCrcKernels() {
  const CrcKernels& k = Active();
  return &k == &kCrcKernelsFirstCall ? Choose() : k;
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

uint16_t CrcCcitt(const void* data, int32_t length) { return CrcCcittWith(Active(), data, length); }
uint32_t Crc32(const void* data, int32_t length) { return Crc32With(Active(), data, length); }
uint64_t CrcVantor(int32_t width, const void* data, int32_t length) {
  return CrcVantorWith(Active(), width, data, length);
}

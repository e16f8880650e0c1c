// The one place that picks the bit-field tier by CPU features.
#include "plugin/kernels/bit_fields_tiers.h"

namespace bitfield {

const BitFieldKernels& SelectBitFieldKernels(const CpuFeatures& f) {
  if (HasAvx2(f)) return kBitFieldKernelsAvx2;
  if (HasSse2(f)) return kBitFieldKernelsSse2;
  return kBitFieldKernelsScalar;
}

namespace {
constinit ActiveKernels<BitFieldKernels, SelectBitFieldKernels> gActive;
}  // namespace

const BitFieldKernels& ActiveBitFieldKernels() { return *gActive.Get(); }

}  // namespace bitfield

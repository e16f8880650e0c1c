// The tiers of the bit-field primitives, for the selection, the tests and the
// benchmarks:
//
//   Scalar  64-bit words (bit_fields_scalar.cpp); every i686
//   Sse2    16-byte vectors (bit_fields_sse2.cpp)
//   Avx2    32-byte vectors (bit_fields_avx2.cpp)
//
// The vector tiers hand what is shorter than their vectors, and the bytes after the
// last whole vector, to the scalar tier: its searches by name, the rest by its table.
#pragma once

#include "plugin/kernels/bit_fields.h"

namespace bitfield {

extern const BitFieldKernels kBitFieldKernelsScalar;
extern const BitFieldKernels kBitFieldKernelsSse2;
extern const BitFieldKernels kBitFieldKernelsAvx2;

int64_t FirstBitNotEqualScalar(const uint8_t* p, uint8_t skip, size_t count);
int64_t FirstDifferenceScalar(const uint8_t* a, const uint8_t* b, size_t count);

}  // namespace bitfield

// The combining rows of the Avx2 tier: the 15 byte operators of combine_rows.h as they
// stand, 32 bytes per vector and two vectors per step; the tail goes to the reference
// rows after vzeroupper.
#include <immintrin.h>

#include "common/kernel_family.h"
#include "rtaccess/kernels/pixel_rows_tiers.h"

PLUG_TARGET_BEGIN(AVX2)
#include "common/simd_vec256.h"
#include "rtaccess/kernels/combine_rows.h"

constinit const CombineRowFunction kCombineForwardAvx2[] = PLUG_OPERATOR_ROWS(CombineForward, Vec256, 2);
constinit const CombineRowFunction kCombineBackwardAvx2[] = PLUG_OPERATOR_ROWS(CombineBackward, Vec256, 2);

PLUG_TARGET_END()

// The VpclmulAvx2 tier: CRC folding (crc_fold.h) with 256-bit registers (VPCLMULQDQ with
// AVX2), for processors that have the wide multiplier but not AVX-512. Two 128-bit
// blocks per register and four registers side by side: 128 bytes per step; shorter
// inputs run in 128-bit registers (crc_fold.h). Every fold that used the wide registers
// ends with vzeroupper, so SSE code that runs later does not pay for dirty upper halves.
#include <immintrin.h>

#include "checksums/kernels/crc_tiers.h"
#include "common/kernel_family.h"

PLUG_TARGET_BEGIN(VPCLMUL_AVX2)
#include "checksums/kernels/crc_fold.h"
#include "checksums/kernels/crc_fold_lanes256.h"

constinit const CrcKernels kCrcKernelsVpclmulAvx2 = {"vpclmul_avx2", CrcCcittUpdateFold<TierVpclmulAvx2>,
                                                     Crc32UpdateFold<TierVpclmulAvx2>,
                                                     CrcVantorUpdateFold<TierVpclmulAvx2>};

PLUG_TARGET_END()

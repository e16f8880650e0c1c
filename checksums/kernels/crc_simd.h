// Attributes shared by the SIMD paths of the CRC engines.
#pragma once

#define CRC_TARGET_PCLMUL __attribute__((target("pclmul,sse4.1,ssse3")))
#define CRC_TARGET_VPCLMUL256 __attribute__((target("vpclmulqdq,avx2,avx,pclmul,sse4.1,ssse3")))
#define CRC_TARGET_VPCLMUL \
  __attribute__((target("avx512f,avx512bw,avx512vl,vpclmulqdq,avx2,avx,pclmul,sse4.1,ssse3")))

// Inputs shorter than this go to the eight-bytes-at-a-time path: setting up and
// finishing a fold costs more than it saves on them.
constexpr unsigned kCrcFoldMinBytes = 64;

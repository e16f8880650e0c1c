// Attributes shared by the SIMD paths of the CRC engines.
#pragma once

// The host calls with only 4-byte stack alignment on 32-bit x86, while SIMD code
// spills 16- and 64-byte values to the stack: every SIMD entry point realigns it.
#if defined(__i386__)
#define CRC_SIMD_ENTRY __attribute__((force_align_arg_pointer, noinline))
#else
#define CRC_SIMD_ENTRY __attribute__((noinline))
#endif

#define CRC_TARGET_PCLMUL __attribute__((target("pclmul,sse4.1,ssse3")))
#define CRC_TARGET_VPCLMUL256 __attribute__((target("vpclmulqdq,avx2,avx,pclmul,sse4.1,ssse3")))
#define CRC_TARGET_VPCLMUL \
  __attribute__((target("avx512f,avx512bw,avx512vl,vpclmulqdq,avx2,avx,pclmul,sse4.1,ssse3")))

// Inputs shorter than this go to the eight-bytes-at-a-time path: setting up and
// finishing a fold costs more than it saves on them.
constexpr unsigned kCrcFoldMinBytes = 64;

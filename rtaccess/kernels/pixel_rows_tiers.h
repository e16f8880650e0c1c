// The tiers of the pixel rows, for the selection, the tests and the benchmarks. The
// tables combine the best rows each tier has: combining rows come in SSE2, AVX2 and
// AVX-512BW forms, conversions in SSSE3 and AVX2 forms (the triple swap stays SSSE3).
//
//   Ref     the C reference rows
//   Sse2    SSE2 combining rows, reference conversions
//   Ssse3   SSE2 combining rows, SSSE3 conversions
//   Avx2    AVX2 combining rows and conversions
//   Avx512  AVX-512BW combining rows, AVX2 conversions
#pragma once

#include "rtaccess/kernels/pixel_rows.h"

extern const PixelRowKernels kPixelRowKernelsRef;
extern const PixelRowKernels kPixelRowKernelsSse2;
extern const PixelRowKernels kPixelRowKernelsSsse3;
extern const PixelRowKernels kPixelRowKernelsAvx2;
extern const PixelRowKernels kPixelRowKernelsAvx512;

void PixelsToTriples32RowRef(const uint8_t* src, uint8_t* dst, int32_t width);
void TriplesToPixels32RowRef(const uint8_t* src, uint8_t* dst, int32_t width);
void SwapTriplesRowRef(const uint8_t* src, uint8_t* dst, int32_t width);
void Pixels32ToPixels24RowRef(const uint8_t* src, uint8_t* dst, int32_t width);
void Pixels24ToPixels32RowRef(const uint8_t* src, uint8_t* dst, int32_t width);

void PixelsToTriples32RowSsse3(const uint8_t* src, uint8_t* dst, int32_t width);
void TriplesToPixels32RowSsse3(const uint8_t* src, uint8_t* dst, int32_t width);
void SwapTriplesRowSsse3(const uint8_t* src, uint8_t* dst, int32_t width);
void Pixels32ToPixels24RowSsse3(const uint8_t* src, uint8_t* dst, int32_t width);
void Pixels24ToPixels32RowSsse3(const uint8_t* src, uint8_t* dst, int32_t width);

void PixelsToTriples32RowAvx2(const uint8_t* src, uint8_t* dst, int32_t width);
void TriplesToPixels32RowAvx2(const uint8_t* src, uint8_t* dst, int32_t width);
void Pixels32ToPixels24RowAvx2(const uint8_t* src, uint8_t* dst, int32_t width);
void Pixels24ToPixels32RowAvx2(const uint8_t* src, uint8_t* dst, int32_t width);

extern const CombineRowFunction kCombineForwardRef[kCombineOperatorCount];
extern const CombineRowFunction kCombineBackwardRef[kCombineOperatorCount];
extern const CombineRowFunction kCombineForwardSse2[kCombineOperatorCount];
extern const CombineRowFunction kCombineBackwardSse2[kCombineOperatorCount];
extern const CombineRowFunction kCombineForwardAvx2[kCombineOperatorCount];
extern const CombineRowFunction kCombineBackwardAvx2[kCombineOperatorCount];
extern const CombineRowFunction kCombineForwardAvx512[kCombineOperatorCount];
extern const CombineRowFunction kCombineBackwardAvx512[kCombineOperatorCount];

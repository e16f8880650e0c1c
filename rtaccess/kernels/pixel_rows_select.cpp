// The tier tables of the pixel rows and the one place that picks among them by CPU
// features: combining rows SSE2, then AVX2, then AVX-512BW; conversions SSSE3, then
// AVX2 (the triple swap stays SSSE3). Below SSE2 everything is the reference.
#include "rtaccess/kernels/pixel_rows_tiers.h"

constinit const PixelRowKernels kPixelRowKernelsRef = {
    "ref",
    PixelsToTriples32RowRef, TriplesToPixels32RowRef, SwapTriplesRowRef, Pixels32ToPixels24RowRef,
    Pixels24ToPixels32RowRef, kCombineForwardRef, kCombineBackwardRef,
};

constinit const PixelRowKernels kPixelRowKernelsSse2 = {
    "sse2",
    PixelsToTriples32RowRef, TriplesToPixels32RowRef, SwapTriplesRowRef, Pixels32ToPixels24RowRef,
    Pixels24ToPixels32RowRef, kCombineForwardSse2, kCombineBackwardSse2,
};

constinit const PixelRowKernels kPixelRowKernelsSsse3 = {
    "ssse3",
    PixelsToTriples32RowSsse3, TriplesToPixels32RowSsse3, SwapTriplesRowSsse3, Pixels32ToPixels24RowSsse3,
    Pixels24ToPixels32RowSsse3, kCombineForwardSse2, kCombineBackwardSse2,
};

constinit const PixelRowKernels kPixelRowKernelsAvx2 = {
    "avx2",
    PixelsToTriples32RowAvx2, TriplesToPixels32RowAvx2, SwapTriplesRowSsse3, Pixels32ToPixels24RowAvx2,
    Pixels24ToPixels32RowAvx2, kCombineForwardAvx2, kCombineBackwardAvx2,
};

constinit const PixelRowKernels kPixelRowKernelsAvx512 = {
    "avx512",
    PixelsToTriples32RowAvx2, TriplesToPixels32RowAvx2, SwapTriplesRowSsse3, Pixels32ToPixels24RowAvx2,
    Pixels24ToPixels32RowAvx2, kCombineForwardAvx512, kCombineBackwardAvx512,
};

// AVX-512F/BW count only where the OS saves the wider registers (see cpu_features).
const PixelRowKernels& SelectPixelRowKernels(const CpuFeatures& f) {
  if (HasAvx512(f)) return kPixelRowKernelsAvx512;
  if (HasAvx2(f)) return kPixelRowKernelsAvx2;
  if (HasSsse3(f)) return kPixelRowKernelsSsse3;
  if (HasSse2(f)) return kPixelRowKernelsSse2;
  return kPixelRowKernelsRef;
}

namespace {
constinit ActiveKernels<PixelRowKernels, SelectPixelRowKernels> gActive;
}  // namespace

const PixelRowKernels& ActivePixelRowKernels() { return *gActive.Get(); }

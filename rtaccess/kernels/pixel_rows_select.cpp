// The one place that picks rows by CPU features. Each row takes the fastest form the
// features allow: combine rows SSE2, then AVX2, then AVX-512BW; conversions SSSE3,
// then AVX2 (the triple swap stays SSSE3). Below SSE2 everything is the reference.
#include "rtaccess/kernels/pixel_rows.h"

PixelRowSet SelectPixelRows(const CpuFeatures& features) {
  PixelRowSet rows = kPixelRowsRef;
  if (features.sse2) {
    for (int op = 0; op < kCombineOperatorCount; ++op) {
      rows.combineForward[op] = kCombineForwardSse2[op];
      rows.combineBackward[op] = kCombineBackwardSse2[op];
    }
  }
  if (features.ssse3) {
    rows.pixelsToTriples32 = PixelsToTriples32RowSsse3;
    rows.triplesToPixels32 = TriplesToPixels32RowSsse3;
    rows.swapTriples = SwapTriplesRowSsse3;
    rows.pixels32ToPixels24 = Pixels32ToPixels24RowSsse3;
    rows.pixels24ToPixels32 = Pixels24ToPixels32RowSsse3;
  }
  if (features.avx2) {
    rows.pixelsToTriples32 = PixelsToTriples32RowAvx2;
    rows.triplesToPixels32 = TriplesToPixels32RowAvx2;
    rows.pixels32ToPixels24 = Pixels32ToPixels24RowAvx2;
    rows.pixels24ToPixels32 = Pixels24ToPixels32RowAvx2;
    for (int op = 0; op < kCombineOperatorCount; ++op) {
      rows.combineForward[op] = kCombineForwardAvx2[op];
      rows.combineBackward[op] = kCombineBackwardAvx2[op];
    }
  }
  // AVX-512F/BW count only where the OS saves the wider registers (see cpu_features).
  if (features.avx2 && features.avx512f && features.avx512bw) {
    for (int op = 0; op < kCombineOperatorCount; ++op) {
      rows.combineForward[op] = kCombineForwardAvx512[op];
      rows.combineBackward[op] = kCombineBackwardAvx512[op];
    }
  }
  return rows;
}

namespace {
// Chosen on first use (no static constructors in the DLL); the host is single threaded.
PixelRowSet gRows;
bool gChosen = false;
}  // namespace

const PixelRowSet& PixelRows() {
  if (!gChosen) {
    gRows = SelectPixelRows(DetectedCpuFeatures());
    gChosen = true;
  }
  return gRows;
}

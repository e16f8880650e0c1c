// Row functions of the surface kernels: one row of pixels converted to or from packed
// R,G,B triples, or one run of bytes combined with another through a byte operator.
//
// Each row has a plain C reference (the oracle, byte at a time) and faster SIMD forms
// that handle the bulk of a row in vectors and pass the tail to the reference (the
// AVX-512 rows finish it with byte-masked vectors instead), so any width works. PixelRowSet bundles the fastest form of every row for one CPU; the
// surface kernels (pixel_rects.h) walk rows with whatever set they are given.
//
// Pixel formats: a depth-32 pixel is the bytes blue, green, red, X in memory; a
// depth-24 pixel is blue, green, red. A triple is red, green, blue. Reading a pixel
// ignores X; writing one stores 0 there.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/cpu_features.h"

// `width` pixels from `src` to `dst`; the two never overlap.
using PixelRowFunction = void (*)(const uint8_t* src, uint8_t* dst, int32_t width);

// dst[i] = low 8 bits of operator(src[i], dst[i]) for `count` bytes. A forward row
// works from the lowest address up, a backward row from the highest down, so a
// forward row may have dst below src and a backward row dst above src in the same
// memory: either way every source byte is read before it is overwritten.
using CombineRowFunction = void (*)(const uint8_t* src, uint8_t* dst, size_t count);

constexpr int kCombineOperatorCount = 15;

// The byte operators, indexed 0..14: a is the source byte, b the destination byte;
// the low 8 bits of the result become the new destination byte.
using CombineOperator = int (*)(int a, int b);
extern const CombineOperator kCombineOperators[kCombineOperatorCount];

struct PixelRowSet {
  PixelRowFunction pixelsToTriples32;   // BGRX -> RGB
  PixelRowFunction triplesToPixels32;   // RGB -> BGR0
  PixelRowFunction swapTriples;         // BGR <-> RGB: depth 24 to triples and back
  PixelRowFunction pixels32ToPixels24;  // BGRX -> BGR
  PixelRowFunction pixels24ToPixels32;  // BGR -> BGR0
  CombineRowFunction combineForward[kCombineOperatorCount];
  CombineRowFunction combineBackward[kCombineOperatorCount];
};

// The rows for a CPU with `features`: the fastest each row has at or below them.
PixelRowSet SelectPixelRows(const CpuFeatures& features);

// The rows for this machine, chosen on first use.
const PixelRowSet& PixelRows();

// The C reference rows.
extern const PixelRowSet kPixelRowsRef;

// --- the rows of each instruction set (the tails go to the reference rows)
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

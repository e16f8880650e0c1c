// Row functions of the surface kernels: one row of pixels converted to or from packed
// R,G,B triples, or one run of bytes combined with another through a byte operator.
//
// A kernel family (common/kernel_family.h): every row has a plain C reference (the
// oracle, byte at a time) and faster SIMD forms that handle the bulk of a row in vectors
// and pass the tail to the reference (the AVX-512 rows finish it with byte-masked
// vectors instead), so any width works. PixelRowKernels holds the rows of one tier; the
// surface kernels (pixel_rects.h) walk rows with whatever table they are given.
//
// Pixel formats: a depth-32 pixel is the bytes blue, green, red, X in memory; a
// depth-24 pixel is blue, green, red. A triple is red, green, blue. Reading a pixel
// ignores X; writing one stores 0 there.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/kernel_family.h"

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

// An initializer of a table of combining rows, one per operator in order:
// {Row<0, Args...>, ..., Row<14, Args...>}.
#define PLUG_OPERATOR_ROWS(Row, ...)                                                                            \
  {                                                                                                             \
    Row<0 __VA_OPT__(, ) __VA_ARGS__>, Row<1 __VA_OPT__(, ) __VA_ARGS__>, Row<2 __VA_OPT__(, ) __VA_ARGS__>,    \
        Row<3 __VA_OPT__(, ) __VA_ARGS__>, Row<4 __VA_OPT__(, ) __VA_ARGS__>, Row<5 __VA_OPT__(, ) __VA_ARGS__>, \
        Row<6 __VA_OPT__(, ) __VA_ARGS__>, Row<7 __VA_OPT__(, ) __VA_ARGS__>, Row<8 __VA_OPT__(, ) __VA_ARGS__>, \
        Row<9 __VA_OPT__(, ) __VA_ARGS__>, Row<10 __VA_OPT__(, ) __VA_ARGS__>,                                  \
        Row<11 __VA_OPT__(, ) __VA_ARGS__>, Row<12 __VA_OPT__(, ) __VA_ARGS__>,                                 \
        Row<13 __VA_OPT__(, ) __VA_ARGS__>, Row<14 __VA_OPT__(, ) __VA_ARGS__>                                  \
  }

struct PixelRowKernels {
  const char* name;
  PixelRowFunction pixelsToTriples32;   // BGRX -> RGB
  PixelRowFunction triplesToPixels32;   // RGB -> BGR0
  PixelRowFunction swapTriples;         // BGR <-> RGB: depth 24 to triples and back
  PixelRowFunction pixels32ToPixels24;  // BGRX -> BGR
  PixelRowFunction pixels24ToPixels32;  // BGR -> BGR0
  const CombineRowFunction* combineForward;   // kCombineOperatorCount rows, by operator
  const CombineRowFunction* combineBackward;
};

// The fastest rows that `features` allow.
const PixelRowKernels& SelectPixelRowKernels(const CpuFeatures& features);
// SelectPixelRowKernels(DetectedCpuFeatures()), chosen on the first call.
const PixelRowKernels& ActivePixelRowKernels();

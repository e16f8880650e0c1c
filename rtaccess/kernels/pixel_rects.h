// Rectangles of surface pixels: conversion to and from packed triples, plain and
// combining copies between surfaces (or within one), and fills. Rows are walked from
// the top of the rectangle by adding rowBytes; each row goes through one row function
// of a PixelRowKernels table (pixel_rows.h), so no buffer is needed beyond the caller's.
//
// Every rectangle given here is already checked or clipped by the caller: width and
// height at least 1 and inside both surfaces. Pixel (x, y) of a surface starts at
// baseAddress + y * rowBytes + x * bytesPerPixel.
#pragma once

#include <cstdint>

#include "rtaccess/kernels/pixel_rows.h"

// A surface's pixel memory as the kernels see it.
struct SurfacePixels {
  uint8_t* baseAddress;
  int32_t rowBytes;
};

// Surface (depth 32 or 24) to width * height triples, rows top to bottom.
void PixelsToTriples32(SurfacePixels surface, int32_t left, int32_t top, int32_t width, int32_t height,
                       uint8_t* triples, const PixelRowKernels& rows = ActivePixelRowKernels());
void PixelsToTriples24(SurfacePixels surface, int32_t left, int32_t top, int32_t width, int32_t height,
                       uint8_t* triples, const PixelRowKernels& rows = ActivePixelRowKernels());
// Triples to the surface; depth 32 pixels get 0 in their fourth byte.
void TriplesToPixels32(SurfacePixels surface, int32_t left, int32_t top, int32_t width, int32_t height,
                       const uint8_t* triples, const PixelRowKernels& rows = ActivePixelRowKernels());
void TriplesToPixels24(SurfacePixels surface, int32_t left, int32_t top, int32_t width, int32_t height,
                       const uint8_t* triples, const PixelRowKernels& rows = ActivePixelRowKernels());

// Copies width * bytesPerPixel bytes per row from (sx, sy) of src to (dx, dy) of dest.
// The same start address copies nothing; a destination above the source in memory is
// copied last row first, so an overlapping copy within one surface reads every source
// byte before it is overwritten.
void CopyRows(SurfacePixels dest, int32_t dx, int32_t dy, SurfacePixels src, int32_t sx, int32_t sy, int32_t width,
              int32_t height, int32_t bytesPerPixel);

// As CopyRows, but each destination byte becomes operator `op` (0..14) of the source
// byte and itself. The same start address changes nothing, whatever the operator. On
// one surface (the same base address) with the destination above the source, rows go
// last to first and bytes high to low; in every other case first to last, low to high.
void CombineRows(SurfacePixels dest, int32_t dx, int32_t dy, SurfacePixels src, int32_t sx, int32_t sy,
                 int32_t width, int32_t height, int32_t bytesPerPixel, int op,
                 const PixelRowKernels& rows = ActivePixelRowKernels());

// Sets width * bytesPerPixel bytes of each row to `fill`.
void FillRows(SurfacePixels surface, int32_t x, int32_t y, int32_t width, int32_t height, int32_t bytesPerPixel,
              uint8_t fill);

// Copies pixels between a depth-32 and a depth-24 surface (either way), keeping blue,
// green and red; depth-32 pixels written get 0 in their fourth byte. The two surfaces
// are distinct memory.
void CopyRows32To24(SurfacePixels dest, int32_t dx, int32_t dy, SurfacePixels src, int32_t sx, int32_t sy,
                    int32_t width, int32_t height, const PixelRowKernels& rows = ActivePixelRowKernels());
void CopyRows24To32(SurfacePixels dest, int32_t dx, int32_t dy, SurfacePixels src, int32_t sx, int32_t sy,
                    int32_t width, int32_t height, const PixelRowKernels& rows = ActivePixelRowKernels());

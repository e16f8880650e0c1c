// Everything the fast paths of the variable-width CRC need for one width, built once
// per width on first use and kept (one set per width, so calls that alternate widths
// rebuild nothing, and a set is never changed once built).
#pragma once

#include <cstdint>

#include "checksums/kernels/crc_fold_constants.h"

struct VantorTables {
  // slice[k][v] = v * x^(8k + width) mod G. Row 0 is the byte table: the bits that
  // leave the top of the register, folded back in.
  uint64_t slice[8][256];
  FoldConstants fold;
  uint64_t generator;  // G without its x^width term
  uint64_t mask;       // 2^width - 1
  uint64_t init;       // the initial register: VantorInit masked to the width
  int32_t width;
  bool ready;
};

// The tables for a width of 16 to 64 (the caller checks), built if needed.
const VantorTables& VantorTablesFor(int32_t width);

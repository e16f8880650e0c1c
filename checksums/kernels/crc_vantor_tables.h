// What the fast paths of the variable-width CRC need for one width.
//
// VantorTables holds the constants of a width: the generator, mask and initial
// register, and the folding tiers' multipliers. They are constant data, one set per
// width worked out when the DLL is compiled, so a call with another width than the last
// costs nothing. The table tier's eight byte tables (16 KiB a width) are built on first
// use of a width and kept (VantorSlicesFor); only processors without carry-less
// multiplication take that path.
#pragma once

#include <array>
#include <cstdint>

#include "checksums/kernels/crc_fold_constants.h"

struct VantorTables {
  FoldConstants fold;
  ReduceConstants reduce;  // the remainder of the last block (no bits appended)
  // The register moved past message bytes: firstBlockIn = x^128 mod G, for merging it
  // into the first of many blocks; shortIn[n] = x^(8n) * x^(64-width) mod G' (n = 1..15,
  // G' = G * x^(64-width)), for taking it straight to the reduction of an input of n
  // bytes (crc_fold_constants.h).
  uint64_t firstBlockIn;
  uint64_t shortIn[16];
  uint64_t generator;  // G without its x^width term
  uint64_t mask;       // 2^width - 1
  uint64_t init;       // the initial register: VantorInit masked to the width
  int32_t width;
};

// The constants of every width, 16 first.
extern const std::array<VantorTables, 64 - 16 + 1> kVantorTables;

// The constants of a width of 16 to 64 (the caller checks).
inline const VantorTables& VantorTablesFor(int32_t width) { return kVantorTables[width - 16]; }

// slice[k][v] = v * x^(8k + width) mod G. Row 0 is the byte table: the bits that leave
// the top of the register, folded back in.
struct VantorSlices {
  uint64_t slice[8][256];
  bool ready;
};

// The byte tables of a width, built on first use (t from VantorTablesFor).
const VantorSlices& VantorSlicesFor(const VantorTables& t);

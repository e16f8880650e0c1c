// Counting checks by family and tier, and reporting the first failures of each.
#pragma once

#include <cstdint>
#include <type_traits>

#include "tests/baremetal/runtime.h"

// The checks of one path: "crc" "vpclmul_avx512", "checksums.dll" "CRC_32InMem", ...
struct Tally {
  const char* family;
  const char* tier;
  uint32_t passed;
  uint32_t failed;
  uint64_t cycles;  // time-stamp counter ticks spent in RunChecks

  // Counts one check; true when it passed.
  bool Expect(bool ok) {
    if (ok) {
      ++passed;
      return true;
    }
    ++failed;
    return false;
  }
  // Whether a failure just counted is among the first few, which are printed.
  bool Reporting() const { return failed <= 4; }
};

// A new tally, listed in the summary in the order made.
Tally& NewTally(const char* family, const char* tier);

// What is being checked right now, kept as a format and three numbers and printed
// only when a trap ends the check. The numbers are 64-bit: the format says %lld.
void NoteCase(const char* format, int64_t a = 0, int64_t b = 0, int64_t c = 0);

// Runs `body` so that a trap inside it (a page fault at a guard page, an instruction
// the CPU refuses) counts as one failure of `tally`, says where, and ends the body.
void RunChecks(Tally& tally, void (*body)(void*), void* arg);
template <class F>
void RunChecks(Tally& tally, F&& body) {
  using Body = std::remove_reference_t<F>;
  RunChecks(tally, [](void* p) { (*static_cast<Body*>(p))(); }, &body);
}

// One line per tally, then the totals as "N passed, N failed"; returns the failures.
uint32_t PrintSummary();

// Compares two values of up to 64 bits; on a failure prints the case and both values.
#define EXPECT_SAME(tally, got, want, ...)                                                         \
  do {                                                                                             \
    const uint64_t got_ = static_cast<uint64_t>(got), want_ = static_cast<uint64_t>(want);         \
    if (!(tally).Expect(got_ == want_) && (tally).Reporting()) {                                   \
      Printf("FAIL %s %s: ", (tally).family, (tally).tier);                                        \
      Printf(__VA_ARGS__);                                                                         \
      Printf(": got %llx, want %llx\n", got_, want_);                                              \
    }                                                                                              \
  } while (0)

// Compares two byte ranges; on a failure prints the case (numbers as in NoteCase) and
// the first differing byte.
bool SameBytes(Tally& tally, const uint8_t* got, const uint8_t* want, uint32_t size, const char* format,
               int64_t a = 0, int64_t b = 0, int64_t c = 0);

// Random bit-field operations on one shared arena, word routines (every tier this
// machine has) against the bit-at-a-time model. The input picks the operation, the
// field positions inside the arena (so fields overlap in every way), sizes, offsets
// and the arena's bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "plugin/kernels/bit_fields.h"
#include "tests/plugin/bit_field_model.h"

namespace {

struct Reader {
  const uint8_t* p;
  size_t n;
  uint32_t Take(uint32_t limit) {  // 0..limit-1
    uint32_t v = 0;
    for (int i = 0; i < 4 && n > 0; ++i, ++p, --n) v = (v << 8) | *p;
    return limit ? v % limit : v;
  }
  int32_t Signed(int32_t low, int32_t high) { return low + static_cast<int32_t>(Take(static_cast<uint32_t>(high - low + 1))); }
};

constexpr int32_t kArena = 1024;  // bytes

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void RunOne(const bitfield::BitFieldKernels& k, Reader r, const std::vector<uint8_t>& start) {
  std::vector<uint8_t> ours = start, model = start;
  const int32_t op = static_cast<int32_t>(r.Take(12));
  const int32_t at1 = r.Signed(0, kArena / 2), at2 = r.Signed(0, kArena / 2), at3 = r.Signed(0, kArena / 2);
  const int32_t n = r.Signed(-8, kArena / 2 * 8 - 1);
  uint8_t* o = ours.data();
  uint8_t* m = model.data();
  switch (op) {
    case 0: bitfield::Clear(o + at1, n); bitmodel::Clear(m + at1, n); break;
    case 1: Check(bitfield::Empty(o + at1, n, k) == bitmodel::Empty(m + at1, n)); break;
    case 2: bitfield::Not(o + at1, n, k); bitmodel::Not(m + at1, n); break;
    case 3: {
      const auto c = static_cast<bitfield::Op>(r.Take(6));
      bitfield::Combine(c, o + at3, o + at1, o + at2, n, k);
      bitmodel::Combine(c, m + at1, n, m + at2, m + at3);
      break;
    }
    case 4: bitfield::Copy(o + at2, o + at1, n); bitmodel::Copy(m + at1, n, m + at2); break;
    case 5: {
      const int32_t s = r.Signed(-n - 2, n + 2);
      bitfield::Shift(o + at1, s, n, k);
      bitmodel::Shift(m + at1, n, s);
      break;
    }
    case 6: {
      const int32_t from = r.Signed(-3, n + 3);
      const bool v = r.Take(2);
      Check(bitfield::Find(o + at1, from, v, n, k) == bitmodel::Find(m + at1, n, from, v));
      break;
    }
    case 7: Check(bitfield::Compare(o + at1, o + at2, n, k) == bitmodel::Compare(m + at1, n, m + at2)); break;
    case 8: case 9: case 10: {
      // Offsets counted from the middle of the arena, so that many are negative.
      const int32_t half = kArena / 2 * 8;
      const int32_t bits = r.Signed(-2, half - 1);
      const int32_t so = r.Signed(-half, half - bits), dof = r.Signed(-half, half - bits);
      bitfield::CopyBits(o + kArena / 2, dof, o + kArena / 2, so, bits, k);
      bitmodel::CopyBits(m + kArena / 2, so, m + kArena / 2, dof, bits);
      break;
    }
    default: {
      const int32_t half = kArena / 2 * 8;
      const int32_t bits = r.Signed(-2, half - 1);
      const int32_t ofs = r.Signed(-half, half - bits);
      bitfield::ClearBits(o + kArena / 2, ofs, bits);
      bitmodel::ClearBits(m + kArena / 2, ofs, bits);
      break;
    }
  }
  Check(ours == model);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 24) return 0;
  std::vector<uint8_t> start(kArena);
  // The bytes after the parameters, repeated, with the option of long runs of 0 or 0xFF.
  const uint8_t* fill = data + 24;
  const size_t fillSize = size - 24;
  const uint8_t mode = data[0] % 3;
  for (int32_t i = 0; i < kArena; ++i) {
    const uint8_t b = fillSize ? fill[static_cast<size_t>(i) % fillSize] : 0;
    start[static_cast<size_t>(i)] = mode == 0 ? b : mode == 1 ? (b < 8 ? b : 0) : (b < 8 ? b : 0xFF);
  }
  const Reader params{data + 1, 23};
  for (CpuLevel level : {CpuLevel::Scalar, CpuLevel::Sse2, CpuLevel::Best}) {
    RunOne(bitfield::SelectBitFieldKernels(CapCpuFeatures(DetectedCpuFeatures(), level)), params, start);
  }
  return 0;
}

#include "tests/baremetal/checks.h"

#include "tests/baremetal/machine.h"

namespace {

Tally gTallies[96];
uint32_t gTallyCount = 0;

struct CaseNote {
  const char* format;
  int64_t a, b, c;
};
CaseNote gCase;

}  // namespace

Tally& NewTally(const char* family, const char* tier) {
  if (gTallyCount == sizeof(gTallies) / sizeof(gTallies[0])) {
    Print("too many tallies\n0 passed, 1 failed\n");
    Shutdown();
  }
  gTallies[gTallyCount] = {family, tier, 0, 0, 0};
  return gTallies[gTallyCount++];
}

void NoteCase(const char* format, int64_t a, int64_t b, int64_t c) { gCase = {format, a, b, c}; }

void RunChecks(Tally& tally, void (*body)(void*), void* arg) {
  gCase = {"(before the first case)", 0, 0, 0};
  const uint64_t start = __builtin_ia32_rdtsc();
  const uint32_t trapped = RecoverableCall(body, arg);
  tally.cycles += __builtin_ia32_rdtsc() - start;
  if (trapped == 0) return;
  const TrapRecord& t = LastTrap();
  ++tally.failed;
  Printf("FAIL %s %s: %s at eip %08x (code %02x %02x %02x %02x), address %08x, while checking ", tally.family,
         tally.tier, TrapName(t.vector), t.eip, t.code[0], t.code[1], t.code[2], t.code[3], t.faultAddress);
  Printf(gCase.format, gCase.a, gCase.b, gCase.c);
  Print("; the rest of this group is skipped\n");
}

bool SameBytes(Tally& tally, const uint8_t* got, const uint8_t* want, uint32_t size, const char* format, int64_t a,
               int64_t b, int64_t c) {
  // Four bytes a step up to the first difference, then one.
  uint32_t i = 0;
  while (i + 4 <= size) {
    uint32_t a, b;
    memcpy(&a, got + i, 4);
    memcpy(&b, want + i, 4);
    if (a != b) break;
    i += 4;
  }
  while (i < size && got[i] == want[i]) ++i;
  if (tally.Expect(i == size)) return true;
  if (tally.Reporting()) {
    Printf("FAIL %s %s: ", tally.family, tally.tier);
    Printf(format, a, b, c);
    Printf(": byte %u of %u is %02x, want %02x\n", i, size, got[i], want[i]);
  }
  return false;
}

uint32_t PrintSummary() {
  uint32_t passed = 0, failed = 0;
  for (uint32_t i = 0; i < gTallyCount; ++i) {
    const Tally& t = gTallies[i];
    Printf("  [%s %s] passed %u, failed %u, %u M ticks\n", t.family, t.tier, t.passed, t.failed,
           static_cast<uint32_t>(t.cycles / 1000000));
    passed += t.passed;
    failed += t.failed;
  }
  Printf("%u passed, %u failed\n", passed, failed);
  return failed;
}

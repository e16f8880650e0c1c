// The test image: sets up the machine, runs every kernel family at every tier the
// processor has, then the shipped DLLs that GRUB loaded as modules, and ends with the
// closing line "N passed, N failed".
#include "common/cpu_features.h"
#include "tests/baremetal/checks.h"
#include "tests/baremetal/dll_checks.h"
#include "tests/baremetal/guarded_bytes.h"
#include "tests/baremetal/kernel_checks.h"
#include "tests/baremetal/machine.h"
#include "tests/baremetal/multiboot.h"
#include "tests/baremetal/runtime.h"

namespace {

bool HasWord(const char* text, const char* word) {
  const size_t n = strlen(word);
  for (const char* p = text; *p != 0; ++p) {
    if ((p == text || p[-1] == ' ') && StartsWith(p, word) && (p[n] == 0 || p[n] == ' ')) return true;
  }
  return false;
}

void PrintFeatures(const CpuFeatures& f) {
  Printf("features:%s%s%s%s%s%s%s%s%s%s%s%s%s (tier %s)\n", f.sse2 ? " sse2" : "", f.ssse3 ? " ssse3" : "",
         f.sse41 ? " sse4.1" : "", f.pclmul ? " pclmulqdq" : "", f.popcnt ? " popcnt" : "", f.avx ? " avx" : "",
         f.avx2 ? " avx2" : "", f.bmi1 ? " bmi1" : "", f.bmi2 ? " bmi2" : "", f.avx512f ? " avx512f" : "",
         f.avx512bw ? " avx512bw" : "", f.avx512vl ? " avx512vl" : "", f.vpclmul ? " vpclmulqdq" : "",
         CpuLevelName(CpuLevelOf(f)));
}

// What a run may require of the processor model, by the word on the image's command
// line. Both sets have AVX-512 F/BW/VL; only the first has VPCLMULQDQ, so the CRCs fold
// 512 bits at a time on it and 128 bits at a time on the second, beside the same
// AVX-512BW pixel rows.
struct ProcessorRequirement {
  const char* word;
  bool (*met)(const CpuFeatures&);
};

constexpr ProcessorRequirement kProcessorRequirements[] = {
    {"require-avx512", [](const CpuFeatures& f) { return CpuLevelOf(f) == CpuLevel::Avx512; }},
    {"require-avx512-without-vpclmulqdq",
     [](const CpuFeatures& f) { return f.avx512f && f.avx512bw && f.avx512vl && f.pclmul && !f.vpclmul; }},
};

// The checks rely on not-present pages faulting and on a trap ending only the call it
// happened in: a guard page and page 0 are read inside recoverable calls, and the
// code after them must still run.
void CheckTheMachine() {
  Tally& t = NewTally("machine", "traps");
  GuardedBytes guarded(16);
  volatile const uint8_t* const reads[] = {guarded.EndingAtGuard(0), guarded.StartingAtGuard() - 1,
                                           reinterpret_cast<const uint8_t*>(16)};
  for (volatile const uint8_t* p : reads) {
    const uint32_t trapped = Recoverable([p] { (void)*p; });
    EXPECT_SAME(t, trapped, 1 + 14, "reading %08x", reinterpret_cast<uint32_t>(p));
    EXPECT_SAME(t, LastTrap().faultAddress, reinterpret_cast<uint32_t>(p), "the fault address of %08x",
                reinterpret_cast<uint32_t>(p));
  }
  const uint32_t nested = Recoverable([] { Recoverable([] { __builtin_trap(); }); });
  EXPECT_SAME(t, nested, 0, "a trap in a nested call ends only that call");
  EXPECT_SAME(t, Recoverable([] {}), 0, "a call without a trap");
}

}  // namespace

extern "C" void ImageMain(uint32_t magic, const MultibootInfo* info) {
  Printf("test image: started at tick %u M\n", static_cast<uint32_t>(__builtin_ia32_rdtsc() / 1000000));
  if (magic != kMultibootBootMagic) {
    Printf("not started by a multiboot loader (magic %x)\n0 passed, 1 failed\n", magic);
    Shutdown();
  }
  InstallTraps();
  const uint32_t xcr0 = EnableVectorState();
  const uint32_t memoryBytes = (info->flags & 1) ? (info->memUpperKiB + 1024) * 1024 : 32u << 20;
  EnablePaging(memoryBytes);
  const char* commandLine = (info->flags & 4) ? reinterpret_cast<const char*>(info->commandLine) : "";
  Printf("memory %u MiB, xcr0 %x, command line \"%s\"\n", memoryBytes >> 20, xcr0, commandLine);
  const CpuFeatures& features = DetectedCpuFeatures();
  PrintFeatures(features);

  // A run names the processor it was meant for, and fails when the model offers
  // something else, rather than passing on other paths than it should reach.
  for (const ProcessorRequirement& r : kProcessorRequirements) {
    if (HasWord(commandLine, r.word)) NewTally("processor", r.word).Expect(r.met(features));
  }

  CheckTheMachine();
  RunCrcChecks();
  RunBitFieldChecks();
  RunPixelRowChecks();

  const MultibootModule* modules = (info->flags & 8) ? reinterpret_cast<const MultibootModule*>(info->modules) : nullptr;
  RunDllChecks(modules, modules ? info->moduleCount : 0);

  PrintSummary();
  Shutdown();
}

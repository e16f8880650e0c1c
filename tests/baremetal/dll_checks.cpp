// The shipped DLLs as GRUB hands them over (one module each, named by the text after
// the file on its module line). Every DLL of the golden listings is loaded and
// registered once and what it registered is counted against its listing; then checksums, plugin and rtaccess are loaded afresh under
// each vector state the processor offers (XCR0 with AVX-512 state, with AVX state,
// with SSE state only), so their own dispatch picks each of its wide tiers in turn,
// and their functions are checked against the reference paths built into the image.
//
// Which tier a DLL's dispatch picked is read off the DLL itself: after the checks one
// call into its widest kernel runs again with the vector state below the current one
// switched off. An instruction that needs the switched-off state traps; an EVEX
// instruction (first byte 0x62) trapping without AVX-512 state shows the AVX-512 path
// ran, a VEX one (0xC4, 0xC5) without AVX state the AVX path.
#include "tests/baremetal/dll_checks.h"

#include <initializer_list>

#include "checksums/kernels/crc_engines.h"
#include "plugin/kernels/bit_fields.h"
#include "rtaccess/kernels/pixel_rows_tiers.h"
#include "listed_declarations.h"
#include "tests/baremetal/dll_families.h"
#include "tests/baremetal/machine.h"

namespace {

// The DLLs whose functions are checked against the image's reference paths; every
// DLL of the golden listings is loaded and its registration counted.
struct Checked {
  const char* name;
  void (*check)(const LoadedPlugin&, Tally&);
  void (*probe)(const LoadedPlugin&);
};
constexpr Checked kChecked[] = {
    {"rtaccess.dll", CheckRtaccessDll, ProbeRtaccessDll},
    {"checksums.dll", CheckChecksumsDll, ProbeChecksumsDll},
    {"plugin.dll", CheckPluginDll, ProbePluginDll},
};

struct VectorState {
  uint32_t xcr0;
  const char* label;  // the tally's tier
};
constexpr VectorState kStates[] = {
    {kXcr0Avx512, "with AVX-512 state"},
    {kXcr0Avx, "with AVX state"},
    {kXcr0Sse, "with SSE state"},
};

// The module whose name (the last word of its module line, without a folder) is `name`.
const MultibootModule* FindModule(const MultibootModule* modules, uint32_t count, const char* name) {
  for (uint32_t i = 0; i < count; ++i) {
    const char* text = reinterpret_cast<const char*>(modules[i].string);
    const char* last = text;
    for (const char* p = text; *p != 0; ++p) {
      if (*p == ' ' || *p == '/') last = p + 1;
    }
    if (SameText(last, name)) return &modules[i];
  }
  return nullptr;
}

// The features the DLL's detection reports under `xcr0`: the AVX families count only
// where XCR0 has their state.
CpuFeatures FeaturesUnder(uint32_t xcr0) {
  CpuFeatures f = DetectedCpuFeatures();
  if ((xcr0 & 0x6) != 0x6) f.avx = f.avx2 = f.vpclmul = false;
  if ((xcr0 & 0xE6) != 0xE6) f.avx512f = f.avx512bw = f.avx512vl = false;
  return f;
}

// What the image's copy of the same dispatch picks under `features`, and the vector
// encoding that tier's code uses: "EVEX", "VEX", or kPlainCode for SSE and scalar code,
// which no XCR0 value stops.
constexpr const char* kPlainCode = "SSE or scalar";

struct Expected {
  const char* tier;
  const char* encoding;
};
Expected ExpectedTier(const char* dll, const CpuFeatures& f) {
  if (SameText(dll, "checksums.dll")) {
    const char* name = SelectCrcKernels(f).name;
    return {name, SameText(name, "vpclmul_avx512") ? "EVEX" : SameText(name, "vpclmul_avx2") ? "VEX" : kPlainCode};
  }
  if (SameText(dll, "plugin.dll")) {
    const char* name = bitfield::SelectBitFieldKernels(f).name;
    return {name, SameText(name, "avx2") ? "VEX" : kPlainCode};
  }
  const PixelRowKernels rows = SelectPixelRowKernels(f);
  if (rows.combineForward[1] == kCombineForwardAvx512[1]) return {"avx512", "EVEX"};
  if (rows.combineForward[1] == kCombineForwardAvx2[1]) return {"avx2", "VEX"};
  return {"sse2", kPlainCode};
}

const char* EncodingOf(const uint8_t* code) {
  if (code[0] == 0x62) return "EVEX";
  if (code[0] == 0xC4 || code[0] == 0xC5) return "VEX";
  return "other";
}

// Runs the probe with each vector state below `xcr0` switched off in turn; the
// encoding of the first instruction that traps, kPlainCode if none did.
const char* ProbeEncoding(const LoadedPlugin& dll, const Checked& s, uint32_t xcr0, Tally& t) {
  const char* found = kPlainCode;
  for (uint32_t lower : {kXcr0Avx, kXcr0Sse}) {
    if ((xcr0 & lower) != lower || xcr0 == lower) continue;
    WriteXcr0(lower);
    const uint32_t trapped = Recoverable([&] { s.probe(dll); });
    WriteXcr0(xcr0);
    if (trapped == 0) continue;
    const TrapRecord& trap = LastTrap();
    const bool inside = dll.image.Contains(trap.eip);
    found = trap.vector == 6 && inside ? EncodingOf(trap.code) : "a fault";
    Printf("  %s: with XCR0 %x the call traps (%s) at %s+%x: %02x %02x %02x %02x\n", s.name, lower,
           TrapName(trap.vector), inside ? s.name : "outside", inside ? trap.eip - reinterpret_cast<uint32_t>(dll.image.base) : trap.eip,
           trap.code[0], trap.code[1], trap.code[2], trap.code[3]);
    t.Expect(inside && trap.vector == 6);
    break;
  }
  return found;
}

bool Load(const MultibootModule* modules, uint32_t count, const char* name, LoadedPlugin& out, Tally& t) {
  const MultibootModule* m = FindModule(modules, count, name);
  if (!t.Expect(m != nullptr)) {
    Printf("FAIL %s %s: no module %s\n", t.family, t.tier, name);
    return false;
  }
  const char* error = nullptr;
  if (!t.Expect(LoadPlugin(name, reinterpret_cast<const uint8_t*>(m->start), m->end - m->start, out, error))) {
    Printf("FAIL %s %s: %s: %s\n", t.family, t.tier, name, error);
    return false;
  }
  return true;
}

}  // namespace

uint32_t ListedFunction(const LoadedPlugin& dll, const char* className, const char* name, uint32_t parameters) {
  for (const ListedMethod& m : kListedMethods) {
    if (SameText(m.file, dll.name) && SameText(m.owner, className ? className : "") && SameText(m.name, name) &&
        m.parameters == parameters) {
      return RegisteredFunction(dll, className, m.declaration);
    }
  }
  return 0;
}

uint32_t Need(Tally& t, const LoadedPlugin& dll, const char* className, const char* name, uint32_t parameters) {
  const uint32_t fn = ListedFunction(dll, className, name, parameters);
  if (!t.Expect(fn != 0)) {
    Printf("FAIL %s %s: not listed or not registered: %s%s%s with %u parameters\n", t.family, t.tier,
           className ? className : "", className ? "." : "", name, parameters);
  }
  return fn;
}

void RunDllChecks(const MultibootModule* modules, uint32_t count) {
  Printf("modules: %u\n", count);
  // Registration of every DLL: the interface version and how many records of each kind.
  Tally& registration = NewTally("dll", "registration");
  for (const ListedDll& listed : kListedDlls) {
    auto* dll = static_cast<LoadedPlugin*>(TakeMemory(sizeof(LoadedPlugin)));
    RunChecks(registration, [&] {
      NoteCase("loading and registering a DLL");
      if (!Load(modules, count, listed.file, *dll, registration)) return;
      Printf("  %s: version %d, %u global methods, %u classes, %u extensions\n", listed.file, dll->version,
             dll->globalMethods, dll->classes, dll->extensions);
      EXPECT_SAME(registration, dll->version, listed.interfaceVersion, "%s version", listed.file);
      EXPECT_SAME(registration, dll->globalMethods, listed.globalMethods, "%s global methods", listed.file);
      EXPECT_SAME(registration, dll->classes, listed.classes, "%s classes", listed.file);
      EXPECT_SAME(registration, dll->extensions, listed.extensions, "%s class extensions", listed.file);
    });
  }

  const uint32_t widest = ReadXcr0();
  for (const VectorState& state : kStates) {
    if ((widest & state.xcr0) != state.xcr0) continue;
    WriteXcr0(state.xcr0);
    for (const Checked& s : kChecked) {
      Tally& t = NewTally(s.name, state.label);
      auto* dll = static_cast<LoadedPlugin*>(TakeMemory(sizeof(LoadedPlugin)));
      RunChecks(t, [&] {
        NoteCase("loading and registering the DLL");
        if (!Load(modules, count, s.name, *dll, t)) return;
        s.check(*dll, t);
        const Expected e = ExpectedTier(s.name, FeaturesUnder(state.xcr0));
        NoteCase("finding the DLL's tier");
        const char* encoding = ProbeEncoding(*dll, s, state.xcr0, t);
        Printf("  %s %s: the same rules pick %s (%s code); the DLL ran %s code\n", s.name, state.label, e.tier,
               e.encoding, encoding);
        if (!t.Expect(SameText(encoding, e.encoding))) {
          Printf("FAIL %s %s: the DLL's tier does not use %s code\n", s.name, state.label, e.encoding);
        }
      });
    }
    // Only the widest state remains for whatever runs after.
    WriteXcr0(widest);
  }
}

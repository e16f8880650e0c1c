#include "tests/baremetal/machine.h"

#include <cpuid.h>

#include <initializer_list>

#include "tests/baremetal/runtime.h"

namespace {

uint32_t ReadCr0() {
  uint32_t v;
  __asm__ volatile("mov %%cr0, %0" : "=r"(v));
  return v;
}
void WriteCr0(uint32_t v) { __asm__ volatile("mov %0, %%cr0" : : "r"(v) : "memory"); }
uint32_t ReadCr4() {
  uint32_t v;
  __asm__ volatile("mov %%cr4, %0" : "=r"(v));
  return v;
}
void WriteCr4(uint32_t v) { __asm__ volatile("mov %0, %%cr4" : : "r"(v) : "memory"); }

constexpr uint32_t kCr0Mp = 1u << 1, kCr0Em = 1u << 2, kCr0Ts = 1u << 3, kCr0Ne = 1u << 5, kCr0Wp = 1u << 16,
                   kCr0Pg = 1u << 31;
constexpr uint32_t kCr4Osfxsr = 1u << 9, kCr4Osxmmexcpt = 1u << 10, kCr4Osxsave = 1u << 18;

}  // namespace

uint32_t ReadXcr0() {
  uint32_t eax, edx;
  __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
  return eax;
}

void WriteXcr0(uint32_t value) { __asm__ volatile("xsetbv" : : "a"(value), "d"(0), "c"(0) : "memory"); }

uint32_t EnableVectorState() {
  WriteCr0((ReadCr0() & ~(kCr0Em | kCr0Ts)) | kCr0Mp | kCr0Ne);
  const uint16_t controlWord = 0x27F;
  __asm__ volatile("fninit\n\tfldcw %0" : : "m"(controlWord));
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return 0;
  if (!(edx & bit_FXSAVE) || !(edx & bit_SSE)) return 0;
  WriteCr4(ReadCr4() | kCr4Osfxsr | kCr4Osxmmexcpt);
  if (!(ecx & bit_XSAVE)) return 0;
  WriteCr4(ReadCr4() | kCr4Osxsave);
  // XCR0 may hold only what cpuid leaf 0xD says the CPU supports.
  __cpuid_count(0xD, 0, eax, ebx, ecx, edx);
  const uint32_t supported = eax;
  uint32_t xcr0 = kXcr0Sse;
  for (uint32_t wanted : {kXcr0Avx, kXcr0Avx512}) {
    if ((supported & wanted) == wanted) xcr0 = wanted;
  }
  WriteXcr0(xcr0);
  return xcr0;
}

// ---- traps

extern "C" const uint32_t kTrapEntries[32];
extern "C" [[noreturn]] void ResumeAfterTrap(uint32_t vector);
extern "C" bool TrapIsRecoverable();

namespace {

struct IdtGate {
  uint16_t offsetLow, selector;
  uint8_t zero, type;
  uint16_t offsetHigh;
};
static_assert(sizeof(IdtGate) == 8);

alignas(8) IdtGate gIdt[32];
TrapRecord gLastTrap;

// As the entry stubs leave the stack: pusha's registers, then vector and error code,
// then what the CPU pushed.
struct TrapFrame {
  uint32_t edi, esi, ebp, esp, ebx, edx, ecx, eax;
  uint32_t vector, errorCode;
  uint32_t eip, cs, eflags;
};

}  // namespace

void InstallTraps() {
  for (int v = 0; v < 32; ++v) {
    const uint32_t entry = kTrapEntries[v];
    gIdt[v] = {static_cast<uint16_t>(entry), 0x08, 0, 0x8E, static_cast<uint16_t>(entry >> 16)};
  }
  struct __attribute__((packed)) {
    uint16_t limit;
    uint32_t base;
  } pointer = {sizeof(gIdt) - 1, reinterpret_cast<uint32_t>(gIdt)};
  __asm__ volatile("lidt %0" : : "m"(pointer));
}

const TrapRecord& LastTrap() { return gLastTrap; }

const char* TrapName(uint32_t vector) {
  switch (vector) {
    case 0: return "divide error";
    case 6: return "invalid opcode";
    case 7: return "device not available";
    case 13: return "general protection";
    case 14: return "page fault";
    case 17: return "alignment check";
    case 19: return "SIMD floating-point";
    default: return "trap";
  }
}

namespace {
uint32_t* gPageTables = nullptr;  // one entry per 4 KiB page, identity-mapped
uint32_t gMappedBytes = 0;
}  // namespace

extern "C" void HandleTrap(TrapFrame* frame) {
  uint32_t cr2;
  __asm__ volatile("mov %%cr2, %0" : "=r"(cr2));
  gLastTrap = {frame->vector, frame->errorCode, frame->eip, cr2, {}};
  const bool codeReadable = frame->eip + 4 <= gMappedBytes &&
                            (gPageTables == nullptr || (gPageTables[frame->eip >> 12] & 1));
  if (codeReadable) memcpy(gLastTrap.code, reinterpret_cast<const void*>(frame->eip), 4);
  if (TrapIsRecoverable()) ResumeAfterTrap(frame->vector);
  Printf("unexpected %s (vector %u, error %x) at eip %08x, cr2 %08x\n", TrapName(frame->vector), frame->vector,
         frame->errorCode, frame->eip, cr2);
  Print("0 passed, 1 failed\n");
  Shutdown();
}

// ---- paging

void EnablePaging(uint32_t bytes) {
  const uint32_t pages = bytes >> 12;
  const uint32_t directoryEntries = (pages + 1023) / 1024;
  auto* directory = static_cast<uint32_t*>(TakeMemory(4096, 4096));
  gPageTables = static_cast<uint32_t*>(TakeMemory(directoryEntries * 4096, 4096));
  for (uint32_t p = 0; p < pages; ++p) gPageTables[p] = (p << 12) | 0x3;  // present, writable
  // Page 0 stays out, so a null pointer faults.
  gPageTables[0] = 0;
  for (uint32_t d = 0; d < directoryEntries; ++d) {
    directory[d] = reinterpret_cast<uint32_t>(gPageTables + d * 1024) | 0x3;
  }
  gMappedBytes = pages << 12;
  __asm__ volatile("mov %0, %%cr3" : : "r"(directory) : "memory");
  WriteCr0(ReadCr0() | kCr0Pg | kCr0Wp);
}

void SetPagePresent(const void* address, bool present) {
  const uint32_t page = reinterpret_cast<uint32_t>(address) >> 12;
  gPageTables[page] = (page << 12) | (present ? 0x3 : 0x2);
  __asm__ volatile("invlpg (%0)" : : "r"(address) : "memory");
}

// The processor as the test image sets it up: vector state switched on, traps caught,
// memory identity-mapped through 4 KiB pages so single pages can be made inaccessible.
#pragma once

#include <cstdint>
#include <type_traits>

// XCR0 values: x87 + SSE; + AVX; + the AVX-512 opmask and upper ZMM state.
constexpr uint32_t kXcr0Sse = 0x03;
constexpr uint32_t kXcr0Avx = 0x07;
constexpr uint32_t kXcr0Avx512 = 0xE7;

// x87 (CR0.MP/NE, no emulation), SSE with its exceptions (CR4.OSFXSR/OSXMMEXCPT),
// XSAVE (CR4.OSXSAVE) and XCR0 = the widest of the values above the CPU supports.
// Sets the x87 control word to 0x27F, as 32-bit Windows runs its programs. Returns
// the XCR0 set.
uint32_t EnableVectorState();
uint32_t ReadXcr0();
void WriteXcr0(uint32_t value);

// Installs the trap handlers for vectors 0..31.
void InstallTraps();

// Identity-maps the first `bytes` of memory with 4 KiB pages and turns paging on.
void EnablePaging(uint32_t bytes);
// Makes the page holding `address` present or not (a not-present page faults on any
// access, which tells a read or write past a buffer).
void SetPagePresent(const void* address, bool present);

// What the last trap inside a RecoverableCall was.
struct TrapRecord {
  uint32_t vector;
  uint32_t errorCode;
  uint32_t eip;
  uint32_t faultAddress;  // CR2, for page faults
  uint8_t code[4];        // the bytes at eip (when the page is readable)
};
const TrapRecord& LastTrap();
const char* TrapName(uint32_t vector);

extern "C" {
// Runs fn(arg); 0 when it returns, 1 + vector when a trap ended it (LastTrap() says
// more). The trap abandons whatever fn was doing; fn's callers must not rely on it.
// Calls may nest; a trap ends the innermost.
uint32_t RecoverableCall(void (*fn)(void*), void* arg);
// Calls fn with `count` 32-bit arguments (C calling convention) and the stack pointer
// `misalign` bytes below a 16-byte boundary; returns EAX.
uint32_t CallForeign(uintptr_t fn, const uint32_t* args, uint32_t count, uint32_t misalign);
}

// RecoverableCall for any callable.
template <class F>
uint32_t Recoverable(F&& f) {
  using Body = std::remove_reference_t<F>;
  return RecoverableCall([](void* p) { (*static_cast<Body*>(p))(); }, &f);
}

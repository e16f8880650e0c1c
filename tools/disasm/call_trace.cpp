// Runs kernel functions once each, single-stepping them with the processor's trap flag,
// and prints the address of every instruction they ran: the path one call of a given
// size takes, for call_speed.py to hand to llvm-mca.
//
// The x86_64 build links every kernel library whole and calls into itself; the i386
// build (host32) loads a shipped DLL with the stand-in host's loader and calls into
// it, so that the path is the DLL's own code. Nothing is called through a kernel table:
// each call names its function by address.
//
// Usage: call_trace [DLL [SKIPS]] < CALLS
//   Each line of CALLS is one call: ADDRESS ARG... (ADDRESS in hex: in this program
//   (x86_64, linked without PIE), or relative to the DLL's image base). Arguments, one
//   or two words each:
//     src:N    N random bytes        zeros:N   N zero bytes      dst:N   N bytes of 0x5A
//     int:V    one word (decimal or 0x hex, may be negative)
//     u64:V    a 64-bit value (two words on i386, low first)
//     sym:A    an address in the code's image (as ADDRESS)
//   Buffers start on a 64-byte boundary, each in its own pages.
// SKIPS (i386) is a file of lines `ADDRESS NEXT` (hex, relative to the image base): an
// instruction this processor (or the emulator standing in for it) refuses is stepped
// over to NEXT instead, its result left undone. The kernels' branches depend on sizes
// and addresses, not on vector data, so the path stays that of a processor that has the
// instruction; the searches of the bit fields, which do branch on data, have no tier
// beyond AVX2.
// For each call it prints `call K`, then one hex address per instruction run between
// turning the trap flag on and off (the caller's few instructions included; addresses
// inside a DLL relative to its image base), then `end`.
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#if defined(__i386__)
#include "host/pe_loader.h"
#endif

namespace {

using Word = uintptr_t;
constexpr size_t kMaxSteps = 1 << 22;
uintptr_t gSteps[kMaxSteps];
volatile size_t gStepCount = 0;

#if defined(__x86_64__)
constexpr int kIp = REG_RIP;
#else
constexpr int kIp = REG_EIP;
#endif

void Record(uintptr_t ip) {
  const size_t k = gStepCount;
  if (k < kMaxSteps) {
    gSteps[k] = ip;
    gStepCount = k + 1;
  }
}

// The trap after each instruction reports the next one, which is recorded before it runs.
void OnTrap(int, siginfo_t*, void* context) {
  Record(static_cast<uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[kIp]));
}

uintptr_t gBase = 0;
std::unordered_map<uintptr_t, uintptr_t> gSkips;  // refused instruction -> the next one

void OnRefused(int, siginfo_t*, void* context) {
  auto& ip = static_cast<ucontext_t*>(context)->uc_mcontext.gregs[kIp];
  const auto next = gSkips.find(static_cast<uintptr_t>(ip) - gBase);
  if (next == gSkips.end()) {
    static const char kMessage[] = "call_trace: an instruction refused, not in SKIPS\n";
    (void)!write(2, kMessage, sizeof(kMessage) - 1);
    _exit(3);
  }
  ip = static_cast<decltype(+ip)>(gBase + next->second);
  Record(static_cast<uintptr_t>(ip));
}

// The arguments are words; a function reads as many as it has parameters (both
// conventions leave unused ones alone: cdecl on the stack, SysV in registers).
#if defined(__x86_64__)
constexpr size_t kWords = 6;
using Callee = uint64_t (*)(Word, Word, Word, Word, Word, Word);
#else
constexpr size_t kWords = 12;
using Callee = uint64_t (*)(Word, Word, Word, Word, Word, Word, Word, Word, Word, Word, Word, Word);
#endif

[[gnu::noinline]] uint64_t Traced(uintptr_t address, const Word* w) {
  const auto f = reinterpret_cast<Callee>(address);
#if defined(__x86_64__)
  asm volatile("pushfq; orq $0x100, (%%rsp); popfq" ::: "memory", "cc");
  const uint64_t r = f(w[0], w[1], w[2], w[3], w[4], w[5]);
  asm volatile("pushfq; andq $~0x100, (%%rsp); popfq" ::: "memory", "cc");
#else
  asm volatile("pushfl; orl $0x100, (%%esp); popfl" ::: "memory", "cc");
  const uint64_t r = f(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11]);
  asm volatile("pushfl; andl $~0x100, (%%esp); popfl" ::: "memory", "cc");
#endif
  return r;
}

uint8_t* Buffer(size_t n, int fill, std::mt19937& rng) {
  const size_t size = (n + 64 + 4095) & ~size_t{4095};
  void* m = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) std::abort();
  auto* p = static_cast<uint8_t*>(m);
  for (size_t i = 0; i < size; ++i) p[i] = fill >= 0 ? static_cast<uint8_t>(fill) : static_cast<uint8_t>(rng());
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  uintptr_t base = 0;
#if defined(__i386__)
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: call_trace DLL [SKIPS] < CALLS\n");
    return 2;
  }
  if (argc == 3) {
    std::ifstream skips(argv[2]);
    std::string at, next;
    while (skips >> at >> next) gSkips[std::stoul(at, nullptr, 16)] = std::stoul(next, nullptr, 16);
  }
  std::string error;
  const auto dll = host::LoadPluginDll(argv[1], error);
  if (!dll) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  base = reinterpret_cast<uintptr_t>(dll->base());
  gBase = base;
#else
  (void)argv;
  if (argc != 1) {
    std::fprintf(stderr, "usage: call_trace < CALLS\n");
    return 2;
  }
#endif
  struct sigaction sa = {};
  sa.sa_sigaction = OnTrap;
  sa.sa_flags = SA_SIGINFO;
  sigaction(SIGTRAP, &sa, nullptr);
  sa.sa_sigaction = OnRefused;
  sigaction(SIGILL, &sa, nullptr);

  std::mt19937 rng(1);
  std::string line;
  for (int call = 0; std::getline(std::cin, line); ++call) {
    std::istringstream in(line);
    std::string token;
    in >> token;
    const uintptr_t address = base + static_cast<uintptr_t>(std::stoull(token, nullptr, 16));
    std::vector<Word> words;
    while (in >> token) {
      const size_t colon = token.find(':');
      const std::string kind = token.substr(0, colon), value = token.substr(colon + 1);
      if (kind == "src" || kind == "zeros" || kind == "dst") {
        const int fill = kind == "src" ? -1 : kind == "zeros" ? 0 : 0x5A;
        words.push_back(reinterpret_cast<Word>(Buffer(std::stoull(value), fill, rng)));
      } else if (kind == "int") {
        words.push_back(static_cast<Word>(std::stoll(value, nullptr, 0)));
      } else if (kind == "u64") {
        const uint64_t v = std::stoull(value, nullptr, 0);
        words.push_back(static_cast<Word>(v));
        if (sizeof(Word) == 4) words.push_back(static_cast<Word>(v >> 32));
      } else if (kind == "sym") {
        words.push_back(base + static_cast<Word>(std::stoull(value, nullptr, 16)));
      } else {
        std::fprintf(stderr, "unknown argument %s\n", token.c_str());
        return 2;
      }
    }
    words.resize(kWords, 0);
    gStepCount = 0;
    Traced(address, words.data());
    std::printf("call %d\n", call);
    for (size_t i = 0; i < gStepCount; ++i) std::printf("%lx\n", static_cast<unsigned long>(gSteps[i] - base));
    std::printf("end\n");
  }
  return 0;
}

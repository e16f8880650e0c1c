// A DLL built only for tests of the stand-in host: it reports the x87 control word a
// Windows caller guarantees and the stack alignment it gets, and passes Doubles and
// Booleans through.
#include <cstdint>

#include "frame/plugin.h"

const int32_t kPluginInterfaceVersion = 5;

namespace {

int32_t FpuControlWord() {
  uint16_t cw;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  return cw;
}

double Scale(double x, int32_t by) { return x * by; }

int32_t BoolBits(int32_t b) { return b; }

// The stack pointer at the call, modulo 16 (the return address sits just below it).
__attribute__((naked)) int32_t StackOffset() {
  __asm__(
      "leal 4(%esp), %eax\n\t"
      "andl $15, %eax\n\t"
      "ret");
}

// What code built for a caller that keeps 16-byte alignment does with a vector: it
// stores it to a stack slot it believes aligned. Faults unless called at offset 0.
__attribute__((naked)) int32_t SpillsAsIfAligned() {
  __asm__(
      "subl $12, %esp\n\t"
      "movaps %xmm0, (%esp)\n\t"
      "addl $12, %esp\n\t"
      "xorl %eax, %eax\n\t"
      "ret");
}

MethodDefinition methods[] = {
    {PLUG_FN(FpuControlWord), nullptr, "FpuControlWord() as Integer"},
    {PLUG_FN(Scale), nullptr, "Scale(x as Double, by as Integer) as Double"},
    {PLUG_FN(BoolBits), nullptr, "BoolBits(b as Boolean) as Integer"},
    {PLUG_FN(StackOffset), nullptr, "StackOffset() as Integer"},
    {PLUG_FN(SpillsAsIfAligned), nullptr, "SpillsAsIfAligned() as Integer"},
};

}  // namespace

void RegisterPluginRecords() { RegisterMethods(methods); }

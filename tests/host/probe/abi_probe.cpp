// A DLL built only for tests of the stand-in host: it reports the x87 control word a
// Windows caller guarantees and passes Doubles and Booleans through.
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

MethodDefinition methods[] = {
    {PLUG_FN(FpuControlWord), nullptr, "FpuControlWord() as Integer"},
    {PLUG_FN(Scale), nullptr, "Scale(x as Double, by as Integer) as Double"},
    {PLUG_FN(BoolBits), nullptr, "BoolBits(b as Boolean) as Integer"},
};

}  // namespace

void RegisterPluginRecords() { RegisterMethods(methods); }

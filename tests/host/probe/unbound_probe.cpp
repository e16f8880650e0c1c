// A DLL built only for tests of the stand-in host's loader: it imports functions the
// host has no stand-ins for.
#include <cstdint>

#include "frame/plugin.h"

const int32_t kPluginInterfaceVersion = 5;

extern "C" __declspec(dllimport) void __stdcall Sleep(unsigned long);
extern "C" __declspec(dllimport) int __cdecl rand();

namespace {

int32_t Unbound(int32_t x) {
  Sleep(0);
  return x + rand();
}

MethodDefinition methods[] = {
    {PLUG_FN(Unbound), nullptr, "Unbound(x as Integer) as Integer"},
};

}  // namespace

void RegisterPluginRecords() { RegisterMethods(methods); }

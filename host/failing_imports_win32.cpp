// Failures on demand of the real user32.dll (plughost.exe). The system binds a
// plug-in's imports to the real functions; those of them that can fail (host/failures.h)
// are routed through a thunk each by rewriting the plug-in's import address table
// once it is loaded. A thunk asks the current host's failure switch first, answering
// the failure without calling Windows when it says so, and otherwise calls the real
// function with the same arguments. So --fail counts and fails the same calls under
// either loader; the host entries are the runner's own on both.
#include <windows.h>

#include <cstdint>
#include <utility>

#include "host/failing_imports_win32.h"
#include "host/host.h"

namespace host {
namespace {

// The real functions, by call; the same for every plug-in.
uintptr_t gReal[static_cast<int>(FailingCall::Count)];

template <size_t>
using Word = uint32_t;

// Every function routed here returns a 32-bit value and takes 32-bit words, and is
// stdcall: each thunk has the real one's number of words, so it pops what it is given.
template <FailingCall kCall, class... Words>
uint32_t WINAPI Thunk(Words... words) {
  Host* h = Host::Current();
  if (h != nullptr && h->failures().Fails(kCall, __builtin_return_address(0))) return 0;
  using Real = uint32_t(WINAPI*)(Words...);
  return reinterpret_cast<Real>(gReal[static_cast<int>(kCall)])(words...);
}

template <FailingCall kCall, size_t... I>
uintptr_t ThunkOf(std::index_sequence<I...>) {
  return reinterpret_cast<uintptr_t>(&Thunk<kCall, Word<I>...>);
}

struct Route {
  FailingCall call;
  uintptr_t thunk;
};

const Route kRoutes[] = {
#define HOST_FAILING_CALL_ROUTE(name, where, words, answer) \
  {FailingCall::name, ThunkOf<FailingCall::name>(std::make_index_sequence<words>())},
    HOST_FAILING_CALLS(HOST_FAILING_CALL_ROUTE)
#undef HOST_FAILING_CALL_ROUTE
};

bool IsUser32(const std::string& dll) { return lstrcmpiA(dll.c_str(), "user32.dll") == 0; }

}  // namespace

void RouteFailingImports(uint8_t* base, const pe::Image& image) {
  for (const pe::Import& im : image.imports) {
    if (!IsUser32(im.dll)) continue;
    for (const Route& r : kRoutes) {
      const FailingCallInfo& info = InfoOf(r.call);
      if (info.source != FailingCallSource::User32 || im.name != info.name) continue;
      auto* slot = reinterpret_cast<uintptr_t*>(base + im.iatRva);
      DWORD was = 0;
      if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &was)) break;
      gReal[static_cast<int>(r.call)] = *slot;
      *slot = r.thunk;
      VirtualProtect(slot, sizeof *slot, was, &was);
      break;
    }
  }
}

}  // namespace host

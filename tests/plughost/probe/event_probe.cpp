// A DLL built only for the plughost tests: a class whose methods raise events of every
// argument and result type, as user code's handlers see them through the runner.
// Bell: each method raises one event through the handler the host gives for it at
// that moment ("GetEventInstance", asked anew at every call), and returns what the
// handler answered, or a neutral value without a handler.
#include <type_traits>

#include "frame/host_entry.h"
#include "frame/plugin.h"

const int32_t kPluginInterfaceVersion = 5;

namespace {

extern EventDefinition bellEvents[];
template <class Result, class... Args>
Result RaiseBellEvent(HostObject* self, int index, Args... args) {
  void* handler = CallHost<Entry::GetEventInstance>(self, bellEvents[index].eventSlot);
  if (handler == nullptr) {
    if constexpr (std::is_void_v<Result>) {
      return;
    } else {
      return Result{};
    }
  }
  return reinterpret_cast<Result(__cdecl*)(HostObject*, Args...)>(handler)(self, args...);
}

int32_t BellAsk(HostObject* self, HostString* question, double weight, int32_t urgent) {
  return (RaiseBellEvent<int32_t>(self, 0, question, weight, urgent) & 0xFF) != 0 ? 1 : 0;
}
// The handler's answer carries a reference, which passes on to the caller.
HostObject* BellPick(HostObject* self, int32_t n, HostObject* offered) {
  return RaiseBellEvent<HostObject*>(self, 1, n, offered);
}
HostString* BellName(HostObject* self, int32_t n) { return RaiseBellEvent<HostString*>(self, 2, n); }
double BellMeasure(HostObject* self, double x) { return RaiseBellEvent<double>(self, 3, x); }
int32_t BellCount(HostObject* self, int32_t n) { return RaiseBellEvent<int32_t>(self, 4, n); }
void BellRing(HostObject* self, int32_t n) { RaiseBellEvent<void>(self, 5, n); }

MethodDefinition bellMethods[] = {
    {PLUG_FN(BellAsk), nullptr, "Ask(question as String, weight as Double, urgent as Boolean) as Boolean"},
    {PLUG_FN(BellPick), nullptr, "Pick(n as Integer, offered as Object) as Object"},
    {PLUG_FN(BellName), nullptr, "Name(n as Integer) as String"},
    {PLUG_FN(BellMeasure), nullptr, "Measure(x as Double) as Double"},
    {PLUG_FN(BellCount), nullptr, "Count(n as Integer) as Integer"},
    {PLUG_FN(BellRing), nullptr, "Ring(n as Integer)"},
};

EventDefinition bellEvents[] = {
    {"Asked (question as String, weight as Double, urgent as Boolean) as Boolean", 0},
    {"Picked (n as Integer, offered as Object) as Object", 0},
    {"Named (n as Integer) as String", 0},
    {"Measured (x as Double) as Double", 0},
    {"Counted (n as Integer) as Integer", 0},
    {"Rang (n as Integer)", 0},
};

ClassDefinition bellClass = {
    .version = 5,
    .name = "Bell",
    .dataSize = 4,
    .methods = bellMethods,
    .methodCount = CountOf(bellMethods),
    .events = bellEvents,
    .eventCount = CountOf(bellEvents),
};

}  // namespace

void RegisterPluginRecords() { RegisterPluginClass(&bellClass); }

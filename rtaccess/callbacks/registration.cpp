// The Callback class record: one Address property, sixteen methods naming one
// function, one Action event, four bytes of instance data and no destructor. It is
// the first record rtaccess hands the host.
#include "frame/plugin.h"
#include "rtaccess/callbacks/callback.h"
#include "rtaccess/registration.h"

namespace {

PropertyDefinition callbackProperties[] = {
    {0, "Address", "Integer", kPropertyFlagsNone, PLUG_FN(CallbackGetAddress), PLUG_FN(CallbackSetAddress)},
};

MethodDefinition callbackMethods[] = {
    {PLUG_FN(CallbackMethod), nullptr, "Func0() As Integer"},
    {PLUG_FN(CallbackMethod), nullptr, "Func1(p1 As Integer) As Integer"},
    {PLUG_FN(CallbackMethod), nullptr, "Func2(p1 As Integer, p2 As Integer) As Integer"},
    {PLUG_FN(CallbackMethod), nullptr, "Func3(p1 As Integer, p2 As Integer, p3 As Integer) As Integer"},
    {PLUG_FN(CallbackMethod), nullptr, "Func4(p1 As Integer, p2 As Integer, p3 As Integer, p4 As Integer) As Integer"},
    {PLUG_FN(CallbackMethod), nullptr,
     "Func5(p1 As Integer, p2 As Integer, p3 As Integer, p4 As Integer, p5 As Integer) As Integer"},
    {PLUG_FN(CallbackMethod), nullptr,
     "Func6(p1 As Integer, p2 As Integer, p3 As Integer, p4 As Integer, p5 As Integer, p6 As Integer) As Integer"},
    {PLUG_FN(CallbackMethod), nullptr,
     "Func7(p1 As Integer, p2 As Integer, p3 As Integer, p4 As Integer, p5 As Integer, p6 As Integer, "
     "p7 As Integer) As Integer"},
    {PLUG_FN(CallbackMethod), nullptr, "Sub0()"},
    {PLUG_FN(CallbackMethod), nullptr, "Sub1(p1 As Integer)"},
    {PLUG_FN(CallbackMethod), nullptr, "Sub2(p1 As Integer, p2 As Integer)"},
    {PLUG_FN(CallbackMethod), nullptr, "Sub3(p1 As Integer, p2 As Integer, p3 As Integer)"},
    {PLUG_FN(CallbackMethod), nullptr, "Sub4(p1 As Integer, p2 As Integer, p3 As Integer, p4 As Integer)"},
    {PLUG_FN(CallbackMethod), nullptr,
     "Sub5(p1 As Integer, p2 As Integer, p3 As Integer, p4 As Integer, p5 As Integer)"},
    {PLUG_FN(CallbackMethod), nullptr,
     "Sub6(p1 As Integer, p2 As Integer, p3 As Integer, p4 As Integer, p5 As Integer, p6 As Integer)"},
    {PLUG_FN(CallbackMethod), nullptr,
     "Sub7(p1 As Integer, p2 As Integer, p3 As Integer, p4 As Integer, p5 As Integer, p6 As Integer, "
     "p7 As Integer)"},
};

EventDefinition callbackEvents[] = {
    {"Action(p1 as integer, p2 as integer, p3 as integer, p4 as integer, p5 as integer, p6 as integer, "
     "p7 as integer) as integer",
     0},
};

ClassDefinition callbackClass = {
    .version = ClassDefinition::kLayoutVersion,
    .name = "Callback",
    .dataSize = sizeof(CallbackData),
    .constructor = PLUG_FN(CallbackConstructor),
    .properties = callbackProperties,
    .propertyCount = CountOf(callbackProperties),
    .methods = callbackMethods,
    .methodCount = CountOf(callbackMethods),
    .events = callbackEvents,
    .eventCount = CountOf(callbackEvents),
};
static_assert(sizeof(CallbackData) == 4);

}  // namespace

void RegisterCallbackClass() { RegisterPluginClass(&callbackClass); }

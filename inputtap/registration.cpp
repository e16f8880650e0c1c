// What the plug-in adds to the language, in the order the host receives it: the
// global methods, then the class Keystroke, then the class KeyManager with its events.
#include "frame/plugin.h"
#include "inputtap/methods.h"

const int32_t kPluginInterfaceVersion = 5;

namespace {

MethodDefinition globalMethods[] = {
    {PLUG_FN(KeyCodeLabel), nullptr, "KeyCodeLabel(keycode as integer) as string"},
    {PLUG_FN(ModifierState), nullptr, "ModifierState() as integer"},
};

// Read-only properties (flag bit 1).
PropertyDefinition keystrokeProperties[] = {
    {.name = "Count", .type = "Integer", .flags = kPropertyFlagsBit1, .getter = PLUG_FN(KeystrokeCount)},
    {.name = "StillDown", .type = "Boolean", .flags = kPropertyFlagsBit1, .getter = PLUG_FN(KeystrokeStillDown)},
    {.name = "KeyCode", .type = "Integer", .flags = kPropertyFlagsBit1, .getter = PLUG_FN(KeystrokeKeyCode)},
    {.name = "Label", .type = "String", .flags = kPropertyFlagsBit1, .getter = PLUG_FN(KeystrokeLabel)},
    {.name = "CommandKey", .type = "Boolean", .flags = kPropertyFlagsBit1, .getter = PLUG_FN(KeystrokeCommandKey)},
    {.name = "ControlKey", .type = "Boolean", .flags = kPropertyFlagsBit1, .getter = PLUG_FN(KeystrokeControlKey)},
    {.name = "OptionKey", .type = "Boolean", .flags = kPropertyFlagsBit1, .getter = PLUG_FN(KeystrokeOptionKey)},
    {.name = "ShiftKey", .type = "Boolean", .flags = kPropertyFlagsBit1, .getter = PLUG_FN(KeystrokeShiftKey)},
    {.name = "OnlyCommandKey", .type = "Boolean", .flags = kPropertyFlagsBit1,
     .getter = PLUG_FN(KeystrokeOnlyCommandKey)},
    {.name = "OnlyControlKey", .type = "Boolean", .flags = kPropertyFlagsBit1,
     .getter = PLUG_FN(KeystrokeOnlyControlKey)},
    {.name = "OnlyOptionKey", .type = "Boolean", .flags = kPropertyFlagsBit1,
     .getter = PLUG_FN(KeystrokeOnlyOptionKey)},
    {.name = "OnlyShiftKey", .type = "Boolean", .flags = kPropertyFlagsBit1, .getter = PLUG_FN(KeystrokeOnlyShiftKey)},
    {.name = "NoModifiers", .type = "Boolean", .flags = kPropertyFlagsBit1, .getter = PLUG_FN(KeystrokeNoModifiers)},
    {.name = "CharCode", .type = "Integer", .flags = kPropertyFlagsBit1, .getter = PLUG_FN(KeystrokeCharCode)},
    {.name = "Char", .type = "String", .flags = kPropertyFlagsBit1, .getter = PLUG_FN(KeystrokeChar)},
};

MethodDefinition keystrokeMethods[] = {
    {PLUG_FN(KeystrokeKey), nullptr, "Key(index as integer) as Keystroke"},
};

}  // namespace

ClassDefinition keystrokeClass = {
    .version = ClassDefinition::kLayoutVersion,
    .name = "Keystroke",
    .dataSize = sizeof(KeystrokeData),
    .constructor = PLUG_FN(KeystrokeConstructor),
    .destructor = PLUG_FN(KeystrokeDestructor),
    .properties = keystrokeProperties,
    .propertyCount = CountOf(keystrokeProperties),
    .methods = keystrokeMethods,
    .methodCount = CountOf(keystrokeMethods),
};

// In KeyManagerEvent order: the key manager finds its handlers by these positions.
EventDefinition keyManagerEvents[kKeyManagerEventCount] = {
    {"KeyDown (target as Object, key as Keystroke) as Boolean", 0},
    {"KeyUp (target as Object, key as Keystroke)", 0},
    {"FindWindow (handle as integer) as Object", 0},
};
static_assert(kKeyDownEvent == 0 && kKeyUpEvent == 1 && kFindWindowEvent == 2);

ClassDefinition keyManagerClass = {
    .version = ClassDefinition::kLayoutVersion,
    .name = "KeyManager",
    .dataSize = sizeof(KeyManagerData),
    .constructor = PLUG_FN(KeyManagerConstructor),
    .destructor = PLUG_FN(KeyManagerDestructor),
    .events = keyManagerEvents,
    .eventCount = CountOf(keyManagerEvents),
};

void RegisterPluginRecords() {
  UseWindowsServices();
  RegisterMethods(globalMethods);
  RegisterPluginClass(&keystrokeClass);
  RegisterPluginClass(&keyManagerClass);
}

// What the plug-in adds to the language, in the order the host receives it: the two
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
#define KEYSTROKE_PROPERTY(name, type, getter) {0, name, type, kPropertyFlagsBit1, PLUG_FN(getter), nullptr, 0, 0, 0, 0}
PropertyDefinition keystrokeProperties[] = {
    KEYSTROKE_PROPERTY("Count", "Integer", KeystrokeCount),
    KEYSTROKE_PROPERTY("StillDown", "Boolean", KeystrokeStillDown),
    KEYSTROKE_PROPERTY("KeyCode", "Integer", KeystrokeKeyCode),
    KEYSTROKE_PROPERTY("Label", "String", KeystrokeLabel),
    KEYSTROKE_PROPERTY("CommandKey", "Boolean", KeystrokeCommandKey),
    KEYSTROKE_PROPERTY("ControlKey", "Boolean", KeystrokeControlKey),
    KEYSTROKE_PROPERTY("OptionKey", "Boolean", KeystrokeOptionKey),
    KEYSTROKE_PROPERTY("ShiftKey", "Boolean", KeystrokeShiftKey),
    KEYSTROKE_PROPERTY("OnlyCommandKey", "Boolean", KeystrokeOnlyCommandKey),
    KEYSTROKE_PROPERTY("OnlyControlKey", "Boolean", KeystrokeOnlyControlKey),
    KEYSTROKE_PROPERTY("OnlyOptionKey", "Boolean", KeystrokeOnlyOptionKey),
    KEYSTROKE_PROPERTY("OnlyShiftKey", "Boolean", KeystrokeOnlyShiftKey),
    KEYSTROKE_PROPERTY("NoModifiers", "Boolean", KeystrokeNoModifiers),
    KEYSTROKE_PROPERTY("CharCode", "Integer", KeystrokeCharCode),
    KEYSTROKE_PROPERTY("Char", "String", KeystrokeChar),
};
#undef KEYSTROKE_PROPERTY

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

static_assert(sizeof(KeystrokeData) == 32 && sizeof(KeyManagerData) == 16);

void RegisterPluginRecords() {
  UseWindowsServices();
  RegisterMethods(globalMethods);
  RegisterPluginClass(&keystrokeClass);
  RegisterPluginClass(&keyManagerClass);
}

// The method layer of the keyboard manager: the functions the registration table
// names, the class records they find their data through, and the Windows services
// the tracker runs on.
#pragma once

#include <cstdint>

#include "frame/host_layout.h"
#include "frame/records.h"
#include "inputtap/kernels/records.h"

// The KeyManager's events, in the order it registers them.
enum KeyManagerEvent : int { kKeyDownEvent, kKeyUpEvent, kFindWindowEvent, kKeyManagerEventCount };

// Registration records (registration.cpp); the host writes dataOffset and eventSlot.
extern ClassDefinition keystrokeClass;
extern ClassDefinition keyManagerClass;
extern EventDefinition keyManagerEvents[kKeyManagerEventCount];

// win_hooks.cpp: points the tracker at the Windows calls.
void UseWindowsServices();

// labels.cpp
HostString* KeyCodeLabel(int32_t keycode);
int32_t ModifierState();

// keystroke.cpp
KeystrokeData* KeystrokeRecord(HostObject* self);
// A new tracked Keystroke through "PluginNewInstance", its record initialised; null
// if the host made none.
KeystrokeData* NewKeystroke();
void KeystrokeConstructor(HostObject* self);
void KeystrokeDestructor(HostObject* self);
int32_t KeystrokeCount(HostObject* self);
int32_t KeystrokeStillDown(HostObject* self);
int32_t KeystrokeKeyCode(HostObject* self);
HostString* KeystrokeLabel(HostObject* self);
int32_t KeystrokeCommandKey(HostObject* self);
int32_t KeystrokeControlKey(HostObject* self);
int32_t KeystrokeOptionKey(HostObject* self);
int32_t KeystrokeShiftKey(HostObject* self);
int32_t KeystrokeOnlyCommandKey(HostObject* self);
int32_t KeystrokeOnlyControlKey(HostObject* self);
int32_t KeystrokeOnlyOptionKey(HostObject* self);
int32_t KeystrokeOnlyShiftKey(HostObject* self);
int32_t KeystrokeNoModifiers(HostObject* self);
int32_t KeystrokeCharCode(HostObject* self);
HostString* KeystrokeChar(HostObject* self);
HostObject* KeystrokeKey(HostObject* self, int32_t index);

// key_manager.cpp
void KeyManagerConstructor(HostObject* self);
void KeyManagerDestructor(HostObject* self);

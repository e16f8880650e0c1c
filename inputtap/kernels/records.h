// The records the keyboard tracker works on: one per Keystroke object, one per
// KeyManager object. Both are the plug-in data of their host classes, so their layout
// is fixed on the 32-bit target; host objects appear here only as opaque references.
#pragma once

#include <cstddef>
#include <cstdint>

using ObjectRef = void*;     // a host object; counted through the tracker's services
using WindowHandle = void*;  // a window of the desktop
using HookHandle = void*;    // an installed hook, null when absent

// The functions through which the host runs user code's event handlers (C calling
// convention, manager object first). Only the low byte of KeyDown's result counts.
using KeyDownHandler = uint32_t (*)(ObjectRef manager, ObjectRef target, ObjectRef key);
using KeyUpHandler = void (*)(ObjectRef manager, ObjectRef target, ObjectRef key);
// Returns an object reference the caller owns, or null.
using FindWindowHandler = ObjectRef (*)(ObjectRef manager, intptr_t window);

struct KeystrokeData {
  ObjectRef self;            // the Keystroke object holding this record (not counted)
  KeystrokeData* nextHeld;   // next older held keystroke; null when last or released
  ObjectRef target;          // counted: the object whose KeyDown accepted this key
  KeystrokeData* previous;   // counted (its self): the head of the held list at the press
  uint16_t downSequence;     // event number of the press
  uint16_t upSequence;       // event number of the release; 0 while held
  uint16_t chordCount;       // cached Count; 0 = not computed yet
  uint8_t charCode;          // character produced, 0 = none
  uint8_t modifiers;         // high byte of the modifier state at the press
  uint16_t keyCode;          // see key_codes.h
  uint32_t virtualKey;       // the Windows virtual-key code as the hook received it
};

struct KeyManagerData {
  ObjectRef self;
  KeyDownHandler keyDownHandler;  // each null when user code does not handle the event
  KeyUpHandler keyUpHandler;
  FindWindowHandler findWindowHandler;
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(KeystrokeData) == 32);
static_assert(offsetof(KeystrokeData, nextHeld) == 4);
static_assert(offsetof(KeystrokeData, target) == 8);
static_assert(offsetof(KeystrokeData, previous) == 12);
static_assert(offsetof(KeystrokeData, downSequence) == 16);
static_assert(offsetof(KeystrokeData, upSequence) == 18);
static_assert(offsetof(KeystrokeData, chordCount) == 20);
static_assert(offsetof(KeystrokeData, charCode) == 22);
static_assert(offsetof(KeystrokeData, modifiers) == 23);
static_assert(offsetof(KeystrokeData, keyCode) == 24);
static_assert(offsetof(KeystrokeData, virtualKey) == 28);
static_assert(sizeof(KeyManagerData) == 16);
#endif

// The keyboard tracker: watches one thread's key presses through two thread-local
// hooks and turns every fresh press of a tracked key into a Keystroke object.
//
// The keyboard hook sees each press, auto-repeat and release before the window does.
// A fresh press creates a keystroke, records its key code, character and the modifiers
// held, and puts it at the head of the list of held keys. A press the tracker cannot
// record (the host makes no keystroke, or the message hook that watches held keys
// cannot be installed) passes on to the window untouched, and so do its repeats and
// its release. Then the hook walks from the
// focus window up its parents looking for a window that stands for a host object and
// offers the keystroke to the active manager's KeyDown; an object that accepts it
// becomes the keystroke's target, and the key's messages are swallowed. The release
// takes the keystroke off the list and raises KeyUp for its target. The message hook,
// installed while keys are held, catches releases the keyboard hook never saw (a key
// let go while another application had the focus) by asking the key state whenever
// the thread removes a message other than a key-up; the keyboard hook asks it too at
// every key message, for a thread that retrieves nothing else.
//
// References: the newest held keystroke is owned by the list; each keystroke owns the
// one that headed the list when it was pressed (`previous`), so the keys of a chord
// stay alive as long as its newest member; `target` owns its object. While a hook
// works on a keystroke, a manager or a candidate target, it holds an extra reference.
//
// All state is global and unsynchronised: one thread, the one that created the active
// manager, runs the hooks.
#pragma once

#include <cstdint>

#include "inputtap/kernels/records.h"
#include "inputtap/kernels/services.h"

struct TrackerState {
  const TrackerServices* services;
  KeystrokeData* heldKeys;        // newest first, linked through nextHeld
  uint16_t eventSequence;         // numbers presses and releases; restarts with an empty list
  uint16_t modifierState;         // OR of the codes of the modifier keys held
  HookHandle keyboardHook;
  HookHandle messageHook;
  KeyManagerData* activeManager;  // the manager whose events are raised (not counted)
  uint32_t spaceScanCode;         // looked up once
  uint8_t keyStateBuffer[256];
  // Virtual keys whose press passed on untracked (no keystroke, or no message hook to
  // watch it): their repeats and release pass on as well. One bit per key.
  uint32_t untrackedKeys[256 / 32];
};

// Zero-initialised; services are set when the plug-in registers.
extern TrackerState tracker;

intptr_t TRACKER_CALLBACK KeyboardHookProc(int code, uintptr_t wParam, intptr_t lParam);
intptr_t TRACKER_CALLBACK MessageHookProc(int code, uintptr_t wParam, intptr_t lParam);

// Takes the keystroke that *link points to off the held list, numbers its release,
// drops its modifier bits, raises KeyUp if it has a target, and removes the hooks that
// are no longer needed. Returns whether it had a target.
bool ReleaseKeystroke(KeystrokeData** link);

// The window whose key messages these are: the focus window, or else the innermost
// dialog-framed window (or active MDI child) below the active window.
WindowHandle FindFocusWindow();

// The host object that stands for `window` (borrowed), or null. Needs an active manager.
ObjectRef FindKeyTarget(WindowHandle window, uint32_t style);

// A manager that handles KeyDown becomes the active one and switches the keyboard hook
// on, unless a hook is already installed.
void StartManager(KeyManagerData* manager);
// The active manager stops; the keyboard hook goes now, or with the last held key.
void StopManager(KeyManagerData* manager);

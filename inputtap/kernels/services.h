// What the keyboard tracker needs from the world around it, as one record of plain
// function pointers: the host's object counting, the thread's hooks, the keyboard
// state and layout, and window queries. The DLL fills it with thin wrappers over the
// Windows calls; unit tests fill it with a scripted desktop.
#pragma once

#include <cstdint>

#include "inputtap/kernels/records.h"

// Hook procedures are called by Windows with the stdcall convention.
#if defined(__i386__)
#define TRACKER_CALLBACK __attribute__((stdcall))
#else
#define TRACKER_CALLBACK
#endif

using HookProc = intptr_t(TRACKER_CALLBACK*)(int code, uintptr_t wParam, intptr_t lParam);

// Windows values the tracker uses.
constexpr int kHookKeyboard = 2;     // WH_KEYBOARD
constexpr int kHookGetMessage = 3;   // WH_GETMESSAGE
constexpr int kHookAction = 0;       // HC_ACTION
constexpr uintptr_t kPeekRemove = 1; // PM_REMOVE
constexpr uint32_t kMessageKeyUp = 0x0101;     // WM_KEYUP
constexpr uint32_t kMessageSysKeyUp = 0x0105;  // WM_SYSKEYUP
constexpr uint32_t kMessageMdiGetActive = 0x0229;  // WM_MDIGETACTIVE
constexpr int kWindowStyle = -16;     // GWL_STYLE
constexpr int kWindowUserData = -21;  // GWL_USERDATA
constexpr uint32_t kStyleDialogFrame = 0x00400000;  // WS_DLGFRAME
constexpr uint32_t kStyleChild = 0x40000000;        // WS_CHILD
constexpr uint32_t kMapToScanCode = 0;  // MAPVK_VK_TO_VSC
constexpr uint32_t kMapToChar = 2;      // MAPVK_VK_TO_CHAR
constexpr uint32_t kVirtualKeySpace = 0x20;

// The start of the message record a WH_GETMESSAGE hook receives through lParam.
struct RetrievedMessage {
  WindowHandle window;
  uint32_t message;
};

struct TrackerServices {
  // A new Keystroke object (one reference, owned by the caller) with its record set up
  // as its constructor would; null if the host made none.
  KeystrokeData* (*newKeystroke)();
  void (*lockObject)(ObjectRef object);
  void (*unlockObject)(ObjectRef object);

  // Hooks of the calling thread. setHook yields null when installation fails.
  HookHandle (*setHook)(int hookKind, HookProc proc);
  void (*unhook)(HookHandle hook);
  intptr_t (*callNextHook)(HookHandle hook, int code, uintptr_t wParam, intptr_t lParam);

  // Keyboard state of the calling thread and the layout.
  int16_t (*keyState)(uint32_t virtualKey);  // negative while the key is down
  void (*keyboardState)(uint8_t state[256]);
  // Translates a key; > 0 characters written to chars[], 0 none, < 0 a dead key.
  int (*toAscii)(uint32_t virtualKey, uint32_t scanCode, const uint8_t state[256], uint16_t chars[2]);
  uint32_t (*mapVirtualKey)(uint32_t code, uint32_t mapType);

  // Windows.
  WindowHandle (*focus)();
  WindowHandle (*activeWindow)();
  WindowHandle (*topChild)(WindowHandle window);
  WindowHandle (*parent)(WindowHandle window);
  intptr_t (*windowLong)(WindowHandle window, int index);
  void (*setWindowLong)(WindowHandle window, int index, intptr_t value);
  // Copies at most size - 1 characters of the class name and a NUL; returns the count.
  int (*className)(WindowHandle window, char* buffer, int size);
  intptr_t (*sendMessage)(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
  void* (*property)(WindowHandle window, const char* name);
};

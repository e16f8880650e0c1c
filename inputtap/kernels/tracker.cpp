#include "inputtap/kernels/tracker.h"

#include "inputtap/kernels/key_codes.h"

TrackerState tracker;

namespace {

constexpr uint32_t kReleaseBit = 0x80000000u;  // lParam: the key is going up
constexpr uint32_t kRepeatBit = 0x40000000u;   // lParam: the key was already down
constexpr uintptr_t kNoKey = ~uintptr_t{0};     // no virtual key is this

const TrackerServices& S() { return *tracker.services; }

// The link that points at the newest held keystroke of `virtualKey`, or null.
KeystrokeData** FindHeld(uintptr_t virtualKey) {
  for (KeystrokeData** link = &tracker.heldKeys; *link; link = &(*link)->nextHeld) {
    if ((*link)->virtualKey == virtualKey) return link;
  }
  return nullptr;
}

// Gives back every held keystroke whose key the thread's key state shows up, except
// those of `except`. Every keystroke on the list is looked at once: a release unlinks
// it and the walk goes on from the same link, which now points at the next one.
void ReleaseKeysThatAreUp(uintptr_t except) {
  KeystrokeData** link = &tracker.heldKeys;
  while (*link != nullptr) {
    if ((*link)->virtualKey == except || S().keyState((*link)->virtualKey) < 0) {
      link = &(*link)->nextHeld;
    } else {
      ReleaseKeystroke(link);
    }
  }
}

intptr_t PassOnKeyboard(int code, uintptr_t wParam, intptr_t lParam) {
  return tracker.keyboardHook ? S().callNextHook(tracker.keyboardHook, code, wParam, lParam) : 1;
}

bool IsUntracked(uintptr_t virtualKey) {
  const uint32_t vk = virtualKey & 0xFF;
  return (tracker.untrackedKeys[vk / 32] >> (vk % 32) & 1) != 0;
}

void MarkUntracked(uintptr_t virtualKey, bool untracked) {
  const uint32_t vk = virtualKey & 0xFF;
  const uint32_t bit = uint32_t{1} << (vk % 32);
  tracker.untrackedKeys[vk / 32] = untracked ? tracker.untrackedKeys[vk / 32] | bit : tracker.untrackedKeys[vk / 32] & ~bit;
}

// The character a fresh press produces with the current keyboard state. A space is
// translated first so that a dead key left pending by someone else cannot combine
// with this key; a dead key itself yields its own character through a second space.
// Without the space bar's scan code (its lookup answered 0; it is asked again at the
// next press) no space is translated: Windows is never handed a scan code it did not
// give.
uint8_t TranslateCharacter(uintptr_t wParam, intptr_t lParam) {
  uint16_t chars[2] = {0, 0};
  S().keyboardState(tracker.keyStateBuffer);
  if (tracker.spaceScanCode == 0) tracker.spaceScanCode = S().mapVirtualKey(kVirtualKeySpace, kMapToScanCode);
  const bool space = tracker.spaceScanCode != 0;
  if (space) S().toAscii(kVirtualKeySpace, tracker.spaceScanCode, tracker.keyStateBuffer, chars);
  const uint32_t scanCode = (static_cast<uint32_t>(lParam) >> 16) & 0xFF;
  const int n = S().toAscii(static_cast<uint32_t>(wParam & 0xFF), scanCode, tracker.keyStateBuffer, chars);
  if (n > 0) return static_cast<uint8_t>(chars[n > 2 ? 1 : n - 1]);
  if (n < 0 && space && S().toAscii(kVirtualKeySpace, tracker.spaceScanCode, tracker.keyStateBuffer, chars) > 0) {
    return static_cast<uint8_t>(chars[0]);
  }
  return 0;
}

// A fresh press: a new keystroke at the head of the held list, or null when there can
// be none. Every held keystroke is watched by the message hook (a key released while
// another application is active is noticed only there), so the hook is installed
// first, and a press it cannot be installed for is not recorded; it is tried again at
// the next press. A hook installed for a press that then gets no keystroke is removed
// again, as it would be with the last held key.
KeystrokeData* RecordPress(uint16_t keyCode, uintptr_t wParam, intptr_t lParam) {
  if (keyCode == NamedKeyFlag) keyCode = static_cast<uint16_t>(S().mapVirtualKey(static_cast<uint32_t>(wParam), kMapToChar) & 0xFF);
  const bool hookNow = tracker.messageHook == nullptr;
  if (hookNow) {
    tracker.messageHook = S().setHook(kHookGetMessage, &MessageHookProc);
    if (tracker.messageHook == nullptr) return nullptr;
  }
  KeystrokeData* k = S().newKeystroke();
  if (k == nullptr) {
    if (hookNow && tracker.heldKeys == nullptr) {
      S().unhook(tracker.messageHook);
      tracker.messageHook = nullptr;
    }
    return nullptr;
  }
  k->downSequence = ++tracker.eventSequence;
  k->upSequence = 0;
  k->keyCode = keyCode;
  k->modifiers = static_cast<uint8_t>(tracker.modifierState >> 8);
  k->charCode = 0;
  // Characters only for character keys (keypad included) with at most Shift held.
  const uint32_t low = keyCode & 0x1FF;
  if (low >= 0x20 && low <= 0xFF && low != 0x7F && (tracker.modifierState & ~ShiftFlag) == 0) {
    k->charCode = TranslateCharacter(wParam, lParam);
  }
  k->virtualKey = static_cast<uint32_t>(wParam);
  k->nextHeld = tracker.heldKeys;
  k->previous = tracker.heldKeys;  // takes over the list's reference on the old head
  tracker.heldKeys = k;
  if (keyCode & ModifierMask) tracker.modifierState |= keyCode;
  return k;
}

// Offers a press or repeat of k to the objects of the focus window and its parents.
intptr_t Dispatch(KeystrokeData* k, int code, uintptr_t wParam, intptr_t lParam) {
  S().lockObject(k->self);
  for (WindowHandle w = FindFocusWindow(); w != nullptr;) {
    const uint32_t style = static_cast<uint32_t>(S().windowLong(w, kWindowStyle));
    KeyManagerData* manager = tracker.activeManager;
    if (manager == nullptr) break;
    S().lockObject(manager->self);
    ObjectRef t = FindKeyTarget(w, style);
    if (t != nullptr) {
      if (code != kHookAction) {  // only looked at: swallow it, but raise nothing yet
        S().unlockObject(manager->self);
        S().unlockObject(k->self);
        return 1;
      }
      S().lockObject(t);
      if (manager->keyDownHandler(manager->self, t, k->self) & 0xFF) {
        if (k->target != nullptr) S().unlockObject(k->target);  // accepted by an earlier repeat
        k->target = t;  // keeps the reference just taken
        S().unlockObject(manager->self);
        S().unlockObject(k->self);
        return 1;
      }
      S().unlockObject(t);
    }
    S().unlockObject(manager->self);
    if ((style & kStyleChild) == 0) break;
    w = S().parent(w);
  }
  S().unlockObject(k->self);
  return PassOnKeyboard(code, wParam, lParam);
}

bool SameClassName(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
    if (x == 0) return true;
  }
}

bool IsMdiClient(WindowHandle w) {
  char name[32] = {};  // longer names are cut short and so cannot match
  S().className(w, name, sizeof name);
  return SameClassName(name, "MDICLIENT");
}

}  // namespace

intptr_t TRACKER_CALLBACK KeyboardHookProc(int code, uintptr_t wParam, intptr_t lParam) {
  uint16_t keyCode = KeyCodeTable(static_cast<uint32_t>(wParam));
  if (code < 0 || keyCode == 0) return S().callNextHook(tracker.keyboardHook, code, wParam, lParam);
  const uint32_t flags = static_cast<uint32_t>(lParam);

  // A key let go while another application had the keyboard reads as up once this
  // thread is in front again. The message hook gives it back at the next message that
  // is not a key-up, but the thread may retrieve nothing else before it ends (keys its
  // user code accepts, and their releases): while a manager is active, every key
  // message gives it back as well. The key state already holds this message's own key,
  // which is left to the steps below.
  if (code == kHookAction && tracker.heldKeys != nullptr && tracker.activeManager != nullptr) {
    ReleaseKeysThatAreUp(wParam);
    // User code may have let its manager go inside a KeyUp, and the hook with it; as
    // when a release removes the hook, the message is discarded.
    if (tracker.keyboardHook == nullptr) return 1;
  }

  if (flags & kReleaseBit) {
    if (IsUntracked(wParam) && FindHeld(wParam) == nullptr) {
      if (code == kHookAction) MarkUntracked(wParam, false);
      return PassOnKeyboard(code, wParam, lParam);
    }
    if (code != kHookAction) return 1;
    KeystrokeData** link = FindHeld(wParam);
    if (link == nullptr) return 1;  // pressed before we were watching
    if (ReleaseKeystroke(link)) return 1;
    return PassOnKeyboard(code, wParam, lParam);
  }

  if (tracker.heldKeys == nullptr) tracker.eventSequence = 0;
  KeystrokeData* k;
  if (flags & kRepeatBit) {
    KeystrokeData** link = FindHeld(wParam);
    if (link == nullptr) return IsUntracked(wParam) ? PassOnKeyboard(code, wParam, lParam) : 1;
    k = *link;
  } else {
    k = RecordPress(keyCode, wParam, lParam);
    MarkUntracked(wParam, k == nullptr);
    if (k == nullptr) return PassOnKeyboard(code, wParam, lParam);
  }
  return Dispatch(k, code, wParam, lParam);
}

intptr_t TRACKER_CALLBACK MessageHookProc(int code, uintptr_t wParam, intptr_t lParam) {
  if (code != kHookAction || wParam != kPeekRemove) return S().callNextHook(tracker.messageHook, code, wParam, lParam);
  const intptr_t result = S().callNextHook(tracker.messageHook, code, wParam, lParam);
  const uint32_t message = reinterpret_cast<const RetrievedMessage*>(lParam)->message & 0xFFFF;
  if (message == kMessageKeyUp || message == kMessageSysKeyUp) return result;
  ReleaseKeysThatAreUp(kNoKey);
  return result;
}

bool ReleaseKeystroke(KeystrokeData** link) {
  KeystrokeData* k = *link;
  KeystrokeData* after = k->nextHeld;
  const bool wasHead = link == &tracker.heldKeys;
  *link = after;
  k->nextHeld = nullptr;
  const bool hadTarget = k->target != nullptr;
  k->upSequence = ++tracker.eventSequence;
  if (k->keyCode & ModifierMask) tracker.modifierState &= static_cast<uint16_t>(~k->keyCode);
  if (hadTarget) {
    KeyManagerData* manager = tracker.activeManager;
    if (manager != nullptr && manager->keyUpHandler != nullptr) {
      // User code may drop its last reference to the manager while it runs.
      S().lockObject(manager->self);
      S().lockObject(k->self);
      manager->keyUpHandler(manager->self, k->target, k->self);
      S().unlockObject(k->self);
      S().unlockObject(manager->self);
    }
    S().unlockObject(k->target);
    k->target = nullptr;
  }
  if (wasHead) {
    if (after != nullptr) S().lockObject(after->self);
    S().unlockObject(k->self);  // k may be gone from here on
  }
  if (tracker.heldKeys == nullptr) {
    if (tracker.messageHook != nullptr) {
      S().unhook(tracker.messageHook);
      tracker.messageHook = nullptr;
    }
    if (tracker.activeManager == nullptr && tracker.keyboardHook != nullptr) {
      S().unhook(tracker.keyboardHook);
      tracker.keyboardHook = nullptr;
    }
  }
  return hadTarget;
}

WindowHandle FindFocusWindow() {
  if (WindowHandle focus = S().focus()) return focus;
  WindowHandle result = S().activeWindow();
  for (WindowHandle w = result; w != nullptr; w = S().topChild(w)) {
    if (static_cast<uint32_t>(S().windowLong(w, kWindowStyle)) & kStyleDialogFrame) {
      result = w;
    } else if (IsMdiClient(w)) {
      result = w;
      WindowHandle child = reinterpret_cast<WindowHandle>(S().sendMessage(w, kMessageMdiGetActive, 0, 0));
      if (child == nullptr) break;
      result = child;
      w = child;
    }
  }
  return result;
}

ObjectRef FindKeyTarget(WindowHandle window, uint32_t style) {
  char prefix[3] = {};
  if ((style & kStyleDialogFrame) && (S().className(window, prefix, 3), prefix[0] == 'R' && prefix[1] == 'B')) {
    // A host window: its object is cached in the window's user data, -1 for none.
    intptr_t t = S().windowLong(window, kWindowUserData);
    if (t == 0) {
      KeyManagerData* manager = tracker.activeManager;
      if (manager->findWindowHandler != nullptr) {
        t = reinterpret_cast<intptr_t>(manager->findWindowHandler(manager->self, reinterpret_cast<intptr_t>(window)));
        // Kept without a reference: the object must live as long as its window.
        if (t != 0) S().unlockObject(reinterpret_cast<ObjectRef>(t));
      }
      if (t == 0) t = -1;
      S().setWindowLong(window, kWindowUserData, t);
    }
    return t == -1 ? nullptr : reinterpret_cast<ObjectRef>(t);
  }
  // Other host windows carry a property record: its second word points at a record
  // whose second word is the object.
  auto* const* record = static_cast<void* const*>(S().property(window, "RBInstance"));
  if (record == nullptr || record[1] == nullptr) return nullptr;
  return static_cast<void* const*>(record[1])[1];
}

void StartManager(KeyManagerData* manager) {
  if (manager->keyDownHandler == nullptr || tracker.keyboardHook != nullptr) return;
  tracker.activeManager = manager;
  tracker.keyboardHook = S().setHook(kHookKeyboard, &KeyboardHookProc);
}

void StopManager(KeyManagerData* manager) {
  if (tracker.activeManager != manager) return;
  if (tracker.keyboardHook != nullptr && tracker.heldKeys == nullptr) {
    S().unhook(tracker.keyboardHook);
    tracker.keyboardHook = nullptr;
  }
  tracker.activeManager = nullptr;
}

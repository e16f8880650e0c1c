// A scripted world for the keyboard tracker's unit tests: host objects with reference
// counts, a small window tree, a keyboard with a minimal layout, and hook chains that
// only count. It fills the tracker's service table and checks how the tracker uses it:
// every lock, unlock and unhook of something that is not there is recorded as an error.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "inputtap/kernels/chord.h"
#include "inputtap/kernels/tracker.h"

namespace fake {

struct Object {
  std::string name;
  int refs = 1;
  bool destroyed = false;
  bool isKeystroke = false;
  KeystrokeData data{};      // for keystrokes
  KeyManagerData manager{};  // for managers (its self is null for other objects)
};

struct Window {
  std::string className;
  uint32_t style = 0;
  intptr_t userData = 0;
  Window* parent = nullptr;
  std::vector<Window*> children;  // top of the Z order first
  void* instanceProperty = nullptr;
  Window* mdiActive = nullptr;
};

struct Event {
  std::string kind;  // "KeyDown", "KeyUp", "FindWindow"
  Object* target;    // the window's object for KeyDown/KeyUp; null for FindWindow
  Object* key;
  Window* window;    // for FindWindow
  Object* manager;
};

struct Hook {
  int kind;
  bool installed;
};

class World {
 public:
  World();
  ~World();

  // --- host objects ---
  Object* NewObject(const std::string& name);
  void Lock(Object* o);
  void Unlock(Object* o);
  static Object* Of(ObjectRef r) { return static_cast<Object*>(r); }
  static Object* Of(const KeystrokeData* k) { return static_cast<Object*>(k->self); }
  int LiveKeystrokes() const;
  bool failNewKeystroke = false;

  // --- windows ---
  Window* NewWindow(const std::string& className, uint32_t style, Window* parent = nullptr);
  Window* focus = nullptr;
  Window* active = nullptr;
  // Gives `window` an "RBInstance" property record leading to `object` (may be null).
  void SetInstanceProperty(Window* window, Object* object);
  // A property record whose second word, the inner record, is null.
  void SetPropertyWithoutInnerRecord(Window* window);

  // --- keyboard ---
  std::set<uint32_t> down;
  std::map<uint32_t, uint32_t> layoutChars;  // MapVirtualKey(vk, to char) answers
  bool deadKeyPending = false;
  int mapToScanCodeCalls = 0;
  int failScanCodeLookups = 0;  // the next this many scan-code lookups answer 0

  // --- hooks ---
  std::vector<Hook> hooks;
  int failHookInstalls = 0;  // the next this many installations fail
  intptr_t nextHookResult = 0;
  int callNextCount = 0;
  int Installed(int kind) const;

  // --- managers ---
  // A KeyManager object whose record is started as its constructor would; dropping
  // its last reference stops it.
  Object* NewManager(bool keyDown = true, bool keyUp = true, bool findWindow = true);
  // KeyDown's raw 32-bit answer by target (only the low byte counts); others answer 0.
  std::map<Object*, uint32_t> answers;
  // FindWindow's answer by window, given with a new reference; nil for others.
  std::map<Window*, Object*> findWindowAnswers;
  std::vector<Event> events;
  // Called inside an event handler, after it is recorded.
  std::function<void(World& w, const Event& e)> duringEvent;

  // --- driving the hooks ---
  intptr_t Press(uint32_t vk, int code = kHookAction);
  intptr_t Repeat(uint32_t vk, int code = kHookAction);
  intptr_t Release(uint32_t vk, int code = kHookAction);
  // The thread removes (or peeks at) a message with this id.
  intptr_t Retrieve(uint32_t message, uintptr_t peek = kPeekRemove, int code = kHookAction);

  KeystrokeData* Head() const { return tracker.heldKeys; }
  std::vector<std::string> errors;

  static World* current;

 private:
  std::deque<Object> objects_;
  std::deque<Window> windows_;
  std::deque<std::vector<void*>> records_;
};

// Scan code the fake layout gives every key: the virtual key plus 0x100 (so that
// bits 16-23 of lParam carry the virtual key's low byte).
uint32_t ScanCode(uint32_t vk);

}  // namespace fake

// The Keystroke class: read-only views of one key press recorded by the tracker.
#include "frame/host_entry.h"
#include "inputtap/methods.h"
#include "inputtap/kernels/chord.h"
#include "inputtap/kernels/key_label.h"

namespace {

constexpr uint8_t kCommand = 0x08, kControl = 0x10, kShift = 0x20, kOption = 0x40;

int32_t Modifiers(HostObject* self) { return KeystrokeRecord(self)->modifiers; }

}  // namespace

KeystrokeData* KeystrokeRecord(HostObject* self) {
  return static_cast<KeystrokeData*>(ClassData(self, keystrokeClass));
}

KeystrokeData* NewKeystroke() {
  HostObject* object = NewHostInstance("Keystroke");
  if (object == nullptr) return nullptr;
  KeystrokeData* k = KeystrokeRecord(object);
  InitKeystroke(k, object);
  return k;
}

void KeystrokeConstructor(HostObject* self) { InitKeystroke(KeystrokeRecord(self), self); }

void KeystrokeDestructor(HostObject* self) { ClearKeystroke(KeystrokeRecord(self)); }

int32_t KeystrokeCount(HostObject* self) { return ChordCount(KeystrokeRecord(self)); }

// True once the key has been released.
int32_t KeystrokeStillDown(HostObject* self) { return KeystrokeRecord(self)->upSequence != 0; }

int32_t KeystrokeKeyCode(HostObject* self) {
  const KeystrokeData* k = KeystrokeRecord(self);
  return (k->modifiers << 8) | k->keyCode;
}

HostString* KeystrokeLabel(HostObject* self) {
  char label[kMaxKeyLabel];
  const int length = KeyCodeLabelText(static_cast<uint32_t>(KeystrokeKeyCode(self)), label);
  return BuildHostString(label, length);
}

int32_t KeystrokeCommandKey(HostObject* self) { return (Modifiers(self) & kCommand) != 0; }
int32_t KeystrokeControlKey(HostObject* self) { return (Modifiers(self) & kControl) != 0; }
int32_t KeystrokeOptionKey(HostObject* self) { return (Modifiers(self) & kOption) != 0; }
int32_t KeystrokeShiftKey(HostObject* self) { return (Modifiers(self) & kShift) != 0; }
int32_t KeystrokeOnlyCommandKey(HostObject* self) { return Modifiers(self) == kCommand; }
int32_t KeystrokeOnlyControlKey(HostObject* self) { return Modifiers(self) == kControl; }
int32_t KeystrokeOnlyOptionKey(HostObject* self) { return Modifiers(self) == kOption; }
int32_t KeystrokeOnlyShiftKey(HostObject* self) { return Modifiers(self) == kShift; }
int32_t KeystrokeNoModifiers(HostObject* self) { return Modifiers(self) == 0; }

int32_t KeystrokeCharCode(HostObject* self) { return KeystrokeRecord(self)->charCode; }

// A one-character string, or nil when the key produced no character.
HostString* KeystrokeChar(HostObject* self) {
  const uint8_t c = KeystrokeRecord(self)->charCode;
  return c != 0 ? BuildHostString(&c, 1) : nullptr;
}

HostObject* KeystrokeKey(HostObject* self, int32_t index) {
  KeystrokeData* member = ChordMember(KeystrokeRecord(self), index);
  if (member == nullptr) return nullptr;
  auto* object = static_cast<HostObject*>(member->self);
  LockHostObject(object);  // the result's reference passes to the caller
  return object;
}

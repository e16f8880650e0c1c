// The KeyManager class: captures user code's handlers once and switches the tracker's
// keyboard hook on and off.
#include "frame/host_entry.h"
#include "inputtap/methods.h"
#include "inputtap/kernels/tracker.h"

namespace {

KeyManagerData* Record(HostObject* self) { return static_cast<KeyManagerData*>(ClassData(self, keyManagerClass)); }

// The function that runs user code's handler of `event`, or null. A host
// without "GetEventInstance" yields null for every event: the manager stays inert.
void* Handler(HostObject* self, KeyManagerEvent event) {
  return CallHost<Entry::GetEventInstance>(self, keyManagerEvents[event].eventSlot);
}

}  // namespace

void KeyManagerConstructor(HostObject* self) {
  KeyManagerData* m = Record(self);
  m->self = self;
  m->keyDownHandler = reinterpret_cast<KeyDownHandler>(Handler(self, kKeyDownEvent));
  m->keyUpHandler = reinterpret_cast<KeyUpHandler>(Handler(self, kKeyUpEvent));
  m->findWindowHandler = reinterpret_cast<FindWindowHandler>(Handler(self, kFindWindowEvent));
  StartManager(m);
}

void KeyManagerDestructor(HostObject* self) { StopManager(Record(self)); }

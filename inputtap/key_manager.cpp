// The KeyManager class: captures user code's handlers once and switches the tracker's
// keyboard hook on and off.
#include "frame/host_entry.h"
#include "inputtap/inputtap.h"
#include "inputtap/tracker/tracker.h"

namespace {

KeyManagerData* Record(HostObject* self) { return static_cast<KeyManagerData*>(ClassData(self, keyManagerClass)); }

// The function that runs user code's handler of event `index`, or null. A host
// without "GetEventInstance" yields null for every event: the manager stays inert.
void* Handler(HostObject* self, int index) {
  return CallHost<Entry::GetEventInstance>(self, keyManagerEvents[index].eventSlot);
}

}  // namespace

void KeyManagerConstructor(HostObject* self) {
  KeyManagerData* m = Record(self);
  m->self = self;
  m->keyDownHandler = reinterpret_cast<KeyDownHandler>(Handler(self, 0));
  m->keyUpHandler = reinterpret_cast<KeyUpHandler>(Handler(self, 1));
  m->findWindowHandler = reinterpret_cast<FindWindowHandler>(Handler(self, 2));
  StartManager(m);
}

void KeyManagerDestructor(HostObject* self) { StopManager(Record(self)); }

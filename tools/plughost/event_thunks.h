// The functions plughost hands to plug-ins as event handlers ("GetEventInstance"'s
// answers). A plug-in calls one with the C calling convention: the instance, then the
// event's declared arguments (32-bit slots, a Double taking two); it reads the result
// in eax, or in st(0) for a Double. There is one function per event slot the host
// gives out, so each knows which event was raised; all of them pass the raising to a
// single receiver.
#pragma once

#include <cstdint>

namespace plughost {

// The instance and up to kMaxEventSlots - 1 argument slots of one raising.
constexpr int kMaxEventSlots = 12;

struct EventResult {
  uint32_t eax = 0;
  double st0 = 0;
};

// Called for every raising: the event's slot and the argument slots (the instance
// first). It must not throw: it runs inside plug-in code.
using EventReceiver = EventResult (*)(uint32_t slot, const uint32_t* arguments);
void SetEventReceiver(EventReceiver receiver);

// The handler for the event with `slot` (numbered upwards from the host's first
// slot); `returnsDouble` picks the form that returns in st(0). 0 when the host has
// handed out more event slots than there are handlers.
uintptr_t EventThunk(uint32_t slot, bool returnsDouble);

}  // namespace plughost

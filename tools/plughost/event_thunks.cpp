#include "tools/plughost/event_thunks.h"

#include <array>
#include <utility>

#include "host/host.h"

namespace plughost {
namespace {

EventReceiver gReceiver = nullptr;

// Enough for every event of the shipped DLLs and the test DLLs together.
constexpr uint32_t kThunkCount = 64;

using Slot = uint32_t;

// A plug-in calls with only 4-byte stack alignment; the thunks realign before running
// host code. The declared slots beyond what the caller pushed are read from its frame
// and ignored (the caller pops its own arguments).
#define PLUG_EVENT_THUNK_PARAMS Slot a0, Slot a1, Slot a2, Slot a3, Slot a4, Slot a5, Slot a6, Slot a7, Slot a8, \
                                Slot a9, Slot a10, Slot a11
#define PLUG_EVENT_THUNK_ARGS {a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11}

EventResult Raise(uint32_t index, const std::array<Slot, kMaxEventSlots>& arguments) {
  if (gReceiver == nullptr) return EventResult{};
  return gReceiver(host::Host::kFirstEventSlot + index, arguments.data());
}

template <uint32_t I>
__attribute__((force_align_arg_pointer, cdecl)) uint32_t WordThunk(PLUG_EVENT_THUNK_PARAMS) {
  return Raise(I, PLUG_EVENT_THUNK_ARGS).eax;
}

template <uint32_t I>
__attribute__((force_align_arg_pointer, cdecl)) double DoubleThunk(PLUG_EVENT_THUNK_PARAMS) {
  return Raise(I, PLUG_EVENT_THUNK_ARGS).st0;
}

template <uint32_t... I>
constexpr std::array<uintptr_t, sizeof...(I)> WordThunks(std::integer_sequence<uint32_t, I...>) {
  return {reinterpret_cast<uintptr_t>(&WordThunk<I>)...};
}

template <uint32_t... I>
constexpr std::array<uintptr_t, sizeof...(I)> DoubleThunks(std::integer_sequence<uint32_t, I...>) {
  return {reinterpret_cast<uintptr_t>(&DoubleThunk<I>)...};
}

}  // namespace

void SetEventReceiver(EventReceiver receiver) { gReceiver = receiver; }

uintptr_t EventThunk(uint32_t slot, bool returnsDouble) {
  static const auto words = WordThunks(std::make_integer_sequence<uint32_t, kThunkCount>{});
  static const auto doubles = DoubleThunks(std::make_integer_sequence<uint32_t, kThunkCount>{});
  const uint32_t index = slot - host::Host::kFirstEventSlot;
  if (slot < host::Host::kFirstEventSlot || index >= kThunkCount) return 0;
  return returnsDouble ? doubles[index] : words[index];
}

}  // namespace plughost

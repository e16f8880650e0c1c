#include "frame/host_entry.h"

EntryResolver resolverVariable = nullptr;

HostEntry hostEntries[static_cast<int>(Entry::Count)] = {
#define PLUG_ENTRY_RECORD(entry, ...) {#entry, nullptr},
    PLUG_HOST_ENTRIES(PLUG_ENTRY_RECORD)
#undef PLUG_ENTRY_RECORD
};

void* HostEntryAddress(Entry entry) {
  HostEntry& slot = hostEntries[static_cast<int>(entry)];
  if (slot.address == nullptr && resolverVariable != nullptr) {
    slot.address = resolverVariable(slot.name);
  }
  return slot.address;
}

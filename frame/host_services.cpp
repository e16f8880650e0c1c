#include "frame/host_services.h"

#include "frame/host_entry.h"

void RaiseHostException(const char* className) {
  HostObject* exception = NewHostInstance(className);
  // A host that cannot make the exception has nothing to raise; handing it nil would
  // ask it to raise through a null object.
  if (exception == nullptr) return;
  CallHost<Entry::RuntimeRaiseException>(exception);
}

MemoryBlockInstance* WrapInMemoryBlock(void* data, int32_t size) {
  auto* block = reinterpret_cast<MemoryBlockInstance*>(NewHostInstance("MemoryBlock"));
  if (block == nullptr) return nullptr;
  block->size = size;
  block->data = static_cast<uint8_t*>(data);
  block->ownsData = 0;
  return block;
}

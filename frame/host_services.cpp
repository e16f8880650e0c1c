#include "frame/host_services.h"

#include "frame/host_entry.h"

void RaiseHostException(const char* className) {
  HostObject* exception = NewHostInstance(className);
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

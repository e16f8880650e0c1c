#include "tests/baremetal/guarded_bytes.h"

#include "tests/baremetal/machine.h"
#include "tests/baremetal/runtime.h"

GuardedBytes::GuardedBytes(size_t capacity) : capacity_(capacity) {
  const size_t dataBytes = (capacity + 4095) & ~size_t{4095};
  auto* block = static_cast<uint8_t*>(TakeMemory(dataBytes + 2 * 4096, 4096));
  SetPagePresent(block, false);
  SetPagePresent(block + 4096 + dataBytes, false);
  start_ = block + 4096;
  end_ = start_ + dataBytes;
}

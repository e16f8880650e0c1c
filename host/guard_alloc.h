// Memory for host objects placed against an inaccessible page, so that a plug-in that
// reads or writes one byte past an object, a string's buffer or a block's data faults
// at once. Freed memory is made inaccessible and kept out of reuse for a while, so a
// use after free faults too.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// `size` bytes (zeroed) whose last byte is immediately followed by a guard page.
// `headerSize` extra bytes, also zeroed, are placed at the start of the mapping,
// returned through `header` if wanted (for a record kept apart from its buffer).
uint8_t* GuardedAlloc(size_t size, uint8_t** header = nullptr, size_t headerSize = 0);

// Makes the allocation containing `p` inaccessible; it is unmapped only after many
// later frees.
void GuardedFree(void* p);

// Whether `p` lies in memory handed out by GuardedAlloc that is still live.
bool GuardedIsLive(const void* p);

}  // namespace host

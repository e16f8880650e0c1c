#include "frame/host_layout.h"

namespace {
// Read-only stand-ins for a nil string: the empty C string and the empty length-prefixed one.
const char kEmptyText[1] = {0};
const uint8_t kEmptyPascal[1] = {0};
}  // namespace

const char* HostStringText(const HostString* s) {
  return s ? reinterpret_cast<const char*>(s->buffer + 1) : kEmptyText;
}

const uint8_t* HostStringPascal(const HostString* s) { return s ? s->buffer : kEmptyPascal; }

void SetHostStringLength(HostString* s, int32_t length) {
  s->length = length;
  s->buffer[0] = static_cast<uint8_t>(length > 255 ? 255 : length);
  s->buffer[length + 1] = 0;
}

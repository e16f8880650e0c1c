// The decimal reader against the C library's strtoll on any bytes (strtoll reads the
// same white space, sign and digits and holds out-of-range values at the limits), and
// the writer's text read back by both.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "blockext/kernels/int64_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);  // NUL-terminated copy
  int64_t ours = 0x1234;
  const bool found = ParseInt64(text.data(), static_cast<int32_t>(text.size()), &ours);

  // strtoll stops at an embedded NUL; so does the reader (a NUL is not a digit).
  const char* start = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long long theirs = std::strtoll(start, &end, 10);
  const bool theirsFound = end != start;
  if (found != theirsFound) __builtin_trap();
  if (found && ours != theirs) __builtin_trap();
  if (!found && ours != 0x1234) __builtin_trap();

  if (size >= 8) {
    int64_t v;
    std::memcpy(&v, data, 8);
    char out[kInt64TextMax];
    const int32_t n = FormatInt64(v, out);
    int64_t back = 0;
    if (n < 1 || n > kInt64TextMax || !ParseInt64(out, n, &back) || back != v) __builtin_trap();
    if (std::strtoll(std::string(out, static_cast<size_t>(n)).c_str(), nullptr, 10) != v) __builtin_trap();
  }
  return 0;
}

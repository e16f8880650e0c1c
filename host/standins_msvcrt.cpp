// msvcrt.dll functions a plug-in may import, each bound on purpose to a libc function
// whose behaviour is the same. Anything else stays unbound and the load fails,
// naming it.
#include <cstdlib>
#include <cstring>

#include "host/standins.h"

namespace host {
namespace {

void* msvcrt_memcpy(void* d, const void* s, size_t n) { return std::memcpy(d, s, n); }
void* msvcrt_memmove(void* d, const void* s, size_t n) { return std::memmove(d, s, n); }
void* msvcrt_memset(void* d, int c, size_t n) { return std::memset(d, c, n); }
int msvcrt_memcmp(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n); }
size_t msvcrt_strlen(const char* s) { return std::strlen(s); }
int msvcrt_strcmp(const char* a, const char* b) { return std::strcmp(a, b); }
int msvcrt_strncmp(const char* a, const char* b, size_t n) { return std::strncmp(a, b, n); }
void msvcrt_abort() { std::abort(); }

}  // namespace

#define STAND_IN(name) {#name, reinterpret_cast<uintptr_t>(&msvcrt_##name)}
const StandIn kMsvcrtStandIns[] = {
    STAND_IN(memcpy), STAND_IN(memmove), STAND_IN(memset), STAND_IN(memcmp),
    STAND_IN(strlen), STAND_IN(strcmp), STAND_IN(strncmp), STAND_IN(abort),
    {nullptr, 0},
};
#undef STAND_IN

}  // namespace host

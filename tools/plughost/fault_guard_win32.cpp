// The fault guard on Windows. A vectored exception handler sees a fault first; when a
// guard is active it points the faulting thread at Recover, on a stack kept for it, and
// Recover jumps back to where the guard began (a plain register jump: nothing of the
// plug-in's frames is unwound, as with the signal handler on Linux).
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "tools/plughost/fault_guard.h"
#include "tools/plughost/fpu_state.h"

namespace plughost {
namespace {

struct Guard {
  void* jump[5];  // __builtin_setjmp's buffer
  Guard* outer;
};

Guard* gActive = nullptr;
DWORD gCode = 0;
uintptr_t gAddress = 0;

// Where Recover runs: a thread that overflowed its stack has none left.
alignas(16) char gRecoveryStack[64 * 1024];

bool IsFault(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_STACK_OVERFLOW: return true;
  }
  return false;
}

__attribute__((noreturn, noinline)) void Recover() { __builtin_longjmp(gActive->jump, 1); }

LONG CALLBACK OnException(EXCEPTION_POINTERS* info) {
  const DWORD code = info->ExceptionRecord->ExceptionCode;
  if (gActive == nullptr || !IsFault(code)) return EXCEPTION_CONTINUE_SEARCH;
  gCode = code;
  gAddress = reinterpret_cast<uintptr_t>(info->ExceptionRecord->ExceptionAddress);
  if ((code == EXCEPTION_ACCESS_VIOLATION || code == EXCEPTION_IN_PAGE_ERROR) &&
      info->ExceptionRecord->NumberParameters >= 2) {
    gAddress = info->ExceptionRecord->ExceptionInformation[1];  // the data address
  }
  const uintptr_t top = reinterpret_cast<uintptr_t>(gRecoveryStack + sizeof gRecoveryStack);
  info->ContextRecord->Esp = static_cast<DWORD>((top & ~uintptr_t{15}) - 4);  // as if called
  info->ContextRecord->Eip = static_cast<DWORD>(reinterpret_cast<uintptr_t>(&Recover));
  return EXCEPTION_CONTINUE_EXECUTION;
}

void InstallHandler() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  AddVectoredExceptionHandler(1, OnException);
}

const char* FaultName(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: return "access violation";
    case EXCEPTION_IN_PAGE_ERROR: return "in-page error";
    case EXCEPTION_DATATYPE_MISALIGNMENT: return "misaligned access";
    case EXCEPTION_STACK_OVERFLOW: return "stack overflow";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION: return "illegal instruction";
  }
  return "arithmetic fault";
}

// Runs the body after the guard is set up; kept apart so that the registers the body
// changes are not the guard's.
__attribute__((noinline)) bool Guarded(Guard& guard, const std::function<void()>& body) {
  if (__builtin_setjmp(guard.jump) != 0) return false;
  gActive = &guard;
  body();
  return true;
}

}  // namespace

bool RunCatchingFaults(const std::function<void()>& body, std::string& fault) {
  InstallHandler();
  Guard guard;
  guard.outer = gActive;
  FpuState fpu;
  fpu.Save();
  bool ran = false;
  try {
    ran = Guarded(guard, body);
  } catch (...) {
    gActive = guard.outer;
    throw;
  }
  gActive = guard.outer;
  if (ran) return true;
  fpu.Restore();
  if (gCode == EXCEPTION_STACK_OVERFLOW) _resetstkoflw();
  char text[96];
  std::snprintf(text, sizeof text, "%s at address 0x%08x", FaultName(gCode), static_cast<unsigned>(gAddress));
  fault = text;
  return false;
}

}  // namespace plughost

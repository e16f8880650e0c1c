// Failures on demand. A real host runs out of memory and Windows refuses calls; the
// stand-in host always succeeds unless told otherwise. Armed, the switch makes one call
// fail: the n-th call of a chosen entry or stand-in, or the n-th of all the calls that
// can fail taken together ("any"); or, as a host that stays out of memory, that call
// and every one of them after it. A failing call answers exactly as the real one does
// when it cannot do its work, and does nothing else.
//
// The switch sits at the boundary a plug-in calls through (host/entries.cpp, the
// user32 stand-ins), so the host's own use of its services never fails, and it
// remembers where in the plug-in the failed call came from.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// Every call that can be made to fail: where it is served, how many 32-bit words of
// arguments it takes, and what it answers when it fails. The host entries fail
// as a host that cannot allocate does (GetEventInstance as for an event nobody
// handles); the user32 functions as Windows' do, their output buffers left as they
// were. Calls that cannot fail are not here: the lock and unlock entries, the string
// readers and memoryBlockGetPtr/Size (they read what exists), GetKeyState and
// GetCurrentThreadId, CallNextHookEx (its answer is the next hook's), and
// UnhookWindowsHookEx, which fails only for a handle that is not an installed hook's.
#define HOST_FAILING_CALLS(X)                                         \
  X(REALBuildString, HostEntry, 2, "nil")                             \
  X(PluginNewInstance, HostEntry, 1, "nil")                           \
  X(newMemoryBlock, HostEntry, 1, "nil")                              \
  X(PtrToMemoryBlock, HostEntry, 1, "nil")                            \
  X(GetEventInstance, HostEntry, 2, "no handler (0)")                 \
  X(SetWindowsHookExA, User32, 4, "NULL: the hook is not installed")  \
  X(GetKeyboardState, User32, 1, "FALSE, the buffer untouched")       \
  X(ToAscii, User32, 5, "0, no characters written")                   \
  X(MapVirtualKeyA, User32, 2, "0")                                   \
  X(GetFocus, User32, 0, "NULL")                                      \
  X(GetActiveWindow, User32, 0, "NULL")                               \
  X(GetTopWindow, User32, 1, "NULL")                                  \
  X(GetParent, User32, 1, "NULL")                                     \
  X(GetWindowLongA, User32, 2, "0")                                   \
  X(SetWindowLongA, User32, 3, "0, nothing set")                      \
  X(GetClassNameA, User32, 3, "0, the buffer untouched")              \
  X(SendMessageA, User32, 4, "0")                                     \
  X(GetPropA, User32, 2, "NULL")

enum class FailingCall : int {
#define HOST_FAILING_CALL_ENUM(name, where, words, answer) name,
  HOST_FAILING_CALLS(HOST_FAILING_CALL_ENUM)
#undef HOST_FAILING_CALL_ENUM
  Count
};

// Where a call that can fail is served: a host entry, or a function of user32.dll.
enum class FailingCallSource { HostEntry, User32 };

struct FailingCallInfo {
  const char* name;
  FailingCallSource source;
  const char* answer;  // what the call gives when it fails
};

extern const FailingCallInfo kFailingCalls[static_cast<int>(FailingCall::Count)];

inline const FailingCallInfo& InfoOf(FailingCall call) { return kFailingCalls[static_cast<int>(call)]; }

class FailureSwitch {
 public:
  // The spelling of the spec that counts every call that can fail.
  static constexpr const char kAny[] = "any";

  // Arms the switch from "NAME:N" (NAME one of kFailingCalls, or "any"; N from 1), or
  // "NAME:N+" for the N-th call and every later one. False, with the reason in
  // `error`, for anything else; the switch is unchanged then.
  bool Arm(const std::string& spec, std::string& error);
  // Arms it for the n-th call of `call` (with `onwards`, that call and every later one
  // of it), or for the n-th call of all that can fail.
  void Arm(FailingCall call, int n, bool onwards = false) { Set(false, call, n, onwards); }
  void ArmAny(int n, bool onwards = false) { Set(true, FailingCall::Count, n, onwards); }
  void Disarm() { *this = FailureSwitch(); }

  // Called by every call that can fail, before it does anything: counts it and
  // answers whether this is the one that fails. `caller` is the return address into
  // the plug-in.
  bool Fails(FailingCall call, const void* caller);

  bool armed() const { return n_ > 0; }
  // The failure was made. failed() and caller() are the first call that failed.
  bool reached() const { return reached_; }
  FailingCall failed() const { return failed_; }
  uintptr_t caller() const { return caller_; }
  // The calls that failed: 1 once reached, more when failing onwards.
  int failures() const { return failures_; }
  // The calls counted towards N so far (all calls that can fail, for "any").
  int counted() const { return counted_; }
  // The spec as Arm reads it, "" when not armed.
  std::string Spec() const;

 private:
  void Set(bool any, FailingCall call, int n, bool onwards);

  bool any_ = false;
  FailingCall call_ = FailingCall::Count;
  int n_ = 0;
  bool onwards_ = false;
  int counted_ = 0;
  int failures_ = 0;
  bool reached_ = false;
  FailingCall failed_ = FailingCall::Count;
  uintptr_t caller_ = 0;
};

}  // namespace host

// A value made on its first use and kept: how the kernels choose anything once.
//
// The DLLs run no static constructors, so nothing can be chosen before the first call.
// A FirstUse is constant-initialised (a zeroed value and a flag: no code runs to set it
// up; declare it `constinit`) and makes its value the first time it is asked for. The
// host calls a plug-in from one thread at a time; should two first calls race anyway,
// both make the same value, and the flag is set after the value is stored (release,
// read with acquire), so a caller that sees the flag sees the value.
#pragma once

template <class T, T (*kMake)()>
class FirstUse {
 public:
  constexpr FirstUse() = default;

  const T& Get() {
    if (!__atomic_load_n(&made_, __ATOMIC_ACQUIRE)) {
      value_ = kMake();
      __atomic_store_n(&made_, true, __ATOMIC_RELEASE);
    }
    return value_;
  }

 private:
  T value_{};
  bool made_ = false;
};

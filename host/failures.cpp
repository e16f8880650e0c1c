#include "host/failures.h"

#include <cstdlib>

namespace host {

const FailingCallInfo kFailingCalls[static_cast<int>(FailingCall::Count)] = {
#define HOST_FAILING_CALL_INFO(name, where, words, answer) {#name, FailingCallSource::where, answer},
    HOST_FAILING_CALLS(HOST_FAILING_CALL_INFO)
#undef HOST_FAILING_CALL_INFO
};

namespace {

// N of "NAME:N": decimal digits only, from 1 up to a count no session reaches.
bool ParseCount(const std::string& text, int& n) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  n = std::atoi(text.c_str());
  return n > 0;
}

}  // namespace

bool FailureSwitch::Arm(const std::string& spec, std::string& error) {
  const size_t colon = spec.rfind(':');
  const bool onwards = !spec.empty() && spec.back() == '+';
  int n = 0;
  if (colon == std::string::npos ||
      !ParseCount(spec.substr(colon + 1, spec.size() - colon - 1 - (onwards ? 1 : 0)), n)) {
    error = "\"" + spec + "\": NAME:N or NAME:N+ expected, N a count from 1";
    return false;
  }
  const std::string name = spec.substr(0, colon);
  if (name == kAny) {
    ArmAny(n, onwards);
    return true;
  }
  for (int i = 0; i < static_cast<int>(FailingCall::Count); ++i) {
    if (name == kFailingCalls[i].name) {
      Arm(static_cast<FailingCall>(i), n, onwards);
      return true;
    }
  }
  error = "\"" + name + "\" is not a call that can fail (" + kAny;
  for (const FailingCallInfo& c : kFailingCalls) error += std::string(", ") + c.name;
  error += ")";
  return false;
}

void FailureSwitch::Set(bool any, FailingCall call, int n, bool onwards) {
  Disarm();
  any_ = any;
  call_ = call;
  n_ = n;
  onwards_ = onwards;
}

bool FailureSwitch::Fails(FailingCall call, const void* caller) {
  if (n_ == 0 || (!any_ && call != call_)) return false;
  if (reached_) {
    if (!onwards_) return false;
    ++failures_;
    return true;
  }
  if (++counted_ < n_) return false;
  reached_ = true;
  failures_ = 1;
  failed_ = call;
  caller_ = reinterpret_cast<uintptr_t>(caller);
  return true;
}

std::string FailureSwitch::Spec() const {
  if (n_ == 0) return "";
  return std::string(any_ ? kAny : InfoOf(call_).name) + ":" + std::to_string(n_) + (onwards_ ? "+" : "");
}

}  // namespace host

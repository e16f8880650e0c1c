// Fixture for rtaccess.dll's global methods and Callback class: a stand-in host with
// the shipped DLL loaded, and small helpers for addresses, entry counts and memory.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/host_test.h"

class RtaccessTest : public HostTest {
 protected:
  void SetUp() override { LoadDist("rtaccess"); }

  static int32_t AddrOf(const void* p) { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(p)); }
  template <class T = uint8_t>
  static T* At(int32_t address) {
    return reinterpret_cast<T*>(static_cast<uintptr_t>(static_cast<uint32_t>(address)));
  }
  // A string or object value's address as an Integer argument (0 for nil).
  static host::Value AddrArg(const host::Value& v);
  static host::Value Nil() { return host::Value::Nil(); }

  // The data of a MemoryBlock value.
  static uint8_t* Data(const host::Value& block);
  static host::MemoryBlockRec* Block(const host::Value& block) {
    return reinterpret_cast<host::MemoryBlockRec*>(block.obj());
  }

  // Host entry calls made since `before`, by name; entries not called are left out.
  std::map<std::string, int> CallsSince(const std::map<std::string, int>& before) const;
  int TimesAsked(const std::string& name) const;
};

// Reference count the ledger expects for a live string or object (-1 if unknown).
int32_t ExpectedCount(host::Host& h, const void* p);

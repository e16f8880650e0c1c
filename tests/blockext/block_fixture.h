// Fixture for blockext.dll in the stand-in host: blocks filled with known bytes (their
// data ending at a guard page, so any access past the end faults), foreign memory
// against guard pages (GuardedBytes), and a spy on the MemoryBlock entries that records which block
// each call asks about and can answer differently from the instance's own fields.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/guarded_bytes.h"
#include "tests/support/host_test.h"

using Bytes = std::vector<uint8_t>;

inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Bytes 0xA0, 0xA1, ...: none is 0, and every position differs.
Bytes Pattern(int32_t size);


// Records the MemoryBlock entry calls the plug-in makes, in order, and answers them
// from the instance's fields unless told otherwise.
struct EntrySpy {
  struct Call {
    std::string entry;
    const host::ObjectRec* block;
  };
  std::vector<Call> calls;
  std::map<const host::ObjectRec*, uint8_t*> dataAnswers;
  std::map<const host::ObjectRec*, int32_t> sizeAnswers;
  std::function<void()> onGetPtr;  // run inside every "memoryBlockGetPtr" call

  int Count(const std::string& entry) const;
};

class BlockTest : public HostTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Runs before the DLL is loaded: the place to switch or override host entries.
  virtual void PrepareHost() {}
  // Routes both MemoryBlock entries through `spy`.
  void InstallSpy();

  // A block holding `bytes`; its data ends at a guard page.
  host::Value Block(const Bytes& bytes);
  // A block over foreign memory that owns nothing, reporting `size`.
  host::Value BlockOver(void* data, int32_t size) { return host.MemoryBlockOver(data, size); }
  static uint8_t* Data(const host::Value& block);
  static Bytes Contents(const host::Value& block);
  static void Fill(const host::Value& block, const Bytes& bytes);
  static int32_t AddressOf(const void* p) { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(p)); }

  host::Value Call(const host::Value& block, const std::string& method, const std::vector<host::Value>& args) {
    return host.CallMethod(block, method, args);
  }
  void Assign(const host::Value& block, const std::string& method, const std::vector<host::Value>& args,
              const host::Value& value) {
    host.AssignMethod(block, method, args, value);
  }

  EntrySpy spy;
};

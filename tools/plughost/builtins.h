// The host's own functions that statements can call besides the plug-ins' methods:
//   Alloc(size)                  Integer address of `size` zero bytes kept until exit
//   Poke(address, bytes)         writes the bytes of a String at an address
//   Peek(address, count)         String of `count` bytes read at an address
//   NewMemoryBlock(size)         MemoryBlock of `size` zero bytes, ending at a guard page
//   NewSurface(w, h, depth)      RGBSurface with zeroed pixels, rows w*depth/8 rounded up to 4
//   BlockBytes(block)            a MemoryBlock's `size` bytes as a String
//   Hex(bytes)                   a String's bytes as lowercase hex
// Memory is read and written under the fault guard, so a bad address is an error of
// the statement. What the builtins allocate (the strings they return included) is
// capped per call and per session, so that statements cannot exhaust the 32-bit
// address space: the host keeps even freed memory mapped for a while.
#pragma once

#include <string>
#include <vector>

#include "host/declaration.h"
#include "host/host.h"

namespace plughost {

class Builtins {
 public:
  explicit Builtins(host::Host& host);

  // Whether `name` is a builtin (any capitals).
  bool Has(const std::string& name) const;
  // Runs the builtin; throws StatementError for wrong arguments or a fault.
  host::Value Call(const std::string& name, const std::vector<host::Value>& args);
  // The builtins' declarations, for the help text.
  std::vector<std::string> Declarations() const;

  static constexpr int32_t kMaxSize = 64 << 20;           // bytes in one allocation or string
  static constexpr int64_t kMaxTotal = int64_t{1} << 30;  // bytes allocated in a session

 private:
  struct Entry {
    host::Declaration decl;
    host::Value (Builtins::*run)(const std::vector<host::Value>& args);
  };
  const Entry* Find(const std::string& name) const;
  void CheckArguments(const Entry& e, const std::vector<host::Value>& args) const;
  void Reserve(int64_t bytes, const char* what);

  host::Value Alloc(const std::vector<host::Value>& args);
  host::Value Poke(const std::vector<host::Value>& args);
  host::Value Peek(const std::vector<host::Value>& args);
  host::Value NewMemoryBlock(const std::vector<host::Value>& args);
  host::Value NewSurface(const std::vector<host::Value>& args);
  host::Value BlockBytes(const std::vector<host::Value>& args);
  host::Value Hex(const std::vector<host::Value>& args);

  host::Host& host_;
  std::vector<Entry> entries_;
  int64_t allocated_ = 0;
};

// "Integer", "String", "nil", "MemoryBlock"...: what a value is, for messages.
std::string KindName(const host::Value& v);

}  // namespace plughost

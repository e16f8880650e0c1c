// The host's own functions that statements can call besides the plug-ins' methods:
//   Alloc(size)                  Integer address of `size` zero bytes kept until exit
//   Poke(address, bytes)         writes the bytes of a String at an address
//   Peek(address, count)         String of `count` bytes read at an address
//   NewMemoryBlock(size)         MemoryBlock of `size` zero bytes, ending at a guard page
//   NewSurface(w, h, depth)      RGBSurface with zeroed pixels, rows w*depth/8 rounded up to 4
//   SavePNG(surface, path)       the pixels of a surface of depth 32 or 24 as a PNG file
//   BlockBytes(block)            a MemoryBlock's `size` bytes as a String
//   Hex(bytes)                   a String's bytes as lowercase hex
// and those that drive the desktop (keyboard_builtins.cpp lists them).
// Memory is read and written under the fault guard, so a bad address is an error of
// the statement. What the builtins allocate (the strings they return included) is
// capped per call and per session, so that statements cannot exhaust the 32-bit
// address space: the host keeps even freed memory mapped for a while.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/declaration.h"
#include "host/host.h"
#include "tools/plughost/desktop_driver.h"

namespace plughost {

class Builtins {
 public:
  Builtins(host::Host& host, DesktopDriver& desktop);

  // Whether `name` is a builtin (any capitals).
  bool Has(const std::string& name) const;
  // Runs the builtin; throws StatementError for wrong arguments or a fault.
  host::Value Call(const std::string& name, const std::vector<host::Value>& args);
  // The builtins' declarations, for the help text.
  std::vector<std::string> Declarations() const;
  // While locked (inside an event handler, which runs inside the retrieval of a key
  // message), the builtins that press keys or move the focus refuse to run.
  void LockKeyboard(bool locked) { keyboardLocked_ = locked; }
  // Drops the references held for windows' objects (SetWindowObject), before the
  // host's ledger is audited at exit.
  void ReleaseWindowObjects();
  // How the builtins that report windows name one: the session gives the name of a
  // variable holding the handle ("" if none does).
  void NameWindowsWith(std::function<std::string(uint32_t)> namer) { windowName_ = std::move(namer); }

  static constexpr int32_t kMaxSize = 64 << 20;           // bytes in one allocation or string
  static constexpr int64_t kMaxTotal = int64_t{1} << 30;  // bytes allocated in a session

 private:
  using Run = host::Value (Builtins::*)(const std::vector<host::Value>& args);
  struct Row {
    const char* declaration;
    Run run;
  };
  struct Entry {
    host::Declaration decl;
    Run run;
  };
  static const Row kMemoryRows[];
  static const Row kKeyboardRows[];
  void AddRows(const Row* rows);
  const Entry* Find(const std::string& name) const;
  // Why `args` do not fit `e`, or "" if they do.
  std::string ArgumentMismatch(const Entry& e, const std::vector<host::Value>& args) const;
  void Reserve(int64_t bytes, const char* what);
  void CheckKeyboardUnlocked(const char* what) const;
  uint32_t WindowArgument(const host::Value& v, const char* what);
  uint32_t KeyArgument(const host::Value& v, const char* what) const;
  void KeyStroke(uint32_t vk, bool down);

  host::Value Alloc(const std::vector<host::Value>& args);
  host::Value Poke(const std::vector<host::Value>& args);
  host::Value Peek(const std::vector<host::Value>& args);
  host::Value NewMemoryBlock(const std::vector<host::Value>& args);
  host::Value NewSurface(const std::vector<host::Value>& args);
  host::Value SavePNG(const std::vector<host::Value>& args);
  host::Value BlockBytes(const std::vector<host::Value>& args);
  host::Value Hex(const std::vector<host::Value>& args);

  host::Value NewWindow(const std::vector<host::Value>& args);
  host::Value NewOtherWindow(const std::vector<host::Value>& args);
  host::Value SetWindowObject(const std::vector<host::Value>& args);
  host::Value Focus(const std::vector<host::Value>& args);
  host::Value Press(const std::vector<host::Value>& args);
  host::Value Release(const std::vector<host::Value>& args);
  host::Value Tap(const std::vector<host::Value>& args);
  host::Value Chord(const std::vector<host::Value>& args);
  host::Value TypeText(const std::vector<host::Value>& args);
  host::Value SetToggle(const std::vector<host::Value>& args);
  host::Value Received(const std::vector<host::Value>& args);
  template <uint32_t Style>
  host::Value StyleConstant(const std::vector<host::Value>& args);
  host::Value Same(const std::vector<host::Value>& args);
  host::Value WindowStyle(const std::vector<host::Value>& args);
  host::Value ZOrder(const std::vector<host::Value>& args);
  host::Value ParentWindow(const std::vector<host::Value>& args);
  host::Value WindowClass(const std::vector<host::Value>& args);
  host::Value FocusWindow(const std::vector<host::Value>& args);
  host::Value ActiveWindow(const std::vector<host::Value>& args);
  host::Value ForegroundWindow(const std::vector<host::Value>& args);
  host::Value KeyState(const std::vector<host::Value>& args);
  host::Value KeyboardState(const std::vector<host::Value>& args);
  host::Value ToAscii(const std::vector<host::Value>& args);
  std::string WindowName(uint32_t window);

  host::Host& host_;
  DesktopDriver& desktop_;
  std::vector<Entry> entries_;
  int64_t allocated_ = 0;
  bool keyboardLocked_ = false;
  std::map<uint32_t, host::Value> windowObjects_;  // by window: the object it stands for
  std::function<std::string(uint32_t)> windowName_;
};

// "Integer", "String", "nil", "MemoryBlock"...: what a value is, for messages.
std::string KindName(const host::Value& v);

}  // namespace plughost

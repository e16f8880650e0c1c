// Plug-in DLLs in the host. On Linux a small loader of the stand-in host's own maps
// the sections, applies the base relocations, binds every import to a stand-in
// function of the host, sets the sections' protections and runs the entry point; on
// Windows the system's loader does all that (pe_loader_win32.cpp). Either way the
// DLL's tables are read from its file as well.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/pe_file.h"

namespace host {

// Returns the host's stand-in for dll!name, or 0 if it has none.
using ImportBinder = std::function<uintptr_t(const std::string& dll, const std::string& name)>;

class LoadedDll {
 public:
  ~LoadedDll();
  const std::string& path() const { return path_; }
  uint8_t* base() const { return base_; }
  uint32_t size() const { return size_; }
  const pe::Image& image() const { return image_; }
  // Address of a named export, or 0.
  uintptr_t Export(const std::string& name) const;
  // Whether `address` lies inside the mapped image.
  bool Contains(uintptr_t address) const {
    return address >= reinterpret_cast<uintptr_t>(base_) && address < reinterpret_cast<uintptr_t>(base_) + size_;
  }

 private:
  friend std::unique_ptr<LoadedDll> LoadDll(const std::string&, const ImportBinder&, std::string&);
  friend std::unique_ptr<LoadedDll> LoadPluginDll(const std::string&, std::string&);
  std::string path_;
  uint8_t* base_ = nullptr;
  uint32_t size_ = 0;
  pe::Image image_;
  void* module_ = nullptr;  // the system's handle of the DLL, where the system loaded it
};

// Loads the DLL at `path`. It must be an i386 PE DLL exporting REALPluginMain and
// every import must bind; otherwise returns null and says why in `error` (all
// unbound imports at once).
std::unique_ptr<LoadedDll> LoadDll(const std::string& path, const ImportBinder& binder, std::string& error);

// Loads a plug-in DLL the way this platform's host does: with the loader above and the
// host's stand-ins on Linux, with the system's loader on Windows.
std::unique_ptr<LoadedDll> LoadPluginDll(const std::string& path, std::string& error);

}  // namespace host

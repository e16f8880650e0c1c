// Plug-in DLLs on Windows: the system's loader maps, relocates and binds them and runs
// their entry point; the host reads the same tables from the file as on Linux (the
// export it calls, the sections a registration record must lie in), and routes the
// user32 calls that can fail through its failure switch.
#include <windows.h>

#include "host/failing_imports_win32.h"
#include "host/pe_loader.h"

namespace host {

LoadedDll::~LoadedDll() {
  if (module_) FreeLibrary(static_cast<HMODULE>(module_));
}

uintptr_t LoadedDll::Export(const std::string& name) const {
  for (const pe::Export& e : image_.exports) {
    if (e.name == name && !e.forwarded) return reinterpret_cast<uintptr_t>(base_) + e.rva;
  }
  return 0;
}

std::unique_ptr<LoadedDll> LoadPluginDll(const std::string& path, std::string& error) {
  std::vector<uint8_t> bytes;
  auto dll = std::unique_ptr<LoadedDll>(new LoadedDll);
  dll->path_ = path;
  pe::Image& image = dll->image_;
  if (!pe::ReadDll(path, "REALPluginMain", bytes, image, error)) return nullptr;
  // The loader wants backslashes, and a full path so that it loads this very file.
  std::string windowsPath = path;
  for (char& c : windowsPath) c = c == '/' ? '\\' : c;
  char full[MAX_PATH];
  const DWORD n = GetFullPathNameA(windowsPath.c_str(), sizeof full, full, nullptr);
  if (n == 0 || n >= sizeof full) {
    error = path + ": the path is too long";
    return nullptr;
  }
  HMODULE module = LoadLibraryA(full);
  if (module == nullptr) {
    error = path + ": the system's loader refused it (error " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  dll->module_ = module;
  dll->base_ = reinterpret_cast<uint8_t*>(module);
  dll->size_ = image.sizeOfImage;
  RouteFailingImports(dll->base_, image);
  return dll;
}

}  // namespace host

#include "host/pe_loader.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "host/foreign_call.h"

namespace host {
namespace {

constexpr uint32_t kSectionExecute = 0x20000000;
constexpr uint32_t kSectionRead = 0x40000000;
constexpr uint32_t kSectionWrite = 0x80000000;
constexpr uint32_t kDllProcessAttach = 1;

int ProtectionOf(uint32_t characteristics) {
  int prot = 0;
  if (characteristics & kSectionRead) prot |= PROT_READ;
  if (characteristics & kSectionWrite) prot |= PROT_WRITE;
  if (characteristics & kSectionExecute) prot |= PROT_EXEC | PROT_READ;
  return prot;
}

}  // namespace

LoadedDll::~LoadedDll() {
  if (base_) munmap(base_, size_);
}

uintptr_t LoadedDll::Export(const std::string& name) const {
  for (const pe::Export& e : image_.exports) {
    if (e.name == name && !e.forwarded) return reinterpret_cast<uintptr_t>(base_) + e.rva;
  }
  return 0;
}

std::unique_ptr<LoadedDll> LoadDll(const std::string& path, const ImportBinder& binder, std::string& error) {
  std::vector<uint8_t> bytes;
  auto dll = std::unique_ptr<LoadedDll>(new LoadedDll);
  dll->path_ = path;
  pe::Image& image = dll->image_;
  if (!pe::ReadDll(path, "REALPluginMain", bytes, image, error)) return nullptr;
  if (!image.otherRelocationTypes.empty()) {
    error = path + ": relocation type " + std::to_string(image.otherRelocationTypes[0]) + " is not supported";
    return nullptr;
  }
  if (image.hasTlsDirectory) {
    error = path + ": thread-local storage is not supported";
    return nullptr;
  }

  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const uint32_t size = (image.sizeOfImage + page - 1) / page * page;
  void* m = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) {
    error = path + ": cannot map the image";
    return nullptr;
  }
  auto* base = static_cast<uint8_t*>(m);
  dll->base_ = base;
  dll->size_ = size;
  std::memcpy(base, bytes.data(), std::min<size_t>(image.sizeOfHeaders, bytes.size()));
  for (const pe::Section& s : image.sections) {
    std::memcpy(base + s.virtualAddress, bytes.data() + s.rawOffset, std::min(s.rawSize, s.virtualSize ? s.virtualSize : s.rawSize));
  }

  // Relocate from the preferred base to where the image landed.
  const uint32_t delta = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(base)) - image.imageBase;
  for (uint32_t rva : image.highLowRelocations) {
    if (rva + 4 > size) {
      error = path + ": relocation outside the image";
      return nullptr;
    }
    uint32_t v;
    std::memcpy(&v, base + rva, 4);
    v += delta;
    std::memcpy(base + rva, &v, 4);
  }

  // Bind imports; report every one the host cannot supply.
  std::string unbound;
  for (const pe::Import& im : image.imports) {
    uintptr_t address = im.name.empty() ? 0 : binder(im.dll, im.name);
    if (address == 0) {
      unbound += unbound.empty() ? "" : ", ";
      unbound += im.dll + "!" + (im.name.empty() ? "#" + std::to_string(im.ordinal) : im.name);
      continue;
    }
    uint32_t v = static_cast<uint32_t>(address);
    std::memcpy(base + im.iatRva, &v, 4);
  }
  if (!unbound.empty()) {
    error = path + ": unresolved imports: " + unbound;
    return nullptr;
  }

  mprotect(base, page, PROT_READ);
  for (const pe::Section& s : image.sections) {
    const uint32_t span = (std::max(s.virtualSize, s.rawSize) + page - 1) / page * page;
    mprotect(base + s.virtualAddress, span, ProtectionOf(s.characteristics));
  }

  if (image.entryRva != 0) {
    const uint32_t ok = CallForeign32(reinterpret_cast<uintptr_t>(base) + image.entryRva,
                                      reinterpret_cast<uintptr_t>(base), kDllProcessAttach, 0);
    if (ok == 0) {
      error = path + ": the entry point refused to attach";
      return nullptr;
    }
  }
  return dll;
}

}  // namespace host

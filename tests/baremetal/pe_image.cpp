#include "tests/baremetal/pe_image.h"

#include "tests/baremetal/machine.h"
#include "tests/baremetal/runtime.h"

namespace {

constexpr uint16_t kMachineI386 = 0x14C;
constexpr uint16_t kFileDll = 0x2000;
constexpr uint16_t kMagicPe32 = 0x10B;
constexpr uint32_t kDirectoryExport = 0, kDirectoryImport = 1, kDirectoryRelocation = 5, kDirectoryTls = 9;
constexpr uint32_t kDllProcessAttach = 1;

// Little-endian reads from the file, 0 past its end.
struct FileReader {
  const uint8_t* bytes;
  uint32_t size;
  bool Has(uint32_t offset, uint32_t n) const { return offset <= size && n <= size - offset; }
  uint16_t U16(uint32_t at) const { return Has(at, 2) ? static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8) : 0; }
  uint32_t U32(uint32_t at) const { return Has(at, 4) ? U16(at) | static_cast<uint32_t>(U16(at + 2)) << 16 : 0; }
};

// Reads from the mapped image, 0 outside it.
struct MappedReader {
  const uint8_t* base;
  uint32_t size;
  bool Has(uint32_t rva, uint32_t n) const { return rva <= size && n <= size - rva; }
  uint32_t U32(uint32_t rva) const {
    uint32_t v = 0;
    if (Has(rva, 4)) memcpy(&v, base + rva, 4);
    return v;
  }
  uint16_t U16(uint32_t rva) const {
    uint16_t v = 0;
    if (Has(rva, 2)) memcpy(&v, base + rva, 2);
    return v;
  }
  // A NUL-terminated name inside the image, or null.
  const char* Name(uint32_t rva) const {
    for (uint32_t i = rva; i < size; ++i) {
      if (base[i] == 0) return reinterpret_cast<const char*>(base + rva);
    }
    return nullptr;
  }
};

bool Fail(const char*& error, const char* why) {
  error = why;
  return false;
}

}  // namespace

bool LoadPeImage(const uint8_t* file, uint32_t fileSize, ImportBinder bind, PeImage& out, const char*& error) {
  const FileReader f{file, fileSize};
  if (!f.Has(0, 64) || f.U16(0) != 0x5A4D) return Fail(error, "no MZ header");
  const uint32_t pe = f.U32(0x3C);
  if (!f.Has(pe, 24) || f.U32(pe) != 0x00004550) return Fail(error, "no PE signature");
  const uint32_t header = pe + 4;
  const uint16_t sectionCount = f.U16(header + 2);
  const uint16_t optionalSize = f.U16(header + 16);
  const uint32_t optional = header + 20;
  if (f.U16(header) != kMachineI386) return Fail(error, "not an i386 image");
  if (!(f.U16(header + 18) & kFileDll)) return Fail(error, "not a DLL");
  if (optionalSize < 96 || !f.Has(optional, optionalSize) || f.U16(optional) != kMagicPe32) {
    return Fail(error, "not a PE32 image");
  }
  const uint32_t entryRva = f.U32(optional + 16);
  const uint32_t imageBase = f.U32(optional + 28);
  const uint32_t sizeOfImage = f.U32(optional + 56);
  const uint32_t sizeOfHeaders = f.U32(optional + 60);
  const uint32_t directoryCount = f.U32(optional + 92);
  if (sizeOfImage == 0 || sizeOfImage > (16u << 20) || sizeOfHeaders > sizeOfImage || sizeOfHeaders > fileSize) {
    return Fail(error, "bad image size");
  }
  auto directory = [&](uint32_t index, uint32_t& rva, uint32_t& size) {
    rva = size = 0;
    if (index < directoryCount && 96 + index * 8 + 8 <= optionalSize) {
      rva = f.U32(optional + 96 + index * 8);
      size = f.U32(optional + 96 + index * 8 + 4);
    }
  };

  // Map: the headers, then each section's file bytes; the rest stays zero.
  const uint32_t mappedSize = (sizeOfImage + 4095) & ~4095u;
  auto* base = static_cast<uint8_t*>(TakeMemory(mappedSize, 4096));
  memcpy(base, file, sizeOfHeaders);
  const uint32_t sections = optional + optionalSize;
  if (!f.Has(sections, sectionCount * 40u)) return Fail(error, "truncated section table");
  for (uint32_t i = 0; i < sectionCount; ++i) {
    const uint32_t at = sections + i * 40;
    const uint32_t virtualSize = f.U32(at + 8), rva = f.U32(at + 12);
    const uint32_t rawSize = f.U32(at + 16), rawOffset = f.U32(at + 20);
    const uint32_t copied = virtualSize != 0 && virtualSize < rawSize ? virtualSize : rawSize;
    if (!f.Has(rawOffset, copied) || rva > sizeOfImage || copied > sizeOfImage - rva) {
      return Fail(error, "a section lies outside the file or the image");
    }
    memcpy(base + rva, file + rawOffset, copied);
  }
  const MappedReader m{base, sizeOfImage};
  uint32_t rva, size;

  directory(kDirectoryTls, rva, size);
  if (rva != 0) return Fail(error, "thread-local storage is not supported");

  // Relocate from the preferred base to where the image landed.
  directory(kDirectoryRelocation, rva, size);
  if (rva != 0) {
    if (!m.Has(rva, size)) return Fail(error, "bad relocation directory");
    const uint32_t delta = reinterpret_cast<uint32_t>(base) - imageBase;
    for (uint32_t at = rva; at + 8 <= rva + size;) {
      const uint32_t page = m.U32(at), blockSize = m.U32(at + 4);
      if (blockSize < 8 || blockSize > rva + size - at) return Fail(error, "bad relocation block");
      for (uint32_t e = at + 8; e + 2 <= at + blockSize; e += 2) {
        const uint16_t entry = m.U16(e);
        const uint32_t type = entry >> 12, target = page + (entry & 0xFFF);
        if (type == 0) continue;  // padding
        if (type != 3 || !m.Has(target, 4)) return Fail(error, "unsupported or stray relocation");
        const uint32_t v = m.U32(target) + delta;
        memcpy(base + target, &v, 4);
      }
      at += blockSize;
    }
  }

  // Bind imports (by name only).
  directory(kDirectoryImport, rva, size);
  for (uint32_t d = rva; rva != 0; d += 20) {
    if (!m.Has(d, 20)) return Fail(error, "truncated import directory");
    const uint32_t lookup = m.U32(d) ? m.U32(d) : m.U32(d + 16);
    const uint32_t nameRva = m.U32(d + 12), iat = m.U32(d + 16);
    if (nameRva == 0 && iat == 0) break;
    const char* dll = m.Name(nameRva);
    if (dll == nullptr) return Fail(error, "bad import descriptor");
    for (uint32_t k = 0;; ++k) {
      if (!m.Has(lookup + k * 4, 4) || !m.Has(iat + k * 4, 4)) return Fail(error, "truncated import table");
      const uint32_t thunk = m.U32(lookup + k * 4);
      if (thunk == 0) break;
      const char* name = (thunk & 0x80000000u) ? nullptr : m.Name(thunk + 2);
      const uint32_t address = name ? bind(dll, name) : 0;
      if (address == 0) return Fail(error, "an import has no stand-in");
      memcpy(base + iat + k * 4, &address, 4);
    }
  }

  // The one export the host calls.
  out = {base, mappedSize, 0};
  directory(kDirectoryExport, rva, size);
  if (rva != 0 && m.Has(rva, 40)) {
    const uint32_t functions = m.U32(rva + 28), names = m.U32(rva + 32), ordinals = m.U32(rva + 36);
    const uint32_t nameCount = m.U32(rva + 24), functionCount = m.U32(rva + 20);
    for (uint32_t i = 0; i < nameCount && i < 4096; ++i) {
      const char* name = m.Name(m.U32(names + i * 4));
      const uint16_t ordinal = m.U16(ordinals + i * 2);
      if (name != nullptr && SameText(name, "REALPluginMain") && ordinal < functionCount) {
        const uint32_t target = m.U32(functions + ordinal * 4);
        if (target != 0 && target < sizeOfImage) out.pluginMain = reinterpret_cast<uint32_t>(base) + target;
      }
    }
  }
  if (out.pluginMain == 0) return Fail(error, "no REALPluginMain export");

  if (entryRva != 0) {
    if (entryRva >= sizeOfImage) return Fail(error, "entry point outside the image");
    const uint32_t args[3] = {reinterpret_cast<uint32_t>(base), kDllProcessAttach, 0};
    if (CallForeign(reinterpret_cast<uint32_t>(base) + entryRva, args, 3, 4) == 0) {
      return Fail(error, "the entry point refused to attach");
    }
  }
  return true;
}

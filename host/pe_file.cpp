// Reads a PE file's headers, sections and the tables of its data directories, one
// reader per directory, each refusing with a reason what lies outside the file.
#include "host/pe_file.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "host/pe_bytes.h"

namespace pe {

bool RvaToOffset(const Image& image, uint32_t rva, uint32_t& offset) {
  if (rva < image.sizeOfHeaders) {
    offset = rva;
    return true;
  }
  for (const Section& s : image.sections) {
    uint32_t span = s.virtualSize ? s.virtualSize : s.rawSize;
    if (rva >= s.virtualAddress && rva < s.virtualAddress + span && rva - s.virtualAddress < s.rawSize) {
      offset = s.rawOffset + (rva - s.virtualAddress);
      return true;
    }
  }
  return false;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool ReadDll(const std::string& path, const std::string& requiredExport, std::vector<uint8_t>& bytes, Image& image,
             std::string& error) {
  if (!ReadFile(path, bytes)) {
    error = path + ": cannot read the file";
    return false;
  }
  std::string why;
  if (!Parse(bytes, image, why)) {
    error = path + ": " + why;
    return false;
  }
  if (!(image.characteristics & kFileDll)) {
    error = path + ": not a DLL";
    return false;
  }
  bool found = false;
  for (const Export& e : image.exports) found |= e.name == requiredExport;
  if (!found) {
    error = path + ": no " + requiredExport + " export";
    return false;
  }
  return true;
}

namespace {

// Where the optional header lies, and how many data directories it lists.
struct OptionalHeader {
  uint32_t offset = 0;
  uint16_t size = 0;
  uint32_t directoryCount = 0;
};

// One entry of the optional header's data directory: a table's RVA and size, both 0
// when the image has no such table.
struct Directory {
  uint32_t rva = 0;
  uint32_t size = 0;
};

constexpr uint32_t kExportDirectory = 0;
constexpr uint32_t kImportDirectory = 1;
constexpr uint32_t kResourceDirectory = 2;
constexpr uint32_t kRelocationDirectory = 5;
constexpr uint32_t kTlsDirectory = 9;

Directory DirectoryOf(const Bytes& r, const OptionalHeader& optional, uint32_t index) {
  if (index >= optional.directoryCount || 96 + index * 8 + 8 > optional.size) return {};
  return {r.U32(optional.offset + 96 + index * 8), r.U32(optional.offset + 96 + index * 8 + 4)};
}

// The MZ and PE headers: machine, characteristics and the optional header's fields.
bool ReadHeaders(const Bytes& r, Image& image, OptionalHeader& optional, uint16_t& sectionCount,
                 std::string& error) {
  if (!r.Has(0, 64) || r.U16(0) != 0x5a4d) {
    error = "not a PE file (no MZ header)";
    return false;
  }
  const uint32_t peOffset = r.U32(0x3c);
  if (!r.Has(peOffset, 24) || r.U32(peOffset) != 0x00004550) {
    error = "not a PE file (no PE signature)";
    return false;
  }
  const uint32_t fileHeader = peOffset + 4;
  image.machine = r.U16(fileHeader);
  sectionCount = r.U16(fileHeader + 2);
  optional.size = r.U16(fileHeader + 16);
  image.characteristics = r.U16(fileHeader + 18);
  optional.offset = fileHeader + 20;
  image.optionalMagic = r.U16(optional.offset);
  if (image.machine != kMachineI386) {
    error = "not an i386 image (machine type " + std::to_string(image.machine) + ")";
    return false;
  }
  if (image.optionalMagic != kMagicPe32 || optional.size < 96 || !r.Has(optional.offset, optional.size)) {
    error = "not a PE32 image";
    return false;
  }
  image.entryRva = r.U32(optional.offset + 16);
  image.imageBase = r.U32(optional.offset + 28);
  image.sectionAlignment = r.U32(optional.offset + 32);
  image.sizeOfImage = r.U32(optional.offset + 56);
  image.sizeOfHeaders = r.U32(optional.offset + 60);
  optional.directoryCount = r.U32(optional.offset + 92);
  return true;
}

// The section table, which follows the optional header.
bool ReadSections(const Bytes& r, uint32_t table, uint16_t count, Image& image, std::string& error) {
  if (!r.Has(table, uint64_t{count} * 40)) {
    error = "truncated section table";
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = table + i * 40;
    Section s;
    s.name = r.CString(at, 8);
    s.virtualSize = r.U32(at + 8);
    s.virtualAddress = r.U32(at + 12);
    s.rawSize = r.U32(at + 16);
    s.rawOffset = r.U32(at + 20);
    s.characteristics = r.U32(at + 36);
    if (!r.Has(s.rawOffset, s.rawSize) || uint64_t{s.virtualAddress} + s.virtualSize > image.sizeOfImage) {
      error = "section " + s.name + " lies outside the file or the image";
      return false;
    }
    image.sections.push_back(s);
  }
  return true;
}

// The export directory: each exported name with its RVA; an RVA inside the directory
// itself is a forwarder.
bool ReadExports(const Bytes& r, Directory d, Image& image, std::string& error) {
  if (d.rva == 0) return true;
  uint32_t offset;
  if (!RvaToOffset(image, d.rva, offset) || !r.Has(offset, 40)) {
    error = "bad export directory";
    return false;
  }
  const uint32_t nameCount = r.U32(offset + 24);
  const uint32_t functionCount = r.U32(offset + 20);
  uint32_t functions, names, ordinals;
  if (!RvaToOffset(image, r.U32(offset + 28), functions) || !RvaToOffset(image, r.U32(offset + 32), names) ||
      !RvaToOffset(image, r.U32(offset + 36), ordinals)) {
    if (nameCount == 0) return true;
    error = "bad export tables";
    return false;
  }
  for (uint32_t i = 0; i < nameCount && i < 65536; ++i) {
    uint32_t nameOffset;
    const uint16_t ordinalIndex = r.U16(ordinals + i * 2);
    if (!RvaToOffset(image, r.U32(names + i * 4), nameOffset) || ordinalIndex >= functionCount) {
      error = "bad export entry";
      return false;
    }
    Export e;
    e.name = r.CString(nameOffset);
    e.rva = r.U32(functions + ordinalIndex * 4);
    e.forwarded = e.rva >= d.rva && e.rva < d.rva + d.size;
    image.exports.push_back(e);
  }
  return true;
}

// The import directory: one descriptor per DLL, each with its lookup table of names or
// ordinals and the slots the loader fills.
bool ReadImports(const Bytes& r, Directory d, Image& image, std::string& error) {
  if (d.rva == 0) return true;
  uint32_t offset;
  if (!RvaToOffset(image, d.rva, offset)) {
    error = "bad import directory";
    return false;
  }
  for (uint32_t at = offset;; at += 20) {
    if (!r.Has(at, 20)) {
      error = "truncated import directory";
      return false;
    }
    const uint32_t lookupRva = r.U32(at) ? r.U32(at) : r.U32(at + 16);
    const uint32_t nameRva = r.U32(at + 12);
    const uint32_t iatRva = r.U32(at + 16);
    if (nameRva == 0 && iatRva == 0) return true;
    uint32_t nameOffset, lookup;
    if (!RvaToOffset(image, nameRva, nameOffset) || !RvaToOffset(image, lookupRva, lookup)) {
      error = "bad import descriptor";
      return false;
    }
    const std::string dll = r.CString(nameOffset);
    for (uint32_t k = 0;; ++k) {
      if (!r.Has(lookup + k * 4, 4)) {
        error = "truncated import lookup table";
        return false;
      }
      const uint32_t thunk = r.U32(lookup + k * 4);
      if (thunk == 0) break;
      Import im;
      im.dll = dll;
      im.iatRva = iatRva + k * 4;
      if (thunk & 0x80000000u) {
        im.ordinal = static_cast<uint16_t>(thunk);
      } else {
        uint32_t hint;
        if (!RvaToOffset(image, thunk, hint)) {
          error = "bad import name";
          return false;
        }
        im.name = r.CString(hint + 2);
      }
      image.imports.push_back(im);
    }
  }
}

// The base relocations: blocks of 12-bit page offsets, each with its type.
bool ReadRelocations(const Bytes& r, Directory d, Image& image, std::string& error) {
  if (d.rva == 0) return true;
  uint32_t offset;
  if (!RvaToOffset(image, d.rva, offset) || !r.Has(offset, d.size)) {
    error = "bad relocation directory";
    return false;
  }
  for (uint32_t at = offset; at + 8 <= offset + d.size;) {
    const uint32_t page = r.U32(at);
    const uint32_t blockSize = r.U32(at + 4);
    if (blockSize < 8 || at + blockSize > offset + d.size) {
      error = "bad relocation block";
      return false;
    }
    for (uint32_t e = at + 8; e + 2 <= at + blockSize; e += 2) {
      const uint16_t entry = r.U16(e);
      const uint16_t type = entry >> 12;
      if (type == 3) {
        image.highLowRelocations.push_back(page + (entry & 0xfff));
      } else if (type != 0) {
        image.otherRelocationTypes.push_back(type);
      }
    }
    at += blockSize;
  }
  return true;
}

}  // namespace

bool Parse(const std::vector<uint8_t>& bytes, Image& image, std::string& error) {
  const Bytes r(bytes);
  image = Image{};
  OptionalHeader optional;
  uint16_t sectionCount = 0;
  if (!ReadHeaders(r, image, optional, sectionCount, error) ||
      !ReadSections(r, optional.offset + optional.size, sectionCount, image, error) ||
      !ReadExports(r, DirectoryOf(r, optional, kExportDirectory), image, error) ||
      !ReadImports(r, DirectoryOf(r, optional, kImportDirectory), image, error) ||
      !ReadRelocations(r, DirectoryOf(r, optional, kRelocationDirectory), image, error)) {
    return false;
  }
  const Directory resources = DirectoryOf(r, optional, kResourceDirectory);
  image.resourceRva = resources.rva;
  image.resourceSize = resources.size;
  image.hasTlsDirectory = DirectoryOf(r, optional, kTlsDirectory).rva != 0;
  return true;
}

}  // namespace pe

#include "host/pe_file.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace pe {
namespace {

// Bounds-checked little-endian reads from the file image.
class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  bool Has(uint64_t offset, uint64_t size) const { return offset + size <= bytes_.size(); }
  uint16_t U16(uint32_t offset) const { return Has(offset, 2) ? bytes_[offset] | bytes_[offset + 1] << 8 : 0; }
  uint32_t U32(uint32_t offset) const {
    return Has(offset, 4) ? static_cast<uint32_t>(U16(offset)) | static_cast<uint32_t>(U16(offset + 2)) << 16 : 0;
  }
  std::string CString(uint32_t offset, size_t maxLength = 512) const {
    std::string s;
    while (Has(offset, 1) && bytes_[offset] != 0 && s.size() < maxLength) s += static_cast<char>(bytes_[offset++]);
    return s;
  }

 private:
  const std::vector<uint8_t>& bytes_;
};

}  // namespace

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

bool Parse(const std::vector<uint8_t>& bytes, Image& image, std::string& error) {
  Reader r(bytes);
  image = Image{};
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
  const uint16_t sectionCount = r.U16(fileHeader + 2);
  const uint16_t optionalSize = r.U16(fileHeader + 16);
  image.characteristics = r.U16(fileHeader + 18);
  const uint32_t optional = fileHeader + 20;
  image.optionalMagic = r.U16(optional);
  if (image.machine != kMachineI386) {
    error = "not an i386 image (machine type " + std::to_string(image.machine) + ")";
    return false;
  }
  if (image.optionalMagic != kMagicPe32 || optionalSize < 96 || !r.Has(optional, optionalSize)) {
    error = "not a PE32 image";
    return false;
  }
  image.entryRva = r.U32(optional + 16);
  image.imageBase = r.U32(optional + 28);
  image.sectionAlignment = r.U32(optional + 32);
  image.sizeOfImage = r.U32(optional + 56);
  image.sizeOfHeaders = r.U32(optional + 60);
  const uint32_t directoryCount = r.U32(optional + 92);
  auto directory = [&](uint32_t index, uint32_t& rva, uint32_t& size) {
    rva = size = 0;
    if (index >= directoryCount || 96 + index * 8 + 8 > optionalSize) return;
    rva = r.U32(optional + 96 + index * 8);
    size = r.U32(optional + 96 + index * 8 + 4);
  };

  const uint32_t sectionTable = optional + optionalSize;
  if (!r.Has(sectionTable, uint64_t{sectionCount} * 40)) {
    error = "truncated section table";
    return false;
  }
  for (uint32_t i = 0; i < sectionCount; ++i) {
    const uint32_t at = sectionTable + i * 40;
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

  uint32_t rva, size, offset;
  // Exports.
  directory(0, rva, size);
  if (rva != 0) {
    if (!RvaToOffset(image, rva, offset) || !r.Has(offset, 40)) {
      error = "bad export directory";
      return false;
    }
    const uint32_t nameCount = r.U32(offset + 24);
    const uint32_t functionCount = r.U32(offset + 20);
    uint32_t functions, names, ordinals;
    if (!RvaToOffset(image, r.U32(offset + 28), functions) || !RvaToOffset(image, r.U32(offset + 32), names) ||
        !RvaToOffset(image, r.U32(offset + 36), ordinals)) {
      if (nameCount != 0) {
        error = "bad export tables";
        return false;
      }
    } else {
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
        e.forwarded = e.rva >= rva && e.rva < rva + size;
        image.exports.push_back(e);
      }
    }
  }

  // Imports.
  directory(1, rva, size);
  if (rva != 0) {
    if (!RvaToOffset(image, rva, offset)) {
      error = "bad import directory";
      return false;
    }
    for (uint32_t d = offset;; d += 20) {
      if (!r.Has(d, 20)) {
        error = "truncated import directory";
        return false;
      }
      const uint32_t lookupRva = r.U32(d) ? r.U32(d) : r.U32(d + 16);
      const uint32_t nameRva = r.U32(d + 12);
      const uint32_t iatRva = r.U32(d + 16);
      if (nameRva == 0 && iatRva == 0) break;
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

  // Base relocations.
  directory(5, rva, size);
  if (rva != 0) {
    if (!RvaToOffset(image, rva, offset) || !r.Has(offset, size)) {
      error = "bad relocation directory";
      return false;
    }
    for (uint32_t at = offset; at + 8 <= offset + size;) {
      const uint32_t page = r.U32(at);
      const uint32_t blockSize = r.U32(at + 4);
      if (blockSize < 8 || at + blockSize > offset + size) {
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
  }

  directory(2, image.resourceRva, image.resourceSize);
  directory(9, rva, size);
  image.hasTlsDirectory = rva != 0;
  return true;
}

}  // namespace pe

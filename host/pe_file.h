// Reading the tables of a 32-bit PE image (a Windows DLL) from its file bytes:
// headers, sections, exports, imports and base relocations. Plain C++ with no
// platform dependency, so both the loader and the native tests use it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pe {

struct Section {
  std::string name;
  uint32_t virtualAddress = 0;
  uint32_t virtualSize = 0;
  uint32_t rawOffset = 0;
  uint32_t rawSize = 0;
  uint32_t characteristics = 0;
};

struct Import {
  std::string dll;   // as written in the file, e.g. "msvcrt.dll"
  std::string name;  // empty for an import by ordinal
  uint16_t ordinal = 0;
  uint32_t iatRva = 0;  // where the loader writes the address
};

struct Export {
  std::string name;
  uint32_t rva = 0;
  bool forwarded = false;
};

struct Image {
  uint16_t machine = 0;
  uint16_t characteristics = 0;
  uint16_t optionalMagic = 0;
  uint32_t imageBase = 0;
  uint32_t sizeOfImage = 0;
  uint32_t sizeOfHeaders = 0;
  uint32_t entryRva = 0;
  uint32_t sectionAlignment = 0;
  std::vector<Section> sections;
  std::vector<Import> imports;
  std::vector<Export> exports;
  std::vector<uint32_t> highLowRelocations;  // RVAs of 32-bit absolute addresses
  std::vector<uint16_t> otherRelocationTypes;
  bool hasTlsDirectory = false;
  uint32_t resourceRva = 0;  // the resource directory, 0 when there is none
  uint32_t resourceSize = 0;
};

constexpr uint16_t kMachineI386 = 0x14c;
constexpr uint16_t kFileDll = 0x2000;
constexpr uint16_t kMagicPe32 = 0x10b;

// Parses `bytes`; on failure returns false and says why in `error`.
bool Parse(const std::vector<uint8_t>& bytes, Image& image, std::string& error);

// Reads a whole file; false if it cannot be read.
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes);

// Reads and parses the DLL at `path` and checks that it exports `requiredExport`; on
// failure returns false and says why in `error`, the path first.
bool ReadDll(const std::string& path, const std::string& requiredExport, std::vector<uint8_t>& bytes, Image& image,
             std::string& error);

// File offset of an RVA, through the section that holds it; false if none does.
bool RvaToOffset(const Image& image, uint32_t rva, uint32_t& offset);

}  // namespace pe

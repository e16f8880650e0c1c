// The version resource of a PE image: the numbers and the strings that Windows shows
// in a file's properties.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/pe_file.h"

namespace pe {

struct VersionInfo {
  uint16_t fileVersion[4] = {};
  uint16_t productVersion[4] = {};
  uint32_t fileType = 0;  // 2 for a DLL
  // "FileDescription", "FileVersion", "OriginalFilename", ... of the first string table
  // (ASCII only: other characters read as '?').
  std::map<std::string, std::string> strings;
};

// Reads the first version resource of `image` (parsed from `bytes`); false when it
// has none or it is malformed.
bool ReadVersionInfo(const std::vector<uint8_t>& bytes, const Image& image, VersionInfo& info);

}  // namespace pe

// The resource tree is three levels of directories (type, name, language) above data
// entries; a version resource (type 16) is a tree of blocks, each a length, a value
// length, a type (1: the value is UTF-16 text), a UTF-16 key, the value and its
// children, every part aligned to 4 bytes.
#include "host/pe_version.h"

#include <algorithm>

#include "host/pe_bytes.h"

namespace pe {
namespace {

constexpr uint32_t kVersionType = 16;
constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;

// UTF-16 text from `at`, up to a NUL or `end`; returns the offset after the NUL.
uint64_t Text(const Bytes& b, uint64_t at, uint64_t end, std::string& out) {
  out.clear();
  for (; at + 2 <= end && b.Has(at, 2); at += 2) {
    const uint16_t c = b.U16(at);
    if (c == 0) return at + 2;
    out += c < 0x80 ? static_cast<char>(c) : '?';
  }
  return end;
}

uint64_t Align4(uint64_t at) { return (at + 3) & ~uint64_t{3}; }

// The first entry of the resource directory at `dir` (an offset into the file): its
// id and target (a subdirectory when the top bit is set), or false when there is none.
bool FirstEntry(const Bytes& b, uint64_t dir, uint32_t wantedId, bool anyId, uint32_t& target) {
  if (!b.Has(dir, 16)) return false;
  const uint32_t count = b.U16(dir + 12) + b.U16(dir + 14);
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t e = dir + 16 + uint64_t{i} * 8;
    if (!b.Has(e, 8)) return false;
    if (anyId || b.U32(e) == wantedId) {
      target = b.U32(e + 4);
      return true;
    }
  }
  return false;
}

// Walks the blocks under [at, end): StringFileInfo -> string table -> strings.
void ReadStrings(const Bytes& b, uint64_t at, uint64_t end, int depth, std::map<std::string, std::string>& out) {
  while (at + 6 <= end && b.Has(at, 6)) {
    const uint16_t length = b.U16(at);
    const uint16_t valueLength = b.U16(at + 2);
    const uint16_t type = b.U16(at + 4);
    if (length < 6 || at + length > end) return;
    std::string key;
    const uint64_t value = Align4(Text(b, at + 6, at + length, key));
    if (depth == 0 && key == "StringFileInfo") {
      ReadStrings(b, value, at + length, 1, out);
    } else if (depth == 1) {
      ReadStrings(b, value, at + length, 2, out);  // one string table per language
      return;
    } else if (depth == 2 && type == 1) {
      std::string text;
      Text(b, value, std::min<uint64_t>(at + length, value + uint64_t{valueLength} * 2), text);
      out.emplace(key, text);
    }
    at = Align4(at + length);
  }
}

}  // namespace

bool ReadVersionInfo(const std::vector<uint8_t>& bytes, const Image& image, VersionInfo& info) {
  info = VersionInfo{};
  const Bytes b(bytes);
  uint32_t root;
  if (image.resourceRva == 0 || !RvaToOffset(image, image.resourceRva, root)) return false;
  uint32_t names, languages, data;
  if (!FirstEntry(b, root, kVersionType, false, names) || !(names & 0x80000000u)) return false;
  if (!FirstEntry(b, root + (names & 0x7FFFFFFFu), 0, true, languages) || !(languages & 0x80000000u)) return false;
  if (!FirstEntry(b, root + (languages & 0x7FFFFFFFu), 0, true, data) || (data & 0x80000000u)) return false;
  const uint64_t entry = uint64_t{root} + data;
  uint32_t at;
  if (!b.Has(entry, 8) || !RvaToOffset(image, b.U32(entry), at)) return false;
  const uint64_t end = uint64_t{at} + b.U32(entry + 4);
  if (!b.Has(at, end - at)) return false;

  // VS_VERSIONINFO: its value is the fixed part, its children the string tables.
  const uint16_t length = b.U16(at);
  const uint16_t valueLength = b.U16(at + 2);
  std::string key;
  const uint64_t fixed = Align4(Text(b, at + 6, end, key));
  if (key != "VS_VERSION_INFO" || length > end - at || valueLength < 52 || b.U32(fixed) != kFixedInfoSignature) {
    return false;
  }
  // Each version is two 32-bit words, most significant first, each holding two parts
  // (high half first).
  for (int i = 0; i < 4; ++i) {
    const uint64_t word = fixed + 8 + (i / 2) * 4, half = (i % 2 == 0) ? 2 : 0;
    info.fileVersion[i] = b.U16(word + half);
    info.productVersion[i] = b.U16(word + 8 + half);
  }
  info.fileType = b.U32(fixed + 36);
  ReadStrings(b, Align4(fixed + valueLength), at + length, 0, info.strings);
  return true;
}

}  // namespace pe

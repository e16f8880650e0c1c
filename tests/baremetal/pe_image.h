// A small loader of 32-bit Windows DLLs for the test image: checks the headers, maps
// the sections into fresh memory, applies the base relocations, binds every import
// through the caller and runs the entry point. Every table read is bounds-checked
// against the file.
#pragma once

#include <cstdint>

// The address to write into an import slot for dll!name, or 0 when there is none.
using ImportBinder = uint32_t (*)(const char* dll, const char* name);

struct PeImage {
  uint8_t* base;
  uint32_t size;
  uint32_t pluginMain;  // address of the REALPluginMain export
  bool Contains(uint32_t address) const {
    return address >= reinterpret_cast<uint32_t>(base) && address - reinterpret_cast<uint32_t>(base) < size;
  }
};

// Loads the DLL whose file bytes are [file, file + fileSize). On failure returns false
// with `error` set to a static text.
bool LoadPeImage(const uint8_t* file, uint32_t fileSize, ImportBinder bind, PeImage& out, const char*& error);

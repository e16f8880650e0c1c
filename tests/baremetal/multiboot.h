// What GRUB hands the image (the multiboot information records the image reads).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kMultibootBootMagic = 0x2BADB002;

struct MultibootInfo {
  uint32_t flags;
  uint32_t memLowerKiB;
  uint32_t memUpperKiB;  // memory from 1 MiB up, when flags bit 0
  uint32_t bootDevice;
  uint32_t commandLine;  // when flags bit 2
  uint32_t moduleCount;  // when flags bit 3
  uint32_t modules;
};

struct MultibootModule {
  uint32_t start;
  uint32_t end;      // one past the last byte
  uint32_t string;   // the text after the file name on the module line
  uint32_t reserved;
};

static_assert(offsetof(MultibootInfo, memUpperKiB) == 8);
static_assert(offsetof(MultibootInfo, commandLine) == 16);
static_assert(offsetof(MultibootInfo, modules) == 24);
static_assert(sizeof(MultibootModule) == 16);

// The encoder is Debian's stb_image_write (libstb-dev), compiled into this file alone:
// plain C with its own deflate, no stdio and no time or platform in the output, so the
// runner on Linux and plughost.exe on Windows write identical bytes.
#include "tools/plughost/png_file.h"

#include <fstream>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace plughost {
namespace {

void Append(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

}  // namespace

bool WritePngFile(const std::string& path, int32_t width, int32_t height, const uint8_t* rgb, std::string& error) {
  if (width <= 0 || height <= 0) {
    error = "a PNG image needs at least one pixel";
    return false;
  }
  std::string png;
  if (!stbi_write_png_to_func(Append, &png, width, height, 3, rgb, width * 3)) {
    error = "the image could not be encoded";
    return false;
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) file.write(png.data(), static_cast<std::streamsize>(png.size()));
  if (!file.flush()) {
    error = path + ": cannot write the file";
    return false;
  }
  return true;
}

}  // namespace plughost

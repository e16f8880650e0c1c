// Writes pixels to a PNG file, for the SavePNG builtin: what a plug-in drew on a surface
// can be looked at, and the same pixels always give the same file bytes.
#pragma once

#include <cstdint>
#include <string>

namespace plughost {

// Writes `height` rows of `width` R,G,B byte triples (rows `width` * 3 bytes apart) to
// `path` as an 8-bit RGB PNG without ancillary chunks. False, with the reason in
// `error`, if the image cannot be encoded or the file cannot be written.
bool WritePngFile(const std::string& path, int32_t width, int32_t height, const uint8_t* rgb, std::string& error);

}  // namespace plughost

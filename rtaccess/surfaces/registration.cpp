// The RGBSurface extension (four read-only properties, twelve methods, the two RGBData
// getters with an assignment form) and the Window extension (one read-only property),
// handed to the host in that order.
#include "frame/plugin.h"
#include "rtaccess/registration.h"
#include "rtaccess/surfaces/surface_methods.h"

namespace {

PropertyDefinition surfaceProperties[] = {
    {0, "Depth", "Integer", kPropertyFlagsBit1, PLUG_FN(SurfaceGetDepth), nullptr},
    {0, "Width", "Integer", kPropertyFlagsBit1, PLUG_FN(SurfaceGetWidth), nullptr},
    {0, "Height", "Integer", kPropertyFlagsBit1, PLUG_FN(SurfaceGetHeight), nullptr},
    {0, "Pict", "Picture", kPropertyFlagsBit1, PLUG_FN(SurfaceGetPict), nullptr},
};

MethodDefinition surfaceMethods[] = {
    {PLUG_FN(RGBDataGetAll), PLUG_FN(RGBDataSetAll), "RGBData() as string"},
    {PLUG_FN(RGBDataGetRect), PLUG_FN(RGBDataSetRect),
     "RGBData(left as integer, top as integer, width as integer, height as integer) as string"},
    {PLUG_FN(RGBDataToMemoryAll), nullptr, "RGBDataToMemory(mb as MemoryBlock, offset as integer)"},
    {PLUG_FN(RGBDataToMemoryRect), nullptr,
     "RGBDataToMemory(left as integer, top as integer, width as integer, height as integer, mb as MemoryBlock, "
     "offset as integer)"},
    {PLUG_FN(RGBDataFromMemoryAll), nullptr, "RGBDataFromMemory(mb as MemoryBlock, offset as integer)"},
    {PLUG_FN(RGBDataFromMemoryRect), nullptr,
     "RGBDataFromMemory(left as integer, top as integer, width as integer, height as integer, mb as MemoryBlock, "
     "offset as integer)"},
    {PLUG_FN(CopyPixelsAll), nullptr, "CopyPixels(dest as RGBSurface, x as integer, y as integer)"},
    {PLUG_FN(CopyPixelsRect), nullptr,
     "CopyPixels(left as integer, top as integer, width as integer, height as integer, dest as RGBSurface, "
     "x as integer, y as integer)"},
    {PLUG_FN(CopyPixelsOpAll), nullptr, "CopyPixelsOp(dest as RGBSurface, x as integer, y as integer, op as integer)"},
    {PLUG_FN(CopyPixelsOpRect), nullptr,
     "CopyPixelsOp(left as integer, top as integer, width as integer, height as integer, dest as RGBSurface, "
     "x as integer, y as integer, op as integer)"},
    {PLUG_FN(ClearAll), nullptr, "Clear(white as boolean)"},
    {PLUG_FN(ClearRect), nullptr,
     "Clear(left as integer, top as integer, width as integer, height as integer, white as boolean)"},
};

ClassExtensionDefinition surfaceExtension = {
    .version = ClassDefinition::kLayoutVersion,
    .name = "RGBSurface",
    .properties = surfaceProperties,
    .propertyCount = CountOf(surfaceProperties),
    .methods = surfaceMethods,
    .methodCount = CountOf(surfaceMethods),
};

PropertyDefinition windowProperties[] = {
    {0, "RGBSurface", "RGBSurface", kPropertyFlagsBit1, PLUG_FN(WindowGetRGBSurface), nullptr},
};

ClassExtensionDefinition windowExtension = {
    .version = ClassDefinition::kLayoutVersion,
    .name = "Window",
    .properties = windowProperties,
    .propertyCount = CountOf(windowProperties),
};

}  // namespace

void RegisterSurfaceExtensions() {
  RegisterPluginClassExtension(&surfaceExtension);
  RegisterPluginClassExtension(&windowExtension);
}

// What each deliverable hands the frame, and the frame's registration helpers.
#pragma once

#include <cstdint>

#include "frame/records.h"

// Supplied by the deliverable: the interface version announced to the host (5, or 3
// for a deliverable with version 3 class records) and the routine that hands the host
// its records in their fixed order.
extern const int32_t kPluginInterfaceVersion;
void RegisterPluginRecords();

// One "PluginRegisterMethod" call per record, first to last.
void RegisterMethods(MethodDefinition* table, uint32_t count);

template <uint32_t N>
inline void RegisterMethods(MethodDefinition (&table)[N]) {
  RegisterMethods(table, N);
}

// "PluginRegisterClass"; the host writes dataOffset and every eventSlot into the record.
void RegisterPluginClass(ClassDefinition* record);
void RegisterPluginClass(ClassDefinition3* record);

// "PluginRegisterClassExtension".
void RegisterPluginClassExtension(ClassExtensionDefinition* record);

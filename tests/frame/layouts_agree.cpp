// The frame's record and object layouts, compiled for i386 beside the stand-in
// host's own independent declarations: both must agree byte for byte. A compile-time
// check only (the frame's own sizes and offsets are asserted in frame/records.h and
// frame/host_layout.h); it is built into frame_test.
#include "frame/host_layout.h"
#include "frame/records.h"
#include "host/layouts.h"

static_assert(sizeof(MethodDefinition) == sizeof(host::MethodRec));
static_assert(sizeof(PropertyDefinition) == sizeof(host::PropertyRec));
static_assert(sizeof(EventDefinition) == sizeof(host::EventRec));
static_assert(sizeof(ClassDefinition) == sizeof(host::ClassDefRec));
static_assert(offsetof(ClassDefinition, methods) == offsetof(host::ClassDefRec, methods));
static_assert(offsetof(ClassDefinition, events) == offsetof(host::ClassDefRec, events));
static_assert(offsetof(ClassDefinition, reserved68) == offsetof(host::ClassDefRec, reserved68));
static_assert(sizeof(HostString) == sizeof(host::StringRec));
static_assert(sizeof(HostObject) == sizeof(host::ObjectRec));
static_assert(offsetof(HostClass, className) == offsetof(host::ClassRec, className));
static_assert(offsetof(HostClass, instanceSize) == offsetof(host::ClassRec, instanceSize));
static_assert(offsetof(MemoryBlockInstance, ownsData) == offsetof(host::MemoryBlockRec, ownsData));
static_assert(offsetof(RGBSurfaceInstance, rowBytes) == offsetof(host::SurfaceRec, rowBytes));

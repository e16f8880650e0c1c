// A DLL built only for the plughost tests: what the shipped DLLs do not offer yet in
// one place. Overloads told apart by argument count and type, Double and Boolean
// arguments and results, a global method with an assignment form, a class with a
// constructor, a read-write and a read-only property and an assignable method,
// exceptions raised from a getter, a setter and a constructor, nil results, a
// method that reads any address it is given, a destructor that faults, and an
// extension of a host class.
#include "frame/host_entry.h"
#include "frame/host_services.h"
#include "frame/plugin.h"

const int32_t kPluginInterfaceVersion = 5;

namespace {

template <uint32_t N>
HostString* Literal(const char (&text)[N]) {
  return BuildHostString(text, static_cast<int32_t>(N - 1));
}

HostString* KindOfInteger(int32_t) { return Literal("Integer"); }
HostString* KindOfDouble(double) { return Literal("Double"); }
HostString* KindOfBoolean(int32_t) { return Literal("Boolean"); }
HostString* KindOfString(HostString*) { return Literal("String"); }
HostString* KindOfBlock(HostObject*) { return Literal("MemoryBlock"); }
HostString* KindOfPair(int32_t, int32_t) { return Literal("Integer, Integer"); }
HostString* KindOfNothing() { return Literal("none"); }

double Scale(double x, double factor) { return x * factor; }

int32_t Negate(int32_t b) { return b == 0 ? 1 : 0; }

HostString* Join(HostString* a, HostString* b) {
  const int32_t na = HostStringLength(a);
  const int32_t nb = HostStringLength(b);
  HostString* s = BuildHostString(nullptr, na + nb);
  if (s == nullptr) return nullptr;
  const char* ta = HostStringText(a);
  const char* tb = HostStringText(b);
  for (int32_t i = 0; i < na; ++i) s->buffer[1 + i] = static_cast<uint8_t>(ta[i]);
  for (int32_t i = 0; i < nb; ++i) s->buffer[1 + na + i] = static_cast<uint8_t>(tb[i]);
  return s;
}

// Four Integers behind Slot(i) and Slot(i) = v; other indices raise.
int32_t slots[4] = {};

int32_t SlotGet(int32_t index) {
  if (index < 0 || index > 3) {
    RaiseHostException(kOutOfBoundsException);
    return 0;
  }
  return slots[index];
}

void SlotSet(int32_t index, int32_t value) {
  if (index < 0 || index > 3) {
    RaiseHostException(kOutOfBoundsException);
    return;
  }
  slots[index] = value;
}

int32_t touches = 0;
void Touch() { ++touches; }
int32_t Touches() { return touches; }

HostObject* NilBlock() { return nullptr; }
HostString* NilString() { return nullptr; }

int32_t ReadAt(int32_t address) { return *reinterpret_cast<volatile int32_t*>(address); }

// Counter: Value (read-write, negative values raise), Label (read-only), Add(n),
// Item(i) with an assignment form.
struct CounterData {
  int32_t value;
  int32_t items[2];
};

extern ClassDefinition counterClass;

CounterData* Data(HostObject* self) { return static_cast<CounterData*>(ClassData(self, counterClass)); }

void CounterConstruct(HostObject* self) { Data(self)->value = 100; }
int32_t CounterValue(HostObject* self) { return Data(self)->value; }

void CounterSetValue(HostObject* self, int32_t value) {
  if (value < 0) {
    RaiseHostException(kOutOfBoundsException);
    return;
  }
  Data(self)->value = value;
}

HostString* CounterLabel(HostObject*) { return Literal("counter"); }
void CounterAdd(HostObject* self, int32_t n) { Data(self)->value += n; }

int32_t CounterItem(HostObject* self, int32_t i) { return (i == 0 || i == 1) ? Data(self)->items[i] : -1; }

void CounterSetItem(HostObject* self, int32_t i, int32_t value) {
  if (i == 0 || i == 1) Data(self)->items[i] = value;
}

void GrumpyConstruct(HostObject*) { RaiseHostException(kNilObjectException); }

// Fragile: a destructor that writes through a null pointer.
int32_t* volatile nowhere = nullptr;
void FragileDestruct(HostObject*) { *nowhere = 1; }

MethodDefinition globalMethods[] = {
    {PLUG_FN(KindOfInteger), nullptr, "Kind(x as Integer) as String"},
    {PLUG_FN(KindOfDouble), nullptr, "Kind(x as Double) as String"},
    {PLUG_FN(KindOfBoolean), nullptr, "Kind(x as Boolean) as String"},
    {PLUG_FN(KindOfString), nullptr, "Kind(x as String) as String"},
    {PLUG_FN(KindOfBlock), nullptr, "Kind(x as MemoryBlock) as String"},
    {PLUG_FN(KindOfPair), nullptr, "Kind(x as Integer, y as Integer) as String"},
    {PLUG_FN(KindOfNothing), nullptr, "Kind() as String"},
    {PLUG_FN(Scale), nullptr, "Scale(x as Double, factor as Double) as Double"},
    {PLUG_FN(Negate), nullptr, "Negate(b as Boolean) as Boolean"},
    {PLUG_FN(Join), nullptr, "Join(a as String, b as String) as String"},
    {PLUG_FN(SlotGet), PLUG_FN(SlotSet), "Slot(index as Integer) as Integer"},
    {PLUG_FN(Touch), nullptr, "Touch()"},
    {PLUG_FN(Touches), nullptr, "Touches() as Integer"},
    {PLUG_FN(NilBlock), nullptr, "NilBlock() as MemoryBlock"},
    {PLUG_FN(NilString), nullptr, "NilString() as String"},
    {PLUG_FN(ReadAt), nullptr, "ReadAt(address as Integer) as Integer"},
};

PropertyDefinition counterProperties[] = {
    {.name = "Value", .type = "Integer", .flags = kPropertyFlagsNone, .getter = PLUG_FN(CounterValue),
     .setter = PLUG_FN(CounterSetValue)},
    {.name = "Label", .type = "String", .flags = kPropertyFlagsNone, .getter = PLUG_FN(CounterLabel)},
};

MethodDefinition counterMethods[] = {
    {PLUG_FN(CounterAdd), nullptr, "Add(n as Integer)"},
    {PLUG_FN(CounterItem), PLUG_FN(CounterSetItem), "Item(i as Integer) as Integer"},
};

EventDefinition counterEvents[] = {
    {"Changed (value as Integer)", 0},
};

ClassDefinition counterClass = {
    .version = 5,
    .name = "Counter",
    .dataSize = sizeof(CounterData),
    .constructor = PLUG_FN(CounterConstruct),
    .properties = counterProperties,
    .propertyCount = CountOf(counterProperties),
    .methods = counterMethods,
    .methodCount = CountOf(counterMethods),
    .events = counterEvents,
    .eventCount = CountOf(counterEvents),
};

ClassDefinition grumpyClass = {
    .version = 5,
    .name = "Grumpy",
    .dataSize = 4,
    .constructor = PLUG_FN(GrumpyConstruct),
};

// An extension of the host's MemoryBlock: Length (read-only) and At(offset), a byte
// with an assignment form; offsets outside the block read 0 and write nothing.
int32_t BlockLength(MemoryBlockInstance* self) { return self->size; }

int32_t BlockAt(MemoryBlockInstance* self, int32_t offset) {
  return offset >= 0 && offset < self->size ? self->data[offset] : 0;
}

void BlockSetAt(MemoryBlockInstance* self, int32_t offset, int32_t value) {
  if (offset >= 0 && offset < self->size) self->data[offset] = static_cast<uint8_t>(value);
}

PropertyDefinition blockProperties[] = {
    {.name = "Length", .type = "Integer", .flags = kPropertyFlagsNone, .getter = PLUG_FN(BlockLength)},
};

MethodDefinition blockMethods[] = {
    {PLUG_FN(BlockAt), PLUG_FN(BlockSetAt), "At(offset as Integer) as Integer"},
};

ClassExtensionDefinition blockExtension = {
    .version = 5,
    .name = "MemoryBlock",
    .properties = blockProperties,
    .propertyCount = CountOf(blockProperties),
    .methods = blockMethods,
    .methodCount = CountOf(blockMethods),
};

ClassDefinition fragileClass = {
    .version = 5,
    .name = "Fragile",
    .dataSize = 4,
    .destructor = PLUG_FN(FragileDestruct),
};

}  // namespace

void RegisterPluginRecords() {
  RegisterMethods(globalMethods);
  RegisterPluginClass(&counterClass);
  RegisterPluginClass(&grumpyClass);
  RegisterPluginClass(&fragileClass);
  RegisterPluginClassExtension(&blockExtension);
}

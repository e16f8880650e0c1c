// The stand-in host: plays the IDE/runtime for plug-in DLLs on Linux.
//
// It loads a plug-in DLL with its own PE loader, answers REALPluginMain's resolver
// with the host entries, keeps what the plug-in registers, and calls registered
// functions, getters, setters, constructors and destructors by their declarations.
// It owns strings and objects laid out exactly as the plug-ins read them, placed
// against guard pages, and counts every reference in a ledger. One Host is current
// at a time (the entries are plain C functions and find it through Host::Current()).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/declaration.h"
#include "host/failures.h"
#include "host/layouts.h"
#include "host/ledger.h"
#include "host/pe_loader.h"
#include "host/value.h"

namespace host {

// A call the host cannot make: unknown member, no overload for the arguments.
class CallError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct LoadedPlugin {
  std::unique_ptr<LoadedDll> dll;
  std::string name;  // file name without directory and extension
  int32_t announcedVersion = -1;  // -1 until "RegisterPluginVersion" is called
  int versionCalls = 0;
};

struct MemberInfo {
  Declaration decl;
  uint32_t function = 0;
  uint32_t setter = 0;
  const void* record = nullptr;
  LoadedPlugin* plugin = nullptr;
};

struct PropertyInfo {
  std::string name;
  TypeRef type;
  uint32_t flags = 0;
  uint32_t getter = 0;
  uint32_t setter = 0;
  LoadedPlugin* plugin = nullptr;
};

struct EventInfo {
  Declaration decl;
  uint32_t slot = 0;
};

struct ClassInfo {
  std::string name;
  ClassRec* rec = nullptr;  // what plug-ins see (objectClass, superClass)
  ClassInfo* super = nullptr;
  bool pluginClass = false;
  LoadedPlugin* plugin = nullptr;
  ClassDefRec* def = nullptr;  // the plug-in's record
  int32_t version = 0;
  uint32_t dataSize = 0;
  uint32_t dataOffset = 0;
  uint32_t constructor = 0;
  uint32_t destructor = 0;
  std::vector<PropertyInfo> properties;
  std::vector<MemberInfo> methods;
  std::vector<EventInfo> events;
};

// One record as the host received it, in order.
struct Registration {
  enum class Kind { Method, Class, Extension } kind = Kind::Method;
  LoadedPlugin* plugin = nullptr;
  const void* record = nullptr;
  std::string name;  // the declaration, or the class name
  ClassInfo* cls = nullptr;            // for Class and Extension
  // For an extension, the members this record added (indices into cls).
  size_t firstProperty = 0, propertyCount = 0, firstMethod = 0, methodCount = 0;
};

enum class EntryMode {
  Normal,
  Missing,       // the resolver answers null
  SecondRequest  // null on the first request of the name, the address afterwards
};

class Host {
 public:
  struct Options {
    // Bytes of the host's own between the object header and a plug-in class's data,
    // so that a plug-in assuming its data at offset 24 is caught.
    uint32_t pluginDataPad = 8;
  };

  Host() : Host(Options{}) {}
  explicit Host(const Options& options);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  static Host* Current();

  // --- plug-ins ---
  // Loads a DLL and runs its REALPluginMain; null and `error` on failure.
  LoadedPlugin* Load(const std::string& path, std::string* error = nullptr);
  // Throws CallError on failure.
  LoadedPlugin& LoadOrThrow(const std::string& path);
  const std::vector<std::unique_ptr<LoadedPlugin>>& plugins() const { return plugins_; }
  const std::vector<Registration>& registrations() const { return registrations_; }
  const std::vector<MemberInfo>& globalMethods() const { return globals_; }

  // --- the resolver ---
  void SetEntryMode(const std::string& name, EntryMode mode) { entryModes_[name] = mode; }
  // Replaces an entry by another function (cdecl), or adds one the host lacks.
  void OverrideEntry(const std::string& name, uintptr_t function) { overrides_[name] = function; }
  // Every name the resolver was asked for, in order.
  const std::vector<std::string>& resolverLog() const { return resolverLog_; }
  void ClearResolverLog() { resolverLog_.clear(); }
  uintptr_t Resolve(const char* name);
  // Calls of each host entry made by plug-ins, by entry name.
  const std::map<std::string, int>& entryCalls() const { return entryCalls_; }
  void CountEntryCall(const char* name) { ++entryCalls_[name]; }
  // Failures on demand of the entries and the system stand-ins (host/failures.h).
  FailureSwitch& failures() { return failures_; }
  const FailureSwitch& failures() const { return failures_; }

  // --- classes and objects ---
  ClassInfo* FindClass(const std::string& name);
  ClassInfo* ClassOf(const ObjectRec* o);
  // A class of the host's own; `name` may be empty, `super` null.
  ClassInfo* DefineClass(const std::string& name, ClassInfo* super, int32_t instanceSize);
  bool IsA(const ClassInfo* cls, const std::string& className) const;

  Value NewString(std::string_view bytes, int32_t capacity = 0);
  // A new instance with zeroed fields and no constructor run (as "PluginNewInstance").
  Value NewInstance(const std::string& className);
  // As user code's New: a plug-in class's constructor runs on the new instance.
  Value New(const std::string& className);
  // A MemoryBlock owning `size` zero bytes placed against a guard page.
  Value NewMemoryBlock(int32_t size);
  // A MemoryBlock over foreign memory (it owns nothing).
  Value MemoryBlockOver(void* data, int32_t size);
  // An RGBSurface with zeroed pixels and its Picture; rowBytes 0 picks
  // the row's bits in whole bytes, rounded up to a multiple of 4. The pixel memory ends at a guard page.
  Value NewSurface(int32_t width, int32_t height, int32_t depth, int32_t rowBytes = 0);
  // The row bytes NewSurface picks when given 0.
  static int64_t DefaultRowBytes(int32_t width, int32_t depth);
  // Objects in the host's live list, first to last.
  std::vector<ObjectRec*> LiveObjects() const;

  // Reference counting, as the lock/unlock entries do it.
  void LockString(StringRec* s, const char* use = "REALLockString");
  void UnlockString(StringRec* s, const char* use = "REALUnlockString");
  void LockObject(ObjectRec* o, const char* use = "REALLockObject");
  void UnlockObject(ObjectRec* o, const char* use = "REALUnlockObject");

  // --- calls into plug-ins ---
  Value Call(const std::string& method, const std::vector<Value>& args);
  Value CallMethod(const Value& self, const std::string& method, const std::vector<Value>& args);
  void Assign(const std::string& method, const std::vector<Value>& args, const Value& value);
  void AssignMethod(const Value& self, const std::string& method, const std::vector<Value>& args, const Value& value);
  Value Get(const Value& self, const std::string& property);
  void Set(const Value& self, const std::string& property, const Value& value);
  // The methods a call of `name` may mean, in the order the host tries them: the global
  // methods (self null), or those of self's class and then of each super class.
  std::vector<const MemberInfo*> Overloads(const ObjectRec* self, const std::string& name) const;
  // Which of `forms` a call with `args` uses: the first whose parameters take the
  // arguments as they are, else the first that takes them with the conversions an
  // ordinary call allows (AcceptsValue); -1 if none does. The one rule of overloads,
  // for the plug-ins' methods and for whatever else is called by declaration.
  int FittingForm(const std::vector<const Declaration*>& forms, const std::vector<Value>& args) const;
  // The member an ordinary call would use (FittingForm over Overloads, only those with
  // a setter for an assignment); null if none fits.
  const MemberInfo* FindMethod(const ObjectRec* self, const std::string& name, const std::vector<Value>& args,
                               bool assignment) const;
  const PropertyInfo* FindProperty(const ObjectRec* self, const std::string& name) const;
  // Whether `v` may be passed for a parameter, or assigned through a setter, of type
  // `type`, with the conversions an ordinary call allows (Integer for Double, nil for
  // String and objects).
  bool AcceptsValue(const TypeRef& type, const Value& v) const { return Accepts(type, v, false); }
  // Calls a member's function (or setter) directly.
  Value Invoke(const MemberInfo& m, const ObjectRec* self, const std::vector<Value>& args,
               const Value* assigned = nullptr);
  // Calls a plug-in function with raw 32-bit slots and returns eax.
  uint32_t CallRaw(uintptr_t function, const std::vector<uint32_t>& slots);

  // --- events ---
  // Installs a handler (a cdecl function taking the instance first, then the event's
  // arguments) for one event of one instance; 0 removes it.
  void SetEventHandler(const Value& instance, const std::string& event, uintptr_t handler);
  // The same for every instance of a class and its subclasses that has no handler of
  // its own for the event (as user code handles an event in a class's own code);
  // 0 removes it.
  void SetClassEventHandler(ClassInfo* cls, const std::string& event, uintptr_t handler);
  // What "GetEventInstance" answers: the instance's own handler, else its class's
  // (the nearest class up the chain that has one), else 0.
  uintptr_t EventHandler(const ObjectRec* instance, uint32_t slot);
  // The instance's own handler for the event, or 0 (whatever its class has).
  uintptr_t OwnEventHandler(const ObjectRec* instance, uint32_t slot) const;
  // The event of a class (or a super class) by name, or null.
  const EventInfo* FindEvent(const ClassInfo* cls, const std::string& event) const;
  // The event a slot was given at registration, and its class; null if none.
  const EventInfo* EventOfSlot(uint32_t slot, const ClassInfo** cls = nullptr) const;
  // The lowest slot the host hands out; slots are numbered upwards in registration order.
  static constexpr uint32_t kFirstEventSlot = 0x5100;

  // --- exceptions raised by plug-ins ---
  // Class names of the exceptions raised since the last call, oldest first.
  std::vector<std::string> TakeRaised();
  size_t RaisedCount() const { return raised_.size(); }
  void RecordRaise(ObjectRec* exception);

  // --- the ledger ---
  Ledger& ledger() { return ledger_; }
  // Everything wrong so far: complaints, counts changed behind the host's back, leaked
  // strings and objects, exceptions nobody took. Empty when all is well.
  std::vector<std::string> Audit();

  // --- used by the entries ---
  StringRec* BuildString(const void* text, int32_t length, int32_t capacity = 0);
  ObjectRec* CreateInstance(ClassInfo* cls);
  void Registered(Registration::Kind kind, const void* record);
  LoadedPlugin* loading() const { return loading_; }
  void RegisterMethodRecord(const MethodRec* rec);
  void RegisterClassRecord(ClassDefRec* rec, bool extension);
  // Whether `p` lies in a writable section of a loaded plug-in.
  bool InWritablePluginData(const void* p) const;
  // The plug-in whose image holds `address`, or null.
  const LoadedPlugin* PluginAt(uintptr_t address) const;
  // `address` as "name.dll+0xOFFSET" inside a loaded plug-in, else in hex.
  std::string PlaceOf(uintptr_t address) const;

 private:
  void DestroyObject(ObjectRec* o);
  void DefineBuiltinClasses();
  bool Accepts(const TypeRef& type, const Value& v, bool exact) const;
  void AddMembers(ClassInfo* cls, ClassDefRec* rec, LoadedPlugin* plugin, Registration& reg);

  Options options_;
  Host* previous_ = nullptr;
  std::vector<std::unique_ptr<LoadedPlugin>> plugins_;
  LoadedPlugin* loading_ = nullptr;
  std::vector<Registration> registrations_;
  std::vector<MemberInfo> globals_;
  std::vector<std::unique_ptr<ClassInfo>> classes_;
  std::map<const ClassRec*, ClassInfo*> classByRec_;
  std::map<std::string, EntryMode> entryModes_;
  std::map<std::string, int> requestCounts_;
  std::map<std::string, uintptr_t> overrides_;
  std::vector<std::string> resolverLog_;
  std::map<std::string, int> entryCalls_;
  FailureSwitch failures_;
  Ledger ledger_;
  ObjectRec* firstObject_ = nullptr;
  ObjectRec* lastObject_ = nullptr;
  std::map<std::pair<const ObjectRec*, uint32_t>, uintptr_t> eventHandlers_;
  std::map<std::pair<const ClassInfo*, uint32_t>, uintptr_t> classEventHandlers_;
  std::vector<ObjectRec*> raised_;
  uint32_t nextEventSlot_ = kFirstEventSlot;
};

// The file name of a shipped DLL: <dist>/<name>.dll.
std::string DistDll(const std::string& name);

}  // namespace host

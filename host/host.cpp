// The stand-in host's core: which Host is current, and its life. The rest of Host is
// split by concern: registry.cpp (plug-ins, their records, the resolver), objects.cpp
// (classes, strings, objects and their references), calls.cpp (calls into plug-ins with
// the host's overload choice), events.cpp (events, raised exceptions, the audit).
#include "host/host.h"

#include "host/guard_alloc.h"

#ifndef PLUG_DIST_DIR
#define PLUG_DIST_DIR "dist"
#endif

namespace host {
namespace {

Host* gCurrent = nullptr;

}  // namespace

std::string DistDll(const std::string& name) { return std::string(PLUG_DIST_DIR) + "/" + name + ".dll"; }

Host* Host::Current() { return gCurrent; }

Host::Host(const Options& options) : options_(options), previous_(gCurrent) {
  gCurrent = this;
  DefineBuiltinClasses();
}

Host::~Host() {
  // The class records and their names are the host's own and go with it, so that
  // hosts made one after another in a process do not pile up. Exceptions and handles
  // nobody released stay as they are: the test has failed in Audit already. The DLL
  // images go away with the plug-ins.
  for (const auto& cls : classes_) {
    if (cls->rec->className) GuardedFree(cls->rec->className->buffer);
    delete cls->rec;
  }
  gCurrent = previous_;
}

}  // namespace host

// Every shipped DLL, loaded alone into a fresh host, hands it exactly what its golden
// listing states: the interface version, every record in order with its version, data
// size, constructor and destructor, and every member with its name, type, flags,
// declaration and setter. The host's ledger stays clean: it complains of reserved
// fields that are not zero, members without a function, and extensions that bring
// data, a constructor or events.
#include "tests/support/host_test.h"
#include "tests/support/listed_registration.h"

namespace {

TEST(RegistrationTest, EveryShippedDllRegistersAsListed) {
  for (const std::string& dll : golden::ShippedDlls()) {
    SCOPED_TRACE(dll);
    host::Host h;
    h.LoadOrThrow(host::DistDll(dll));
    ExpectRegisteredAsListed(h, dll);
    for (const std::string& problem : h.Audit()) ADD_FAILURE() << "stand-in host: " << problem;
  }
}

}  // namespace

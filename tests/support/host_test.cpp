#include "tests/support/host_test.h"

host::LoadedPlugin& HostTest::LoadTestDll(const std::string& name) {
  return host.LoadOrThrow(std::string(PLUG_TEST_DLL_DIR) + "/" + name + ".dll");
}

std::vector<std::string> GlobalDeclarations(const host::Host& host) {
  std::vector<std::string> out;
  for (const host::MemberInfo& m : host.globalMethods()) out.push_back(m.decl.text);
  return out;
}

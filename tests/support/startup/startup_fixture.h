// The start-up tests: a machine without a resource library loaded, the
// start-up modules of the build installed as files of the machine, and the
// module state put back afterwards.
#pragma once

#include <string>
#include <vector>

#include "platform/base/types.h"
#include "tests/support/registry_fixture.h"

namespace vqxtest {

// The folder where the tests install a module and its resource library.
inline constexpr char kProgramFolder[] = "C:\\Program Files\\Vellumpage";
// The product's key below HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER.
inline constexpr char kProductKey[] = "Software\\Quillmark Software\\Vellumpage";

class StartupTest : public RegistryTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Copies the built module `built` ("vqx_startup_module_51.so") to
  // `folder`\`name` ("vqxui1a.so": the name this machine gives the file of
  // "vqxui1a.dll"). A module must not be installed again over a loaded one.
  void Install(const std::string& built, const std::string& folder, const std::string& name) const;
  // Loads a module by its Windows path; freed at the end of the test.
  HMODULE Load(const std::string& windowsPath);
  // The local printer-driver folder of the machine (with its version
  // folder), as GetDriverPath gives it.
  std::string DriverFolder() const;

 private:
  std::vector<HMODULE> loaded_;
};

}  // namespace vqxtest

/*
 * Gives each start-up test a state with no resource module and an empty message box log, then
 * takes down what the test loaded. TearDown closes the resource library and the help first, then
 * frees the collected modules, and leaves the registry fixture for last.
 */
#include "tests/support/startup/startup_fixture.h"

#include "platform/kernel/module.h"
#include "platform/mfc/module_state.h"
#include "platform/user/messagebox.h"
#include "support/base/ProductInfo.h"
#include "support/startup/ResourceLibrary.h"
#include "support/system/files/DriverPaths.h"
#include "support/ui/ProductHelp.h"

namespace vqxtest {

void StartupTest::SetUp() {
  RegistryTest::SetUp();
  MutableProductInfo().ResourceInstance = nullptr;
  platform::ClearMessageBoxLog();
}

void StartupTest::TearDown() {
  FreeResourceLibrary();
  CloseProductHelp();
  AfxSetResourceHandle(nullptr);
  // Load adds one entry per successful call, so a module loaded twice is freed twice, as the
  // loader's reference count requires.
  for (HMODULE module : loaded_) FreeLibrary(module);
  RegistryTest::TearDown();
}

void StartupTest::Install(const std::string& built, const std::string& folder, const std::string& name) const {
  PutFile(folder + "\\" + name, ModuleBytes(built));
}

HMODULE StartupTest::Load(const std::string& windowsPath) {
  HMODULE module = LoadLibrary(T(windowsPath).c_str());
  EXPECT_NE(module, nullptr) << windowsPath;
  if (module) loaded_.push_back(module);
  return module;
}

std::string StartupTest::DriverFolder() const {
  TCHAR path[MAX_PATH];
  EXPECT_GT(GetDriverPath(nullptr, path), 0);
  return Utf8(path);
}

}  // namespace vqxtest

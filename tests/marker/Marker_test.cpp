// The marker library: it loads and unloads in any process and answers TRUE
// for every reason.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/kernel/module.h"
#include "tests/common/machine_fixture.h"

namespace vqxtest {
namespace {

using MarkerTest = MachineTest;

TEST_F(MarkerTest, LoadsAndUnloadsThroughTheModuleLoader) {
  for (int round = 0; round < 2; ++round) {
    HMODULE marker = LoadLibraryA("vqxent1a.dll");
    ASSERT_NE(nullptr, marker) << GetLastError();
    auto entry = reinterpret_cast<ModuleEntryPoint>(GetProcAddress(marker, "DllMain"));
    ASSERT_NE(nullptr, entry);
    for (DWORD reason : {DLL_PROCESS_ATTACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DLL_PROCESS_DETACH, 77}) {
      EXPECT_TRUE(entry(marker, reason, nullptr)) << reason;
    }
    EXPECT_TRUE(FreeLibrary(marker));
  }
}

// The libraries the module asks the loader for: none of the platform's or
// the product's, so loading it changes nothing in a process.
TEST_F(MarkerTest, NeedsNoLibraryOfThePlatformOrTheProduct) {
  HMODULE marker = LoadLibraryA("vqxent1a.dll");
  ASSERT_NE(nullptr, marker);
  std::string path;
  ASSERT_TRUE(platform::ModuleHostPath(marker, &path));
  void* host = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  ASSERT_NE(nullptr, host);
  link_map* map = nullptr;
  ASSERT_EQ(0, dlinfo(host, RTLD_DI_LINKMAP, &map));
  const char* strings = nullptr;
  for (const ElfW(Dyn)* entry = map->l_ld; entry->d_tag != DT_NULL; ++entry) {
    if (entry->d_tag == DT_STRTAB) strings = reinterpret_cast<const char*>(entry->d_un.d_ptr);
  }
  ASSERT_NE(nullptr, strings);
  std::vector<std::string> needed;
  for (const ElfW(Dyn)* entry = map->l_ld; entry->d_tag != DT_NULL; ++entry) {
    if (entry->d_tag == DT_NEEDED) needed.emplace_back(strings + entry->d_un.d_val);
  }
  for (const std::string& library : needed) {
    EXPECT_EQ(std::string::npos, library.find("vqx")) << library;
    EXPECT_EQ(std::string::npos, library.find("stdc++")) << library;
  }
  dlclose(host);
  EXPECT_TRUE(FreeLibrary(marker));
}

}  // namespace
}  // namespace vqxtest

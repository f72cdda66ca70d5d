/*
 * Loads shared objects through the Windows module calls and checks names, reference counts,
 * exports, search folders and start and end events. A load adds a reference that FreeLibrary must
 * give back, because the tests run in one process and a module left loaded would change what a
 * later test sees. The module's start and end are followed through a host environment variable,
 * which TakeModuleEvents reads and clears.
 */
#include "platform/kernel/module.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/kernel/paths.h"
#include "tests/platform/kernel/kernel_fixture.h"

namespace {

using vqxtest::KernelTest;

typedef int (*AddFunction)(int, int);
typedef HMODULE (*LoadFunction)(const char*);

std::string ProgramFolder() {
  // readlink writes no terminator; the zeroed buffer and the byte held back supply it.
  char path[PATH_MAX] = {};
  EXPECT_GT(readlink("/proc/self/exe", path, sizeof path - 1), 0);
  return std::filesystem::path(path).parent_path().string();
}

bool EndsWith(const std::string& text, const std::string& end) {
  // The size test comes first because the subtraction would wrap around for a text shorter than
  // the ending.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST_F(KernelTest, ModulesLoadByTheirWindowsNames) {
  HMODULE module = LoadLibraryA("VQX_TEST_MODULE.DLL");
  ASSERT_NE(module, nullptr) << GetLastError();
  auto add = reinterpret_cast<AddFunction>(GetProcAddress(module, "VqxTestAdd"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  // An ordinal travels as the pointer value itself, so the number 7 is cast to a string pointer
  // and never dereferenced.
  EXPECT_EQ(reinterpret_cast<AddFunction>(GetProcAddress(module, reinterpret_cast<LPCSTR>(7))), add)
      << "by its ordinal";
  EXPECT_EQ(LoadLibraryA("vqx_test_module"), module) << "the same module, loaded twice";
  EXPECT_EQ(GetModuleHandleA("Vqx_Test_Module.dll"), module);

  // Its path is a Windows path (through Z:) that loads it again.
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(std::string(path, 3), "Z:\\");
  EXPECT_TRUE(EndsWith(path, "\\vqx_test_module.so")) << path;
  EXPECT_EQ(LoadLibraryA(path), module);
  std::string dllPath(path);
  // The three characters ".so" become ".DLL", so this path names no host file and loads through
  // the mapping of names.
  dllPath.replace(dllPath.size() - 3, 3, ".DLL");
  EXPECT_EQ(LoadLibraryW(platform::Utf16FromAnsi(dllPath).c_str()), module);

  // Four loads returned this handle: two by bare name and two by path. GetModuleHandleA takes no
  // reference, so the fourth free unloads the module and the fifth fails.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(GetModuleHandleA("vqx_test_module.dll"), nullptr);
  EXPECT_FALSE(FreeLibrary(module));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(KernelTest, ModuleFailuresAreReported) {
  PutFile("C:\\bogus.so", "not a shared object");
  // "C:\bogus.dll" leads to the bogus.so written above; a file that is there but cannot be loaded
  // gives the same error as a missing one.
  for (const char* name : {"no_such_module.dll", "C:\\bogus.dll", "C:\\missing\\x.dll", ""}) {
    // Clearing the last error keeps the value of the previous round from passing for this one.
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA(name), nullptr) << name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << name;
  }
  HMODULE module = LoadLibraryExA("vqx_test_module.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  std::string host;
  EXPECT_TRUE(platform::ModuleHostPath(module, &host)) << "a data file serves resources";
  const struct {
    HMODULE module;
    LPCSTR name;
    DWORD error;
  } lookups[] = {
      {module, "Missing", ERROR_PROC_NOT_FOUND},
      {module, reinterpret_cast<LPCSTR>(1), ERROR_PROC_NOT_FOUND},   // not in the ordinal table
      {module, nullptr, ERROR_PROC_NOT_FOUND},                       // ordinal 0
      {nullptr, reinterpret_cast<LPCSTR>(7), ERROR_PROC_NOT_FOUND},  // the program has no table
      {reinterpret_cast<HMODULE>(0x1234), "VqxTestAdd", ERROR_INVALID_HANDLE},
  };
  for (const auto& l : lookups) {
    EXPECT_EQ(GetProcAddress(l.module, l.name), nullptr);
    EXPECT_EQ(GetLastError(), l.error);
  }
  // The second parameter must be null; another value is refused even though the module exists.
  EXPECT_EQ(LoadLibraryExA("vqx_test_module.dll", reinterpret_cast<HANDLE>(4), 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(KernelTest, BareNamesAreSearchedBesideTheCallingModule) {
  const std::string folder = vqxtest::MakeTempFolder();
  const std::string built = ProgramFolder() + "/vqx_test_module.so";
  // Two copies under different names are separate files, so they load as two modules with their
  // own handles.
  std::filesystem::copy_file(built, folder + "/first.so");
  std::filesystem::copy_file(built, folder + "/second.so");
  const std::u16string first = platform::WindowsPathFromHost(folder + "/first.dll");

  HMODULE module = LoadLibraryW(first.c_str());
  ASSERT_NE(module, nullptr);
  auto load = reinterpret_cast<LoadFunction>(GetProcAddress(module, "VqxTestLoad"));
  ASSERT_NE(load, nullptr);
  // The call to LoadLibrary is made by code inside first.so, so the search starts in the temporary
  // folder.
  HMODULE neighbour = load("SECOND.dll");
  EXPECT_NE(neighbour, nullptr) << "found beside the module that asked";
  EXPECT_NE(neighbour, module);
  // The neighbour is still loaded here, yet its bare name does not resolve when the program asks.
  EXPECT_EQ(LoadLibraryA("second.dll"), nullptr) << "not beside the program";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_TRUE(FreeLibrary(neighbour));
  EXPECT_TRUE(FreeLibrary(module));
  vqxtest::RemoveTree(folder);
}

// Returns the events recorded since the previous call and clears them; with no events the result
// is empty. A test calls it once at the start to drop what earlier loads left behind.
std::string TakeModuleEvents() {
  const char* events = std::getenv("VQX_TEST_MODULE_EVENTS");
  const std::string taken = events ? events : "";
  unsetenv("VQX_TEST_MODULE_EVENTS");
  return taken;
}

TEST_F(KernelTest, ApplicationObjectStartsWithTheFirstLoadAndEndsWithTheLastFree) {
  (void)TakeModuleEvents();
  HMODULE module = LoadLibraryA("vqx_test_module.dll");
  ASSERT_NE(module, nullptr);
  char path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(module, path, MAX_PATH), 0u);
  // The event holds the same path that GetModuleFileNameA returns, so the module must be
  // registered before its start code runs.
  EXPECT_EQ(TakeModuleEvents(), std::string("attach ") + path + ";") << "started knowing its own name";
  EXPECT_EQ(LoadLibraryA("vqx_test_module.dll"), module);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(TakeModuleEvents(), "") << "a second load neither starts nor ends it";
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(TakeModuleEvents(), "detach;");
}

TEST_F(KernelTest, ModuleLoadedAsDataIsNotStarted) {
  (void)TakeModuleEvents();
  HMODULE data = LoadLibraryExA("vqx_test_module.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(TakeModuleEvents(), "");
  HMODULE module = LoadLibraryA("vqx_test_module.dll");
  EXPECT_EQ(module, data);
  EXPECT_EQ(TakeModuleEvents().substr(0, 7), "attach ") << "the first load as code starts it";
  // The data load and the code load share one handle but count separately, so both frees are
  // needed before the module ends.
  EXPECT_TRUE(FreeLibrary(data));
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(TakeModuleEvents(), "detach;");
}

TEST_F(KernelTest, ModuleWhoseStartFailsIsNotLoaded) {
  (void)TakeModuleEvents();
  setenv("VQX_TEST_MODULE_REFUSE", "1", 1);
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA("vqx_test_module.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
  // The variable must go before the second load below, or that one would be refused too.
  unsetenv("VQX_TEST_MODULE_REFUSE");
  const std::string events = TakeModuleEvents();
  EXPECT_EQ(events.substr(0, 7), "attach ");
  EXPECT_TRUE(EndsWith(events, ";detach;")) << "told that it leaves: " << events;
  EXPECT_EQ(GetModuleHandleA("vqx_test_module.dll"), nullptr);

  HMODULE module = LoadLibraryA("vqx_test_module.dll");
  ASSERT_NE(module, nullptr) << "a later start may succeed";
  EXPECT_TRUE(FreeLibrary(module));
  (void)TakeModuleEvents();
}

TEST_F(KernelTest, ProgramNameIsCutToTheBuffer) {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A path longer than five characters makes sure that the buffer of five further down is really
  // too small.
  ASSERT_GT(length, 5u);
  EXPECT_TRUE(EndsWith(path, "\\test_platform_kernel")) << path;
  EXPECT_EQ(GetModuleHandleA(nullptr), GetModuleHandleW(nullptr));

  char16_t small[5];
  SetLastError(0);
  // A cut name returns the buffer size, 5, and not the full length; four characters and a
  // terminator are stored.
  EXPECT_EQ(GetModuleFileNameW(nullptr, small, 5), 5u);
  // The first four characters of the program's path, wherever the build is.
  EXPECT_EQ(std::u16string(small), std::u16string(path, path + 4));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

}  // namespace

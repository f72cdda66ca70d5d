// The resource library: where it is looked for, the version rule with its
// one tolerated mismatch, and freeing it.
#include "support/startup/ResourceLibrary.h"

#include <gtest/gtest.h>

#include "platform/base/codepage.h"
#include "platform/base/tstring.h"
#include "platform/kernel/module.h"
#include "platform/registry/registry.h"
#include "platform/user/window.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/PathText.h"
#include "support/protocol/DispatcherObjectNames.h"
#include "tests/support/startup/startup_fixture.h"

namespace vqxtest {
namespace {

// The major version goes into the high 16 bits and the minor into the low ones, so 5.1 becomes
// 0x00050001.
constexpr DWORD Version(WORD major, WORD minor) { return static_cast<DWORD>(major) << 16 | minor; }

// The rule is a plain function of two version numbers, so this test needs neither the fixture nor
// any installed file. Apart from the two exceptions a difference in either direction fails,
// whether the library is newer or older.
TEST(ResourceVersionRule, MajorAndMinorMustMatchUnlessEitherSideOptsOut) {
  const struct {
    DWORD module, library;
    bool match;
  } rows[] = {
      {Version(5, 1), Version(5, 1), true},  {Version(5, 1), Version(5, 2), false},
      {Version(5, 2), Version(5, 1), false}, {Version(5, 1), Version(6, 1), false},
      {Version(5, 1), Version(6, 0), true},  // a library of minor 0 serves any module
      {Version(0, 7), Version(5, 2), true},  // a module of major 0 takes any library
      {Version(5, 0), Version(5, 0), true},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ResourceVersionsMatch(row.module, row.library), row.match)
        << std::hex << row.module << " " << row.library;
  }
}

class ResourceLibraryTest : public StartupTest {
 protected:
  // These tests call LoadResourceLibrary directly, without the full start-up, so the fields it
  // depends on are filled here. NtLevel comes before the object names, which are built from it;
  // the title appears in the mismatch message.
  void SetUp() override {
    StartupTest::SetUp();
    MutableProductInfo().NtLevel = 3;
    lstrcpy(MutableProductInfo().AppTitle, TEXT("Vellumpage"));
    InitDispatcherObjectNames();
  }

  // The module file is version 5.1 in each case, so the library chosen decides whether the pair
  // matches. The module's installed name can matter too, as the installation test shows.
  HMODULE InstallPair(const std::string& library, const std::string& moduleName) {
    Install("vqx_startup_" + library + ".so", kProgramFolder, "vqxr132.so");
    Install("vqx_startup_module_51.so", kProgramFolder, moduleName + ".so");
    return Load(std::string(kProgramFolder) + "\\" + moduleName + ".dll");
  }

  static bool LibraryLoaded(const std::string& windowsPath) {
    // GetModuleHandle adds no reference, so asking does not keep the library loaded.
    return GetModuleHandle(T(windowsPath).c_str()) != nullptr;
  }
};

TEST_F(ResourceLibraryTest, ALibraryOfAnotherVersionIsRefusedAndFreed) {
  HMODULE module = InstallPair("library_52", "vqxui1a");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(LoadResourceLibrary(module), nullptr);
  EXPECT_EQ(ProductInfo.ResourceInstance, nullptr);
  // The version can be read only once the library is loaded, so a refusal has to unload it again
  // as well as return null.
  EXPECT_FALSE(LibraryLoaded(std::string(kProgramFolder) + "\\vqxr132.dll"));
  // The minor version is printed with two digits, so 5.1 appears as 5.01. The file named is the
  // module, not the library.
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{
                             "Resource mismatch in file vqxui1a.so: expected 5.01, got 5.02.\n\nPlease restart your "
                             "computer.  If this problem persists, you should reinstall Vellumpage."});
}

TEST_F(ResourceLibraryTest, ALibraryOfMinorVersionZeroServesAnyModule) {
  HMODULE module = InstallPair("library_50", "vqxui1a");
  ASSERT_NE(module, nullptr);
  HINSTANCE library = LoadResourceLibrary(module);
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(ProductInfo.ResourceInstance, library);
  // A second call returns the handle already in the record.
  EXPECT_EQ(LoadResourceLibrary(module), library) << "loaded once";
  EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(ResourceLibraryTest, TheDriverInterfaceLibraryToleratesAMismatchDuringAnInstallation) {
  HMODULE module = InstallPair("library_52", "vqxint1");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(LoadResourceLibrary(module), nullptr) << "no installation runs";
  // Taking the boxes also empties the list, so the later check sees only what came after this
  // point.
  EXPECT_EQ(TakeBoxes().size(), 1u);

  WNDCLASS cls{};
  cls.lpfnWndProc = DefWindowProc;
  // A window of this class is the sign of a running installation, so the class takes its name from
  // the same table that the product uses.
  cls.lpszClassName = DispatcherObjectNames.SetupProgressWndClass;
  ASSERT_NE(RegisterClass(&cls), 0);
  HWND setup =
      CreateWindowEx(0, cls.lpszClassName, TEXT("Setup"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(setup, nullptr);
  EXPECT_NE(LoadResourceLibrary(module), nullptr);
  EXPECT_TRUE(TakeBoxes().empty());
  // The accepted library has to go first. Otherwise the next call would return the loaded handle,
  // as for a repeated load, and the refusal would not be tested.
  FreeResourceLibrary();

  // Another module is refused even then.
  HMODULE other = InstallPair("library_52", "vqxui1a");
  EXPECT_EQ(LoadResourceLibrary(other), nullptr);
  EXPECT_EQ(TakeBoxes().size(), 1u);
  // The window goes before its class, because a class cannot be unregistered while a window of it
  // exists.
  DestroyWindow(setup);
  UnregisterClass(cls.lpszClassName, nullptr);
}

TEST_F(ResourceLibraryTest, TheDriverFolderIsTriedAfterTheModulesOwn) {
  Install("vqx_startup_module_51.so", kProgramFolder, "vqxui1a.so");
  // The library is installed in the driver folder alone, so finding it proves that the search went
  // on past the module's folder.
  Install("vqx_startup_library_51.so", DriverFolder(), "vqxr132.so");
  HMODULE module = Load(std::string(kProgramFolder) + "\\vqxui1a.dll");
  HINSTANCE library = LoadResourceLibrary(module);
  ASSERT_NE(library, nullptr);
  TCHAR path[MAX_PATH];
  // A handle does not show which folder was used, so the path is asked from the loaded library.
  ASSERT_GT(GetModuleFilePath(library, path, MAX_PATH), 0);
  EXPECT_EQ(_tcsicmp(path, T(DriverFolder() + "\\vqxr132.so").c_str()), 0) << Utf8(path);

  FreeResourceLibrary();
  EXPECT_EQ(ProductInfo.ResourceInstance, nullptr);
  EXPECT_FALSE(LibraryLoaded(DriverFolder() + "\\vqxr132.dll"));
}

TEST_F(ResourceLibraryTest, WithoutANameNothingIsLoadedAndTheNameCanBeSetAgain) {
  HMODULE module = InstallPair("library_51", "vqxui1a");
  // A null name ends the call before any search, and without the message box that a failed search
  // brings.
  MutableProductInfo().ResourceLibraryName = nullptr;
  EXPECT_EQ(LoadResourceLibrary(module), nullptr);
  EXPECT_TRUE(TakeBoxes().empty());
  // The call both stores the name in the record and returns it, so the next load can succeed with
  // the same module.
  EXPECT_EQ(Utf8(SetResourceLibraryName()), "vqxr132.dll");
  EXPECT_NE(LoadResourceLibrary(module), nullptr);
}

}  // namespace
}  // namespace vqxtest

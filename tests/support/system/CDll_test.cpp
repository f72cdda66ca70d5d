/*
 * Checks how CDll holds one loaded module through loading, reloading, freeing and detaching. The
 * tests use a real module built with them and watch the handle, the kept name and path, the load
 * count and the message boxes.
 */
#include "support/system/CDll.h"

#include <gtest/gtest.h>

#include "platform/base/error.h"
#include "tests/support/file_fixture.h"

namespace {

using vqxtest::FileTest;
using vqxtest::Utf8;

// The module of the kernel's LoadLibrary tests, built beside the test programs.
constexpr LPCTSTR kModule = TEXT("vqx_test_module.dll");

TEST_F(FileTest, LoadKeepsNameAndPathAndBindsEntryPoints) {
  CDll dll(kModule);
  ASSERT_NE(dll.GetHandle(), nullptr);
  EXPECT_EQ(Utf8(dll.GetName()), "vqx_test_module.dll");
  const std::string path = Utf8(dll.GetPath());
  // 19 is the length of the expected ending: one backslash, 15 characters of name and 3 of ".so".
  // The folder before it may vary.
  EXPECT_EQ(path.substr(path.size() - 19), "\\vqx_test_module.so") << path;
  EXPECT_EQ(dll.UseCount().Get(), 1);
  auto add = reinterpret_cast<int (*)(int, int)>(dll.GetProcAddress("VqxTestAdd"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  EXPECT_EQ(dll.GetProcAddress("Missing"), nullptr);
  EXPECT_EQ(dll.GetProcAddress(static_cast<WORD>(14)), nullptr) << "ordinals are not exported here";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));

  dll.Free();
  EXPECT_EQ(dll.GetHandle(), nullptr);
  EXPECT_EQ(dll.GetProcAddress("VqxTestAdd"), nullptr);
  EXPECT_EQ(Utf8(dll.GetName()), "vqx_test_module.dll") << "name and path stay after Free";
  EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(FileTest, AFailedLoadIsReportedUnlessQuietAndLeavesTheObjectEmpty) {
  CDll dll(kModule);
  ASSERT_NE(dll.GetHandle(), nullptr);
  // A failed load also gives up the module held before, so handle, name and path all become null.
  EXPECT_FALSE(dll.Load(TEXT("nothere.dll"), true));
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(dll.GetHandle(), nullptr);
  EXPECT_EQ(dll.GetName(), nullptr);
  EXPECT_EQ(dll.GetPath(), nullptr);
  EXPECT_FALSE(dll.Load(TEXT("nothere.dll"), false));
  EXPECT_TRUE(OneBoxStartingWith("library|nothere.dll|.\n\n"));
  EXPECT_EQ(dll.UseCount().Get(), 1) << "only successful loads count";
}

TEST_F(FileTest, LoadingAgainReleasesTheHeldModule) {
  CDll dll(kModule);
  HMODULE first = dll.GetHandle();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(dll.Load(kModule, false));
  // The count adds up successful loads and does not fall when one is released: the constructor and
  // this Load make 2.
  EXPECT_EQ(dll.UseCount().Get(), 2);
  dll.Free();
  // The handle is refused only if both loads were released, the first by Load and the second by
  // Free.
  EXPECT_FALSE(FreeLibrary(first)) << "no load is left over";
}

TEST_F(FileTest, DetachHandsTheLoadToTheCaller) {
  HMODULE module = nullptr;
  {
    CDll dll(kModule);
    module = dll.Detach();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(dll.GetHandle(), nullptr);
  }
  EXPECT_NE(GetProcAddress(module, "VqxTestAdd"), nullptr) << "still loaded after the CDll is gone";
  EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace

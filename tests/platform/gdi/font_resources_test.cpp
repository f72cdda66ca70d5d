#include "platform/gdi/font_resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/base/error.h"
#include "tests/common/machine_fixture.h"

namespace {

using vqxtest::MachineTest;

class FontResourcesTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    std::filesystem::create_directories(HostPath("C:\\fonts\\sub"));
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // test adds it.
    std::ofstream(HostPath("C:\\fonts\\a.ttf")) << "font";
  }
};

TEST_F(FontResourcesTest, AdditionsAreCountedPerFile) {
  EXPECT_EQ(AddFontResourceW(u"C:\\fonts\\a.ttf"), 1);
  EXPECT_EQ(AddFontResourceA("c:\\FONTS\\.\\A.TTF"), 1) << "the same file in another spelling";
  ASSERT_EQ(platform::AddedFontFiles().size(), 1u);
  EXPECT_EQ(platform::AddedFontFiles()[0].path, u"C:\\fonts\\a.ttf");
  EXPECT_EQ(platform::AddedFontFiles()[0].additions, 2);
  EXPECT_TRUE(RemoveFontResourceW(u"C:\\fonts\\a.ttf"));
  EXPECT_EQ(platform::AddedFontFiles().size(), 1u) << "one addition is left";
  // Flags need not match those of the addition: the count goes 2, 1, 0, and at 0 the entry is
  // gone.
  EXPECT_TRUE(RemoveFontResourceExA("C:\\fonts\\a.ttf", FR_PRIVATE, nullptr));
  EXPECT_TRUE(platform::AddedFontFiles().empty());
  EXPECT_FALSE(RemoveFontResourceW(u"C:\\fonts\\a.ttf"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(FontResourcesTest, OnlyExistingFilesAreAdded) {
  EXPECT_EQ(AddFontResourceW(u"C:\\fonts\\none.ttf"), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // A directory exists but is no file, hence a different error from the missing name above.
  EXPECT_EQ(AddFontResourceW(u"C:\\fonts\\sub"), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(AddFontResourceA(nullptr), 0);
  EXPECT_TRUE(platform::AddedFontFiles().empty());
}

TEST_F(FontResourcesTest, AFileAddedStaysRemovableAfterItIsDeleted) {
  ASSERT_EQ(AddFontResourceExW(u"C:\\fonts\\a.ttf", FR_PRIVATE | FR_NOT_ENUM, nullptr), 1);
  std::filesystem::remove(HostPath("C:\\fonts\\a.ttf"));
  EXPECT_TRUE(RemoveFontResourceW(u"C:\\fonts\\a.ttf"));
}

TEST_F(FontResourcesTest, TheTableEndsWithTheMachine) {
  ASSERT_EQ(AddFontResourceW(u"C:\\fonts\\a.ttf"), 1);
  UseProfile(vqxtest::ProfileNamed("winxp"));
  EXPECT_TRUE(platform::AddedFontFiles().empty());
}

}  // namespace

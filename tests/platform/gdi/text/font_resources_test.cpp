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
  // The entry keeps the spelling of the first addition; the second one only raises its count.
  EXPECT_EQ(platform::AddedFontFiles()[0].path, u"C:\\fonts\\a.ttf");
  EXPECT_EQ(platform::AddedFontFiles()[0].additions, 2);
  EXPECT_TRUE(RemoveFontResourceW(u"C:\\fonts\\a.ttf"));
  EXPECT_EQ(platform::AddedFontFiles().size(), 1u) << "one addition is left";
  EXPECT_TRUE(RemoveFontResourceExA("C:\\fonts\\a.ttf", FR_PRIVATE, nullptr));
  EXPECT_TRUE(platform::AddedFontFiles().empty());
  EXPECT_FALSE(RemoveFontResourceW(u"C:\\fonts\\a.ttf"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(FontResourcesTest, OnlyExistingFilesAreAdded) {
  EXPECT_EQ(AddFontResourceW(u"C:\\fonts\\none.ttf"), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(AddFontResourceW(u"C:\\fonts\\sub"), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(AddFontResourceA(nullptr), 0);
  EXPECT_TRUE(platform::AddedFontFiles().empty());
}

TEST_F(FontResourcesTest, AFileAddedStaysRemovableAfterItIsDeleted) {
  ASSERT_EQ(AddFontResourceExW(u"C:\\fonts\\a.ttf", FR_PRIVATE | FR_NOT_ENUM, nullptr), 1);
  // Removal looks up the table entry and needs no file on disk. It also works without the flags
  // the font was added with.
  std::filesystem::remove(HostPath("C:\\fonts\\a.ttf"));
  EXPECT_TRUE(RemoveFontResourceW(u"C:\\fonts\\a.ttf"));
}

TEST_F(FontResourcesTest, TheTableEndsWithTheMachine) {
  ASSERT_EQ(AddFontResourceW(u"C:\\fonts\\a.ttf"), 1);
  // Changing the profile replaces the machine, and the added fonts go with it without any removal.
  UseProfile(vqxtest::ProfileNamed("winxp"));
  EXPECT_TRUE(platform::AddedFontFiles().empty());
}

}  // namespace

namespace {

// MachineTest is visible here because both unnamed namespaces of one source file are the same
// namespace.
class ScalableFontResourceTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    std::filesystem::create_directories(HostPath("C:\\Temp"));
    // The host must have this font installed: copy_file throws when its source is missing.
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", HostPath("C:\\Temp\\f.ttf"));
  }
};

// A hidden font resource names the TrueType file; adding it makes the
// font's family selectable (while enumeration leaves it out).
TEST_F(ScalableFontResourceTest, AResourceFileStandsForItsTrueTypeFile) {
  ASSERT_TRUE(CreateScalableFontResourceA(1, "C:\\Temp\\f.fot", "C:\\Temp\\f.ttf", nullptr));
  EXPECT_TRUE(std::filesystem::exists(HostPath("C:\\Temp\\f.fot")));
  ASSERT_EQ(AddFontResourceA("C:\\Temp\\f.fot"), 1);
  std::u16string file;
  bool hidden = false;
  // The first argument 1 given at creation comes back as hidden, and the path comes back as it was
  // passed.
  ASSERT_TRUE(platform::ReadFontResourceFile(HostPath("C:\\Temp\\f.fot"), &file, &hidden));
  EXPECT_EQ(file, u"C:\\Temp\\f.ttf");
  EXPECT_TRUE(hidden);
  // The font is removed by the name it was added under, the resource's and not the TrueType
  // file's.
  EXPECT_TRUE(RemoveFontResourceA("C:\\Temp\\f.fot"));
}

TEST_F(ScalableFontResourceTest, Failures) {
  // Here the font is given as a bare name plus its directory. The f.fot made by this call is the
  // existing target the next one runs into.
  ASSERT_TRUE(CreateScalableFontResourceW(0, u"C:\\Temp\\f.fot", u"f.ttf", u"C:\\Temp"));
  EXPECT_FALSE(CreateScalableFontResourceA(1, "C:\\Temp\\f.fot", "C:\\Temp\\f.ttf", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS)) << "an existing target is never replaced";
  EXPECT_FALSE(CreateScalableFontResourceA(1, "C:\\Temp\\g.fot", "C:\\Temp\\none.ttf", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  std::ofstream(HostPath("C:\\Temp\\junk.ttf")) << "no font";
  EXPECT_FALSE(CreateScalableFontResourceA(1, "C:\\Temp\\g.fot", "C:\\Temp\\junk.ttf", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  // Both refused calls above, for the missing font and for the junk one, had g.fot as their
  // target.
  EXPECT_FALSE(std::filesystem::exists(HostPath("C:\\Temp\\g.fot"))) << "a failure leaves no file";
  EXPECT_FALSE(CreateScalableFontResourceA(1, nullptr, "C:\\Temp\\f.ttf", nullptr));
  // The resource outlives its TrueType file only as a file: it adds nothing.
  std::filesystem::remove(HostPath("C:\\Temp\\f.ttf"));
  // f.fot itself is still there, so the error is about the font it names.
  EXPECT_EQ(AddFontResourceA("C:\\Temp\\f.fot"), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace

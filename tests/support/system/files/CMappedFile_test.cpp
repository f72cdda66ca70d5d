/*
 * Maps files through CMappedFile and checks the view, its size and what reaches the file. The
 * fixture also compares handles and views after each test, so every test covers the release as
 * well. For this the CMappedFile must be a local of the test body, destroyed before TearDown runs.
 */
#include "support/system/files/CMappedFile.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/kernel/handles.h"
#include "platform/kernel/mapping.h"
#include "tests/support/file_fixture.h"

namespace {

using vqxtest::FileTest;

class MappedFileTest : public FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    // Taken after the base set-up, so handles opened there do not count as leaks.
    handlesBefore = platform::OpenHandleCount();
  }
  void TearDown() override {
    EXPECT_EQ(platform::MappedViewCount(), 0u);
    EXPECT_EQ(platform::OpenHandleCount(), handlesBefore);
    FileTest::TearDown();
  }
  size_t handlesBefore = 0;
};

TEST_F(MappedFileTest, MissingAndEmptyFilesGiveNothing) {
  PutFile("C:\\empty.bin", "");
  CMappedFile mapped;
  EXPECT_EQ(mapped.Open(TEXT("C:\\missing.bin"), false), nullptr);
  EXPECT_EQ(mapped.Open(TEXT("C:\\empty.bin"), false), nullptr);
  EXPECT_EQ(mapped.Open(TEXT("C:\\empty.bin"), true), nullptr);
  EXPECT_EQ(mapped.GetSize(), 0u);
  EXPECT_TRUE(TakeBoxes().empty()) << "mapping reports nothing";
}

TEST_F(MappedFileTest, ReadOnlyMappingShowsTheFile) {
  PutFile("C:\\data.bin", "mapped bytes");
  CMappedFile mapped;
  const void* view = mapped.Open(TEXT("C:\\data.bin"), false);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(mapped.GetSize(), 12u);
  EXPECT_EQ(std::memcmp(view, "mapped bytes", 12), 0);
}

TEST_F(MappedFileTest, WritableMappingWritesTheFile) {
  PutFile("C:\\data.bin", "before");
  {
    // The inner block destroys the mapping before the contents are read back.
    CMappedFile mapped;
    char* view = static_cast<char*>(mapped.Open(TEXT("C:\\data.bin"), true));
    ASSERT_NE(view, nullptr);
    // Exactly the six bytes of "before" are overwritten, which stays within the view.
    std::memcpy(view, "AFTER!", 6);
  }
  EXPECT_EQ(Content("C:\\data.bin"), "AFTER!");
}

TEST_F(MappedFileTest, OpenCloseAndReopen) {
  PutFile("C:\\a.bin", "aaaa");
  PutFile("C:\\b.bin", "bb");
  PutFile("C:\\ro.bin", "ro");
  MakeReadOnly("C:\\ro.bin");
  CMappedFile mapped;
  ASSERT_NE(mapped.Open(TEXT("C:\\a.bin"), false), nullptr);
  ASSERT_NE(mapped.Open(TEXT("C:\\b.bin"), false), nullptr) << "the first mapping is closed";
  EXPECT_EQ(mapped.GetSize(), 2u);
  EXPECT_EQ(mapped.Open(TEXT("C:\\ro.bin"), true), nullptr) << "a read-only file cannot be mapped writable";
  // The failed Open has already given up the mapping of b.bin, so its size of 2 is gone.
  EXPECT_EQ(mapped.GetSize(), 0u);
  EXPECT_NE(mapped.Open(TEXT("C:\\ro.bin"), false), nullptr);
  mapped.Close();
  EXPECT_EQ(mapped.GetSize(), 0u);
}

}  // namespace

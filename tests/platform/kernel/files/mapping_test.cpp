/*
 * Tests file mappings and the views made from them: access rules, sharing, growth, copy-on-write
 * and memory with no file behind it. Each test follows the same chain, in which a file handle
 * yields a mapping handle and the mapping yields a view, and then releases all three in varying
 * order. The fixture compares the handle and view counts around each test, so a mapping that leaks
 * fails even when its own checks pass.
 */
#include "platform/kernel/mapping.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "tests/platform/kernel/kernel_fixture.h"

namespace {

using vqxtest::KernelTest;
using vqxtest::OpenFile;
using vqxtest::ReadAll;

// Every test must close its handles and unmap its views itself, including on the paths where a
// call is expected to fail.
class MappingTest : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    // Taken after the base set-up, so whatever that opens belongs to the baseline and not to the
    // test.
    handlesBefore = platform::OpenHandleCount();
  }
  void TearDown() override {
    // Both counts are checked before the base class tears down, while they still show what the
    // test itself left open.
    EXPECT_EQ(platform::MappedViewCount(), 0u);
    EXPECT_EQ(platform::OpenHandleCount(), handlesBefore);
    KernelTest::TearDown();
  }
  size_t handlesBefore = 0;
};

TEST_F(MappingTest, AReadOnlyViewShowsTheFileAndOutlivesItsHandles) {
  PutFile("C:\\data.bin", "mapped contents");
  HANDLE file = OpenFile("C:\\data.bin", GENERIC_READ, OPEN_EXISTING);
  // A maximum size of 0 takes the size of the file, here 15 bytes; a view length of 0 below
  // likewise means up to the end of the mapping.
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  CloseHandle(file);
  const char* view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  CloseHandle(mapping);
  // The length is passed explicitly, since mapped file bytes carry no terminator of their own.
  // Both handles are closed by now, so the view alone keeps the data reachable.
  EXPECT_EQ(std::string(view, 15), "mapped contents") << "the view keeps the mapping and the file";
  EXPECT_TRUE(UnmapViewOfFile(view));
  // The address stopped being a view with the first call, so the second is refused as an invalid
  // address.
  EXPECT_FALSE(UnmapViewOfFile(view));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
}

TEST_F(MappingTest, WritesThroughAViewReachTheFile) {
  PutFile("C:\\data.bin", "0123456789");
  HANDLE file = OpenFile("C:\\data.bin", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 0, nullptr);
  char* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  std::memcpy(view + 2, "AB", 2);
  // Flushing accepts an address inside a view, not just its start; a length of 0, as in the next
  // call, is valid too.
  EXPECT_TRUE(FlushViewOfFile(view + 3, 1)) << "from inside the view";
  EXPECT_TRUE(FlushViewOfFile(view, 0));
  // The handle's pointer is still at 0, because writing through memory does not move it, so the
  // whole file is read.
  EXPECT_EQ(ReadAll(file), "01AB456789") << "ReadFile sees what the view wrote";
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_FALSE(FlushViewOfFile(view, 0));
  CloseHandle(mapping);
  CloseHandle(file);
}

TEST_F(MappingTest, AccessMustFitTheFileAndTheProtection) {
  PutFile("C:\\data.bin", "abc");
  PutFile("C:\\empty.bin", "");
  HANDLE readOnly = OpenFile("C:\\data.bin", GENERIC_READ, OPEN_EXISTING);
  HANDLE writeOnly = OpenFile("C:\\data.bin", GENERIC_WRITE, OPEN_EXISTING);
  HANDLE empty = OpenFile("C:\\empty.bin", GENERIC_READ, OPEN_EXISTING);
  // A mapping needs read access to the file, plus write access for PAGE_READWRITE. With size 0 the
  // file must not be empty, and with no file a size must be given. Asking for 4 bytes of the
  // 3-byte file fails because a read-only mapping cannot extend it.
  const struct {
    HANDLE file;
    DWORD protect;
    DWORD sizeLow;
    DWORD error;
  } refused[] = {
      {readOnly, PAGE_READWRITE, 0, ERROR_ACCESS_DENIED},
      {writeOnly, PAGE_READONLY, 0, ERROR_ACCESS_DENIED},
      {empty, PAGE_READONLY, 0, ERROR_FILE_INVALID},
      {readOnly, PAGE_READONLY, 4, ERROR_NOT_ENOUGH_MEMORY},
      {readOnly, PAGE_NOACCESS, 0, ERROR_INVALID_PARAMETER},
      {INVALID_HANDLE_VALUE, PAGE_READWRITE, 0, ERROR_INVALID_PARAMETER},
      {reinterpret_cast<HANDLE>(static_cast<intptr_t>(0x1234)), PAGE_READONLY, 0, ERROR_INVALID_HANDLE},
  };
  for (const auto& c : refused) {
    SetLastError(0);
    EXPECT_EQ(CreateFileMappingW(c.file, nullptr, c.protect, 0, c.sizeLow, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error)) << "protect " << c.protect;
  }
  // Names for mappings are not supported, and a caller is told so rather than given an unnamed
  // one.
  EXPECT_EQ(CreateFileMappingA(readOnly, nullptr, PAGE_READONLY, 0, 0, "Named"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));

  // SEC_COMMIT may be combined with the protection and changes nothing in the checks below.
  HANDLE mapping = CreateFileMappingW(readOnly, nullptr, PAGE_READONLY | SEC_COMMIT, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  // The second layer of checks: a view may not ask for more than the mapping's protection grants,
  // neither writing nor copy-on-write.
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_COPY, 0, 0, 0), nullptr);
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 4), nullptr) << "past the mapping's size";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // An offset must be a multiple of the 64K allocation granularity, which 100 is not. The
  // alignment error is reported although 100 also lies past the 3 bytes of the file.
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 100, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MAPPED_ALIGNMENT));
  CloseHandle(mapping);
  for (HANDLE file : {readOnly, writeOnly, empty}) CloseHandle(file);
}

TEST_F(MappingTest, AWritableMappingLargerThanTheFileExtendsIt) {
  HANDLE file = OpenFile("C:\\grow.bin", GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 0x20000, nullptr);
  ASSERT_NE(mapping, nullptr);
  // Creating the mapping already extends the empty file to 0x20000 = 131072 bytes, before any view
  // exists.
  EXPECT_EQ(GetFileSize(file, nullptr), 0x20000u);
  // Offset 0x10000 is exactly 64K, the lowest non-zero offset that is aligned, and it lies halfway
  // into the mapping.
  char* second = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0x10000, 16));
  ASSERT_NE(second, nullptr) << "a view at the allocation granularity";
  std::memcpy(second, "at 64K", 6);
  EXPECT_TRUE(UnmapViewOfFile(second));
  CloseHandle(mapping);
  CloseHandle(file);
  EXPECT_EQ(FileContent("C:\\grow.bin").substr(0x10000, 6), "at 64K");
}

TEST_F(MappingTest, CopyOnWriteViewsLeaveTheFileAlone) {
  PutFile("C:\\data.bin", "original");
  // Read access to the file is enough for PAGE_WRITECOPY, because changes stay in private pages of
  // the view and are dropped with it.
  HANDLE file = OpenFile("C:\\data.bin", GENERIC_READ, OPEN_EXISTING);
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_WRITECOPY, 0, 0, nullptr);
  char* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_COPY, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  view[0] = 'O';
  EXPECT_EQ(view[0], 'O');
  EXPECT_TRUE(UnmapViewOfFile(view));
  CloseHandle(mapping);
  CloseHandle(file);
  EXPECT_EQ(FileContent("C:\\data.bin"), "original");
}

TEST_F(MappingTest, MemoryWithoutAFile) {
  // INVALID_HANDLE_VALUE asks for plain memory. There is no file to take a size from, so 4096 is
  // given.
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr);
  ASSERT_NE(mapping, nullptr);
  char* first = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  char* second = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  ASSERT_TRUE(first && second);
  // The last valid byte, index 4095, stands for the whole range.
  EXPECT_EQ(first[4095], 0) << "starts zeroed";
  // Written through the first view and read through the second, which was mapped before the write,
  // so both must show the same memory.
  std::strcpy(first, "shared");
  EXPECT_STREQ(second, "shared") << "two views of one section";
  EXPECT_TRUE(UnmapViewOfFile(first));
  EXPECT_TRUE(UnmapViewOfFile(second));
  CloseHandle(mapping);
}

}  // namespace

/*
 * Exercises the Win32 file calls (create, read, write, seek, truncate, timestamps, attributes,
 * delete on close) against files the fixture places on C:. Test bodies go through OpenFile,
 * WriteAll and ReadAll for the handle side, while PutFile, FileContent and Exists set up and
 * inspect the same files by name. Behaviour with many variants is held in tables whose rows pair a
 * call with the expected last error, and a loop runs them. Since the last error is shared state
 * that later calls may overwrite, it is read straight after the call under test, and several tests
 * seed it first so that a stale value cannot pass.
 */
#include "platform/kernel/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "tests/platform/kernel/kernel_fixture.h"

namespace {

using vqxtest::KernelTest;
using vqxtest::OpenFile;
using vqxtest::ReadAll;
using vqxtest::WriteAll;

// One handle carries one file pointer, which reads, writes, seeks and truncation share, so the
// steps below depend on their order.
TEST_F(KernelTest, WriteSeekReadAndTruncate) {
  HANDLE file = OpenFile("C:\\data.bin", GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(WriteAll(file, "hello world"));
  // The write left the pointer at 11, the length of "hello world"; 11 - 5 = 6 is where "world"
  // begins.
  EXPECT_EQ(SetFilePointer(file, -5, nullptr, FILE_CURRENT), 6u);
  EXPECT_EQ(ReadAll(file), "world");
  EXPECT_EQ(ReadAll(file), "") << "reading at the end succeeds with nothing";
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_END), 11u);
  EXPECT_EQ(SetFilePointer(file, 5, nullptr, FILE_BEGIN), 5u);
  // The file is cut at the current pointer, so the seek to 5 just before decides the new size and
  // leaves "hello".
  ASSERT_TRUE(SetEndOfFile(file));
  EXPECT_EQ(GetFileSize(file, nullptr), 5u);
  ASSERT_TRUE(FlushFileBuffers(file));
  ASSERT_TRUE(CloseHandle(file));
  EXPECT_EQ(FileContent("C:\\data.bin"), "hello");
}

// Each row gives a disposition, whether the file is there beforehand, and what must follow. Two
// rows succeed and still report ERROR_ALREADY_EXISTS: that is how a caller of CREATE_ALWAYS or
// OPEN_ALWAYS learns that the file was there. The content tells truncation ("") from a plain open
// ("old").
TEST_F(KernelTest, DispositionsGiveWindowsResults) {
  const DWORD none = ERROR_SUCCESS;
  const struct {
    DWORD disposition;
    bool exists;
    bool opens;
    DWORD error;
    const char* contentAfter;  // null: no file
  } cases[] = {
      {CREATE_NEW, false, true, none, ""},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, false, true, none, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {OPEN_EXISTING, true, true, none, "old"},
      {OPEN_ALWAYS, false, true, none, ""},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {TRUNCATE_EXISTING, true, true, none, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << (c.exists ? " on a file" : " on nothing"));
    (void)DeleteFileA("C:\\f.txt");  // left by the case before, or not there
    if (c.exists) PutFile("C:\\f.txt", "old");
    // A seed that no row expects: rows that expect ERROR_SUCCESS pass only if a successful open
    // clears the last error instead of leaving it alone.
    SetLastError(12345);
    HANDLE file = OpenFile("C:\\f.txt", GENERIC_READ | GENERIC_WRITE, c.disposition);
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens);
    EXPECT_EQ(GetLastError(), c.error);
    // The handle is closed before the content is checked and before the next round deletes the
    // same name.
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    EXPECT_EQ(Exists("C:\\f.txt"), c.contentAfter != nullptr);
    // A null here means the path must still be absent, so there is nothing to compare; an empty
    // string means an existing file of zero length.
    if (c.contentAfter) {
      EXPECT_EQ(FileContent("C:\\f.txt"), c.contentAfter);
    }
  }
}

// A missing parent folder or drive gives ERROR_PATH_NOT_FOUND, and a folder opened as a file gives
// ERROR_ACCESS_DENIED. C:\f.txt does not exist, yet its rows expect ERROR_INVALID_PARAMETER rather
// than file not found, so bad arguments are reported ahead of the lookup: truncation without write
// access, and a disposition of 0.
TEST_F(KernelTest, OpenFailuresName) {
  PutFolder("C:\\folder");
  const struct {
    const char* path;
    DWORD access, disposition, error;
  } cases[] = {
      {"C:\\missing\\f.txt", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {"C:\\missing\\f.txt", GENERIC_WRITE, CREATE_NEW, ERROR_PATH_NOT_FOUND},
      {"Q:\\f.txt", GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
      {"C:\\folder", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {"C:\\folder", GENERIC_WRITE, OPEN_ALWAYS, ERROR_ACCESS_DENIED},
      {"C:\\f.txt", GENERIC_READ, TRUNCATE_EXISTING, ERROR_INVALID_PARAMETER},
      {"C:\\f.txt", GENERIC_READ, 0, ERROR_INVALID_PARAMETER},
      {"C:\\f?.txt", GENERIC_READ, OPEN_ALWAYS, ERROR_INVALID_NAME},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OpenFile(c.path, c.access, c.disposition), INVALID_HANDLE_VALUE) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
  }
  // A refused open must leave nothing behind under the name it was given.
  EXPECT_FALSE(Exists("C:\\f.txt"));
}

// Access is fixed when a handle is opened: two handles on one file each allow what they asked for,
// whatever the other may do.
TEST_F(KernelTest, HandlesKeepTheirAccess) {
  PutFile("C:\\f.txt", "data");
  HANDLE reader = OpenFile("C:\\f.txt", GENERIC_READ, OPEN_EXISTING);
  HANDLE writer = OpenFile("C:\\f.txt", GENERIC_WRITE, OPEN_EXISTING);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(WriteAll(reader, "x"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // Changing the size or the times counts as writing, so the read handle is refused here too.
  EXPECT_FALSE(SetEndOfFile(reader));
  // Both halves are non-zero on purpose: a zero time means "leave unchanged" and would not test
  // the access check.
  FILETIME time{1, 1};
  EXPECT_FALSE(SetFileTime(reader, nullptr, nullptr, &time));
  char byte;
  DWORD read = 0;
  EXPECT_FALSE(ReadFile(writer, &byte, 1, &read, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(GetFileType(reader), static_cast<DWORD>(FILE_TYPE_DISK));
  CloseHandle(reader);
  CloseHandle(writer);

  // A closed handle is refused by every function.
  EXPECT_FALSE(ReadFile(reader, &byte, 1, &read, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // INVALID_FILE_SIZE could also be the low half of a real size, so the last error is what
  // confirms the failure.
  EXPECT_EQ(GetFileSize(reader, nullptr), INVALID_FILE_SIZE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetFileType(reader), static_cast<DWORD>(FILE_TYPE_UNKNOWN));
  EXPECT_FALSE(CloseHandle(reader));
}

// A 64-bit position travels as a low and a high 32-bit half. With high = 1 and low = 0x10 it is 1
// * 2^32 + 16 = 0x100000010, the value GetFileSizeEx later returns in one piece.
TEST_F(KernelTest, FilePointerUsesTheHighPart) {
  HANDLE file = OpenFile("C:\\big.bin", GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  LONG high = 1;
  // The high part is both input and output: it goes in as the upper half of the distance and comes
  // back as the upper half of the new position.
  EXPECT_EQ(SetFilePointer(file, 0x10, &high, FILE_BEGIN), 0x10u);
  EXPECT_EQ(high, 1);
  ASSERT_TRUE(SetEndOfFile(file));  // sparse: 4 GiB + 16 bytes
  DWORD sizeHigh = 0;
  EXPECT_EQ(GetFileSize(file, &sizeHigh), 0x10u);
  EXPECT_EQ(sizeHigh, 1u);
  LARGE_INTEGER size;
  ASSERT_TRUE(GetFileSizeEx(file, &size));
  EXPECT_EQ(size.QuadPart, 0x100000010LL);

  // Without the high part, a position past 4 GiB cannot be reported.
  SetLastError(0);
  // The end is at 0x100000010, which does not fit in 32 bits, and with a null high pointer there
  // is nowhere to put the rest. The last error was cleared above, so a non-zero value must come
  // from this call.
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  EXPECT_NE(GetLastError(), static_cast<DWORD>(NO_ERROR));
  // A low part of 0xFFFFFFFF is told from a failure by the last error.
  high = 0;
  SetLastError(99);
  // With a high part supplied, -1 is taken as the unsigned low half: 0 * 2^32 + 0xFFFFFFFF =
  // 4294967295, a valid position. Its low half equals the failure value, so the call must replace
  // the seeded 99 with NO_ERROR.
  EXPECT_EQ(SetFilePointer(file, -1, &high, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
  EXPECT_EQ(high, 0);

  // Before the start: refused, and the pointer stays.
  EXPECT_EQ(SetFilePointer(file, 100, nullptr, FILE_BEGIN), 100u);
  // 100 - 101 = -1 would fall before the start of the file.
  EXPECT_EQ(SetFilePointer(file, -101, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  LARGE_INTEGER zero{}, position{};
  // Moving by zero from the current position is the way to read the pointer; 100 shows that the
  // refused seek did not move it.
  ASSERT_TRUE(SetFilePointerEx(file, zero, &position, FILE_CURRENT));
  EXPECT_EQ(position.QuadPart, 100);
  // 7 is none of the three move methods.
  EXPECT_FALSE(SetFilePointerEx(file, zero, &position, 7));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  CloseHandle(file);
}

// An OVERLAPPED on these calls supplies the start offset in place of the file pointer, and the
// calls still finish before they return.
TEST_F(KernelTest, OverlappedGivesTheOffset) {
  PutFile("C:\\f.txt", "0123456789");
  HANDLE file = OpenFile("C:\\f.txt", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  OVERLAPPED at{};
  at.Offset = 7;
  char text[8] = {};
  DWORD read = 0;
  // Five bytes are asked for at offset 7 of a 10-byte file, so three come back; a short read is a
  // success, with the count in read.
  ASSERT_TRUE(ReadFile(file, text, 5, &read, &at));
  EXPECT_EQ(std::string(text, read), "789");
  at.Offset = 2;
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, "ab", 2, &written, &at));
  // The write covered offsets 2 and 3 and left the pointer at 4. The earlier read had ended at 10,
  // so getting "456789" here shows that the write moved it.
  EXPECT_EQ(ReadAll(file), "456789") << "the pointer moves on from the offset";
  CloseHandle(file);
  EXPECT_EQ(FileContent("C:\\f.txt"), "01ab456789");
}

TEST_F(KernelTest, DeleteOnCloseWaitsForTheLastHandle) {
  HANDLE file = OpenFile("C:\\scratch.tmp", GENERIC_WRITE, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  HANDLE copy = nullptr;
  // The copy refers to the same open file, so closing the first handle is not yet the last close.
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), file, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS));
  CloseHandle(file);
  EXPECT_TRUE(Exists("C:\\scratch.tmp"));
  CloseHandle(copy);
  EXPECT_FALSE(Exists("C:\\scratch.tmp"));

  // A file that took the name meanwhile is not the one to delete.
  file = OpenFile("C:\\scratch.tmp", GENERIC_WRITE, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
  // The open file now bears the name kept.tmp while a different file takes over scratch.tmp. At
  // close the recorded name no longer leads to the opened file, so neither of the two is removed.
  ASSERT_TRUE(MoveFileA("C:\\scratch.tmp", "C:\\kept.tmp"));
  PutFile("C:\\scratch.tmp", "someone else's");
  CloseHandle(file);
  EXPECT_TRUE(Exists("C:\\scratch.tmp"));
  EXPECT_TRUE(Exists("C:\\kept.tmp"));
}

// File times count units of 100 ns, so the 1234567 added below is 0.1234567 s. The odd last digit
// makes the test fail if the stored time is rounded to anything coarser than one unit.
TEST_F(KernelTest, FileTimesRoundTrip) {
  HANDLE file = OpenFile("C:\\f.txt", GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const FILETIME written = platform::MakeFileTime(125911584000000000ULL + 1234567);  // 2000-01-01 + 0.1234567 s
  const FILETIME accessed = platform::MakeFileTime(130000000000000000ULL);
  ASSERT_TRUE(SetFileTime(file, nullptr, &accessed, &written));
  FILETIME creation, lastAccess, lastWrite;
  ASSERT_TRUE(GetFileTime(file, &creation, &lastAccess, &lastWrite));
  EXPECT_EQ(platform::FileTimeValue(lastWrite), platform::FileTimeValue(written));
  EXPECT_EQ(platform::FileTimeValue(lastAccess), platform::FileTimeValue(accessed));
  // No creation time was set, so its exact value is not known here; it must merely be filled in.
  EXPECT_NE(platform::FileTimeValue(creation), 0u);

  // A null or zero time is left as it is.
  const FILETIME zero{0, 0};
  ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &zero));
  ASSERT_TRUE(GetFileTime(file, nullptr, nullptr, &lastWrite));
  EXPECT_EQ(platform::FileTimeValue(lastWrite), platform::FileTimeValue(written));
  CloseHandle(file);
}

// The attribute guards the file against every route that would change or replace it, checked one
// by one from a table, while reading stays possible.
TEST_F(KernelTest, ReadOnlyFilesRefuseChanges) {
  PutFile("C:\\ro.txt", "keep");
  PutFile("C:\\other.txt", "other");
  ASSERT_TRUE(SetFileAttributesA("C:\\ro.txt", FILE_ATTRIBUTE_READONLY));
  struct stat st;
  // Looks at the file through the host's own stat, which shows where the attribute is stored:
  // read-only means that the owner-write bit is off.
  ASSERT_EQ(stat(HostPath("C:\\ro.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & S_IWUSR, 0u) << "kept as the owner-write bit";

  // Each entry wraps its call so that true means it went through. This brings calls that return a
  // handle and calls that return a BOOL to one form for the loop.
  const struct {
    const char* what;
    std::function<bool()> call;
  } refused[] = {
      {"open for writing", [] { return OpenFile("C:\\ro.txt", GENERIC_WRITE, OPEN_EXISTING) != INVALID_HANDLE_VALUE; }},
      {"create always", [] { return OpenFile("C:\\ro.txt", GENERIC_READ, CREATE_ALWAYS) != INVALID_HANDLE_VALUE; }},
      {"truncate", [] { return OpenFile("C:\\ro.txt", GENERIC_WRITE, TRUNCATE_EXISTING) != INVALID_HANDLE_VALUE; }},
      {"delete", [] { return DeleteFileA("C:\\ro.txt") != FALSE; }},
      {"replace by move",
       [] { return MoveFileExA("C:\\other.txt", "C:\\ro.txt", MOVEFILE_REPLACE_EXISTING) != FALSE; }},
      {"replace by copy", [] { return CopyFileA("C:\\other.txt", "C:\\ro.txt", FALSE) != FALSE; }},
  };
  for (const auto& r : refused) {
    // Cleared for each row, as the rows all expect the same error and the one left by the row
    // before would otherwise satisfy the check.
    SetLastError(0);
    EXPECT_FALSE(r.call()) << r.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << r.what;
  }
  EXPECT_EQ(FileContent("C:\\ro.txt"), "keep");
  HANDLE reader = OpenFile("C:\\ro.txt", GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadAll(reader), "keep");
  CloseHandle(reader);

  // FILE_ATTRIBUTE_NORMAL takes the read-only attribute away, after which the delete that was
  // refused above succeeds.
  ASSERT_TRUE(SetFileAttributesA("C:\\ro.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileA("C:\\ro.txt"));
}

// The read-only attribute binds later opens, not the handle that created the file; without this
// exception nobody could fill a file created read-only.
TEST_F(KernelTest, CreatingAReadOnlyFileStillWritesThroughItsHandle) {
  HANDLE file = OpenFile("C:\\new.txt", GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(WriteAll(file, "written"));
  CloseHandle(file);
  EXPECT_EQ(FileContent("C:\\new.txt"), "written");
  // The archive attribute appears although it was not asked for: a new file gets it in addition to
  // the requested ones.
  EXPECT_EQ(GetFileAttributesA("C:\\new.txt"),
            static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  // A second open for writing meets the attribute and is refused.
  EXPECT_EQ(OpenFile("C:\\new.txt", GENERIC_WRITE, OPEN_EXISTING), INVALID_HANDLE_VALUE);
}

// "name\\" names a folder: never the file "name", nor one to be created.
TEST_F(KernelTest, ATrailingSeparatorAfterAFileNameNamesNothing) {
  // One existing file and one existing folder, to compare what a final separator does to each.
  PutFile("C:\\f.txt", "x");
  PutFolder("C:\\dir");
  const struct {
    const char* path;
    DWORD disposition;
    DWORD error;  // 0: opens
  } opens[] = {
      {"C:\\f.txt\\", OPEN_EXISTING, ERROR_INVALID_NAME},
      {"C:\\f.txt/", OPEN_ALWAYS, ERROR_INVALID_NAME},
      {"C:\\new.txt\\", CREATE_NEW, ERROR_INVALID_NAME},
      {"C:\\new.txt\\", OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {"C:\\dir\\", OPEN_EXISTING, ERROR_ACCESS_DENIED},  // a folder, as without the separator
      {"C:\\f.txt", OPEN_EXISTING, 0},
  };
  for (const auto& c : opens) {
    SetLastError(0);
    HANDLE file = OpenFile(c.path, GENERIC_READ, c.disposition);
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.error == 0) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  EXPECT_FALSE(Exists("C:\\new.txt"));

  // Attribute queries follow the same rule as opens: an existing file with a separator is an
  // invalid name, a missing entry is not found, and a folder answers as usual.
  EXPECT_EQ(GetFileAttributesA("C:\\f.txt\\"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
  WIN32_FILE_ATTRIBUTE_DATA data;
  EXPECT_FALSE(GetFileAttributesExA("C:\\f.txt\\", GetFileExInfoStandard, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
  EXPECT_EQ(GetFileAttributesA("C:\\missing\\"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesA("C:\\dir\\"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
}

}  // namespace

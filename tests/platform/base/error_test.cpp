/*
 * Checks the last-error value, its mapping from errno, and the message texts that FormatMessage
 * gives for error codes. The message tests look at the returned length or the text on success, and
 * at 0 together with GetLastError on failure. One test also registers a text of its own through
 * SetSystemMessageText and reads it back through the same call.
 */
#include "platform/base/error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>

#include "platform/base/memory.h"

namespace {

TEST(LastError, IsPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  // Starts at 1 so that the 0 expected below can only come from the new thread's own, still unset,
  // value.
  DWORD seen = 1;
  std::thread other([&] {
    seen = GetLastError();
    SetLastError(ERROR_FILE_NOT_FOUND);
  });
  // The join comes before both checks: `seen` is written by then, and the other thread has already
  // set its own error, which must not show here.
  other.join();
  EXPECT_EQ(seen, 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(LastError, ErrnoMapsToWin32Codes) {
  struct Row {
    int error;
    DWORD code;
  } rows[] = {{ENOENT, ERROR_FILE_NOT_FOUND}, {ENOTDIR, ERROR_PATH_NOT_FOUND},   {EACCES, ERROR_ACCESS_DENIED},
              {EEXIST, ERROR_ALREADY_EXISTS}, {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},  {ENOSPC, ERROR_DISK_FULL},
              {EBADF, ERROR_INVALID_HANDLE},  {ENOMEM, ERROR_NOT_ENOUGH_MEMORY}, {EXDEV, ERROR_NOT_SAME_DEVICE}};
  for (const Row& row : rows) EXPECT_EQ(platform::Win32ErrorFromErrno(row.error), row.code) << row.error;
  errno = ENOENT;
  // FailFromErrno reads errno, sets the matching last error and returns false, so a failing
  // function can return its result directly.
  EXPECT_FALSE(platform::FailFromErrno());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(FormatMessage, GivesTheSystemTextWithItsLineBreak) {
  char text[256];
  const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  // The count leaves out the terminator: 17 characters of text plus CR and LF make 19.
  EXPECT_EQ(FormatMessageA(flags, nullptr, ERROR_ACCESS_DENIED, 0, text, 256, nullptr), 19u);
  EXPECT_STREQ(text, "Access is denied.\r\n");

  WCHAR wide[256];
  ASSERT_GT(FormatMessageW(flags, nullptr, ERROR_FILE_NOT_FOUND, 0, wide, 256, nullptr), 0u);
  EXPECT_EQ(std::u16string(wide), u"The system cannot find the file specified.\r\n");

  // Too small a buffer and an unknown code fail with their reasons.
  EXPECT_EQ(FormatMessageA(flags, nullptr, ERROR_ACCESS_DENIED, 0, text, 5, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(FormatMessageA(flags, nullptr, 0x7FFF1234, 0, text, 256, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));

  // ALLOCATE_BUFFER hands out a LocalAlloc'ed block.
  char* block = nullptr;
  // With ALLOCATE_BUFFER the buffer argument is the address of a pointer, hence the cast, and the
  // size of 0 is only a minimum. The caller owns the block and frees it with LocalFree, which
  // returns null on success.
  ASSERT_GT(FormatMessageA(flags | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, ERROR_DISK_FULL, 0,
                           reinterpret_cast<LPSTR>(&block), 0, nullptr),
            0u);
  EXPECT_STREQ(block, "There is not enough space on the disk.\r\n");
  EXPECT_EQ(LocalFree(block), nullptr);
}

TEST(FormatMessage, TestsCanGiveACodeItsOwnText) {
  platform::SetSystemMessageText(0x20001234, "Custom failure.");
  char text[64];
  EXPECT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x20001234, 0, text, 64, nullptr), 0u);
  // The text was registered without a line break; FormatMessageA adds it.
  EXPECT_STREQ(text, "Custom failure.\r\n");
  platform::SetSystemMessageText(0x20001234, "");
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x20001234, 0, text, 64, nullptr), 0u);
}

}  // namespace

// Share modes: opens that keep each other out, deleting and renaming open
// files, and the same across two processes of one machine root.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "tests/platform/kernel/kernel_fixture.h"

namespace {

using vqxtest::KernelTest;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A failed open returns INVALID_HANDLE_VALUE, not null, so callers compare with that. With the
// default disposition the file must already exist.
HANDLE Open(const char* path, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING) {
  return CreateFileA(path, access, share, nullptr, disposition, 0, nullptr);
}

TEST_F(KernelTest, ShareModesKeepConflictingOpensOut) {
  const DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
  // Two checks must pass: the first open's share must allow the second's access, and the second's
  // share must allow the first's access. In {W, SR | SW, R, SR} the reading is allowed, but the
  // second leaves out FILE_SHARE_WRITE while the first holds write access, so it is refused.
  // DELETE access needs FILE_SHARE_DELETE in the same way.
  const struct {
    DWORD firstAccess, firstShare, secondAccess, secondShare;
    bool opens;
  } cases[] = {
      {R, SR, R, SR, true},
      {R, SR, W, SR | SW, false},  // the first denies writing
      {R, SR | SW, W, SR | SW, true},
      {W, SR | SW, R, SR, false},  // the second would deny the first's writing
      {R, 0, R, kShareAll, false},
      {0, 0, R | W, 0, true},  // an open for queries takes no part
      {R | W, 0, 0, 0, true},
      {R, kShareAll, DELETE, kShareAll, true},
      {R, SR | SW, DELETE, kShareAll, false},
      {GENERIC_ALL, kShareAll, R, SR, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.firstAccess << "/" << c.firstShare << " then " << c.secondAccess
                                    << "/" << c.secondShare);
    PutFile("C:\\f.txt", "data");
    HANDLE first = Open("C:\\f.txt", c.firstAccess, c.firstShare);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    // Cleared so that the sharing violation checked below must come from the second open.
    SetLastError(0);
    HANDLE second = Open("C:\\f.txt", c.secondAccess, c.secondShare);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.opens);
    if (!c.opens) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    } else {
      CloseHandle(second);
    }
    CloseHandle(first);
    // Once the first is closed, nothing is left of its share mode.
    second = Open("C:\\f.txt", c.secondAccess, c.secondShare);
    EXPECT_NE(second, INVALID_HANDLE_VALUE);
    CloseHandle(second);
  }
}

// The share check has to come before the disposition takes effect, or a refused CREATE_ALWAYS or
// TRUNCATE_EXISTING would already have emptied the file. The reader shares reading alone, so each
// GENERIC_WRITE open conflicts with it.
TEST_F(KernelTest, ARefusedOpenTruncatesNothing) {
  PutFile("C:\\f.txt", "keep me");
  HANDLE reader = Open("C:\\f.txt", GENERIC_READ, FILE_SHARE_READ);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  for (DWORD disposition : {CREATE_ALWAYS, TRUNCATE_EXISTING}) {
    EXPECT_EQ(Open("C:\\f.txt", GENERIC_WRITE, kShareAll, disposition), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  }
  EXPECT_EQ(FileContent("C:\\f.txt"), "keep me");
  // A duplicate keeps the share mode until the last handle goes.
  HANDLE copy = nullptr;
  ASSERT_TRUE(
      DuplicateHandle(GetCurrentProcess(), reader, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS));
  CloseHandle(reader);
  EXPECT_EQ(Open("C:\\f.txt", GENERIC_WRITE, kShareAll), INVALID_HANDLE_VALUE);
  CloseHandle(copy);
  HANDLE writer = Open("C:\\f.txt", GENERIC_WRITE, kShareAll);
  EXPECT_NE(writer, INVALID_HANDLE_VALUE);
  CloseHandle(writer);
}

TEST_F(KernelTest, OpenFilesAreDeletedAndRenamedOnlyWithShareDelete) {
  PutFile("C:\\open.txt", "data");
  PutFile("C:\\other.txt", "other");
  HANDLE file = Open("C:\\open.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  SetLastError(0);
  EXPECT_FALSE(DeleteFileA("C:\\open.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(MoveFileA("C:\\open.txt", "C:\\moved.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // Here the open file is the target. Replacing it would delete it, so its share mode counts
  // although the source is not open.
  EXPECT_FALSE(MoveFileExA("C:\\other.txt", "C:\\open.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(FileContent("C:\\open.txt"), "data");
  EXPECT_TRUE(Exists("C:\\other.txt"));
  CloseHandle(file);

  // With FILE_SHARE_DELETE the rename and the delete both succeed while the handle is open. The
  // delete uses the new name, and that name must be gone before the handle is closed.
  file = Open("C:\\open.txt", GENERIC_READ, kShareAll);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(MoveFileA("C:\\open.txt", "C:\\moved.txt"));
  EXPECT_TRUE(DeleteFileA("C:\\moved.txt"));
  EXPECT_FALSE(Exists("C:\\moved.txt"));
  CloseHandle(file);
}

// The child holds the file open without sharing until it is told to go, or
// is killed; the parent is kept out meanwhile, and let in afterwards.
TEST_F(KernelTest, ShareModesHoldAcrossProcessesAndEndWithTheHolder) {
  PutFile("C:\\shared.pdf", "%PDF");
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed" : "exited");
    // The child reports through ready, one byte once its open has been tried, and waits on go.
    // This fixes the order without sleeps: the parent tests the file strictly between the two.
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Opened after the fork, so the handle is the child's own and the parent meets it as another
      // process's open.
      HANDLE held = Open("C:\\shared.pdf", GENERIC_READ | GENERIC_WRITE, 0);
      // A failed open is reported as 'n', so the parent stops at its assertion on the state
      // instead of waiting for a byte that never comes.
      const char state = held != INVALID_HANDLE_VALUE ? 'y' : 'n';
      if (write(ready[1], &state, 1) != 1) _exit(2);
      char byte;
      if (read(go[0], &byte, 1) != 1) _exit(3);
      CloseHandle(held);
      _exit(0);
    }
    // The parent drops the ends it does not use. If it kept ready[1], its read below would block
    // forever should the child die before writing; now it sees the end of the pipe and fails.
    close(ready[1]);
    close(go[0]);
    char state = 0;
    ASSERT_EQ(read(ready[0], &state, 1), 1);
    ASSERT_EQ(state, 'y');
    SetLastError(0);
    // Sharing everything does not help here, since the child's share of 0 denies the parent's
    // reading.
    EXPECT_EQ(Open("C:\\shared.pdf", GENERIC_READ, kShareAll), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(DeleteFileA("C:\\shared.pdf"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // Opens for queries only still get in.
    HANDLE query = Open("C:\\shared.pdf", 0, 0);
    EXPECT_NE(query, INVALID_HANDLE_VALUE);
    CloseHandle(query);
    // SIGKILL gives the child no chance to reach CloseHandle, so in this round the share mode has
    // to end with the process itself.
    if (killed) {
      kill(child, SIGKILL);
    } else {
      ASSERT_EQ(write(go[1], "x", 1), 1);
    }
    int status = 0;
    // Neither the signal nor the byte means the child is gone yet. Without this wait the open
    // below could still meet its share mode.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(ready[0]);
    close(go[1]);
    HANDLE reader = Open("C:\\shared.pdf", GENERIC_READ, FILE_SHARE_READ);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(reader);
  }
  EXPECT_TRUE(DeleteFileA("C:\\shared.pdf"));
}

}  // namespace

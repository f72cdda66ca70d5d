/*
 * Plans failures for file calls and checks that a call hit by one reports the planned error and
 * changes nothing on disk. A fault combines an operation, a path to match, the number of the
 * matching call to hit and the error to report. InjectFault adds a fault to state shared by all
 * file calls, where it stays until ClearFaults or a change of machine root. The tables therefore
 * clear it before each case, and errors are read straight after the call.
 */
#include "platform/kernel/files/faults.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "tests/platform/kernel/kernel_fixture.h"

namespace {

using platform::FaultOp;
using vqxtest::KernelTest;
using vqxtest::OpenFile;
using vqxtest::WriteAll;

TEST_F(KernelTest, OnlyTheNthMatchingCallFails) {
  HANDLE file = OpenFile("C:\\log.txt", GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The number 2 picks the second matching write only: "one " is the first and passes, "two "
  // fails, "three" is the third and passes. The path matches the open file despite its other case
  // and its forward slash.
  platform::InjectFault({FaultOp::Write, u"c:/LOG.TXT", 2, ERROR_DISK_FULL});
  EXPECT_TRUE(WriteAll(file, "one "));
  EXPECT_FALSE(WriteAll(file, "two "));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_TRUE(WriteAll(file, "three"));
  CloseHandle(file);
  EXPECT_EQ(FileContent("C:\\log.txt"), "one three") << "a failed write writes nothing";
}

TEST_F(KernelTest, FaultPathsMatchWholeOrAsAPart) {
  PutFolder("C:\\dir");
  const struct {
    const char16_t* faultPath;
    const char* callPath;
    bool fails;
  } cases[] = {
      {u"C:\\dir\\file.txt", "C:\\DIR\\.\\File.txt", true},
      {u"C:\\dir\\file.txt", "C:\\dir\\file.txt.bak", false},
      {u"c:\\DIR\\", "C:\\dir\\x", false},
      {u".BAK", "C:\\dir\\x.bak", true},
      {u"dir\\", "C:\\dir\\x", true},
      {u"other", "C:\\dir\\x", false},
      {u"", "C:\\dir\\anything", true},
  };
  for (const auto& c : cases) {
    platform::ClearFaults();
    // Number 0 makes every matching call fail instead of a single one.
    platform::InjectFault({FaultOp::Open, c.faultPath, 0, ERROR_SHARING_VIOLATION});
    HANDLE file = OpenFile(c.callPath, GENERIC_WRITE, CREATE_ALWAYS);
    EXPECT_EQ(file == INVALID_HANDLE_VALUE, c.fails) << c.callPath;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
}

TEST_F(KernelTest, EachOperationCanBeMadeToFailWithoutEffect) {
  PutFolder("C:\\dir");
  PutFolder("C:\\empty");
  PutFile("C:\\dir\\f.txt", "data");
  // Opened before any fault exists, so that the read, write and flush cases have a working handle.
  // Their faults match by the path behind it.
  HANDLE open = OpenFile("C:\\dir\\f.txt", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  ASSERT_NE(open, INVALID_HANDLE_VALUE);
  char buffer[4];
  DWORD count = 0;
  // Each call has f.txt somewhere in a path; the second move has it only in the destination. Some
  // would fail anyway, such as removing a file as a folder, so the planned error code is what
  // shows that the fault struck first.
  const struct {
    FaultOp op;
    std::function<BOOL()> call;
  } cases[] = {
      {FaultOp::Open, [] { return OpenFile("C:\\dir\\f.txt", GENERIC_READ, OPEN_EXISTING) != INVALID_HANDLE_VALUE; }},
      {FaultOp::Read, [&] { return ReadFile(open, buffer, 4, &count, nullptr); }},
      {FaultOp::Write, [&] { return WriteFile(open, "xx", 2, &count, nullptr); }},
      {FaultOp::Write, [&] { return SetEndOfFile(open); }},
      {FaultOp::Flush, [&] { return FlushFileBuffers(open); }},
      {FaultOp::Delete, [] { return DeleteFileA("C:\\dir\\f.txt"); }},
      {FaultOp::Move, [] { return MoveFileA("C:\\dir\\f.txt", "C:\\dir\\g.txt"); }},
      {FaultOp::Move, [] { return MoveFileA("C:\\dir\\g.txt", "C:\\dir\\f.txt"); }},
      {FaultOp::Copy, [] { return CopyFileA("C:\\dir\\f.txt", "C:\\dir\\g.txt", FALSE); }},
      {FaultOp::CreateFolder, [] { return CreateDirectoryA("C:\\dir\\f.txt.d", nullptr); }},
      {FaultOp::RemoveFolder, [] { return RemoveDirectoryA("C:\\empty\\..\\dir\\f.txt"); }},
      {FaultOp::SetAttributes, [] { return SetFileAttributesA("C:\\dir\\f.txt", FILE_ATTRIBUTE_READONLY); }},
  };
  for (const auto& c : cases) {
    platform::ClearFaults();
    platform::InjectFault({c.op, u"f.txt", 0, ERROR_LOCK_VIOLATION});
    SetLastError(0);
    EXPECT_FALSE(c.call()) << static_cast<int>(c.op);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION)) << static_cast<int>(c.op);
  }
  CloseHandle(open);
  // The last case's fault is still armed here, but it concerns attribute changes only and does not
  // disturb these checks.
  EXPECT_EQ(FolderNames("C:\\dir"), std::vector<std::string>{"f.txt"});
  EXPECT_EQ(FileContent("C:\\dir\\f.txt"), "data");
  EXPECT_EQ(GetFileAttributesA("C:\\dir\\f.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
}

TEST_F(KernelTest, FaultsLastUntilClearedOrANewMachine) {
  platform::InjectFault({FaultOp::CreateFolder, u"", 0, ERROR_WRITE_PROTECT});
  EXPECT_FALSE(CreateDirectoryA("C:\\a", nullptr));
  EXPECT_FALSE(DeleteFileA("C:\\nothing")) << "other operations are not affected";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  UseProfile(vqxtest::ProfileNamed("win2000"));
  EXPECT_FALSE(CreateDirectoryA("C:\\a", nullptr)) << "a new profile keeps them";
  platform::ClearFaults();
  EXPECT_TRUE(CreateDirectoryA("C:\\a", nullptr));

  platform::InjectFault({FaultOp::CreateFolder, u"", 0, ERROR_WRITE_PROTECT});
  const std::string other = vqxtest::MakeTempFolder();
  // Changing the root drops the faults for good, so they are still gone after the switch back to
  // Root() below.
  platform::SetMachineRoot(other);
  EXPECT_TRUE(CreateDirectoryA("C:\\b", nullptr)) << "a new root starts without them";
  platform::SetMachineRoot(Root());
  EXPECT_TRUE(CreateDirectoryA("C:\\b", nullptr));
  // Removed only after the machine has left this folder as its root.
  vqxtest::RemoveTree(other);
}

}  // namespace

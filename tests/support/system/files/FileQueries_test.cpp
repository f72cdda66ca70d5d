/*
 * Checks the questions asked about files before anything is done to them: whether they exist, can
 * be written, are newer or the same, or are links. Each test builds a small folder tree, with
 * fixed write times where time matters, and asks about both the expected and the awkward cases. A
 * query must not alter what it looks at, so the writability test also checks contents and
 * attribute afterwards.
 */
#include "support/system/files/FileQueries.h"

#include <gtest/gtest.h>

#include "platform/kernel/files/faults.h"
#include "tests/support/file_fixture.h"

namespace {

using vqxtest::FileTest;

TEST_F(FileTest, FileExistsOnlyForRegularFilesAndReportsWhenAsked) {
  PutFile("C:\\t\\a.txt", "x");
  EXPECT_TRUE(FileExists(TEXT("C:\\t\\a.txt"), true));
  EXPECT_TRUE(FileExistsIn(TEXT("C:\\t"), TEXT("a.txt"), true));
  EXPECT_FALSE(FileExists(TEXT("C:\\t"), false)) << "a folder is not a file";
  EXPECT_FALSE(FileExists(TEXT("C:\\t\\b.txt"), false));
  // Neither the successes, though asked to report, nor the quiet failures above may have produced
  // a report.
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_FALSE(FileExists(TEXT("C:\\t\\b.txt"), true));
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"missing|C:\\t\\b.txt|"});
}

TEST_F(FileTest, DirectoryAndEmptyFolderTests) {
  PutFile("C:\\full\\a.txt", "x");
  PutFolder("C:\\empty");
  PutFolder("C:\\nested\\sub");
  EXPECT_TRUE(IsDirectory(TEXT("C:\\full")));
  EXPECT_FALSE(IsDirectory(TEXT("C:\\full\\a.txt")));
  // An empty path is no folder; it does not stand for the current one.
  EXPECT_FALSE(IsDirectory(TEXT("")));
  EXPECT_FALSE(IsDirectory(TEXT("C:\\none")));
  EXPECT_TRUE(IsFolderEmpty(TEXT("C:\\empty")));
  EXPECT_TRUE(IsFolderEmpty(TEXT("C:\\empty\\")));
  EXPECT_FALSE(IsFolderEmpty(TEXT("C:\\full")));
  EXPECT_FALSE(IsFolderEmpty(TEXT("C:\\nested"))) << "a subfolder is an entry";
  // False therefore does not prove that the folder has entries: a missing one gives the same
  // answer.
  EXPECT_FALSE(IsFolderEmpty(TEXT("C:\\none"))) << "a folder that cannot be listed";
}

TEST_F(FileTest, IsFileWritableLeavesAReadOnlyFileProtected) {
  PutFile("C:\\t\\open.pdf", "data");
  PutFile("C:\\t\\kept.pdf", "data");
  MakeReadOnly("C:\\t\\kept.pdf");
  EXPECT_TRUE(IsFileWritable(TEXT("C:\\t\\open.pdf")));
  EXPECT_TRUE(IsFileWritable(TEXT("C:\\t\\new.pdf"))) << "nothing there: it can be created";
  EXPECT_TRUE(IsFileWritableIn(TEXT("C:\\t"), TEXT("open.pdf")));
  EXPECT_FALSE(IsFileWritable(TEXT("C:\\t\\kept.pdf")));
  EXPECT_TRUE(IsReadOnly("C:\\t\\kept.pdf")) << "the test must not unprotect the file";
  // Asking whether the file can be written must not truncate it.
  EXPECT_EQ(Content("C:\\t\\open.pdf"), "data");

  // The fault remains in force once set, so this case comes last.
  platform::InjectFault({platform::FaultOp::Open, u"open.pdf", 0, ERROR_SHARING_VIOLATION});
  EXPECT_FALSE(IsFileWritable(TEXT("C:\\t\\open.pdf"))) << "a file that is in use elsewhere";
}

TEST_F(FileTest, FileSizeIsCheckedAndReported) {
  PutFile("C:\\t\\a.bin", std::string(1234, 'x'));
  // The start value of 7 makes sure that 1234 really comes from the call.
  DWORD size = 7;
  EXPECT_TRUE(GetFileSizeChecked(TEXT("C:\\t\\a.bin"), &size));
  EXPECT_EQ(size, 1234u);
  // A folder has no size to give and is reported like a missing file.
  EXPECT_FALSE(GetFileSizeChecked(TEXT("C:\\t"), &size));
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"missing|C:\\t|"});
}

TEST_F(FileTest, NewerFileComparesWriteTimes) {
  PutFile("C:\\t\\old.txt", "a");
  PutFile("C:\\t\\new.txt", "b");
  // The times are set by hand, one second apart, because two files written in a row could get
  // nearly the same time.
  SetWriteTime("C:\\t\\old.txt", 1000000000);
  SetWriteTime("C:\\t\\new.txt", 1000000001);
  EXPECT_TRUE(IsNewerFile(TEXT("C:\\t\\new.txt"), TEXT("C:\\t\\old.txt")));
  EXPECT_FALSE(IsNewerFile(TEXT("C:\\t\\old.txt"), TEXT("C:\\t\\new.txt")));
  // The comparison is strict: a file is not newer than itself. A missing file to compare with also
  // gives false.
  EXPECT_FALSE(IsNewerFile(TEXT("C:\\t\\new.txt"), TEXT("C:\\t\\new.txt")));
  EXPECT_FALSE(IsNewerFile(TEXT("C:\\t\\new.txt"), TEXT("C:\\t\\none.txt")));
}

TEST_F(FileTest, SameFileByTimeOrByContents) {
  // a, b and c are all 10 bytes long, so c differs from a in its bytes alone, while short differs
  // in size.
  PutFile("C:\\t\\a", "same bytes");
  PutFile("C:\\t\\b", "same bytes");
  PutFile("C:\\t\\c", "other byte");
  PutFile("C:\\t\\short", "same");
  PutFile("C:\\t\\e1", "");
  PutFile("C:\\t\\e2", "");
  for (const char* name : {"a", "b", "c"}) SetWriteTime(std::string("C:\\t\\") + name, 1500000000);
  SetWriteTime("C:\\t\\short", 1500000000);
  // The last argument picks the method: false compares size and write time, true compares the
  // bytes.
  EXPECT_TRUE(IsSameFile(TEXT("C:\\t\\a"), TEXT("C:\\t\\b"), false));
  EXPECT_TRUE(IsSameFile(TEXT("C:\\t\\a"), TEXT("C:\\t\\c"), false)) << "same size and time";
  EXPECT_FALSE(IsSameFile(TEXT("C:\\t\\a"), TEXT("C:\\t\\short"), false));
  EXPECT_TRUE(IsSameFile(TEXT("C:\\t\\a"), TEXT("C:\\t\\b"), true));
  EXPECT_FALSE(IsSameFile(TEXT("C:\\t\\a"), TEXT("C:\\t\\c"), true));
  // One second's difference is enough to part a and b by time, while by contents they remain the
  // same.
  SetWriteTime("C:\\t\\b", 1500000001);
  EXPECT_FALSE(IsSameFile(TEXT("C:\\t\\a"), TEXT("C:\\t\\b"), false));
  EXPECT_TRUE(IsSameFile(TEXT("C:\\t\\a"), TEXT("C:\\t\\b"), true));
  EXPECT_FALSE(IsSameFile(TEXT("C:\\t\\e1"), TEXT("C:\\t\\e2"), true)) << "empty files cannot be mapped";
  EXPECT_FALSE(IsSameFile(TEXT("C:\\t\\a"), TEXT("C:\\t\\none"), false));
}

TEST_F(FileTest, SymbolicLinksAreToldFromWhatTheyPointTo) {
  PutFile("C:\\t\\target.txt", "x");
  PutLink("C:\\t\\link.txt", "C:\\t\\target.txt");
  EXPECT_TRUE(IsSymbolicLink(TEXT("C:\\t\\link.txt")));
  EXPECT_FALSE(IsSymbolicLink(TEXT("C:\\t\\target.txt")));
  EXPECT_FALSE(IsSymbolicLink(TEXT("C:\\t\\none")));
  EXPECT_TRUE(FileExists(TEXT("C:\\t\\link.txt"), false)) << "a link counts as what it points to";
}

}  // namespace

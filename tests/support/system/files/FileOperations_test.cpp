/*
 * Checks the functions that delete, copy, create and name files, with most of the attention on
 * what is left behind after a failure. Faults injected into the file layer make a chosen delete or
 * write fail, after which the tests look at the old contents, the read-only attribute and the
 * number of entries in the folder. TakeBoxes hands over the error reports made so far, so each
 * test can tell a reported failure from a quiet one. The copies with a progress window also depend
 * on the thread's message queue.
 */
#include "support/system/files/FileOperations.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/base/error.h"
#include "platform/base/tstring.h"
#include "platform/kernel/files/faults.h"
#include "platform/user/message_queue.h"
#include "platform/user/window.h"
#include "support/system/files/File.h"
#include "support/ui/CProgressWnd.h"
#include "support/ui/ProgressWaits.h"
#include "tests/support/file_fixture.h"

namespace {

using platform::Fault;
using platform::FaultOp;
using vqxtest::FileTest;
using vqxtest::Utf8;

TEST_F(FileTest, ForceDeleteFileDeletesReadOnlyFilesAndCountsMissingOnesAsDeleted) {
  PutFile("C:\\t\\ro.txt", "x");
  MakeReadOnly("C:\\t\\ro.txt");
  EXPECT_TRUE(ForceDeleteFile(TEXT("C:\\t\\ro.txt"), false));
  EXPECT_FALSE(Exists("C:\\t\\ro.txt"));
  // The file went in the call before, so this one finds nothing and still succeeds. The last check
  // of this test shows that no error is reported for it, although quiet is false.
  EXPECT_TRUE(ForceDeleteFile(TEXT("C:\\t\\ro.txt"), false));
  PutFile("C:\\t\\b.txt", "x");
  EXPECT_TRUE(DeleteFileIn(TEXT("C:\\t"), TEXT("b.txt"), false));
  EXPECT_FALSE(Exists("C:\\t\\b.txt"));
  EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(FileTest, ForceDeleteFileFailureIsReportedUnlessQuietAndLeavesTheFileAsItWas) {
  PutFile("C:\\t\\ro.txt", "x");
  MakeReadOnly("C:\\t\\ro.txt");
  // With a count of 0 the fault stays in force, so both deletions below fail.
  platform::InjectFault({FaultOp::Delete, u"ro.txt", 0, ERROR_SHARING_VIOLATION});
  EXPECT_FALSE(ForceDeleteFile(TEXT("C:\\t\\ro.txt"), true));
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_FALSE(ForceDeleteFile(TEXT("C:\\t\\ro.txt"), false));
  // The error code of the deletion has to outlast both the report and the restoring of the
  // attribute. It is read first, before other file calls can replace it.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"delete|C:\\t\\ro.txt||"});
  EXPECT_TRUE(Exists("C:\\t\\ro.txt"));
  EXPECT_TRUE(IsReadOnly("C:\\t\\ro.txt")) << "the protection is put back";
}

TEST_F(FileTest, ForceDeleteFileOfALinkNeverTouchesItsTarget) {
  PutFile("C:\\keep\\target.txt", "precious");
  MakeReadOnly("C:\\keep\\target.txt");
  PutLink("C:\\t\\link.txt", "C:\\keep\\target.txt");
  // With a count of 1 only the first deletion fails and the second goes through. The failing one
  // matters most: taking off and putting back the read-only attribute must not reach through the
  // link to the target.
  platform::InjectFault({FaultOp::Delete, u"link.txt", 1, ERROR_ACCESS_DENIED});
  EXPECT_FALSE(ForceDeleteFile(TEXT("C:\\t\\link.txt"), true));
  EXPECT_TRUE(IsReadOnly("C:\\keep\\target.txt"));
  EXPECT_TRUE(ForceDeleteFile(TEXT("C:\\t\\link.txt"), true));
  EXPECT_FALSE(Exists("C:\\t\\link.txt"));
  EXPECT_EQ(Content("C:\\keep\\target.txt"), "precious");
  EXPECT_TRUE(IsReadOnly("C:\\keep\\target.txt"));
}

TEST_F(FileTest, CopyFileOverWithoutOverwriteNeverTouchesAnExistingDestination) {
  PutFile("C:\\in\\src.txt", "new");
  PutFile("C:\\out\\dst.txt", "old");
  // The last two arguments are overwrite and quiet. The same refusal is made twice, first without
  // a report and then with one.
  EXPECT_FALSE(CopyFileOver(TEXT("C:\\in\\src.txt"), TEXT("C:\\out\\dst.txt"), false, true));
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_FALSE(CopyFileOver(TEXT("C:\\in\\src.txt"), TEXT("C:\\out\\dst.txt"), false, false));
  // The report names the source without its folder but gives the destination in full.
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"copy|src.txt|C:\\out\\dst.txt|"});
  EXPECT_EQ(Content("C:\\out\\dst.txt"), "old");
  EXPECT_TRUE(CopyFileOver(TEXT("C:\\in\\src.txt"), TEXT("C:\\out\\fresh.txt"), false, false));
  EXPECT_EQ(Content("C:\\out\\fresh.txt"), "new");
}

TEST_F(FileTest, CopyFileOverWithOverwriteReplacesOnlyByACompleteCopy) {
  // The source has to be big enough to need more than one write, or the fault on the second would
  // never strike.
  PutFile("C:\\in\\src.txt", std::string(200000, 'n'));
  PutFile("C:\\out\\dst.txt", "old");
  MakeReadOnly("C:\\out\\dst.txt");
  // The copy's second block fails: the destination must stay as it was.
  platform::InjectFault({FaultOp::Write, u"", 2, ERROR_DISK_FULL});
  // The destination is read-only as well, so a failed copy has two things to preserve: its
  // contents and its protection.
  EXPECT_FALSE(CopyFileOver(TEXT("C:\\in\\src.txt"), TEXT("C:\\out\\dst.txt"), true, false));
  EXPECT_TRUE(OneBoxStartingWith("copy|src.txt|C:\\out\\dst.txt|"));
  EXPECT_EQ(Content("C:\\out\\dst.txt"), "old");
  EXPECT_TRUE(IsReadOnly("C:\\out\\dst.txt"));
  EXPECT_EQ(Content("C:\\in\\src.txt").size(), 200000u);
  platform::ClearFaults();

  // With the fault gone, the same call replaces the destination even though it is still read-only.
  EXPECT_TRUE(CopyFileOver(TEXT("C:\\in\\src.txt"), TEXT("C:\\out\\dst.txt"), true, false));
  EXPECT_EQ(Content("C:\\out\\dst.txt").size(), 200000u);
  EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(FileTest, CopyFileBetweenFoldersChecksBothEndsQuietly) {
  PutFile("C:\\in\\a.txt", "a");
  PutFolder("C:\\out");
  // A missing source and a missing target folder are both refused before any copying, and neither
  // is reported although the last argument, quiet, is false.
  EXPECT_FALSE(CopyFileBetweenFolders(TEXT("C:\\in"), TEXT("none.txt"), TEXT("C:\\out"), nullptr, true, false));
  EXPECT_FALSE(CopyFileBetweenFolders(TEXT("C:\\in"), TEXT("a.txt"), TEXT("C:\\nofolder"), nullptr, true, false));
  EXPECT_TRUE(TakeBoxes().empty());
  // An empty new name keeps the name of the source.
  EXPECT_TRUE(CopyFileBetweenFolders(TEXT("C:\\in"), TEXT("a.txt"), TEXT("C:\\out"), TEXT(""), true, false));
  EXPECT_EQ(Content("C:\\out\\a.txt"), "a");
  EXPECT_TRUE(CopyFileBetweenFolders(TEXT("C:\\in"), TEXT("a.txt"), TEXT("C:\\out"), TEXT("b.txt"), true, false));
  EXPECT_EQ(Content("C:\\out\\b.txt"), "a");
}

TEST_F(FileTest, CopyFileWithProgressCopiesWithAndWithoutAWindowClass) {
  PutFile("C:\\in\\a.pdf", std::string(70000, 'p'));
  // Without a window class the copy runs with no progress window; the result must be the same
  // either way.
  EXPECT_TRUE(CopyFileWithProgress(TEXT("C:\\in\\a.pdf"), TEXT("C:\\in\\b.pdf"), nullptr, 0));
  EXPECT_EQ(Content("C:\\in\\b.pdf"), Content("C:\\in\\a.pdf"));
  PutFile("C:\\out\\c.pdf", "old");
  // There is no overwrite argument here: an existing destination is simply replaced.
  EXPECT_TRUE(CopyFileWithProgress(TEXT("C:\\in\\a.pdf"), TEXT("C:\\out\\c.pdf"), TEXT("ProgressClass"), 1));
  EXPECT_EQ(Content("C:\\out\\c.pdf"), Content("C:\\in\\a.pdf"));
  EXPECT_FALSE(CopyFileWithProgress(TEXT("C:\\in\\none.pdf"), TEXT("C:\\out\\d.pdf"), nullptr, 0));
  EXPECT_TRUE(OneBoxStartingWith("copy|C:\\in\\none.pdf|C:\\out\\d.pdf|"));
}

TEST_F(FileTest, CopyFileWithProgressFailingMidwayKeepsTheOldDestination) {
  PutFile("C:\\in\\a.pdf", std::string(70000, 'p'));
  PutFile("C:\\out\\c.pdf", "old");
  // The fault is tied to the folder and not to c.pdf, because the data first goes to a partial
  // file beside the destination. For the same reason the report below is compared only as far as
  // the folder.
  platform::InjectFault({FaultOp::Write, u"\\out\\", 2, ERROR_DISK_FULL});
  EXPECT_FALSE(CopyFileWithProgress(TEXT("C:\\in\\a.pdf"), TEXT("C:\\out\\c.pdf"), TEXT("ProgressClass"), 1));
  EXPECT_TRUE(OneBoxStartingWith("write|C:\\out\\"));
  EXPECT_EQ(Content("C:\\out\\c.pdf"), "old") << "the old destination";
  // Counts the entries of the folder: the one left is c.pdf itself.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(HostPath("C:\\out")), {}), 1)
      << "the partial copy is gone";
}

TEST_F(FileTest, CopyFileWithProgressStoppedByAQuitKeepsTheOldDestination) {
  PutFile("C:\\in\\a.pdf", std::string(70000, 'p'));
  PutFile("C:\\out\\c.pdf", "old");
  // The quit is posted before the copy starts, so the copy meets it as soon as it looks at the
  // message queue for its window.
  PostQuitMessage(4);
  EXPECT_FALSE(CopyFileWithProgress(TEXT("C:\\in\\a.pdf"), TEXT("C:\\out\\c.pdf"), TEXT("ProgressClass"), 1));
  EXPECT_EQ(Content("C:\\out\\c.pdf"), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(HostPath("C:\\out")), {}), 1)
      << "the partial copy is gone";
  EXPECT_EQ(GetTopWindow(nullptr), nullptr) << "the progress window went with the copy";
  MSG message;
  // The copy has to notice the quit without swallowing it. If it did, the thread's own loop would
  // never end; the exit code 4 must come through as well.
  ASSERT_TRUE(PeekMessage(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit stays for the thread's loop";
  EXPECT_EQ(message.wParam, 4u);
}

TEST_F(FileTest, CopyFromHandleStepsItsProgressWindowPerChunk) {
  // 70000 bytes make two chunks of 32767 and a rest of 4466, hence three steps and a range of 3 *
  // 32767 = 98301, more than the file's length.
  PutFile("C:\\in\\a.bin", std::string(70000, 'q'));
  const std::unique_ptr<File> source = NewFile(TEXT("C:\\in\\a.bin"), 0);
  ASSERT_TRUE(source);
  File out;
  ASSERT_TRUE(out.Create(TEXT("C:\\out.bin")));
  CProgressWnd progress(nullptr, nullptr, TEXT("ProgressClass"), TEXT("Copy"), 0, 0, TRUE);
  // A limit beyond the file's length copies up to its end.
  ASSERT_TRUE(out.CopyFromHandle(source->GetHandle(), 0, 0xFFFFFFFF, &progress));
  int low = -1, high = -1;
  EXPECT_TRUE(progress.GetRange(&low, &high));
  EXPECT_EQ(high, 3 * 32767) << "the length rounded up to whole chunks";
  EXPECT_EQ(progress.GetPos(), 3 * 32767) << "stepped before each of the three chunks: full";
  EXPECT_TRUE(IsWindowVisible(progress.GetWindow()));

  // The same window is used again: once it is cancelled, the next copy must stop before its first
  // chunk is written.
  progress.Cancel();
  EXPECT_FALSE(out.CopyFromHandle(source->GetHandle(), 0, 0xFFFFFFFF, &progress)) << "a cancel stops the copy";
  // The file is closed before its contents are read back from disk.
  out.Close();
  EXPECT_EQ(Content("C:\\out.bin").size(), 70000u) << "nothing of the cancelled copy was written";
}

TEST_F(FileTest, CreateOneFolderAndCreateFolderPath) {
  EXPECT_TRUE(CreateOneFolder(TEXT("C:\\one")));
  EXPECT_TRUE(CreateOneFolder(TEXT("C:\\one"))) << "a folder already there";
  // CreateOneFolder makes a single level and fails if the parent is missing; CreateFolderPath
  // below makes the missing parents too.
  EXPECT_FALSE(CreateOneFolder(TEXT("C:\\none\\two")));
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"folder|C:\\none\\two|"});
  PutFile("C:\\file", "x");
  EXPECT_FALSE(CreateOneFolder(TEXT("C:\\file"))) << "a file of that name is no folder";
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"folder|C:\\file|"});

  // An empty path counts as done.
  EXPECT_TRUE(CreateFolderPath(TEXT("")));
  EXPECT_TRUE(CreateFolderPath(TEXT("C:\\a\\b\\c")));
  EXPECT_TRUE(std::filesystem::is_directory(HostPath("C:\\a\\b\\c")));
  // A closing backslash makes no difference, and a and b, there since the call before, are no
  // obstacle.
  EXPECT_TRUE(CreateFolderPath(TEXT("C:\\a\\b\\d\\")));
  EXPECT_TRUE(std::filesystem::is_directory(HostPath("C:\\a\\b\\d")));
  // A file stands where the path needs a folder. The reports of this failure are thrown away, as
  // only the result matters.
  EXPECT_FALSE(CreateFolderPath(TEXT("C:\\file\\sub")));
  TakeBoxes();

  // The fixture maps UNC paths to the folder unc under its root. Server and share have to exist
  // beforehand, since only the folders below a share can be created.
  std::filesystem::create_directories(Root() + "/unc/srv/share");
  EXPECT_TRUE(CreateFolderPath(TEXT("\\\\srv\\share\\x\\y")));
  EXPECT_TRUE(std::filesystem::is_directory(Root() + "/unc/srv/share/x/y"));
  // A server without a share names no place for a folder.
  EXPECT_FALSE(CreateFolderPath(TEXT("\\\\srv")));
}

TEST_F(FileTest, TemporaryFilesAreCreatedEmptyWithTheProductPrefix) {
  TCHAR path[MAX_PATH];
  ASSERT_GT(CreateTempFile(path), 0);
  const std::string name = Utf8(path);
  // rfind with position 0 tests the start of the name only; the part between prefix and extension
  // varies.
  EXPECT_EQ(name.rfind("C:\\Windows\\Temp\\~VQ", 0), 0u) << name;
  EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
  EXPECT_EQ(Content(name), "");
  PutFolder("C:\\work");
  ASSERT_GT(CreateTempFileIn(TEXT("C:\\work"), path), 0);
  EXPECT_EQ(Utf8(path).rfind("C:\\work\\~VQ", 0), 0u);
  // The buffer still holds the name from the call before, so the empty text shows that a failure
  // clears it.
  EXPECT_EQ(CreateTempFileIn(TEXT("C:\\missing"), path), 0);
  EXPECT_EQ(Utf8(path), "");
}

TEST_F(FileTest, WriteWholeFileReplacesTheContentsOrKeepsTheOldOnes) {
  PutFile("C:\\t\\settings.bin", "old contents");
  EXPECT_TRUE(WriteWholeFile(TEXT("C:\\t\\settings.bin"), "new", 3));
  EXPECT_EQ(Content("C:\\t\\settings.bin"), "new");
  // The fault covers the whole folder, because the new contents go to a temporary file there
  // before they replace the old ones.
  platform::InjectFault({FaultOp::Write, u"\\t\\", 0, ERROR_DISK_FULL});
  EXPECT_FALSE(WriteWholeFile(TEXT("C:\\t\\settings.bin"), "newer", 5));
  EXPECT_EQ(Content("C:\\t\\settings.bin"), "new");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(HostPath("C:\\t")), {}), 1) << "no temporary left";
  platform::ClearFaults();
  // Zero bytes are valid contents and give an empty file, here one that did not exist before.
  EXPECT_TRUE(WriteWholeFile(TEXT("C:\\t\\created.bin"), "", 0));
  EXPECT_EQ(Content("C:\\t\\created.bin"), "");
}

TEST_F(FileTest, MakeUniqueFileNameCountsUpBeforeTheExtension) {
  TCHAR path[MAX_PATH];
  _tcscpy(path, TEXT("C:\\t\\report.pdf"));
  EXPECT_TRUE(MakeUniqueFileName(path, MAX_PATH));
  EXPECT_EQ(Utf8(path), "C:\\t\\report.pdf") << "a free name stays";
  // The path buffer still holds report.pdf, which is now taken. The folder named report_1.pdf
  // checks that only files block a name.
  PutFile("C:\\t\\report.pdf", "");
  PutFolder("C:\\t\\report_1.pdf");
  EXPECT_TRUE(MakeUniqueFileName(path, MAX_PATH));
  EXPECT_EQ(Utf8(path), "C:\\t\\report_1.pdf") << "a folder of that name does not count";
  // Without an extension the number goes at the very end; plain and plain_1 are taken, so counting
  // reaches 2.
  PutFile("C:\\t\\plain", "");
  PutFile("C:\\t\\plain_1", "");
  _tcscpy(path, TEXT("C:\\t\\plain"));
  EXPECT_TRUE(MakeUniqueFileName(path, MAX_PATH));
  EXPECT_EQ(Utf8(path), "C:\\t\\plain_2");
}

TEST_F(FileTest, MakeUniqueFileNameNeverWritesPastItsBuffer) {
  PutFile("C:\\t\\report.pdf", "");
  TCHAR path[20];
  _tcscpy(path, TEXT("C:\\t\\report.pdf"));  // 15 characters
  // "_1" makes the name 17 characters long and the terminator makes it 18. A size of 17 is
  // therefore one short, and the failure has to leave the old name in the buffer.
  EXPECT_FALSE(MakeUniqueFileName(path, 17));
  EXPECT_EQ(Utf8(path), "C:\\t\\report.pdf");
  EXPECT_TRUE(MakeUniqueFileName(path, 18));
  EXPECT_EQ(Utf8(path), "C:\\t\\report_1.pdf");
}

}  // namespace

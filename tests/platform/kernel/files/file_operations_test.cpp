/*
 * Checks the calls that delete, move and copy files, create and remove folders, and read or set
 * attributes. Each test lays out files through the fixture or straight on the host, makes its
 * calls, and compares the result, the last error and what is left on disk. Failures halfway
 * through a copy are produced with injected faults, delayed moves are caught by a replaceable
 * writer, and a second host file system serves moves between devices. Several tables depend on
 * their order, because a row meets what earlier rows left behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "platform/kernel/files/delayed_operations.h"
#include "platform/kernel/files/faults.h"
#include "platform/kernel/paths.h"
#include "tests/platform/kernel/kernel_fixture.h"

namespace {

using vqxtest::KernelTest;

TEST_F(KernelTest, DeleteFileRemovesFilesAndLinksOnly) {
  PutFile("C:\\f.txt", "x");
  PutFolder("C:\\folder");
  // The link's target lies outside the machine's root, so nothing but following the link could
  // reach it.
  const std::string outside = vqxtest::MakeTempFolder();
  std::ofstream(outside + "/target") << "outside";
  ASSERT_EQ(symlink((outside + "/target").c_str(), HostPath("C:\\link").c_str()), 0);

  // The rows run in order: the first deletes the file under another case, so the second finds it
  // missing. A missing file and a missing folder on the way to it give different errors.
  const struct {
    const char* path;
    bool deletes;
    DWORD error;
  } cases[] = {
      {"C:\\F.TXT", true, 0},
      {"C:\\f.txt", false, ERROR_FILE_NOT_FOUND},
      {"C:\\missing\\f.txt", false, ERROR_PATH_NOT_FOUND},
      {"C:\\folder", false, ERROR_ACCESS_DENIED},
      {"C:\\link", true, 0},
  };
  for (const auto& c : cases) {
    // Rows that succeed expect 0 afterwards, so a successful delete must leave the last error
    // alone.
    SetLastError(0);
    EXPECT_EQ(DeleteFileA(c.path) != FALSE, c.deletes) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
  }
  EXPECT_TRUE(Exists("C:\\folder"));
  EXPECT_FALSE(Exists("C:\\link"));
  std::ifstream target(outside + "/target");
  EXPECT_TRUE(target.good()) << "the link's target is left alone";
  vqxtest::RemoveTree(outside);
}

TEST_F(KernelTest, MoveFileExRenamesAndReplacesOnlyWhenAsked) {
  PutFolder("C:\\dir");
  // In each row a.txt and c.txt exist and b.txt does not. The same move onto c.txt thus fails
  // without the replace flag and works with it, while a folder or the drive itself is refused even
  // with the flag.
  const struct {
    const char* from;
    const char* to;
    DWORD flags;
    DWORD error;  // 0: moves
  } cases[] = {
      {"C:\\a.txt", "C:\\b.txt", 0, 0},
      {"C:\\a.txt", "C:\\c.txt", 0, ERROR_ALREADY_EXISTS},
      {"C:\\a.txt", "C:\\c.txt", MOVEFILE_REPLACE_EXISTING, 0},
      {"C:\\a.txt", "C:\\dir", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
      {"C:\\a.txt", "C:\\missing\\a.txt", 0, ERROR_PATH_NOT_FOUND},
      {"C:\\nothing.txt", "C:\\b.txt", 0, ERROR_FILE_NOT_FOUND},
      {"C:\\a.txt", nullptr, 0, ERROR_INVALID_PARAMETER},
      {"C:\\a.txt", "C:\\", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << (c.to ? c.to : "null"));
    (void)DeleteFileA("C:\\b.txt");  // left by the case before, or not there
    // Both files are written anew for each row, because a successful move takes a.txt away and may
    // overwrite c.txt.
    PutFile("C:\\a.txt", "A");
    PutFile("C:\\c.txt", "C");
    SetLastError(0);
    EXPECT_EQ(MoveFileExA(c.from, c.to, c.flags) != FALSE, c.error == 0);
    EXPECT_EQ(GetLastError(), c.error);
    if (c.error == 0) {
      EXPECT_FALSE(Exists("C:\\a.txt"));
      EXPECT_EQ(FileContent(c.to), "A");
    } else {
      // A refused move must leave both the source and the file at the possible destination as they
      // were.
      EXPECT_EQ(FileContent("C:\\a.txt"), "A");
      EXPECT_EQ(FileContent("C:\\c.txt"), "C");
    }
  }
}

TEST_F(KernelTest, MoveFileChangesCaseAndMovesFolders) {
  PutFolder("C:\\Old");
  PutFile("C:\\Old\\file.txt", "inside");
  // Both names find the same file, since lookups ignore case. The move must still rename it
  // instead of reporting that the destination exists, although no replace flag is given.
  ASSERT_TRUE(MoveFileA("C:\\old\\FILE.txt", "C:\\old\\File.TXT"));
  EXPECT_EQ(FolderNames("C:\\Old"), std::vector<std::string>{"File.TXT"});
  ASSERT_TRUE(MoveFileA("C:\\old", "C:\\New"));
  EXPECT_EQ(FileContent("C:\\New\\File.TXT"), "inside");
  // A folder never replaces anything.
  PutFolder("C:\\Other");
  PutFile("C:\\file", "f");
  // The refusal covers an empty folder as well as a file, even with the replace flag.
  for (const char* to : {"C:\\Other", "C:\\file"}) {
    EXPECT_FALSE(MoveFileExA("C:\\New", to, MOVEFILE_REPLACE_EXISTING)) << to;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << to;
  }
  EXPECT_TRUE(Exists("C:\\New\\File.TXT"));
  EXPECT_EQ(FileContent("C:\\file"), "f");
}

TEST_F(KernelTest, DelayedMovesLeaveTheFilesForNow) {
  // Nothing moves now; whether the operation can be recorded is the
  // registry's business, so only "not now" is checked here.
  PutFile("C:\\a.txt", "A");
  (void)MoveFileExA("C:\\a.txt", "C:\\b.txt", MOVEFILE_DELAY_UNTIL_REBOOT);
  (void)MoveFileExA("C:\\a.txt", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  // A null destination asks for deletion at the next start, so this also shows that the file was
  // not deleted at once.
  EXPECT_EQ(FileContent("C:\\a.txt"), "A");
  EXPECT_FALSE(Exists("C:\\b.txt"));
}

// One call of the writer as RecordOperation received it. An empty `to` stands for a deletion.
struct RecordedOperation {
  std::u16string from;
  std::u16string to;
  bool replace;
};
// Global because the writer is a plain function with no object to keep its results in. A test that
// uses it must clear it first.
std::vector<RecordedOperation> recordedOperations;

// The TRUE returned here becomes the success of MoveFileExA; nothing on disk is touched.
BOOL RecordOperation(const std::u16string& from, const std::u16string& to, bool replace) {
  recordedOperations.push_back({from, to, replace});
  return TRUE;
}

// Puts the registry's writer back however the test ends.
class WriterSwap {
 public:
  // Setting a writer returns the one it replaces, which the destructor installs again. Swaps must
  // therefore end in the reverse order of their creation, which block scopes ensure.
  explicit WriterSwap(platform::RebootOperationWriter writer) : saved_(platform::SetRebootOperationWriter(writer)) {}
  ~WriterSwap() { platform::SetRebootOperationWriter(saved_); }
  platform::RebootOperationWriter Saved() const { return saved_; }

 private:
  platform::RebootOperationWriter saved_;
};

// The kernel hands a delayed operation to the writer the registry installs,
// with full paths; without a writer there is nowhere to record it.
TEST_F(KernelTest, DelayedMovesGoToTheInstalledWriter) {
  recordedOperations.clear();
  {
    const WriterSwap swap(RecordOperation);
    // A writer is already in place before the test installs its own.
    EXPECT_NE(swap.Saved(), nullptr);
    PutFolder("C:\\Dir");
    // The test creates neither source file, and both operations are still expected to be recorded:
    // they are for later, not for now.
    EXPECT_TRUE(MoveFileExA("C:\\dir\\..\\a.txt", "C:\\Dir\\b.txt", MOVEFILE_DELAY_UNTIL_REBOOT));
    EXPECT_TRUE(MoveFileExA("C:\\old.dll", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING));
  }
  {
    // The first swap has ended with its block, so this one replaces the original writer with none.
    const WriterSwap swap(nullptr);
    SetLastError(0);
    EXPECT_FALSE(MoveFileExA("C:\\a.txt", "C:\\b.txt", MOVEFILE_DELAY_UNTIL_REBOOT));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
  }

  // Two entries, not three: the move without a writer must not have reached the list. Stopping on
  // a mismatch also protects the indexing below.
  ASSERT_EQ(recordedOperations.size(), 2u);
  EXPECT_EQ(recordedOperations[0].from, u"C:\\a.txt");
  // The path was given as C:\dir\..\a.txt and arrives resolved, while the case of C:\Dir is kept
  // as the caller wrote it.
  EXPECT_EQ(recordedOperations[0].to, u"C:\\Dir\\b.txt");
  EXPECT_FALSE(recordedOperations[0].replace);
  EXPECT_EQ(recordedOperations[1].from, u"C:\\old.dll");
  EXPECT_EQ(recordedOperations[1].to, u"");
  EXPECT_TRUE(recordedOperations[1].replace);
}

TEST_F(KernelTest, CopyFileCopiesDataAttributesAndTime) {
  // Large enough to need more than one block, so the loop that copies the data is exercised and
  // not just a single write.
  PutFile("C:\\src.txt", std::string(200000, 'x'));
  // The read-only attribute must end up on the copy without getting in the way of writing its
  // data.
  ASSERT_TRUE(SetFileAttributesA("C:\\src.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(CopyFileA("C:\\SRC.TXT", "C:\\dst.txt", TRUE));
  EXPECT_EQ(FileContent("C:\\dst.txt"), std::string(200000, 'x'));
  EXPECT_EQ(GetFileAttributesA("C:\\dst.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  WIN32_FILE_ATTRIBUTE_DATA src, dst;
  ASSERT_TRUE(GetFileAttributesExA("C:\\src.txt", GetFileExInfoStandard, &src));
  ASSERT_TRUE(GetFileAttributesExA("C:\\dst.txt", GetFileExInfoStandard, &dst));
  EXPECT_EQ(platform::FileTimeValue(dst.ftLastWriteTime), platform::FileTimeValue(src.ftLastWriteTime));
  EXPECT_EQ(dst.nFileSizeLow, 200000u);
  // The full listing shows that no temporary file is left behind. The Windows folder is part of
  // the machine from the start.
  EXPECT_EQ(FolderNames("C:\\"), (std::vector<std::string>{"Windows", "dst.txt", "src.txt"}));
}

TEST_F(KernelTest, CopyFileNeverLosesTheDestination) {
  PutFile("C:\\src.txt", std::string(200000, 'n'));
  PutFile("C:\\dst.txt", "old");
  PutFolder("C:\\folder");

  SetLastError(0);
  EXPECT_FALSE(CopyFileA("C:\\src.txt", "C:\\dst.txt", TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  // Source and destination are one file under two spellings. The copy has to notice this before
  // writing, or it would destroy the data it is about to read.
  EXPECT_FALSE(CopyFileA("C:\\src.txt", "C:\\SRC.txt", FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(CopyFileA("C:\\src.txt", "C:\\folder", FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(CopyFileA("C:\\missing.txt", "C:\\dst.txt", FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  // The disk fills up after the first block: the old file stays, and so
  // does nothing else.
  platform::InjectFault({platform::FaultOp::Write, u"C:\\dst.txt", 2, ERROR_DISK_FULL});
  // The fault hits the second write to the destination, so it only fires because 200000 bytes take
  // at least two.
  EXPECT_FALSE(CopyFileA("C:\\src.txt", "C:\\dst.txt", FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(FileContent("C:\\dst.txt"), "old");
  // The listing would reveal a partly written temporary file that the failed copy had not removed.
  EXPECT_EQ(FolderNames("C:\\"), (std::vector<std::string>{"Windows", "dst.txt", "folder", "src.txt"}));

  // The fault needs no clearing: its second matching write has passed, so this copy goes through.
  ASSERT_TRUE(CopyFileA("C:\\src.txt", "C:\\dst.txt", FALSE));
  EXPECT_EQ(FileContent("C:\\dst.txt"), std::string(200000, 'n'));
}

// A folder on another host file system than the root, reached through Z:.
class CrossDeviceTest : public KernelTest {
 protected:
  // The device numbers of the two folders tell whether they lie on different file systems. mkdtemp
  // comes last in the condition, so no folder is created when an earlier part already decides to
  // skip. It writes the final name into `pattern`, which is why that is a local array.
  void SetUp() override {
    KernelTest::SetUp();
    char pattern[] = "/dev/shm/vqxtest-XXXXXX";
    struct stat rootStatus, shmStatus;
    if (stat("/dev/shm", &shmStatus) != 0 || stat(Root().c_str(), &rootStatus) != 0 ||
        shmStatus.st_dev == rootStatus.st_dev || !mkdtemp(pattern)) {
      GTEST_SKIP() << "no second file system";
    }
    other_ = pattern;
    // The A calls take narrow strings, so the Windows form of the folder is kept converted to
    // UTF-8.
    otherWindows_ = platform::Utf8FromUtf16(platform::WindowsPathFromHost(other_));
  }
  // other_ is still empty when SetUp skipped; only a folder that was really created is removed.
  void TearDown() override {
    if (!other_.empty()) vqxtest::RemoveTree(other_);
    KernelTest::TearDown();
  }
  // Gives the Windows path for the kernel calls. Checks made directly on the host use other_ with
  // a slash instead.
  std::string OtherFile(const std::string& name) const { return otherWindows_ + "\\" + name; }

  std::string other_;
  std::string otherWindows_;
};

TEST_F(CrossDeviceTest, MovesCopyOnlyWhenAllowed) {
  PutFile("C:\\a.txt", "payload");
  const std::string to = OtherFile("a.txt");
  // A rename cannot cross file systems, and without MOVEFILE_COPY_ALLOWED the call may not fall
  // back to copying.
  EXPECT_FALSE(MoveFileExA("C:\\a.txt", to.c_str(), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SAME_DEVICE));
  EXPECT_EQ(FileContent("C:\\a.txt"), "payload");

  ASSERT_TRUE(MoveFileExA("C:\\a.txt", to.c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH));
  EXPECT_FALSE(Exists("C:\\a.txt"));
  // Read through the host to show that the data really arrived on the other file system. One
  // getline is enough for content without line breaks.
  std::ifstream moved(other_ + "/a.txt");
  std::string content;
  std::getline(moved, content);
  EXPECT_EQ(content, "payload");

  PutFolder("C:\\folder");
  // The permission to copy covers files only; a folder is still refused across devices.
  EXPECT_FALSE(MoveFileExA("C:\\folder", OtherFile("folder").c_str(), MOVEFILE_COPY_ALLOWED));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SAME_DEVICE));
}

TEST_F(CrossDeviceTest, FailedCopyingMoveKeepsBothSides) {
  PutFile("C:\\a.txt", std::string(100000, 'a'));
  std::ofstream(other_ + "/a.txt") << "old";
  const std::string to = OtherFile("a.txt");
  // Fails the second write to the destination, when part of the new data has already been written.
  // 100000 bytes need at least two writes for this to happen.
  platform::InjectFault({platform::FaultOp::Write, platform::Utf16FromUtf8(to), 2, ERROR_DISK_FULL});
  EXPECT_FALSE(MoveFileExA("C:\\a.txt", to.c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  // The source may be deleted only after the copy is complete, so a failure halfway must leave it
  // whole.
  EXPECT_EQ(FileContent("C:\\a.txt"), std::string(100000, 'a'));
  std::ifstream old(other_ + "/a.txt");
  std::string content;
  std::getline(old, content);
  EXPECT_EQ(content, "old");
  // The destination still exists after the failed move, and permission to copy does not include
  // permission to replace.
  EXPECT_FALSE(MoveFileExA("C:\\a.txt", to.c_str(), MOVEFILE_COPY_ALLOWED)) << "exists, not replacing";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
}

// On success `error` is set to 0 without asking for the last error, so a value left by an earlier
// call cannot show up in it.
struct Outcome {
  bool ok;
  DWORD error;
};

// The result of a call with its last error, taken at once.
Outcome Did(BOOL result) { return {result != FALSE, result ? 0 : GetLastError()}; }

// All the calls run while the array is being filled; the loop afterwards only compares. Inserting
// or moving a row changes what later rows find: \dir can be removed in the last row only because
// the row before it removed \sub.
TEST_F(KernelTest, FoldersAreCreatedAndRemovedAsOnWindows) {
  // Braced lists run their calls in order: each step sees the ones before.
  const struct {
    const char* what;
    Outcome outcome;
    DWORD error;
  } steps[] = {
      {"create", Did(CreateDirectoryA("C:\\Dir", nullptr)), 0},
      {"create again", Did(CreateDirectoryA("c:\\DIR", nullptr)), ERROR_ALREADY_EXISTS},
      {"create under a missing folder", Did(CreateDirectoryA("C:\\no\\dir", nullptr)), ERROR_PATH_NOT_FOUND},
      {"create a drive", Did(CreateDirectoryA("Q:\\", nullptr)), ERROR_ACCESS_DENIED},
      {"create inside", Did(CreateDirectoryA("C:\\dir\\sub", nullptr)), 0},
      {"remove a full folder", Did(RemoveDirectoryA("C:\\dir")), ERROR_DIR_NOT_EMPTY},
      {"remove a missing one", Did(RemoveDirectoryA("C:\\dir\\nothing")), ERROR_FILE_NOT_FOUND},
      {"remove a drive", Did(RemoveDirectoryA("C:\\")), ERROR_ACCESS_DENIED},
      {"remove inside", Did(RemoveDirectoryA("C:\\DIR\\SUB")), 0},
      {"remove", Did(RemoveDirectoryA("C:\\dir")), 0},
  };
  for (const auto& s : steps) {
    EXPECT_EQ(s.outcome.ok, s.error == 0) << s.what;
    EXPECT_EQ(s.outcome.error, s.error) << s.what;
  }
  // The removed folder is gone, and the refused creations left nothing behind either.
  EXPECT_FALSE(Exists("C:\\Dir"));
  EXPECT_FALSE(Exists("Q:\\") || Exists("C:\\no"));
}

TEST_F(KernelTest, RemoveDirectoryReportsWhatItMeets) {
  PutFile("C:\\file", "");
  PutFolder("C:\\ro");
  ASSERT_TRUE(SetFileAttributesA("C:\\ro", FILE_ATTRIBUTE_READONLY));
  PutFolder("C:\\target");
  PutFile("C:\\target\\keep", "k");
  // The link is made with the host's call and points to a folder that is not empty, so following
  // it would give ERROR_DIR_NOT_EMPTY or lose the file inside.
  ASSERT_EQ(symlink(HostPath("C:\\target").c_str(), HostPath("C:\\link").c_str()), 0);
  // A plain file is reported as no folder rather than as missing, and a read-only folder is
  // refused although it is empty. Removing the link succeeds whatever its target holds.
  const struct {
    const char* path;
    DWORD error;
  } cases[] = {
      {"C:\\file", ERROR_DIRECTORY},
      {"C:\\ro", ERROR_ACCESS_DENIED},
      {"C:\\nothing", ERROR_FILE_NOT_FOUND},
      {"C:\\link", 0},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(RemoveDirectoryA(c.path) != FALSE, c.error == 0) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
  }
  EXPECT_FALSE(Exists("C:\\link"));
  EXPECT_EQ(FileContent("C:\\target\\keep"), "k") << "a link is removed, not followed";
}

TEST_F(KernelTest, AttributesAreKeptWithTheFile) {
  PutFile("C:\\f.txt", "12345");
  PutFolder("C:\\dir");
  // Nothing has set attributes yet, so these are the defaults: ARCHIVE for a file, only DIRECTORY
  // for a folder.
  EXPECT_EQ(GetFileAttributesA("C:\\f.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(GetFileAttributesA("C:\\dir"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetFileAttributesA("C:\\missing"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  // Each row replaces the attributes of the one before, so the read-only file of the second row
  // must still accept new ones. NORMAL comes last and is reported by itself, with no other bit
  // left over.
  const DWORD cases[] = {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
                         FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_NORMAL};
  for (DWORD attributes : cases) {
    ASSERT_TRUE(SetFileAttributesA("C:\\f.txt", attributes));
    EXPECT_EQ(GetFileAttributesA("C:\\f.txt"), attributes);
  }
  ASSERT_TRUE(SetFileAttributesA("C:\\dir", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY));
  // DIRECTORY is reported although the call did not pass it, and TEMPORARY is dropped for a
  // folder.
  EXPECT_EQ(GetFileAttributesA("C:\\DIR"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN));

  // They live on the host file, so they move with it.
  ASSERT_TRUE(SetFileAttributesA("C:\\f.txt", FILE_ATTRIBUTE_SYSTEM));
  char stored[8];
  // The attributes are stored as exactly four bytes. The larger buffer lets a longer value show up
  // as a wrong length.
  EXPECT_EQ(getxattr(HostPath("C:\\f.txt").c_str(), "user.vqx.attributes", stored, sizeof stored), 4);
  ASSERT_TRUE(MoveFileA("C:\\f.txt", "C:\\g.txt"));
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExA("C:\\g.txt", GetFileExInfoStandard, &data));
  EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_SYSTEM));
  EXPECT_EQ(data.nFileSizeLow, 5u);
  // An information level other than the standard one is refused, even with a good path and buffer.
  EXPECT_FALSE(GetFileAttributesExA("C:\\g.txt", GetFileExMaxInfoLevel, &data));
}

TEST_F(KernelTest, StoredAttributesOfOthersAreCheckedBeforeUse) {
  PutFile("C:\\f.txt", "");
  const std::string host = HostPath("C:\\f.txt");
  // A stored value counts only if it is exactly four bytes long; with 2 or 5 bytes the file falls
  // back to the default ARCHIVE. With every bit set, just HIDDEN, SYSTEM and ARCHIVE are taken
  // over, so stray bits cannot turn a file into a folder or make it read-only.
  const struct {
    std::string value;
    DWORD attributes;
  } cases[] = {
      {std::string("\x02\x00\x00\x00", 4), FILE_ATTRIBUTE_HIDDEN},
      {std::string("\xFF\xFF\xFF\xFF", 4), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE},
      {std::string("\x02\x00", 2), FILE_ATTRIBUTE_ARCHIVE},
      {std::string("\x02\x00\x00\x00\x00", 5), FILE_ATTRIBUTE_ARCHIVE},
  };
  for (const auto& c : cases) {
    // Flags of 0 create the attribute or replace the one from the previous row. A host file system
    // that cannot store it ends the test here, as the comparison would then mean nothing.
    ASSERT_EQ(setxattr(host.c_str(), "user.vqx.attributes", c.value.data(), c.value.size(), 0), 0);
    EXPECT_EQ(GetFileAttributesA("C:\\f.txt"), c.attributes) << c.value.size();
  }
}

}  // namespace

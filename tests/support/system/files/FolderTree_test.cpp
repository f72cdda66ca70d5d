#include "support/system/files/FolderTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/base/error.h"
#include "platform/kernel/files/faults.h"
#include "tests/support/file_fixture.h"

namespace {

using platform::FaultOp;
using vqxtest::FileTest;

class FolderTreeTest : public FileTest {
 protected:
  void PutTree() {
    PutFile("C:\\src\\a.txt", "a");
    PutFile("C:\\src\\b.log", "b");
    PutFile("C:\\src\\sub\\c.txt", "c");
    PutFile("C:\\src\\sub\\deeper\\d.txt", "d");
    PutFolder("C:\\src\\emptysub");
  }
};

TEST_F(FolderTreeTest, CopyTreeCountsTheFilesItCopies) {
  PutTree();
  PutFolder("C:\\flat");
  PutFolder("C:\\deep");
  PutFolder("C:\\txt");
  EXPECT_EQ(CopyTree(TEXT("C:\\src"), TEXT("C:\\flat"), false), 2);
  EXPECT_FALSE(Exists("C:\\flat\\sub"));
  EXPECT_EQ(CopyTree(TEXT("C:\\src\\"), TEXT("C:\\deep"), true), 4);
  EXPECT_EQ(Content("C:\\deep\\sub\\deeper\\d.txt"), "d");
  EXPECT_TRUE(Exists("C:\\deep\\emptysub"));
  EXPECT_EQ(CopyTree(TEXT("C:\\src\\*.txt"), TEXT("C:\\txt"), false), 1);
  EXPECT_EQ(Content("C:\\txt\\a.txt"), "a");
  EXPECT_FALSE(Exists("C:\\txt\\b.log"));
  EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(FolderTreeTest, CopyTreeOfNothingAndOfAnEmptyFolder) {
  PutFolder("C:\\empty");
  PutFolder("C:\\dst");
  EXPECT_EQ(CopyTree(TEXT("C:\\empty"), TEXT("C:\\dst"), true), 0);
  EXPECT_EQ(CopyTree(TEXT("C:\\empty\\*.pdf"), TEXT("C:\\dst"), true), -1);
  EXPECT_EQ(CopyTree(TEXT("C:\\missing"), TEXT("C:\\dst"), true), -1);
  EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(FolderTreeTest, CopyTreeStopsAtTheFirstFailedCopy) {
  PutTree();
  PutFolder("C:\\dst");
  platform::InjectFault({FaultOp::Copy, u"c.txt", 0, ERROR_DISK_FULL});
  EXPECT_EQ(CopyTree(TEXT("C:\\src"), TEXT("C:\\dst"), true), -1);
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"copy|c.txt|C:\\dst\\sub\\c.txt|"});
}

// A subfolder that cannot be made used to pass for copied when it held no
// files; now the copy stops there and says which folder.
TEST_F(FolderTreeTest, CopyTreeStopsAtASubfolderItCannotMake) {
  PutTree();
  PutFolder("C:\\in-the-way");
  PutFile("C:\\in-the-way\\emptysub", "a file of the folder's name");
  PutFolder("C:\\refused");
  platform::InjectFault({FaultOp::CreateFolder, u"C:\\refused\\emptysub", 0, ERROR_ACCESS_DENIED});
  for (const char* destination : {"C:\\in-the-way", "C:\\refused"}) {
    SCOPED_TRACE(destination);
    const std::basic_string<TCHAR> to(destination, destination + std::strlen(destination));
    EXPECT_EQ(CopyTree(TEXT("C:\\src"), to.c_str(), true), -1);
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"folder|" + std::string(destination) + "\\emptysub|"});
  }
}

TEST_F(FolderTreeTest, RemoveDirectoryTreeRemovesEverything) {
  PutTree();
  MakeReadOnly("C:\\src\\sub\\c.txt");
  EXPECT_TRUE(RemoveDirectoryTree(TEXT("C:\\src"), false));
  EXPECT_FALSE(Exists("C:\\src"));
  PutTree();
  EXPECT_TRUE(RemoveDirectoryTree(TEXT("C:\\src\\"), true));
  EXPECT_FALSE(Exists("C:\\src"));
  EXPECT_FALSE(RemoveDirectoryTree(TEXT("C:\\src"), false)) << "nothing to list";
  EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(FolderTreeTest, QuietRemovalGoesOnPastAFileThatStays) {
  PutTree();
  PutFile("C:\\src\\z.txt", "z");
  platform::InjectFault({FaultOp::Delete, u"C:\\src\\b.log", 0, ERROR_SHARING_VIOLATION});
  EXPECT_FALSE(RemoveDirectoryTree(TEXT("C:\\src"), true));
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_TRUE(Exists("C:\\src\\b.log"));
  EXPECT_FALSE(Exists("C:\\src\\a.txt"));
  EXPECT_FALSE(Exists("C:\\src\\z.txt"));
  EXPECT_TRUE(Exists("C:\\src"));
}

TEST_F(FolderTreeTest, ReportingRemovalStopsAtAFileThatStays) {
  PutTree();
  platform::InjectFault({FaultOp::Delete, u"C:\\src\\a.txt", 0, ERROR_SHARING_VIOLATION});
  EXPECT_FALSE(RemoveDirectoryTree(TEXT("C:\\src"), false));
  EXPECT_TRUE(OneBoxStartingWith("delete|C:\\src\\a.txt|.\n\n"));
  EXPECT_TRUE(Exists("C:\\src\\b.log")) << "names come in order; b.log comes after the failure";
}

TEST_F(FolderTreeTest, QuietRemovalKeepsSubfoldersQuietToo) {
  PutTree();
  platform::InjectFault({FaultOp::Delete, u"deeper\\d.txt", 0, ERROR_SHARING_VIOLATION});
  EXPECT_FALSE(RemoveDirectoryTree(TEXT("C:\\src"), true));
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_TRUE(Exists("C:\\src\\sub\\deeper\\d.txt"));
}

TEST_F(FolderTreeTest, AFolderThatCannotBeRemovedIsAFailure) {
  PutTree();
  platform::InjectFault({FaultOp::RemoveFolder, u"C:\\src", 0, ERROR_SHARING_VIOLATION});
  EXPECT_FALSE(RemoveDirectoryTree(TEXT("C:\\src"), true));
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_FALSE(RemoveDirectoryTree(TEXT("C:\\src"), false));
  EXPECT_TRUE(OneBoxStartingWith("delete|C:\\src|"));
  EXPECT_TRUE(Exists("C:\\src"));
}

TEST_F(FolderTreeTest, LinksAreRemovedWithoutFollowingThem) {
  PutFile("C:\\outside\\keep.txt", "keep");
  MakeReadOnly("C:\\outside\\keep.txt");
  PutFile("C:\\tree\\own.txt", "own");
  PutLink("C:\\tree\\folderlink", "C:\\outside");
  PutLink("C:\\tree\\filelink.txt", "C:\\outside\\keep.txt");
  PutLink("C:\\toplink", "C:\\outside");
  EXPECT_TRUE(RemoveDirectoryTree(TEXT("C:\\tree"), false));
  EXPECT_FALSE(Exists("C:\\tree"));
  EXPECT_TRUE(RemoveDirectoryTree(TEXT("C:\\toplink"), false));
  EXPECT_FALSE(Exists("C:\\toplink"));
  EXPECT_EQ(Content("C:\\outside\\keep.txt"), "keep");
  EXPECT_TRUE(IsReadOnly("C:\\outside\\keep.txt"));
  EXPECT_TRUE(TakeBoxes().empty());
}

}  // namespace

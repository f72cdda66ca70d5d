/*
 * Fills a CFileList from a folder or pattern, then sorts, copies, moves and deletes what it holds,
 * and thins a folder with KeepNewestFiles. The checks look at the returned counts and at the files
 * that are left. The list works on what the last Fill took, so Fill comes before the other
 * operations, and a further Fill replaces the earlier contents. Failed copies and deletions are
 * produced with injected faults, which must leave the file concerned as it was.
 */
#include "support/system/files/CFileList.h"

#include <gtest/gtest.h>

#include "platform/base/error.h"
#include "platform/kernel/files/faults.h"
#include "tests/support/file_fixture.h"

namespace {

using platform::FaultOp;
using vqxtest::FileTest;
using vqxtest::Utf8;

// Keeps the order of the list, so a comparison checks the sorting as well as the contents.
std::vector<std::string> Names(const CFileList& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.GetCount(); ++i) names.push_back(Utf8(list.GetName(i)));
  return names;
}

using Names_t = std::vector<std::string>;

TEST_F(FileTest, FillListsFilesFoldersOrBoth) {
  PutFile("C:\\d\\b.txt", "bb");
  PutFile("C:\\d\\a.log", "a");
  PutFolder("C:\\d\\sub");
  CFileList list;
  EXPECT_EQ(list.Fill(TEXT("C:\\d\\"), CFileList::Take::FilesAndFolders), 3);
  // No Sort has run: this is the order Fill gives, with a.log first although b.txt was created
  // before it.
  EXPECT_EQ(Names(list), (Names_t{"a.log", "b.txt", "sub"}));
  // The folder is kept without the closing backslash that was passed in.
  EXPECT_EQ(Utf8(list.GetFolder()), "C:\\d");
  EXPECT_EQ(list.Fill(TEXT("C:\\d"), CFileList::Take::Files), 2);
  // Two bytes of b.txt and one of a.log.
  EXPECT_EQ(list.GetTotalSize(), 3u);
  EXPECT_EQ(list.Fill(TEXT("C:\\d"), CFileList::Take::Folders), 1);
  EXPECT_EQ(Names(list), Names_t{"sub"});
  // A last part with wildcards selects by name; the calls above named just the folder and took its
  // whole contents.
  EXPECT_EQ(list.Fill(TEXT("C:\\d\\*.txt"), CFileList::Take::FilesAndFolders), 1);
  EXPECT_EQ(Names(list), Names_t{"b.txt"});
  EXPECT_EQ(GetFilesTotalSize(TEXT("C:\\d\\*.*")), 3u);
}

TEST_F(FileTest, FillOfNothingLeavesTheListEmpty) {
  PutFolder("C:\\empty");
  CFileList list;
  PutFile("C:\\d\\a", "a");
  // Gives the list an entry first, so that the empty Fill after it has something to discard.
  ASSERT_EQ(list.Fill(TEXT("C:\\d"), CFileList::Take::FilesAndFolders), 1);
  EXPECT_EQ(list.Fill(TEXT("C:\\empty"), CFileList::Take::FilesAndFolders), 0) << "only \".\" and \"..\"";
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetName(0), nullptr);
  EXPECT_EQ(list.Fill(TEXT("C:\\d"), CFileList::Take::Folders), 0) << "nothing taken";
  EXPECT_EQ(list.Fill(TEXT("C:\\missing\\*.*"), CFileList::Take::FilesAndFolders), 0);
  EXPECT_EQ(list.GetTotalSize(), 0u);
}

TEST_F(FileTest, NamesAndPathsOnlyInsideTheList) {
  PutFile("C:\\d\\one.txt", "1");
  PutFile("C:\\rooted.txt", "r");
  CFileList list;
  ASSERT_EQ(list.Fill(TEXT("C:\\d"), CFileList::Take::Files), 1);
  EXPECT_EQ(Utf8(list.GetPath(0)), "C:\\d\\one.txt");
  EXPECT_EQ(list.GetPath(-1), nullptr);
  EXPECT_EQ(list.GetPath(1), nullptr);
  EXPECT_EQ(list.GetName(-1), nullptr);
  // A path to a single file works as a pattern that matches only that file. Its folder is the
  // drive root, where joining folder and name must not double the backslash.
  ASSERT_EQ(list.Fill(TEXT("C:\\rooted.txt"), CFileList::Take::Files), 1);
  EXPECT_EQ(Utf8(list.GetPath(0)), "C:\\rooted.txt");
}

TEST_F(FileTest, SortByNameTimeAndSize) {
  PutFile("C:\\d\\b", "22");
  PutFile("C:\\d\\A", "333");
  PutFile("C:\\d\\c", "1");
  // Same high part, low parts 0x10000000 and 0xF0000000 apart: a signed
  // comparison of the low parts would put them the wrong way round.
  const long long epoch = 11644473600LL;  // seconds from 1601 to 1970
  const unsigned long long high = 0x01D00000ULL << 32;
  // Splits a file time, counted in steps of 100 nanoseconds, into what SetWriteTime takes.
  // 10000000 steps make a second, and the rest times 100 gives the nanoseconds. The epoch is
  // subtracted because the file time counts from 1601 and SetWriteTime from 1970.
  const auto put = [&](const char* path, unsigned long long low) {
    const unsigned long long ticks = high | low;
    SetWriteTime(path, static_cast<long long>(ticks / 10000000) - epoch, static_cast<long>(ticks % 10000000) * 100);
  };
  put("C:\\d\\b", 0xF0000000ULL);
  put("C:\\d\\A", 0x10000000ULL);
  put("C:\\d\\c", 0x20000000ULL);
  CFileList list;
  ASSERT_EQ(list.Fill(TEXT("C:\\d"), CFileList::Take::Files), 3);
  list.Sort(CFileList::kByName, CFileList::Order::Descending);
  EXPECT_EQ(Names(list), (Names_t{"c", "b", "A"}));
  list.Sort(CFileList::kByName, CFileList::Order::Ascending);
  EXPECT_EQ(Names(list), (Names_t{"A", "b", "c"}));
  list.Sort(CFileList::kByTime, CFileList::Order::Ascending);
  EXPECT_EQ(Names(list), (Names_t{"A", "c", "b"}));
  list.Sort(CFileList::kBySize, CFileList::Order::Descending);
  // The sizes are 3, 2 and 1 bytes, an order that differs from the one by time just before.
  EXPECT_EQ(Names(list), (Names_t{"A", "b", "c"}));
  list.Sort(CFileList::kBySize, CFileList::Order::Ascending);
  EXPECT_EQ(Names(list), (Names_t{"c", "b", "A"}));
  list.Sort(static_cast<CFileList::SortKind>(7), CFileList::Order::Descending);
  EXPECT_EQ(Names(list), (Names_t{"c", "b", "A"})) << "an unknown kind keeps the order";
}

TEST_F(FileTest, RemoveTakesTheFirstMatchWithoutCase) {
  for (const char* name : {"C:\\d\\a", "C:\\d\\b", "C:\\d\\c"}) PutFile(name, "");
  CFileList list;
  ASSERT_EQ(list.Fill(TEXT("C:\\d"), CFileList::Take::Files), 3);
  // Only the file name of the argument is compared, so another folder and a capital letter still
  // find "b". The result is the number of entries left.
  EXPECT_EQ(list.Remove(TEXT("C:\\elsewhere\\B")), 2);
  EXPECT_EQ(Names(list), (Names_t{"a", "c"}));
  // A name that is not in the list removes nothing, and the count stays at 2.
  EXPECT_EQ(list.Remove(TEXT("x")), 2);
  EXPECT_EQ(list.Remove(TEXT("c")), 1);
  // Two entries have gone since the Fill, so index 1 is past the end.
  EXPECT_EQ(list.GetName(1), nullptr);
}

// Prepares one source file for each situation at the target: "same" is there unchanged, "changed"
// is there with other contents, and "fresh" is not there yet and is read-only.
class FileListCopyTest : public FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    PutFile("C:\\src\\same", "same");
    PutFile("C:\\src\\changed", "new!");
    PutFile("C:\\src\\fresh", "fresh");
    MakeReadOnly("C:\\src\\fresh");
    PutFile("C:\\dst\\same", "same");
    PutFile("C:\\dst\\changed", "old");
    // Both pairs get the same write time, so "changed" differs from its target in length, 4 bytes
    // against 3, and not in age.
    for (const char* path : {"C:\\src\\same", "C:\\dst\\same", "C:\\src\\changed", "C:\\dst\\changed"}) {
      SetWriteTime(path, 1600000000);
    }
    // The list is filled before each test body, which can call CopyTo, MoveTo or DeleteAll at
    // once.
    ASSERT_EQ(list.Fill(TEXT("C:\\src"), CFileList::Take::Files), 3);
  }
  CFileList list;
};

TEST_F(FileListCopyTest, ModeZeroCopiesOnlyWhereNothingIs) {
  EXPECT_EQ(list.CopyTo(TEXT("C:\\dst"), CFileList::CopyMode::IfAbsent), 1);
  EXPECT_EQ(Content("C:\\dst\\fresh"), "fresh");
  EXPECT_FALSE(IsReadOnly("C:\\dst\\fresh")) << "targets end with normal attributes";
  EXPECT_EQ(Content("C:\\dst\\changed"), "old");
}

TEST_F(FileListCopyTest, ModeTwoAlsoCopiesWhatDiffers) {
  // "changed" and "fresh" are copied; "same" agrees in size and time and is skipped.
  EXPECT_EQ(list.CopyTo(TEXT("C:\\dst"), CFileList::CopyMode::IfDifferent), 2);
  EXPECT_EQ(Content("C:\\dst\\changed"), "new!");
  EXPECT_EQ(Content("C:\\dst\\fresh"), "fresh");
}

TEST_F(FileListCopyTest, ModeOneCopiesEverythingAndAFailedCopyKeepsTheTarget) {
  MakeReadOnly("C:\\dst\\same");
  // The fault is tied to the target path, so one of the three copies fails and the other two still
  // run. The result counts only those that succeeded.
  platform::InjectFault({FaultOp::Copy, u"C:\\dst\\changed", 0, ERROR_DISK_FULL});
  EXPECT_EQ(list.CopyTo(TEXT("C:\\dst"), CFileList::CopyMode::Always), 2);
  EXPECT_EQ(Content("C:\\dst\\changed"), "old");
  EXPECT_FALSE(IsReadOnly("C:\\dst\\same")) << "replaced by a copy with normal attributes";
  EXPECT_TRUE(TakeBoxes().empty()) << "CopyTo reports nothing";
}

TEST_F(FileListCopyTest, MoveDeletesOnlySourcesThatWereCopied) {
  platform::InjectFault({FaultOp::Copy, u"C:\\src\\changed", 0, ERROR_DISK_FULL});
  EXPECT_EQ(list.MoveTo(TEXT("C:\\dst")), 4) << "two copies and two deletions";
  // The list is emptied even though one source is still in its folder.
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(Content("C:\\src\\changed"), "new!") << "its copy failed: the source stays";
  EXPECT_EQ(Content("C:\\dst\\changed"), "old");
  // This source was read-only; moving deletes it all the same.
  EXPECT_FALSE(Exists("C:\\src\\fresh"));
  EXPECT_FALSE(Exists("C:\\src\\same"));
  EXPECT_EQ(Content("C:\\dst\\fresh"), "fresh");
}

TEST_F(FileListCopyTest, DeleteAllClearsReadOnlyOnlyWhenAsked) {
  EXPECT_EQ(list.DeleteAll(false), 2) << "the read-only file stays";
  EXPECT_TRUE(Exists("C:\\src\\fresh"));
  EXPECT_EQ(list.GetCount(), 0);
  // DeleteAll has emptied the list although a file survived, so the survivor has to be taken in
  // again.
  ASSERT_EQ(list.Fill(TEXT("C:\\src"), CFileList::Take::Files), 1);
  EXPECT_EQ(list.DeleteAll(true), 1);
  EXPECT_FALSE(Exists("C:\\src\\fresh"));
}

// Five files whose write times lie one second apart, in the order of their numbers, and one file
// that the pattern must not touch.
class KeepNewestTest : public FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    for (int i = 1; i <= 5; ++i) {
      const std::string path = "C:\\auto\\doc" + std::to_string(i) + ".pdf";
      PutFile(path, "pdf");
      SetWriteTime(path, 1700000000 + i);  // doc1 is the oldest
    }
    PutFile("C:\\auto\\other.txt", "not matched");
  }
  // Gives the surviving documents from oldest to newest, which makes it visible which end was
  // deleted.
  Names_t Left() const {
    Names_t names;
    for (int i = 1; i <= 5; ++i) {
      if (Exists("C:\\auto\\doc" + std::to_string(i) + ".pdf")) names.push_back("doc" + std::to_string(i));
    }
    return names;
  }
};

TEST_F(KeepNewestTest, KeepsTheNewestAndDeletesTheOldest) {
  // Keeping as many files as there are, or more, deletes nothing.
  EXPECT_EQ(KeepNewestFiles(TEXT("C:\\auto\\*.pdf"), 5), 0);
  EXPECT_EQ(KeepNewestFiles(TEXT("C:\\auto\\*.pdf"), 9), 0);
  EXPECT_EQ(Left().size(), 5u);
  // Five files less the two to keep: the three oldest go, and the result is the number deleted.
  EXPECT_EQ(KeepNewestFiles(TEXT("C:\\auto\\*.pdf"), 2), 3);
  EXPECT_EQ(Left(), (Names_t{"doc4", "doc5"}));
  EXPECT_EQ(KeepNewestFiles(TEXT("C:\\auto\\*.pdf"), 0), 2);
  EXPECT_EQ(Left(), Names_t{});
  EXPECT_TRUE(Exists("C:\\auto\\other.txt"));
}

TEST_F(KeepNewestTest, AnUndeletableOldFileNeverCostsANewerOne) {
  platform::InjectFault({FaultOp::Delete, u"doc1.pdf", 0, ERROR_SHARING_VIOLATION});
  // Keeping 3 of 5 makes doc1 and doc2 the files to delete. doc1 fails and doc2 goes, so the
  // result is 1. doc3 is not deleted in its place, even though four files then remain.
  EXPECT_EQ(KeepNewestFiles(TEXT("C:\\auto\\*.pdf"), 3), 1);
  EXPECT_EQ(Left(), (Names_t{"doc1", "doc3", "doc4", "doc5"}));
  EXPECT_TRUE(TakeBoxes().empty());
}

}  // namespace

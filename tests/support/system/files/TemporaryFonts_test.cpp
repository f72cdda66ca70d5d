#include "support/system/files/TemporaryFonts.h"

#include <gtest/gtest.h>

#include "platform/base/error.h"
#include "platform/base/memory.h"
#include "platform/gdi/font_resources.h"
#include "platform/kernel/files/faults.h"
#include "support/system/CGlobalBuffer.h"
#include "support/system/files/TempFontList.h"
#include "tests/support/file_fixture.h"

namespace {

using vqxtest::FileTest;

class TemporaryFontsTest : public FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    blocksBefore = platform::LiveGlobalBlockCount();
    ASSERT_EQ(list.Alloc(64, GMEM_MOVEABLE, 64), 1);
    ASSERT_TRUE(list.AppendDword(0));
  }
  void TearDown() override {
    list.Free();
    EXPECT_EQ(platform::LiveGlobalBlockCount(), blocksBefore) << "the list is freed";
    FileTest::TearDown();
  }
  void AddEntry(DWORD id, const char* resourceFile, const char* trueTypeFile) {
    ASSERT_TRUE(list.AppendDword(id) && list.AppendString("Face", true) && list.AppendString("~VQ1234", true) &&
                list.AppendString(resourceFile, true) && list.AppendString(trueTypeFile, true));
    ++count;
  }
  // Sets the count and hands the block over, as the reader does.
  // With `exact`, the block ends where the list does.
  HGLOBAL TakeList(DWORD claimedCount, bool exact = false) {
    BYTE* data = list.GetData();
    for (int i = 0; i < 4; ++i) data[i] = static_cast<BYTE>(claimedCount >> (8 * i));
    const DWORD used = list.GetPos();
    HGLOBAL block = list.Detach();
    return exact ? GlobalReAlloc(block, used, 0) : block;
  }
  CGlobalBuffer list;
  DWORD count = 0;
  size_t blocksBefore = 0;
};

TEST_F(TemporaryFontsTest, NothingToRemove) {
  EXPECT_EQ(RemoveTemporaryFonts(nullptr), 0);
  EXPECT_EQ(RemoveTemporaryFonts(TakeList(0)), 0);
}

TEST_F(TemporaryFontsTest, InstalledFontsAreRemovedWithTheirFiles) {
  PutFile("C:\\Windows\\Temp\\~VQ0001.tmp", "fot");
  PutFile("C:\\Windows\\Temp\\~VQ0002.tmp", "ttf");
  ASSERT_EQ(AddFontResourceA("C:\\Windows\\Temp\\~VQ0001.tmp"), 1);
  AddEntry(7, "C:\\Windows\\Temp\\~VQ0001.tmp", "C:\\Windows\\Temp\\~VQ0002.tmp");
  AddEntry(8, "", "");
  EXPECT_EQ(RemoveTemporaryFonts(TakeList(count)), 2) << "an entry without files needs nothing";
  EXPECT_TRUE(platform::AddedFontFiles().empty());
  EXPECT_FALSE(Exists("C:\\Windows\\Temp\\~VQ0001.tmp"));
  EXPECT_FALSE(Exists("C:\\Windows\\Temp\\~VQ0002.tmp"));
  EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(TemporaryFontsTest, EveryStepIsTriedAndAFailedOneCostsTheEntry) {
  PutFile("C:\\Windows\\Temp\\~VQ0001.tmp", "fot never added");
  PutFile("C:\\Windows\\Temp\\~VQ0002.tmp", "ttf");
  PutFile("C:\\Windows\\Temp\\~VQ0003.tmp", "fot");
  PutFile("C:\\Windows\\Temp\\~VQ0004.tmp", "ttf in use");
  ASSERT_EQ(AddFontResourceA("C:\\Windows\\Temp\\~VQ0003.tmp"), 1);
  platform::InjectFault({platform::FaultOp::Delete, u"~VQ0004", 0, ERROR_SHARING_VIOLATION});
  AddEntry(1, "C:\\Windows\\Temp\\~VQ0001.tmp", "C:\\Windows\\Temp\\~VQ0002.tmp");
  AddEntry(2, "C:\\Windows\\Temp\\~VQ0003.tmp", "C:\\Windows\\Temp\\~VQ0004.tmp");
  EXPECT_EQ(RemoveTemporaryFonts(TakeList(count)), 0);
  EXPECT_FALSE(Exists("C:\\Windows\\Temp\\~VQ0001.tmp")) << "deleted although its font was not installed";
  EXPECT_FALSE(Exists("C:\\Windows\\Temp\\~VQ0002.tmp"));
  EXPECT_FALSE(Exists("C:\\Windows\\Temp\\~VQ0003.tmp"));
  EXPECT_TRUE(Exists("C:\\Windows\\Temp\\~VQ0004.tmp"));
  EXPECT_TRUE(platform::AddedFontFiles().empty());
  EXPECT_TRUE(TakeBoxes().empty()) << "quietly";
}

TEST_F(TemporaryFontsTest, AListThatClaimsMoreThanItHoldsIsReadOnlyAsFarAsItGoes) {
  PutFile("C:\\Windows\\Temp\\~VQ0002.tmp", "ttf");
  AddEntry(1, "", "C:\\Windows\\Temp\\~VQ0002.tmp");
  ASSERT_TRUE(list.AppendDword(2) && list.AppendString("cut face name without its end", false));
  EXPECT_EQ(RemoveTemporaryFonts(TakeList(1000, true)), 1);
  EXPECT_FALSE(Exists("C:\\Windows\\Temp\\~VQ0002.tmp"));
}

TEST_F(TemporaryFontsTest, APathTooLongForAPathBufferIsNotCut) {
  const std::string longPath = "C:\\Windows\\Temp\\" + std::string(260, 'x');
  PutFile("C:\\Windows\\Temp\\" + std::string(243, 'x'), "would be the cut path");
  AddEntry(1, "", longPath.c_str());
  EXPECT_EQ(RemoveTemporaryFonts(TakeList(count)), 0);
  EXPECT_TRUE(Exists("C:\\Windows\\Temp\\" + std::string(243, 'x')));
}

}  // namespace

namespace {

// The paths of a list are outside input (a list may come from another
// process): only "~VQ*.tmp" files of the temporary and Fonts folders go.
TEST_F(TemporaryFontsTest, OnlyFilesAReaderMakesAreDeleted) {
  PutFile("C:\\Data\\~VQ0001.tmp", "elsewhere");
  PutFile("C:\\Windows\\Temp\\report.doc", "the user's");
  PutFile("C:\\Windows\\Temp\\~VQ0002.tmp", "ttf");
  PutFile("C:\\Windows\\Temp\\~VQ.tmp", "no name between prefix and extension");
  AddEntry(1, "", "C:\\Data\\~VQ0001.tmp");
  AddEntry(2, "", "C:\\Windows\\Temp\\report.doc");
  AddEntry(3, "", "C:\\Windows\\Temp\\..\\Temp\\~VQ0002.tmp");
  AddEntry(4, "", "C:\\Windows\\Temp\\~VQ.tmp");
  EXPECT_EQ(RemoveTemporaryFonts(TakeList(count)), 1);
  EXPECT_TRUE(Exists("C:\\Data\\~VQ0001.tmp"));
  EXPECT_TRUE(Exists("C:\\Windows\\Temp\\report.doc"));
  EXPECT_TRUE(Exists("C:\\Windows\\Temp\\~VQ.tmp"));
  EXPECT_FALSE(Exists("C:\\Windows\\Temp\\~VQ0002.tmp"));
}

class TempFontListTest : public FileTest {};

TEST_F(TempFontListTest, AppendedEntriesReadBackAndTheBlockGrowsInSteps) {
  HGLOBAL list = nullptr;
  const std::string longPath(200, 'p');
  for (DWORD id = 1; id <= 60; ++id) {
    const std::string own = "Face" + std::to_string(id);
    ASSERT_TRUE(AppendTempFont(&list, {id, own.c_str(), "~VQ1", longPath.c_str(), nullptr}));
  }
  // 60 entries of about 218 bytes: more than the first block holds, less
  // than one step more.
  EXPECT_EQ(GlobalSize(list), kTempFontListFirstSize + kTempFontListGrowth);
  {
    TempFontListWalker walker(list);
    TempFontEntry entry;
    DWORD expected = 1;
    while (walker.Next(&entry)) {
      EXPECT_EQ(entry.id, expected);
      EXPECT_EQ(std::string(entry.ownName), "Face" + std::to_string(expected));
      EXPECT_EQ(std::string(entry.resourceFile), longPath);
      EXPECT_STREQ(entry.trueTypeFile, "");
      ++expected;
    }
    EXPECT_EQ(walker.Read(), 60u);
  }  // the walker lets the list go before it is freed
  GlobalFree(list);
}

TEST_F(TempFontListTest, AFailedAllocationLeavesTheListAsItWas) {
  HGLOBAL list = nullptr;
  ASSERT_TRUE(AppendTempFont(&list, {1, "A", "B", "C", "D"}));
  const std::string huge(kTempFontListFirstSize, 'x');
  platform::InjectMemoryFault(platform::MemoryFaultOp::ReAlloc);
  EXPECT_FALSE(AppendTempFont(&list, {2, huge.c_str(), "B", "C", "D"}));
  platform::ClearMemoryFaults();
  {
    TempFontListWalker walker(list);
    TempFontEntry entry;
    ASSERT_TRUE(walker.Next(&entry));
    EXPECT_EQ(entry.id, 1u);
    EXPECT_FALSE(walker.Next(&entry));
  }
  GlobalFree(list);
}

}  // namespace

/*
 * Runs RemoveTemporaryFonts against hand-built lists of installed fonts and compares its count,
 * the files left on disk and the font table. The fixture reserves a leading count DWORD, tests
 * append entries behind it, and TakeList fills the count in and detaches the global block as the
 * argument. The function owns that block from then on, and the teardown's block count shows
 * whether it was freed. AddEntry has to come before TakeList, since the list gives up its memory
 * there.
 */
#include "support/files/TemporaryFonts.h"

#include <gtest/gtest.h>

#include "platform/base/error.h"
#include "platform/base/memory.h"
#include "platform/gdi/font_resources.h"
#include "platform/kernel/faults.h"
#include "support/CGlobalBuffer.h"
#include "tests/support/file_fixture.h"

namespace {

using vqxtest::FileTest;

class TemporaryFontsTest : public FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    // Taken before the list allocates, so the teardown comparison covers the list's block whether
    // the test kept it or handed it over.
    blocksBefore = platform::LiveGlobalBlockCount();
    ASSERT_EQ(list.Alloc(64, GMEM_MOVEABLE, 64), 1);
    // Holds the place of the count, which TakeList overwrites once the number of entries is known.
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
    // Written low byte first, so a claimed count of 1000 (0x3E8) becomes E8 03 00 00. This has to
    // happen before Detach, while the list still owns the data.
    for (int i = 0; i < 4; ++i) data[i] = static_cast<BYTE>(claimedCount >> (8 * i));
    const DWORD used = list.GetPos();
    HGLOBAL block = list.Detach();
    return exact ? GlobalReAlloc(block, used, 0) : block;
  }
  CGlobalBuffer list;
  // Entries appended through AddEntry; a test may claim another number when it calls TakeList.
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
  // The second entry's font file goes normally, and this fault makes deleting its TrueType file
  // fail, so each entry fails at a different step.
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
  // A second entry that stops inside its face name, with no terminator before the block ends.
  ASSERT_TRUE(list.AppendDword(2) && list.AppendString("cut face name without its end", false));
  // Of the 1000 entries claimed, the complete one is removed and counted.
  EXPECT_EQ(RemoveTemporaryFonts(TakeList(1000, true)), 1);
  EXPECT_FALSE(Exists("C:\\Windows\\Temp\\~VQ0002.tmp"));
}

TEST_F(TemporaryFontsTest, APathTooLongForAPathBufferIsNotCut) {
  const std::string longPath = "C:\\Windows\\Temp\\" + std::string(260, 'x');
  // The directory part has 16 characters, so this path has 259, the most a MAX_PATH buffer holds
  // beside its terminator. It is what the 276-character path would become if cut to fit.
  PutFile("C:\\Windows\\Temp\\" + std::string(243, 'x'), "would be the cut path");
  AddEntry(1, "", longPath.c_str());
  EXPECT_EQ(RemoveTemporaryFonts(TakeList(count)), 0);
  EXPECT_TRUE(Exists("C:\\Windows\\Temp\\" + std::string(243, 'x')));
}

}  // namespace

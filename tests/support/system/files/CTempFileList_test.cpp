/*
 * Checks the registry list of temporary files, in which each value is named after a file's path
 * and holds a DWORD made of a number and flags. The fixture fills the list through
 * CTempFileList::Add and plants one foreign value beside the entries. The tests then remove
 * entries one by one, all together or through CleanupTempFiles. They look at both registry and
 * disk, because an entry can go while its file stays.
 */
#include "support/system/files/CTempFileList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/kernel/files/faults.h"
#include "platform/registry/registry.h"
#include "tests/support/registry_fixture.h"

namespace {

using vqxtest::RegistryTest;
using vqxtest::T;
using Names = std::vector<std::string>;

const char kTempFiles[] = "Software\\Quillmark Software\\Vellumpage\\TempFiles";

class TempFileListTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    // keep.tmp is listed without the delete bit; gone.tmp and locked.tmp
    // (read-only) with it; missing.tmp is listed but already gone.
    CTempFileList list;
    for (const char* name : {"keep", "gone", "locked", "missing"}) {
      const std::string path = std::string("C:\\Temp\\") + name + ".tmp";
      if (std::string(name) != "missing") PutFile(path, name);
      // The two flags are opposites here: keep.tmp gets only the first, the others only the
      // second, which marks a file for deletion. The number is wider than 16 bits on purpose.
      EXPECT_TRUE(list.Add(T(path).c_str(), 0x12345, name == std::string("keep"), name != std::string("keep")));
    }
    MakeReadOnly("C:\\Temp\\locked.tmp");
    // A string among the DWORD entries stands for a value the list did not write; bulk operations
    // have to pass over it.
    PutString(HKEY_CURRENT_USER, kTempFiles, "C:\\Temp\\text.tmp", "not a number");
    PutFile("C:\\Temp\\text.tmp", "text");
  }
};

TEST_F(TempFileListTest, EntriesHoldTheNumberAndTheFlags) {
  std::string bytes;
  ASSERT_TRUE(HasValue(HKEY_CURRENT_USER, kTempFiles, "C:\\Temp\\keep.tmp", nullptr, &bytes));
  // Only the low 16 bits of the number survive: 0x12345 is stored as 0x2345, with the flag added
  // to it.
  EXPECT_EQ(*reinterpret_cast<const DWORD*>(bytes.data()), (0x2345u | CTempFileList::kTempFileFlag));
  ASSERT_TRUE(HasValue(HKEY_CURRENT_USER, kTempFiles, "C:\\Temp\\gone.tmp", nullptr, &bytes));
  EXPECT_EQ(*reinterpret_cast<const DWORD*>(bytes.data()), 0x2345u | CTempFileList::kTempFileDelete);
  CTempFileList list;
  EXPECT_EQ(list.CountExisting(), 3) << "missing.tmp is gone, text.tmp is no entry of the list";
}

TEST_F(TempFileListTest, RemovingAllWithoutDeletingLeavesTheFiles) {
  CTempFileList list;
  // All four entries go, including the one whose file is missing, while the foreign string value
  // stays.
  list.RemoveAll(false);
  EXPECT_EQ(ValueNames(HKEY_CURRENT_USER, kTempFiles), Names{"C:\\Temp\\text.tmp"});
  for (const char* name : {"keep", "gone", "locked"}) EXPECT_TRUE(Exists(std::string("C:\\Temp\\") + name + ".tmp"));
}

TEST_F(TempFileListTest, CleanupDeletesExactlyTheMarkedFiles) {
  CleanupTempFiles();
  EXPECT_TRUE(Exists("C:\\Temp\\keep.tmp"));
  EXPECT_FALSE(Exists("C:\\Temp\\gone.tmp"));
  EXPECT_FALSE(Exists("C:\\Temp\\locked.tmp")) << "read-only or not";
  EXPECT_TRUE(Exists("C:\\Temp\\text.tmp"));
  // keep.tmp loses its entry although its file stays, and so does missing.tmp, whose file was gone
  // already.
  EXPECT_EQ(ValueNames(HKEY_CURRENT_USER, kTempFiles), Names{"C:\\Temp\\text.tmp"});
  EXPECT_TRUE(TakeBoxes().empty()) << "quietly";
}

TEST_F(TempFileListTest, AFileThatCannotBeDeletedStaysListed) {
  platform::InjectFault({platform::FaultOp::Delete, u"gone.tmp", 0, ERROR_SHARING_VIOLATION});
  CleanupTempFiles();
  EXPECT_TRUE(Exists("C:\\Temp\\gone.tmp"));
  // A failed deletion holds back only its own entry; the others are still dealt with in the same
  // run.
  EXPECT_EQ(ValueNames(HKEY_CURRENT_USER, kTempFiles), (Names{"C:\\Temp\\gone.tmp", "C:\\Temp\\text.tmp"}));
  platform::ClearFaults();
  CleanupTempFiles();
  EXPECT_FALSE(Exists("C:\\Temp\\gone.tmp")) << "the next clean-up tries again";
}

TEST_F(TempFileListTest, RemoveTakesOneEntry) {
  CTempFileList list;
  // The result is the number of entries removed. A file is deleted only if its entry carries the
  // delete mark and the caller asks for it too; the next calls try each condition alone and then
  // both.
  EXPECT_EQ(list.Remove(TEXT("C:\\Temp\\other.tmp"), true), 0) << "not listed";
  EXPECT_EQ(list.Remove(TEXT("C:\\Temp\\keep.tmp"), true), 1);
  EXPECT_TRUE(Exists("C:\\Temp\\keep.tmp")) << "not marked for deletion";
  EXPECT_EQ(list.Remove(TEXT("C:\\Temp\\gone.tmp"), false), 1);
  EXPECT_TRUE(Exists("C:\\Temp\\gone.tmp")) << "not asked to delete";
  EXPECT_EQ(list.Remove(TEXT("C:\\Temp\\locked.tmp"), true), 1);
  EXPECT_FALSE(Exists("C:\\Temp\\locked.tmp"));
  EXPECT_EQ(list.Remove(TEXT("C:\\Temp\\text.tmp"), true), 1) << "an entry of another type just goes";
  EXPECT_TRUE(Exists("C:\\Temp\\text.tmp"));
  // missing.tmp is the one entry that was never passed to Remove.
  EXPECT_EQ(ValueNames(HKEY_CURRENT_USER, kTempFiles), Names{"C:\\Temp\\missing.tmp"});
}

}  // namespace

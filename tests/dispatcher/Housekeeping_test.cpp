// The housekeeping of a full start: the pending file operations of an
// installation, with the paths they are given checked, and the collection
// of leftover jobs.
#include "dispatcher/Housekeeping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/files.h"
#include "platform/kernel/files/faults.h"
#include "platform/kernel/handles.h"
#include "platform/registry/registry.h"
#include "platform/user/messagebox.h"
#include "support/system/files/CTempFileList.h"
#include "support/system/settings/CRegistryKey.h"
#include "support/system/settings/SettingsStore.h"
#include "tests/dispatcher/dispatcher_fixture.h"

namespace {

class HousekeepingTest : public vqxtest::DispatcherMachineTest {
 protected:
  // Writes the file's own path into it as its contents, so a test can tell a moved file from the
  // one it replaced. A failed ASSERT in this helper ends only the helper, not the test that called
  // it.
  void MakeFile(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, path.c_str(), static_cast<DWORD>(path.size()), &written, nullptr));
    CloseHandle(file);
  }
  // Each pair is one registry value, name first. For "Delete" the name picks the kind of deletion
  // and the data is the path; for "Rename" the name is the source path and the data the
  // destination.
  void SetList(const char* subKey, const std::vector<std::pair<std::string, std::string>>& values) {
    CRegistryKey key;
    ASSERT_TRUE(key.Create(HKEY_LOCAL_MACHINE, "%s\\%s", kProductKeyPath, subKey));
    for (const auto& [name, data] : values) ASSERT_TRUE(key.SetString(name.c_str(), data.c_str()));
  }
  // The value names left in the list; none when the key is gone.
  std::vector<std::string> ListLeft(const char* subKey, bool* keyExists) {
    std::vector<std::string> names;
    CRegistryKey key;
    *keyExists = key.Open(HKEY_LOCAL_MACHINE, "%s\\%s", kProductKeyPath, subKey) != 0;
    for (LPCSTR name = key.GetFirstStringValue(); name; name = key.GetNextStringValue()) names.emplace_back(name);
    return names;
  }
};

TEST(HousekeepingPaths, OnlyPathsBelowARootAreTaken) {
  // A root by itself is refused in each form: "C:\" is a drive's, "\\server\share\" a share's.
  // "C:folder" is refused too, as it depends on the drive's current folder.
  const struct {
    const char* path;
    bool taken;
  } cases[] = {
      {"C:\\Program Files\\Vellumpage", true},
      {"c:\\x\\", true},
      {"\\\\server\\share\\folder", true},
      {"C:\\", false},
      {"C:", false},
      {"C:folder", false},
      {"\\", false},
      {"", false},
      {"folder\\file", false},
      {"\\\\server\\share", false},
      {"\\\\server\\share\\", false},
      {"\\\\\\share\\x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPathBelowRoot(c.path), c.taken) << c.path;
  EXPECT_FALSE(IsPathBelowRoot(nullptr));
}

TEST_F(HousekeepingTest, PendingDeletionsKeepOnlyWhatFailed) {
  ASSERT_TRUE(CreateDirectoryA("C:\\Old", nullptr));
  ASSERT_TRUE(CreateDirectoryA("C:\\Old\\Sub", nullptr));
  MakeFile("C:\\Old\\Sub\\a.dll");
  ASSERT_TRUE(CreateDirectoryA("C:\\Full", nullptr));
  MakeFile("C:\\Full\\keep.txt");
  ASSERT_TRUE(CreateDirectoryA("C:\\Stuck", nullptr));
  MakeFile("C:\\Stuck\\locked.dll");
  MakeFile("C:\\old.ini");
  // Windows does not delete a read-only file as it stands; the check after the run shows that the
  // attribute does not save this one.
  ASSERT_TRUE(SetFileAttributesA("C:\\old.ini", FILE_ATTRIBUTE_READONLY));
  // The injected fault makes the deletion of this one file fail, so its folder cannot go and
  // "DirStuck" stays listed.
  platform::InjectFault({platform::FaultOp::Delete, u"C:\\Stuck\\locked.dll", 0, ERROR_ACCESS_DENIED});
  SetList("Delete", {{"Dir1", "C:\\Old\\"},
                     {"IfEmptyDir1", "C:\\Full\\"},
                     {"DirStuck", "C:\\Stuck"},
                     {"File1", "C:\\old.ini"},
                     {"DirRoot", "C:\\"},
                     {"File2", "relative.txt"}});

  RunPendingFileOperations();
  EXPECT_EQ(GetFileAttributesA("C:\\Old"), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesA("C:\\Full\\keep.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA("C:\\old.ini"), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesA("C:\\Stuck\\locked.dll"), INVALID_FILE_ATTRIBUTES);
  // The root and the relative path are dropped without touching anything.
  EXPECT_NE(GetFileAttributesA("C:\\Full"), INVALID_FILE_ATTRIBUTES);
  bool exists = false;
  // Of the six values only one is left. "IfEmptyDir1" is dropped although C:\Full stays, since a
  // folder that is not empty counts as dealt with and not as a failure.
  EXPECT_EQ(ListLeft("Delete", &exists), std::vector<std::string>{"DirStuck"});
  EXPECT_TRUE(exists);

  // Once the folder can go, the value and then the empty key go with it.
  platform::ClearFaults();
  RunPendingFileOperations();
  EXPECT_EQ(GetFileAttributesA("C:\\Stuck"), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(ListLeft("Delete", &exists).empty());
  EXPECT_FALSE(exists);
}

TEST_F(HousekeepingTest, PendingRenamesReplaceTheDestinationOrStayListed) {
  MakeFile("C:\\new.dll");
  MakeFile("C:\\installed.dll");
  MakeFile("C:\\busy.new");
  MakeFile("C:\\busy.dll");
  platform::InjectFault({platform::FaultOp::Move, u"C:\\busy.new", 0, ERROR_SHARING_VIOLATION});
  // Three outcomes are set up: a move over an existing file, a source that does not exist, and a
  // move that fails with a sharing violation.
  SetList(
      "Rename",
      {{"C:\\new.dll", "C:\\installed.dll"}, {"C:\\missing.dll", "C:\\other.dll"}, {"C:\\busy.new", "C:\\busy.dll"}});

  RunPendingFileOperations();
  EXPECT_EQ(GetFileAttributesA("C:\\new.dll"), INVALID_FILE_ATTRIBUTES);
  HANDLE moved = CreateFileA("C:\\installed.dll", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(moved, INVALID_HANDLE_VALUE);
  char text[32] = {};
  DWORD read = 0;
  EXPECT_TRUE(ReadFile(moved, text, sizeof text - 1, &read, nullptr));
  CloseHandle(moved);
  // The contents are the source's path, so this is the new file under the installed name.
  EXPECT_STREQ(text, "C:\\new.dll");
  // A move that failed left the installed file where it was and stays listed.
  EXPECT_NE(GetFileAttributesA("C:\\busy.dll"), INVALID_FILE_ATTRIBUTES);
  bool exists = false;
  // The entry for C:\missing.dll is dropped as well, since without a source there is nothing left
  // to retry.
  EXPECT_EQ(ListLeft("Rename", &exists), std::vector<std::string>{"C:\\busy.new"});
}

TEST_F(HousekeepingTest, LeftoverJobsComeInTheirDocumentOrder) {
  const std::string c = MakeJobFile("c.vqx"), a = MakeJobFile("a.vqx"), b = MakeJobFile("b.vqx");
  {
    // The inner scope closes the list before CollectLeftoverJobs works on it.
    CTempFileList list;
    ASSERT_TRUE(list.SetDword(c.c_str(), 0x20003));
    ASSERT_TRUE(list.SetDword(a.c_str(), 0x10001));
    ASSERT_TRUE(list.SetDword(b.c_str(), 0x20002));
    ASSERT_TRUE(list.SetDword((jobsFolder_ + "\\gone.vqx").c_str(), 0x00004));
  }
  const std::vector<LeftoverEntry> entries = CollectLeftoverJobs();
  // Entered as c, a, b, the jobs come back by rising flags: 0x10001, 0x20002, 0x20003. The fourth
  // entry is left out because its file does not exist.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].Path, a);
  EXPECT_EQ(entries[0].Flags, 0x10001u);
  EXPECT_EQ(entries[1].Path, b);
  EXPECT_EQ(entries[2].Path, c);
  EXPECT_EQ(platform::MessageBoxLog().size(), 1u);
  CTempFileList list;
  EXPECT_EQ(list.GetValueCount(), 0u);
  EXPECT_TRUE(FileExists(a) && FileExists(b) && FileExists(c));
}

TEST_F(HousekeepingTest, DecliningLeftoverJobsDeletesOnlyTheTemporaryOnes) {
  const std::string kept = MakeJobFile("kept.vqx"), temporary = MakeJobFile("temporary.vqx");
  {
    CTempFileList list;
    ASSERT_TRUE(list.SetDword(kept.c_str(), 0x10001));
    ASSERT_TRUE(list.SetDword(temporary.c_str(), 0x20002));
  }
  // The answer has to be scripted before the call that shows the box.
  platform::ScriptMessageBoxAnswers({IDNO});
  EXPECT_TRUE(CollectLeftoverJobs().empty());
  // With the answer No, the file flagged 0x10001 stays and the one flagged 0x20002 is deleted;
  // both leave the list, so they are not offered again.
  EXPECT_TRUE(FileExists(kept));
  EXPECT_FALSE(FileExists(temporary));
  CTempFileList list;
  EXPECT_EQ(list.GetValueCount(), 0u);

  // An empty list asks nothing.
  platform::ClearMessageBoxLog();
  EXPECT_TRUE(CollectLeftoverJobs().empty());
  // The log was cleared just before, so an entry here could come only from the second call.
  EXPECT_TRUE(platform::MessageBoxLog().empty());
}

}  // namespace

// Hives: saving a key tree to a file, loading it under HKEY_USERS or
// HKEY_LOCAL_MACHINE, writing it back on unload and flush, and refusing
// broken hive files.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "tests/common/machine_fixture.h"
#include "tests/platform/registry/registry_test_util.h"

namespace vqxtest {
namespace {

// Exercises saving, loading, flushing and unloading hives, which are SQLite files here.
// SaveSampleHive builds a small tree under SOFTWARE\Sample and saves it; the tests load that file
// under a name of their choice and read it through ordinary registry calls. Changes made in a
// loaded hive are checked by loading the file, or a copy of it, again. Tamper edits a saved file
// with SQL before it is loaded, to show that a damaged hive is refused. A hive can be unloaded
// only after the handles into it are closed.
class RegistryHiveTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // RegSaveKeyW does not make missing folders but fails with ERROR_PATH_NOT_FOUND, so the folder
    // has to be there before the first save.
    mkdir(HostPath("C:\\Hives").c_str(), 0755);
  }

  // A hive file with a value, a subkey with a string and a class.
  void SaveSampleHive(const char16_t* file) {
    // The source tree stays in the registry after the save, and the target file must not exist
    // yet. A failed ASSERT leaves only this helper; the calling test runs on.
    HKEY source = MakeKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Sample");
    PutDword(source, u"Count", 3);
    HKEY sub = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(source, u"Printers\\Vellum", 0, const_cast<LPWSTR>(u"Class"), 0,
                                             KEY_ALL_ACCESS, nullptr, &sub, nullptr));
    PutText(sub, u"Name", u"Vellum PDF");
    RegCloseKey(sub);
    // The file holds the tree from Sample downwards without that name: once loaded, Count sits
    // directly under the name given to RegLoadKeyW.
    ASSERT_EQ(ERROR_SUCCESS, RegSaveKeyW(source, file, nullptr));
    RegCloseKey(source);
  }

  // Runs SQL on a hive file, to break it.
  void Tamper(const std::string& windowsPath, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(HostPath(windowsPath).c_str(), &db));
    // EXPECT and not ASSERT, so that the database is closed even when the statement fails.
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql, nullptr, nullptr, nullptr)) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
};

TEST_F(RegistryHiveTest, LoadedHiveShowsTheSavedTreeAndUnloadWritesChangesBack) {
  SaveSampleHive(u"C:\\Hives\\ntuser.dat");
  ASSERT_EQ(ERROR_SUCCESS, RegLoadKeyW(HKEY_USERS, u"S-1-5-21-7", u"C:\\Hives\\ntuser.dat"));
  HKEY printer = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_USERS, u"S-1-5-21-7\\printers\\VELLUM", 0, KEY_ALL_ACCESS, &printer));
  WCHAR text[32];
  DWORD size = sizeof text;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(printer, u"Name", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size));
  EXPECT_EQ(std::u16string(u"Vellum PDF"), std::u16string(text));
  // Written only into the loaded hive. The test finds it again after unloading and reloading,
  // which shows that the unload wrote it to the file.
  PutDword(printer, u"Added", 9);
  WCHAR cls[16];
  DWORD classLength = 16;
  HKEY printers = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_USERS, u"S-1-5-21-7\\Printers", 0, KEY_READ, &printers));
  WCHAR name[16];
  DWORD nameLength = 16;
  // The class belongs to the enumerated subkey Vellum, so this also checks that classes survive
  // the save and load.
  ASSERT_EQ(ERROR_SUCCESS, RegEnumKeyExW(printers, 0, name, &nameLength, nullptr, cls, &classLength, nullptr));
  EXPECT_EQ(std::u16string(u"Class"), std::u16string(cls));
  RegCloseKey(printers);

  // Not while a handle into the hive is open.
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegUnLoadKeyW(HKEY_USERS, u"S-1-5-21-7"));
  RegCloseKey(printer);
  ASSERT_EQ(ERROR_SUCCESS, RegUnLoadKeyW(HKEY_USERS, u"s-1-5-21-7"));
  HKEY gone = nullptr;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_USERS, u"S-1-5-21-7", 0, KEY_READ, &gone));

  // Another root, another name and another spelling of the file path: the values read below can
  // come only from the file.
  ASSERT_EQ(ERROR_SUCCESS, RegLoadKeyA(HKEY_LOCAL_MACHINE, "Again", "C:\\Hives\\NTUSER.DAT"));
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Again\\Printers\\Vellum", 0, KEY_READ, &printer));
  EXPECT_EQ(9u, ReadDword(printer, u"Added"));
  RegCloseKey(printer);
  HKEY again = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Again", 0, KEY_READ, &again));
  EXPECT_EQ(3u, ReadDword(again, u"Count"));
  RegCloseKey(again);
  EXPECT_EQ(ERROR_SUCCESS, RegUnLoadKeyW(HKEY_LOCAL_MACHINE, u"Again"));
}

TEST_F(RegistryHiveTest, FlushWritesALoadedHiveBackToItsFile) {
  SaveSampleHive(u"C:\\Hives\\a.dat");
  ASSERT_EQ(ERROR_SUCCESS, RegLoadKeyW(HKEY_USERS, u"A", u"C:\\Hives\\a.dat"));
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_USERS, u"A", 0, KEY_ALL_ACCESS, &key));
  PutDword(key, u"Flushed", 5);
  ASSERT_EQ(ERROR_SUCCESS, RegFlushKey(key));
  RegCloseKey(key);
  // A copy of the file shows the change while the hive stays loaded.
  {
    // The copy is needed because a hive file that is loaded cannot be loaded a second time. The
    // inner block closes both streams, so the copy is completely written before it is loaded.
    std::ifstream in(HostPath("C:\\Hives\\a.dat"), std::ios::binary);
    std::ofstream out(HostPath("C:\\Hives\\copy.dat"), std::ios::binary);
    out << in.rdbuf();
  }
  ASSERT_EQ(ERROR_SUCCESS, RegLoadKeyW(HKEY_USERS, u"Copy", u"C:\\Hives\\copy.dat"));
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_USERS, u"Copy", 0, KEY_READ, &key));
  EXPECT_EQ(5u, ReadDword(key, u"Flushed"));
  RegCloseKey(key);
}

TEST_F(RegistryHiveTest, LoadAndSaveErrors) {
  SaveSampleHive(u"C:\\Hives\\b.dat");
  HKEY source = MakeKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Sample");
  EXPECT_EQ(ERROR_ALREADY_EXISTS, RegSaveKeyW(source, u"C:\\Hives\\b.dat", nullptr));
  EXPECT_EQ(ERROR_PATH_NOT_FOUND, RegSaveKeyW(source, u"C:\\NoFolder\\b.dat", nullptr));
  RegCloseKey(source);

  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegLoadKeyW(HKEY_USERS, u"X", u"C:\\Hives\\missing.dat"));
  // Hives go only directly below HKEY_USERS or HKEY_LOCAL_MACHINE: HKEY_CURRENT_USER is refused as
  // a root, and the next line refuses a name with two parts.
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegLoadKeyW(HKEY_CURRENT_USER, u"X", u"C:\\Hives\\b.dat"));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegLoadKeyW(HKEY_USERS, u"X\\Y", u"C:\\Hives\\b.dat"));
  // The name clashes with the existing .DEFAULT key, as names are compared without case.
  EXPECT_EQ(ERROR_ALREADY_EXISTS, RegLoadKeyW(HKEY_USERS, u".default", u"C:\\Hives\\b.dat"));
  ASSERT_EQ(ERROR_SUCCESS, RegLoadKeyW(HKEY_USERS, u"B", u"C:\\Hives\\b.dat"));
  // The file is recognised as the one already loaded as B although its path is spelled in another
  // case.
  EXPECT_EQ(ERROR_SHARING_VIOLATION, RegLoadKeyW(HKEY_USERS, u"B2", u"c:\\hives\\B.DAT"));
  // A hive's root cannot be deleted, only unloaded.
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyW(HKEY_USERS, u"B"));

  // The key .DEFAULT exists but was not put there by RegLoadKeyW, so the error differs from that
  // for a name that is not there at all.
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegUnLoadKeyW(HKEY_USERS, u".DEFAULT"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegUnLoadKeyW(HKEY_USERS, u"NotLoaded"));
  EXPECT_EQ(ERROR_SUCCESS, RegUnLoadKeyW(HKEY_USERS, u"B"));

  std::ofstream(HostPath("C:\\Hives\\text.dat")) << "not a hive";
  EXPECT_EQ(ERROR_REGISTRY_CORRUPT, RegLoadKeyW(HKEY_USERS, u"T", u"C:\\Hives\\text.dat"));
}

TEST_F(RegistryHiveTest, BrokenHiveFilesAreRefusedWhole) {
  // Each statement breaks one rule a hive has to keep: a single root with the other keys reachable
  // from it, names that are unique without case, made of whole characters and free of backslashes,
  // one value per name, a valid type and the expected application id. A new check in the loader
  // deserves an entry here.
  const char* const breaks[] = {
      "UPDATE keys SET parent = id WHERE parent <> 0",   // a loop: keys cut off from the root
      "UPDATE keys SET parent = 999 WHERE name <> x''",  // a parent that does not exist
      "INSERT INTO keys VALUES(500, 0, x'', x'', 0)",    // two roots
      // "PRINTERS" beside "Printers"
      "INSERT INTO keys VALUES(501, 1, x'5000520049004E005400450052005300', x'', 0)",
      "UPDATE keys SET name = x'41005C004200' WHERE parent = 1",           // "A\B" as one name
      "UPDATE vals SET name = x'410042' ",                                 // half a character
      "INSERT INTO vals SELECT key, ord + 1, name, type, data FROM vals",  // a value twice
      "UPDATE vals SET type = -1",
      "PRAGMA application_id = 7",
  };
  int n = 0;
  for (const char* sql : breaks) {
    SCOPED_TRACE(sql);
    // A fresh name for each case, from brokena.dat to brokeni.dat, because RegSaveKeyW refuses a
    // file that already exists.
    const std::u16string file = u"C:\\Hives\\broken" + std::u16string(1, static_cast<char16_t>(u'a' + n++)) + u".dat";
    // Left by the case before, or not there.
    (void)RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Sample\\Printers\\Vellum");
    (void)RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Sample\\Printers");
    (void)RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Sample");
    SaveSampleHive(file.c_str());
    // Narrowing character by character works because the path is plain ASCII.
    Tamper(std::string(file.begin(), file.end()), sql);
    EXPECT_EQ(ERROR_REGISTRY_CORRUPT, RegLoadKeyW(HKEY_USERS, u"Broken", file.c_str()));
    HKEY key = nullptr;
    // The refused load leaves no key behind, not even an empty one, so the name is free again for
    // the next case.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_USERS, u"Broken", 0, KEY_READ, &key));
  }
}

}  // namespace
}  // namespace vqxtest

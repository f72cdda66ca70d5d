// The product's folders: the driver folders by Windows generation, the
// user's jobs, auto-save and data folders with their defaults, and the
// uninstaller's Delete list.
#include <gtest/gtest.h>

#include <string>

#include "platform/base/codepage.h"
#include "platform/base/tstring.h"
#include "platform/kernel/paths.h"
#include "platform/registry/registry.h"
#include "support/base/ProductInfo.h"
#include "support/system/SystemInfo.h"
#include "support/system/SystemLocations.h"
#include "support/system/VersionInfo.h"
#include "support/system/files/CDriverDirectoryScope.h"
#include "support/system/files/DriverPaths.h"
#include "support/system/files/ProductFolders.h"
#include "support/system/files/UserFolders.h"
#include "support/system/settings/CUserSettingsKey.h"
#include "tests/support/registry_fixture.h"

namespace vqxtest {
namespace {

constexpr char kProductKey[] = "Software\\Quillmark Software\\Vellumpage";
constexpr char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

class ProductFoldersTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    SelectInstalledFileNames(MutableProductInfo());
    lstrcpy(MutableProductInfo().ProductFolder, TEXT("Vellumpage"));
  }
  // The jobs folder, the auto-save folder and their lengths, as read.
  static std::string Jobs(HKEY root = HKEY_CURRENT_USER) {
    TCHAR out[MAX_PATH];
    const int length = GetJobsDirOf(root, out);
    EXPECT_EQ(length, lstrlen(out));
    return Utf8(out);
  }
  static std::string AutoSave(HKEY root = HKEY_CURRENT_USER, LPCTSTR printer = nullptr) {
    TCHAR out[MAX_PATH];
    const int length = GetAutoSaveDirOf(root, printer, out);
    EXPECT_EQ(length, lstrlen(out));
    return Utf8(out);
  }
};

TEST_F(ProductFoldersTest, TheDriverFolderHasTheVersionFolderOfItsWindows) {
  const std::string version = Utf8(GetDriverVersionFolderText());
  ASSERT_FALSE(version.empty());
  const std::string nt = "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86";
  const struct {
    const char* profile;
    std::string local, server;
  } rows[] = {
      {"winxp", nt + "\\" + version + "\\vqx1.ini", "\\\\srv\\print$\\w32x86\\" + version + "\\vqx1.ini"},
      {"nt4", nt + "\\2\\vqx1.ini", "\\\\srv\\print$\\w32x86\\2\\vqx1.ini"},
      {"win98", "C:\\Windows\\System\\spool\\drivers\\win40\\vqx1.ini", "\\\\srv\\print$\\win40\\0\\vqx1.ini"},
  };
  for (const auto& row : rows) {
    UseWindows(row.profile);
    SelectInstalledFileNames(MutableProductInfo());
    TCHAR path[MAX_PATH];
    EXPECT_EQ(GetDriverPath(TEXT("vqx1.ini"), path), static_cast<int>(row.local.size()));
    EXPECT_EQ(_tcsicmp(path, T(row.local).c_str()), 0) << row.profile << ": " << Utf8(path);
    EXPECT_EQ(GetServerDriverPath(TEXT("srv"), TEXT("vqx1.ini"), path), static_cast<int>(row.server.size()));
    EXPECT_EQ(Utf8(path), row.server) << row.profile;
  }

  UseWindows("winxp");
  SelectInstalledFileNames(MutableProductInfo());
  TCHAR path[MAX_PATH];
  EXPECT_GT(GetDriverPath(nullptr, path), 0);
  EXPECT_EQ(_tcsicmp(path, T(nt + "\\" + version).c_str()), 0) << "the folder alone";
  EXPECT_GT(GetEnvironmentDriverPath(TEXT("a.dll"), path), 0);
  EXPECT_EQ(_tcsicmp(path, T(nt + "\\a.dll").c_str()), 0) << Utf8(path);
  EXPECT_GT(GetWin9xDriverPath(TEXT("a.drv"), path), 0);
  EXPECT_EQ(_tcsicmp(path, TEXT("C:\\WINDOWS\\system32\\spool\\drivers\\win40\\0\\a.drv")), 0) << Utf8(path);
  EXPECT_EQ(GetDriverPath(T(std::string(300, 'x')).c_str(), path), 0) << "never cut";
  EXPECT_EQ(path[0], 0);
}

TEST_F(ProductFoldersTest, TheDriverDirectoryScopeChangesTheCurrentDirectoryForItsLifetime) {
  TCHAR driver[MAX_PATH];
  ASSERT_GT(GetDriverPath(nullptr, driver), 0);
  PutFolder(Utf8(driver));
  TCHAR before[MAX_PATH], during[MAX_PATH], after[MAX_PATH];
  ASSERT_GT(GetCurrentDirectory(MAX_PATH, before), 0u);
  {
    CDriverDirectoryScope scope;
    ASSERT_GT(GetCurrentDirectory(MAX_PATH, during), 0u);
  }
  ASSERT_GT(GetCurrentDirectory(MAX_PATH, after), 0u);
  EXPECT_EQ(_tcsicmp(during, driver), 0) << Utf8(during);
  EXPECT_EQ(_tcscmp(after, before), 0);
}

TEST_F(ProductFoldersTest, TheDispatchersVersionIsThatOfTheInstalledProgram) {
  EXPECT_EQ(GetDispatcherVersion(), 0u) << "not installed";
  TCHAR path[MAX_PATH];
  ASSERT_GT(GetDriverPath(ProductInfo.DispatcherProgram, path), 0);
  PutFile(Utf8(path), ModuleBytes("vqx_startup_module_51.so"));
  EXPECT_EQ(GetDispatcherVersion(), 0x00050001u);
}

TEST_F(ProductFoldersTest, TheJobsFolderComesFromTheUserThenTheMachineThenPersonal) {
  PutString(HKEY_CURRENT_USER, kShellFolders, "Personal", "C:\\Users\\Me\\Documents");
  EXPECT_EQ(Jobs(), "C:\\Users\\Me\\Documents\\Vellumpage");
  EXPECT_TRUE(Exists("C:\\Users\\Me\\Documents\\Vellumpage")) << "created on first use";

  PutString(HKEY_LOCAL_MACHINE, kProductKey, "JobsDir", "C:\\Machine Jobs");
  EXPECT_EQ(Jobs(), "C:\\Machine Jobs");
  PutString(HKEY_CURRENT_USER, kProductKey, "JobsDir", "C:\\My Jobs");
  EXPECT_EQ(Jobs(), "C:\\My Jobs");
  EXPECT_TRUE(Exists("C:\\My Jobs"));

  // A value of another type means no jobs folder, not the default.
  PutDword(HKEY_CURRENT_USER, kProductKey, "JobsDir", 1);
  PutDword(HKEY_LOCAL_MACHINE, kProductKey, "JobsDir", 1);
  EXPECT_EQ(Jobs(), "");
}

TEST_F(ProductFoldersTest, AnAutoSaveFolderSetEmptyStaysEmpty) {
  PutString(HKEY_CURRENT_USER, kProductKey, "JobsDir", "C:\\Jobs");
  EXPECT_EQ(AutoSave(), "C:\\Jobs\\AutoSave") << "absent: the default below the jobs folder";
  EXPECT_TRUE(Exists("C:\\Jobs\\AutoSave"));
  PutString(HKEY_CURRENT_USER, kProductKey, "AutoSaveDir", "");
  EXPECT_EQ(AutoSave(), "");
  PutString(HKEY_CURRENT_USER, kProductKey, "AutoSaveDir", "C:\\Saved");
  EXPECT_EQ(AutoSave(), "C:\\Saved");
  EXPECT_TRUE(Exists("C:\\Saved"));

  // Without a jobs folder there is no default.
  PutDword(HKEY_CURRENT_USER, kProductKey, "JobsDir", 1);
  EXPECT_EQ(AutoSave(HKEY_CURRENT_USER, TEXT("Office Laser")), "") << "no per-printer key";
}

TEST_F(ProductFoldersTest, APrintersAutoSaveFolderIsReadUnderTheGivenRoot) {
  PutString(HKEY_CURRENT_USER, std::string(kProductKey) + "\\Zezerorizazs\\Office Laser", "AutoSaveDir",
            "C:\\Current User");
  // Another root, as a user's hive loaded elsewhere would be.
  PutString(HKEY_CURRENT_USER, std::string("Other\\") + kProductKey + "\\Zezerorizazs\\Office Laser", "AutoSaveDir",
            "C:\\Other User");
  HKEY other = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Other", 0, KEY_READ, &other), ERROR_SUCCESS);
  EXPECT_EQ(AutoSave(other, TEXT("Office Laser")), "C:\\Other User");
  EXPECT_EQ(AutoSave(HKEY_CURRENT_USER, TEXT("Office Laser")), "C:\\Current User");
  RegCloseKey(other);
}

TEST_F(ProductFoldersTest, SettingAFolderCreatesItAndNoFolderBringsBackTheDefault) {
  PutString(HKEY_CURRENT_USER, kShellFolders, "Personal", "C:\\Docs");
  EXPECT_TRUE(SetJobsDir(TEXT("C:\\New\\Jobs")));
  EXPECT_TRUE(SetAutoSaveDir(TEXT("")));
  EXPECT_TRUE(Exists("C:\\New\\Jobs"));
  EXPECT_EQ(StringOf(HKEY_CURRENT_USER, kProductKey, "JobsDir"), "C:\\New\\Jobs");
  EXPECT_EQ(AutoSave(), "");
  EXPECT_TRUE(SetJobsDir(nullptr));
  EXPECT_TRUE(SetAutoSaveDir(nullptr));
  EXPECT_FALSE(HasValue(HKEY_CURRENT_USER, kProductKey, "JobsDir"));
  EXPECT_EQ(Jobs(), "C:\\Docs\\Vellumpage");
  EXPECT_EQ(AutoSave(), "C:\\Docs\\Vellumpage\\AutoSave");
}

TEST_F(ProductFoldersTest, TheDataFolderAndTheUsersFolderExistOnlyWhenSet) {
  TCHAR out[MAX_PATH];
  EXPECT_EQ(GetDataDir(out), 0);
  EXPECT_EQ(GetDataDirWith(TEXT("Fonts"), out), 0);
  PutString(HKEY_CURRENT_USER, kProductKey, "DataDir", "C:\\Data");
  EXPECT_EQ(GetDataDir(out), 7);
  EXPECT_EQ(GetDataDirWith(TEXT("Fonts"), out), 13);
  EXPECT_EQ(Utf8(out), "C:\\Data\\Fonts");
  CUserSettingsKey key(0);
  EXPECT_EQ(Utf8(key.GetDataDir()), "C:\\Data");
  PutString(HKEY_CURRENT_USER, kProductKey, "DataDir", "C:\\" + std::string(300, 'd'));
  EXPECT_EQ(GetDataDir(out), 0) << "a path too long is not cut";

  EXPECT_EQ(GetAppDirUserFolder(nullptr, out), 0) << "no AppDir";
  lstrcpy(MutableProductInfo().AppDir, TEXT("C:\\App"));
  EXPECT_EQ(GetAppDirUserFolder(nullptr, out), 0) << "no user folder";
  EXPECT_EQ(out[0], 0);
  TCHAR user[kUserNameSize];
  ASSERT_GT(GetUserNameText(user), 0);
  const std::string folder = "C:\\App\\users\\" + Utf8(user);
  PutFolder(folder);
  EXPECT_EQ(GetAppDirUserFolder(nullptr, out), static_cast<int>(folder.size()));
  EXPECT_EQ(Utf8(out), folder);
  EXPECT_GT(GetAppDirUserFolder(TEXT("Jobs"), out), 0);
  EXPECT_EQ(Utf8(out), folder + "\\Jobs");
}

TEST_F(ProductFoldersTest, TheDeleteListKeepsOnePathOnceWhereverItIsNumbered) {
  const std::string list = std::string(kProductKey) + "\\Delete";
  EXPECT_TRUE(AddUninstallDeleteEntry(TEXT("C:\\Product\\Jobs"), kUninstallDeleteFolder));
  EXPECT_TRUE(AddUninstallDeleteEntry(TEXT("c:\\product\\JOBS"), kUninstallDeleteFolder));
  EXPECT_TRUE(AddUninstallDeleteEntry(TEXT("C:\\Product\\Jobs"), kUninstallDeleteFolderIfEmpty));
  EXPECT_TRUE(AddUninstallDeleteEntry(TEXT("C:\\Product\\vqx1.ini"), 7));
  EXPECT_EQ(ValueNames(HKEY_LOCAL_MACHINE, list), (std::vector<std::string>{"Dir1", "IfEmptyDir1", "File1"}));

  // A gap in the numbering: the path recorded after it is found.
  PutString(HKEY_LOCAL_MACHINE, list, "File3", "C:\\Product\\readme.txt");
  EXPECT_TRUE(AddUninstallDeleteEntry(TEXT("C:\\Product\\README.TXT"), kUninstallDeleteFile));
  EXPECT_FALSE(HasValue(HKEY_LOCAL_MACHINE, list, "File2"));
  EXPECT_TRUE(AddUninstallDeleteEntry(TEXT("C:\\Product\\other.txt"), kUninstallDeleteFile));
  EXPECT_EQ(StringOf(HKEY_LOCAL_MACHINE, list, "File2"), "C:\\Product\\other.txt") << "the first free name";

  // Every name of a kind taken: a new path is not recorded, a known one is.
  for (int n = 1; n <= kUninstallDeleteEntries; ++n)
    PutString(HKEY_LOCAL_MACHINE, list, ("Dir" + std::to_string(n)).c_str(), "C:\\D" + std::to_string(n));
  EXPECT_FALSE(AddUninstallDeleteEntry(TEXT("C:\\D100"), kUninstallDeleteFolder));
  EXPECT_TRUE(AddUninstallDeleteEntry(TEXT("C:\\D99"), kUninstallDeleteFolder));
  EXPECT_FALSE(HasValue(HKEY_LOCAL_MACHINE, list, "Dir100"));
}

}  // namespace
}  // namespace vqxtest

// The App Paths, Run and Uninstall entries, the user's folders and the
// machine-wide set-up; each written or removed as one transaction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell_folders.h"
#include "support/base/ProductInfo.h"
#include "support/startup/install/CVqInstallation.h"
#include "tests/support/startup/install/install_fixture.h"

namespace vqxtest {
namespace {

// Runs the installation steps against a test registry and reads back the keys, values and folders
// they leave. The entries are found again by the program named in their data, without regard to
// case, so foreign entries are placed beside the product's to show that they survive. Injected
// registry faults break some steps partway, after which the earlier state must be back in full.
// Such tests clear the faults before they read the result.
constexpr char kAppPaths[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths";
constexpr char kRun[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char kUninstall[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr char kDriverFolder[] = "C:\\Windows\\System32\\spool\\drivers\\w32x86\\3";

using InstallationEntriesTest = InstallTest;

// On NT one key names the dispatcher. On Windows 98 there are two keys, and both lead to
// vqxdis1a.exe.
TEST_F(InstallationEntriesTest, AppPathsOnceOnNtAndTwiceForTheEightBitDispatcher) {
  ASSERT_EQ(1, CVqInstallation::AddAppPaths());
  EXPECT_EQ(std::vector<std::string>{"vqxdis1.exe"}, SubKeyNames(HKEY_LOCAL_MACHINE, kAppPaths));
  const std::string key = std::string(kAppPaths) + "\\vqxdis1.exe";
  EXPECT_EQ(std::string(kDriverFolder) + "\\vqxdis1.exe", StringOf(HKEY_LOCAL_MACHINE, key, nullptr)) << "unquoted";
  EXPECT_EQ(kDriverFolder, StringOf(HKEY_LOCAL_MACHINE, key, "Path"));

  UseInstallWindows("win98");
  ASSERT_EQ(1, CVqInstallation::AddAppPaths());
  EXPECT_EQ((std::vector<std::string>{"vqxdis1.exe", "vqxdis1a.exe"}), SubKeyNames(HKEY_LOCAL_MACHINE, kAppPaths));
  // The folder is read back from the registry instead of taken from kDriverFolder, which holds the
  // NT driver path.
  const std::string folder = StringOf(HKEY_LOCAL_MACHINE, std::string(kAppPaths) + "\\vqxdis1.exe", "Path");
  EXPECT_EQ(folder + "\\vqxdis1a.exe", StringOf(HKEY_LOCAL_MACHINE, key, nullptr)) << "both name the 8-bit program";
}

// The second key cannot be made: the first one is not left behind.
TEST_F(InstallationEntriesTest, AFailureMidwayLeavesNoAppPathsKey) {
  UseInstallWindows("win98");
  // The fault hits only the vqxdis1.exe key, so the vqxdis1a.exe key can already exist when the
  // call fails.
  platform::InjectRegistryFault(HKEY_LOCAL_MACHINE,
                                u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\vqxdis1.exe",
                                platform::RegistryFault::Open);
  EXPECT_EQ(0, CVqInstallation::AddAppPaths());
  platform::ClearRegistryFaults();
  // Not only the first subkey but also the App Paths key made to hold it has to be gone.
  EXPECT_FALSE(HasKey(HKEY_LOCAL_MACHINE, kAppPaths));
}

TEST_F(InstallationEntriesTest, RunEntriesAreWrittenFoundAndRemovedByProgram) {
  // With true as the second argument the command ends in "/runonce". The third argument asks for a
  // message box on failure, as the next test shows.
  ASSERT_EQ(1, CVqInstallation::AddRunEntry(HKEY_CURRENT_USER, true, false));
  const std::string command = "\"" + std::string(kDriverFolder) + "\\vqxdis1.exe\" /runonce";
  EXPECT_EQ(command, StringOf(HKEY_CURRENT_USER, kRun, "Vellumpage Dispatcher v1"));
  // Another folder, upper case, no quotes and another value name: only the program's file name
  // ties this entry to the dispatcher.
  PutString(HKEY_CURRENT_USER, kRun, "Old dispatcher", "C:\\OLD\\VQXDIS1.EXE");
  PutString(HKEY_CURRENT_USER, kRun, "Mail", "C:\\Mail\\mail.exe");
  // A value that is not text stands among the commands; the search has to pass over it and the
  // removal has to keep it.
  PutDword(HKEY_CURRENT_USER, kRun, "Number", 1);

  TCHAR name[64], data[MAX_PATH];
  // Two entries match and the first one is returned. Its name keeps its case, although its data
  // comes back in lower case.
  ASSERT_EQ(1, CVqInstallation::FindRunEntry(HKEY_CURRENT_USER, TEXT("VQXDIS1.exe"), name, 64, data, MAX_PATH));
  EXPECT_EQ("Vellumpage Dispatcher v1", Utf8(name));
  EXPECT_EQ("\"c:\\windows\\system32\\spool\\drivers\\w32x86\\3\\vqxdis1.exe\" /runonce", Utf8(data))
      << "the data comes lower-cased";
  EXPECT_EQ(0, CVqInstallation::FindRunEntry(HKEY_CURRENT_USER, TEXT("nothing.exe"), name, 64, data, MAX_PATH));
  EXPECT_EQ("", Utf8(name));
  EXPECT_EQ(0, CVqInstallation::FindRunEntry(HKEY_LOCAL_MACHINE, TEXT("vqxdis1.exe"), name, 64, data, MAX_PATH));

  // Removal takes every match and returns their number: the entry just added and the old one make
  // 2.
  EXPECT_EQ(2, CVqInstallation::RemoveRunEntries(HKEY_CURRENT_USER, TEXT("vqxdis1.exe")));
  EXPECT_EQ((std::vector<std::string>{"Mail", "Number"}), ValueNames(HKEY_CURRENT_USER, kRun));
  EXPECT_EQ(0, CVqInstallation::RemoveRunEntries(HKEY_LOCAL_MACHINE, TEXT("vqxdis1.exe"))) << "no Run key";
}

TEST_F(InstallationEntriesTest, ARunEntryThatCannotBeWrittenIsReportedWhenAsked) {
  platform::InjectRegistryFault(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                                platform::RegistryFault::Open);
  EXPECT_EQ(0, CVqInstallation::AddRunEntry(HKEY_CURRENT_USER, false, false));
  EXPECT_TRUE(TakeBoxes().empty());
  // The same failure with the third argument true: the result is still 0, but now exactly one box
  // appears.
  EXPECT_EQ(0, CVqInstallation::AddRunEntry(HKEY_CURRENT_USER, false, true));
  EXPECT_EQ(1u, TakeBoxes().size());
}

TEST_F(InstallationEntriesTest, UninstallEntriesAreRenamedOnceAndRemovedByTheirCommand) {
  ASSERT_EQ(1, CVqInstallation::AddUninstallEntry());
  const std::string ours = std::string(kUninstall) + "\\Quillmark Vellumpage 1";
  EXPECT_EQ("Quillmark Vellumpage 1", StringOf(HKEY_LOCAL_MACHINE, ours, "DisplayName"));
  EXPECT_EQ(std::string(kDriverFolder) + "\\vqxinst1.exe /uninstall",
            StringOf(HKEY_LOCAL_MACHINE, ours, "UninstallString"));
  // A foreign entry with the same two values, so that only the text of its command sets it apart.
  PutString(HKEY_LOCAL_MACHINE, std::string(kUninstall) + "\\Other", "UninstallString", "C:\\Other\\setup.exe /u");
  PutString(HKEY_LOCAL_MACHINE, std::string(kUninstall) + "\\Other", "DisplayName", "Other");

  // The result is 2 although a single entry matches, so it must not be read as a number of
  // entries. Both the key's name and its DisplayName take the suffix.
  EXPECT_EQ(2, CVqInstallation::RenameUninstall(TEXT("VQXINST1.EXE"), TEXT("(old)")));
  const std::string renamed = std::string(kUninstall) + "\\Quillmark Vellumpage 1 (old)";
  EXPECT_EQ((std::vector<std::string>{"Other", "Quillmark Vellumpage 1 (old)"}),
            SubKeyNames(HKEY_LOCAL_MACHINE, kUninstall));
  EXPECT_EQ("Quillmark Vellumpage 1 (old)", StringOf(HKEY_LOCAL_MACHINE, renamed, "DisplayName"));
  // The command still matches, but a name that already ends in the suffix is left alone; otherwise
  // each set-up would add another "(old)".
  EXPECT_EQ(0, CVqInstallation::RenameUninstall(TEXT("vqxinst1.exe"), TEXT("(old)"))) << "the second time";
  EXPECT_EQ("Quillmark Vellumpage 1 (old)", StringOf(HKEY_LOCAL_MACHINE, renamed, "DisplayName"));

  EXPECT_EQ(0, CVqInstallation::RemoveUninstall(TEXT(""))) << "an empty text matches nothing";
  // The renamed entry is still found, because renaming leaves its UninstallString as it was.
  EXPECT_EQ(1, CVqInstallation::RemoveUninstall(TEXT("vqxinst1.exe")));
  EXPECT_EQ(std::vector<std::string>{"Other"}, SubKeyNames(HKEY_LOCAL_MACHINE, kUninstall));
}

// Two entries match; the second cannot be deleted. The first comes back.
TEST_F(InstallationEntriesTest, ARemovalThatFailsMidwayLeavesTheOldEntriesWhole) {
  for (const char* program : {"vqxdis1.exe", "vqxdis1a.exe"}) {
    PutString(HKEY_LOCAL_MACHINE, std::string(kAppPaths) + "\\" + program, nullptr, std::string("C:\\X\\") + program);
    // A subkey with a value of its own makes the removal delete a tree, and makes the way back
    // restore one.
    PutString(HKEY_LOCAL_MACHINE, std::string(kAppPaths) + "\\" + program + "\\Inner", "Kept", "yes");
  }
  PutString(HKEY_LOCAL_MACHINE, std::string(kAppPaths) + "\\mail.exe", nullptr, "C:\\Mail\\mail.exe");
  // Subkeys go from the last: vqxdis1a.exe first, then vqxdis1.exe fails.
  platform::InjectRegistryFault(HKEY_LOCAL_MACHINE,
                                u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\vqxdis1.exe\\Inner",
                                platform::RegistryFault::Delete);
  // The text has no extension and is in upper case, so it matches both dispatcher keys but not
  // mail.exe.
  EXPECT_EQ(0, CVqInstallation::RemoveAppPaths(TEXT("VQXDIS1")));
  platform::ClearRegistryFaults();
  EXPECT_EQ((std::vector<std::string>{"mail.exe", "vqxdis1.exe", "vqxdis1a.exe"}),
            SubKeyNames(HKEY_LOCAL_MACHINE, kAppPaths));
  // Looks inside the key that had already been deleted: its subkey and value must return, not just
  // its name.
  EXPECT_EQ("yes", StringOf(HKEY_LOCAL_MACHINE, std::string(kAppPaths) + "\\vqxdis1a.exe\\Inner", "Kept"));

  // The same call without the fault removes both, so the fault alone stopped the first attempt and
  // the restored keys are ordinary ones.
  EXPECT_EQ(2, CVqInstallation::RemoveAppPaths(TEXT("VQXDIS1")));
  EXPECT_EQ(std::vector<std::string>{"mail.exe"}, SubKeyNames(HKEY_LOCAL_MACHINE, kAppPaths));
}

TEST_F(InstallationEntriesTest, UserFoldersAreMadeAndWrittenForTheRoot) {
  EXPECT_EQ(0, CVqInstallation::SetUserFolders(nullptr));
  // The jobs folder is made below the user's documents folder, so that one has to exist first.
  const std::string personal = MakeUserFolder(CSIDL_PERSONAL);
  ASSERT_EQ(1, CVqInstallation::SetCurrentUserFolders());
  const std::string product = "Software\\Quillmark Software\\Vellumpage";
  const std::string jobs = StringOf(HKEY_CURRENT_USER, product, "JobsDir");
  EXPECT_EQ(personal + "\\Vellumpage", jobs);
  EXPECT_TRUE(Exists(jobs));
  const std::string autoSave = StringOf(HKEY_CURRENT_USER, product, "AutoSaveDir");
  // Only the start of the path is compared: the auto-save folder has to lie at or below the jobs
  // folder, whatever its own name.
  EXPECT_EQ(jobs, autoSave.substr(0, jobs.size()));
  EXPECT_TRUE(Exists(autoSave));
}

TEST_F(InstallationEntriesTest, TheMachineSetUpWritesItsVersionUninstallEntryAndSettings) {
  // The INI file lies in the driver folder, where the machine set-up picks it up without being
  // told; its one entry gives the value Y checked below.
  PutFile(std::string(kDriverFolder) + "\\vqx1.ini", "[Registry]\r\nHKLM\\Software\\X\\Y=5\r\n");
  TCHAR command[MAX_PATH];
  // The buffer starts with text, so an empty result shows that the call cleared it.
  lstrcpy(command, TEXT("old"));
  EXPECT_EQ(1, CVqInstallation::InstallMachine(false, nullptr, command));
  EXPECT_EQ("", Utf8(command));
  DWORD type = 0;
  std::string bytes;
  ASSERT_TRUE(HasValue(HKEY_LOCAL_MACHINE, "Software\\Quillmark Software\\Vellumpage", "Version", &type, &bytes));
  EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
  // The bytes are little-endian: 0x40 + 0x01 * 256 = 64 + 256 = 320. The length 4 is given because
  // the string would otherwise end at the first zero.
  EXPECT_EQ(std::string("\x40\x01\0\0", 4), bytes) << "320";
  EXPECT_TRUE(HasKey(HKEY_LOCAL_MACHINE, std::string(kUninstall) + "\\Quillmark Vellumpage 1"));
  EXPECT_TRUE(HasValue(HKEY_LOCAL_MACHINE, "Software\\X", "Y"));
  // With true and an argument text, the command comes back as the quoted dispatcher path, a space
  // and that text.
  EXPECT_EQ(1, CVqInstallation::InstallMachine(true, TEXT("/x"), command));
  EXPECT_EQ("\"" + std::string(kDriverFolder) + "\\vqxdis1.exe\" /x", Utf8(command)) << "only prepared";
}

}  // namespace
}  // namespace vqxtest

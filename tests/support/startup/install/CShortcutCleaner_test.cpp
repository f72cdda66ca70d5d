// The clean-up of older versions' shortcuts: only the product's links and
// the folders they leave empty go.
#include "support/startup/install/CShortcutCleaner.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/codepage.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell_folders.h"
#include "support/base/ProductInfo.h"
#include "support/system/ShellLinks.h"
#include "tests/support/startup/install/install_fixture.h"

namespace vqxtest {
namespace {

// Builds a Programs folder of real link files, runs a cleaner over it, and then looks at which
// files, folders and Run values remain. The fixture sets the product's directory and makes the
// Programs folder before each test, because the links under test lie in that folder and explorer
// links are judged by that directory. CShortcutCleanerV1 does the removing. The base
// CShortcutCleaner serves to check link resolving and the version 2 test, and to show that the
// base leaves old links and Run entries alone.
constexpr char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class ShortcutCleanerTest : public InstallTest {
 protected:
  void SetUp() override {
    InstallTest::SetUp();
    // An explorer link counts as the product's when its working folder lies under this directory.
    // The first test spells the same directory in lower case with "\\data" added and still expects
    // a match.
    lstrcpy(MutableProductInfo().AppDir, TEXT("C:\\Program Files\\Vellum"));
    programs_ = MakeUserFolder(CSIDL_PROGRAMS);
  }

  // A link at `link` (a path below the Programs folder) to `target`.
  void Link(const std::string& link, const std::string& target, const std::string& folder = "") const {
    const std::string path = programs_ + "\\" + link;
    // The part before the last backslash is the link's folder: "Vellum 1\\Help.lnk" needs "Vellum
    // 1" below Programs, while "Newer.lnk" needs only Programs itself.
    PutFolder(path.substr(0, path.rfind('\\')));
    // A failed assertion here leaves only this helper; the calling test runs on, so the message
    // names the link.
    ASSERT_EQ(1, CreateShellLink(T(target).c_str(), T(path).c_str(), nullptr,
                                 folder.empty() ? nullptr : T(folder).c_str(), 1, nullptr, nullptr, 0))
        << link;
  }
  bool Has(const std::string& below) const { return Exists(programs_ + "\\" + below); }

  std::string programs_;
};

TEST_F(ShortcutCleanerTest, OnlyTheOldVersionsLinksAndTheFoldersTheyLeaveEmptyGo) {
  Link("Vellum 1\\Help.lnk", "C:\\Windows\\System32\\vqx1.chm");
  Link("Vellum 1\\Dispatcher.lnk", "C:\\Windows\\System32\\spool\\drivers\\w32x86\\3\\VQXDIS1A.EXE");
  // Two nested folders hold nothing but this link, so the clean-up has to work upwards: removing
  // "Vellum 1" is what empties "Vendor".
  Link("Vendor\\Vellum 1\\Readme.lnk", "C:\\Windows\\System32\\spool\\drivers\\w32x86\\2\\vqxread1.txt");
  // The file name is an old one but its folder is not, so the name alone must not condemn a link.
  Link("Copy of help.lnk", "C:\\Elsewhere\\vqx1.chm");
  Link("Newer.lnk", "C:\\Windows\\System32\\vqx2.chm");
  Link("Explore product.lnk", "C:\\Windows\\explorer.exe", "c:\\program files\\vellum\\data");
  Link("Explore mine.lnk", "C:\\Windows\\explorer.exe", "C:\\Documents and Settings\\User\\My Documents");
  PutFile(programs_ + "\\Notes.txt", "not a link");
  // The extension promises a link but the content cannot be read as one; such a file has to be
  // kept.
  PutFile(programs_ + "\\Broken.lnk", "not a link either");
  PutFolder(programs_ + "\\Other Program");
  // The user's Startup folder, whose only entry is an old link.
  const std::string startup = MakeUserFolder(CSIDL_STARTUP);
  // Once this link goes, the Startup folder is as empty as "Vellum 1" and would go too if shell
  // folders were not exempt.
  Link("Startup\\Dispatcher.lnk", "C:\\Windows\\System32\\vqxdis1.exe");

  CShortcutCleanerV1 cleaner;
  ASSERT_TRUE(cleaner.IsReady());
  cleaner.CleanProgramsFolder(HKEY_CURRENT_USER);

  EXPECT_FALSE(Has("Vellum 1")) << "held only old links";
  EXPECT_FALSE(Has("Vendor")) << "emptied by the removal of the folder it held";
  EXPECT_FALSE(Has("Explore product.lnk"));
  EXPECT_FALSE(Has("Startup\\Dispatcher.lnk"));
  EXPECT_TRUE(Exists(startup)) << "a shell folder of the user stays, even empty";
  EXPECT_TRUE(Has("Other Program")) << "empty before: not the clean-up's to remove";
  for (const char* kept : {"Copy of help.lnk", "Newer.lnk", "Explore mine.lnk", "Notes.txt", "Broken.lnk"}) {
    EXPECT_TRUE(Has(kept)) << kept;
  }
  EXPECT_TRUE(Exists(programs_));
}

// With no product folder name, every working folder would "contain" it:
// only the AppDir rule may then recognise an explorer link.
TEST_F(ShortcutCleanerTest, ExplorerLinksNeedTheAppDirOrANamedProductFolder) {
  // None of these working folders lies under AppDir, so the product folder name alone decides: A
  // contains it, B does not, and C has it in the wrong case.
  Link("A.lnk", "C:\\Windows\\explorer.exe", "D:\\Data\\Vellumpage\\Jobs");
  Link("B.lnk", "C:\\Windows\\explorer.exe", "D:\\Data\\Letters");
  Link("C.lnk", "C:\\Windows\\explorer.exe", "D:\\Data\\vellumpage");
  CShortcutCleanerV1 cleaner;
  const std::string a = programs_ + "\\A.lnk", b = programs_ + "\\B.lnk", c = programs_ + "\\C.lnk";
  EXPECT_TRUE(cleaner.IsOldShortcut(T(a).c_str()));
  EXPECT_FALSE(cleaner.IsOldShortcut(T(b).c_str()));
  EXPECT_FALSE(cleaner.IsOldShortcut(T(c).c_str())) << "the product folder is compared with case";

  MutableProductInfo().ProductFolder[0] = 0;
  for (const std::string& link : {a, b, c}) EXPECT_FALSE(cleaner.IsOldShortcut(T(link).c_str())) << link;
  // Runs the whole clean-up as well, so that the files themselves confirm what the three answers
  // above say.
  cleaner.CleanProgramsFolder(HKEY_CURRENT_USER);
  EXPECT_TRUE(Has("A.lnk") && Has("B.lnk") && Has("C.lnk"));

  MutableProductInfo().AppDir[0] = 0;
  // The name is put back so that the missing AppDir is the only difference from the first check,
  // where link A was accepted.
  lstrcpy(MutableProductInfo().ProductFolder, TEXT("Vellumpage"));
  EXPECT_FALSE(cleaner.IsOldShortcut(T(a).c_str())) << "no AppDir: no explorer link is the product's";
}

TEST_F(ShortcutCleanerTest, TheVersion2TestAndResolvingLinks) {
  Link("One.lnk", "C:\\Windows\\System32\\vqx1.hlp");
  Link("Two.lnk", "C:\\Windows\\System32\\VQXINST2.EXE", "C:\\Work");
  // The same program as in "Two.lnk", but without a path: the name matches and the link is still
  // refused.
  Link("NoFolder.lnk", "vqxinst2.exe");
  CShortcutCleaner cleaner;
  EXPECT_FALSE(cleaner.IsVersion2Link(T(programs_ + "\\One.lnk").c_str()));
  EXPECT_TRUE(cleaner.IsVersion2Link(T(programs_ + "\\Two.lnk").c_str()));
  EXPECT_FALSE(cleaner.IsVersion2Link(T(programs_ + "\\NoFolder.lnk").c_str())) << "a target without a folder";
  EXPECT_FALSE(cleaner.IsOldShortcut(T(programs_ + "\\One.lnk").c_str())) << "the base keeps everything";

  TCHAR target[MAX_PATH], folder[MAX_PATH];
  ASSERT_EQ(1, cleaner.ResolveLink(T(programs_ + "\\Two.lnk").c_str(), target, folder));
  EXPECT_EQ("C:\\Windows\\System32\\VQXINST2.EXE", Utf8(target));
  EXPECT_EQ("C:\\Work", Utf8(folder));
  EXPECT_EQ(1, cleaner.ResolveLink(T(programs_ + "\\Two.lnk").c_str(), target, nullptr));
  // Both buffers still hold results from "Two.lnk", so finding them empty afterwards shows that a
  // failed call clears its outputs.
  EXPECT_EQ(0, cleaner.ResolveLink(T(programs_ + "\\Missing.lnk").c_str(), target, folder));
  EXPECT_EQ("", Utf8(target));
  EXPECT_EQ("", Utf8(folder));
}

TEST_F(ShortcutCleanerTest, TheMachinesShellFoldersStayAndOnlyVersionOneCleansRunEntries) {
  const std::string common = MakeUserFolder(CSIDL_COMMON_PROGRAMS);
  const std::string commonStartup = MakeUserFolder(CSIDL_COMMON_STARTUP);
  ASSERT_EQ(1, CreateShellLink(TEXT("C:\\Windows\\System32\\vqxdis1.exe"), T(commonStartup + "\\Old.lnk").c_str(),
                               nullptr, nullptr, 1, nullptr, nullptr, 0));
  for (const char* name : {"Dispatcher v1", "Reader"}) {
    // The value whose name starts with D gets a quoted command with an argument; "Reader" gets a
    // foreign program that must survive.
    PutString(HKEY_CURRENT_USER, kRunKey, name, name[0] == 'D' ? "\"C:\\X\\VQXDIS1A.EXE\" /runonce" : "reader.exe");
  }
  // The same kind of entry without quotes or argument, under an unrelated value name: the command
  // identifies it, not the name.
  PutString(HKEY_CURRENT_USER, kRunKey, "Older", "C:\\X\\vqxdis1.exe");

  CShortcutCleaner base;
  // The base cleaner goes first on the same data, so the entries missing at the end can only have
  // been removed by version 1.
  base.CleanProgramsFolder(HKEY_CURRENT_USER);
  EXPECT_EQ(3u, ValueNames(HKEY_CURRENT_USER, kRunKey).size()) << "version 0 removes no Run entries";

  CShortcutCleanerV1 cleaner;
  cleaner.CleanCommonPrograms();
  EXPECT_FALSE(Exists(commonStartup + "\\Old.lnk"));
  EXPECT_TRUE(Exists(commonStartup)) << "one of the machine's shell folders";
  EXPECT_TRUE(Exists(common));
  cleaner.CleanProgramsFolder(HKEY_CURRENT_USER);
  EXPECT_EQ(std::vector<std::string>{"Reader"}, ValueNames(HKEY_CURRENT_USER, kRunKey));
}

}  // namespace
}  // namespace vqxtest

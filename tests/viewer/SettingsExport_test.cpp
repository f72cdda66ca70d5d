// The settings export file: its bytes from a small registry and two
// printers, what it leaves out, the switch that turns it off, and its way
// back through the import, which refuses a damaged or hostile file whole
// and says why.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/base/clock.h"
#include "platform/kernel/files.h"
#include "platform/registry/registry.h"
#include "support/base/ProductInfo.h"
#include "support/startup/install/CVqInstallation.h"
#include "support/system/settings/CMachineSettingsKey.h"
#include "support/system/settings/CRegistryKey.h"
#include "support/system/settings/CUserSettingsKey.h"
#include "support/system/settings/RegistryTree.h"
#include "tests/fixtures/SpoolerSetup.h"
#include "tests/viewer/reader_fixture.h"
#include "viewer/SettingsExport.h"

namespace {

// Runs ExportSettingsToIni against a registry and printer list built by the test, and feeds files
// to CVqInstallation::ImportCheckedIniFile for the way back. The two meet at one path: the export
// finds its folder through the user's JobsDir value, which SetUp stores, and the import is handed
// the resulting file by name. The product record, the registry and the local time are all set
// before an export, because its text is drawn from them. The import tests then look at the
// registry afterwards, and on a refusal also at the reason text.
constexpr char kJobs[] = "C:\\Jobs";
constexpr char kIni[] = "C:\\Jobs\\vqx1.ini";
constexpr char kProduct[] = "Software\\Quillmark Software\\Vellumpage";

// SetUp stores only JobsDir. A test that wants more settings calls FillRegistry itself, so the
// refusal cases start from a nearly empty key.
class SettingsExportTest : public vqxtest::ReaderLibraryTest {
 protected:
  void SetUp() override {
    ReaderLibraryTest::SetUp();
    // This record is shared by the whole process, so the fields the export depends on are set anew
    // for each test. The title goes into the file's header, the driver name picks the printers
    // that are listed, and the port name decides whether a printer's port is written after its
    // name.
    ProductInfoRecord& info = MutableProductInfo();
    std::strcpy(info.AppTitleFull, "Quillmark Vellumpage");
    std::strcpy(info.DriverName, "Vellumpage PDF");
    std::strcpy(info.PortName, "lpt2:");
    // Cleared because another test here sets the bit that switches the export off.
    info.Compatibility = 0;
    info.Win9xLevel = 0;
    ASSERT_TRUE(CreateDirectoryA(kJobs, nullptr));
    CUserSettingsKey user(1);
    // Stored before FillRegistry runs, which is why JobsDir is the first HKCU line in the expected
    // file.
    ASSERT_TRUE(user.SetString("JobsDir", kJobs));
    // A fixed clock makes the header's date comparable. Month 3 and day 7 differ, so 03/07/2026
    // also pins the order as month, day, year.
    SYSTEMTIME local = {};
    local.wYear = 2026;
    local.wMonth = 3;
    local.wDay = 7;
    local.wHour = 10;
    platform::SetTestLocalTime(local);
  }

  // A small registry: the machine's key and the user's with subkeys.
  static void FillRegistry() {
    // Values come out in the order they are set here, so moving a line changes the expected text.
    // AppDir is set but must not appear in the file.
    CMachineSettingsKey machine(1);
    ASSERT_NE(machine.GetHandle(), nullptr);
    ASSERT_TRUE(machine.SetString("AppDir", "C:\\Program Files\\Vellumpage"));
    ASSERT_TRUE(machine.SetDword("Compatibility", 0));
    ASSERT_TRUE(machine.SetString("CallbackDll", "hook.dll"));
    CUserSettingsKey user(1);
    ASSERT_TRUE(user.SetString("Author", "abc"));
    // All 32 bits set: the export writes numbers as signed, so this one appears as -1.
    ASSERT_TRUE(user.SetDword("AutoSaveSessions", 0xFFFFFFFF));
    ASSERT_TRUE(user.SetString("OwnerPassword", "secret"));
    // Lower case and a trailing digit: the value must be left out even though its name is not
    // spelled like the usual password names.
    ASSERT_TRUE(user.SetString("userpassword2", "secret too"));
    ASSERT_TRUE(user.SetBinary("CustomColors", "\1\2\3\4", 4));
    // Written out as it stands, this text would end its own line, open a second [Registry-NT]
    // section and add an entry under another key. The expected file drops the whole value instead
    // of escaping it.
    ASSERT_TRUE(user.SetString("Subject", "first\r\n[Registry-NT]\r\nHKLM\\Software\\Evil\\Run=\"\"x\"\""));
    ASSERT_TRUE(user.SetString("Empty", ""));
    CRegistryKey sub;
    // Values of a printer's subkey are exported with the subkey in their path. Of the three set
    // here only Mode is expected, so the password rule holds below the product's key too.
    ASSERT_TRUE(sub.Create(HKEY_CURRENT_USER, "%s\\Zezerorizazs\\PDF Writer", kProduct));
    ASSERT_TRUE(sub.SetDword("Mode", 7));
    ASSERT_TRUE(sub.SetBinary("WindowRect", "\0\0\0\0", 4));
    ASSERT_TRUE(sub.SetString("OwnerPassword", "per printer"));
    // TempFiles and IniHash hold ordinary text and number values, yet neither subkey may show up
    // in the file.
    CRegistryKey temp;
    ASSERT_TRUE(temp.Create(HKEY_CURRENT_USER, "%s\\TempFiles", kProduct));
    ASSERT_TRUE(temp.SetString("File1", "C:\\x.spl"));
    CRegistryKey hashes;
    ASSERT_TRUE(hashes.Create(HKEY_CURRENT_USER, "%s\\IniHash", kProduct));
    ASSERT_TRUE(hashes.SetDword("c:\\a.ini", 1));
  }

  // Opened as binary so that the CR LF line ends are compared byte for byte.
  std::string IniText() const {
    std::ifstream file(HostPath(kIni), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }
};

TEST_F(SettingsExportTest, TheFileHoldsTheProductsSettingsAndNothingThatIsOneUsersOrSecret) {
  vqxtest::TestDriver own;
  own.name = u"Vellumpage PDF";
  own.driverPath = u"C:\\Windows\\System32\\spool\\drivers\\w32x86\\3\\vqxgraf1.dll";
  vqxtest::InstallDriver(own);
  vqxtest::InstallDriver(vqxtest::TestDriver());
  // The first on the product's own port (the same but for case).
  vqxtest::InstallPrinter({u"PDF Writer", u"Vellumpage PDF", u"LPT2:", u"", 0});
  // Its port differs from the product's lpt2:, so it is listed as "Second PDF,LPT1:", while the
  // first printer is listed by name alone. Office Laser uses another driver and is left out.
  vqxtest::InstallPrinter({u"Second PDF", u"Vellumpage PDF", u"LPT1:", u"", 0});
  vqxtest::InstallPrinter({u"Office Laser", u"Test Laser", u"LPT1:", u"", 0});
  FillRegistry();

  ASSERT_EQ(ExportSettingsToIni(), 1);
  const std::string expected =
      ";\r\n"
      "; INI file containing exported Quillmark Vellumpage settings\r\n"
      "; file created on 03/07/2026 by Quillmark Vellumpage 1.1.0.0\r\n"
      ";\r\n"
      ";\r\n"
      "[Settings]\r\n"
      "\r\n"
      "[Zezerorizazs]\r\n"
      "Zezerorizaz1=PDF Writer\r\n"
      "Zezerorizaz2=Second PDF,LPT1:\r\n"
      "\r\n"
      "[Registry-NT]\r\n"
      "HKLM\\Software\\Quillmark Software\\Vellumpage\\Compatibility=0\r\n"
      "HKLM\\Software\\Quillmark Software\\Vellumpage\\CallbackDll=\"\"hook.dll\"\"\r\n"
      "HKCU\\Software\\Quillmark Software\\Vellumpage\\JobsDir=\"\"C:\\Jobs\"\"\r\n"
      "HKCU\\Software\\Quillmark Software\\Vellumpage\\Author=\"\"abc\"\"\r\n"
      "HKCU\\Software\\Quillmark Software\\Vellumpage\\AutoSaveSessions=-1\r\n"
      "HKCU\\Software\\Quillmark Software\\Vellumpage\\Empty=\"\"\"\"\r\n"
      "HKCU\\Software\\Quillmark Software\\Vellumpage\\Zezerorizazs\\PDF Writer\\Mode=7\r\n";
  EXPECT_EQ(IniText(), expected);
}

TEST_F(SettingsExportTest, SwitchedOffTheOldFileGoesAndNoneComes) {
  FillRegistry();
  // A first export puts a file there, so that its later absence proves a deletion and not merely
  // that nothing was written.
  ASSERT_EQ(ExportSettingsToIni(), 1);
  ASSERT_TRUE(MachineFileExists(kIni));
  MutableProductInfo().Compatibility = kNoSettingsExport;
  // Being switched off still counts as success and returns 1, unlike the missing jobs folder,
  // which returns 0.
  EXPECT_EQ(ExportSettingsToIni(), 1);
  EXPECT_FALSE(MachineFileExists(kIni));
}

TEST_F(SettingsExportTest, WithoutAJobsFolderNothingIsWritten) {
  CUserSettingsKey user(1);
  // Replaces the text that SetUp stored under the same name with a number.
  ASSERT_TRUE(user.SetDword("JobsDir", 1)) << "a JobsDir that is no text means no jobs folder";
  EXPECT_EQ(ExportSettingsToIni(), 0);
  EXPECT_FALSE(MachineFileExists(kIni));
}

// Exported, the user's settings wiped, imported again: the same values.
TEST_F(SettingsExportTest, TheImportBringsTheExportedValuesBack) {
  FillRegistry();
  ASSERT_EQ(ExportSettingsToIni(), 1);
  // Takes JobsDir away as well. The import does not need it, since it is given the full path.
  ASSERT_TRUE(DeleteRegKeyTree(HKEY_CURRENT_USER, kProduct));

  CString why;
  // The empty third argument names no printer, so only the general settings are brought back.
  ASSERT_EQ(CVqInstallation::ImportCheckedIniFile(kIni, HKEY_CURRENT_USER, "", &why), 1) << why.GetString();
  CUserSettingsKey user(0);
  EXPECT_STREQ(user.GetString("Author"), "abc");
  EXPECT_STREQ(user.GetString("Empty"), "");
  // The file holds -1, which must return as the same 32 bits. The default of 0 makes a missing
  // value fail the check.
  EXPECT_EQ(user.GetDword("AutoSaveSessions", 0), 0xFFFFFFFFu);
  EXPECT_FALSE(user.HasValue("OwnerPassword"));
  EXPECT_FALSE(user.HasValue("Subject"));
  CRegistryKey printer;
  EXPECT_FALSE(printer.Open(HKEY_CURRENT_USER, "%s\\Zezerorizazs\\PDF Writer", kProduct))
      << "a printer's values are imported for that printer only";
  // The same file is taken a second time, now with a printer named, and its Mode entry is applied.
  ASSERT_EQ(CVqInstallation::ImportCheckedIniFile(kIni, HKEY_CURRENT_USER, "PDF Writer", &why), 1);
  ASSERT_TRUE(printer.Open(HKEY_CURRENT_USER, "%s\\Zezerorizazs\\PDF Writer", kProduct));
  EXPECT_EQ(printer.GetDword("Mode", 0), 7u);
}

// A damaged or hostile file changes nothing, and the import says why.
TEST_F(SettingsExportTest, ADamagedOrHostileFileIsRefusedWhole) {
  // A valid entry that comes before the bad one in the damaged files. An import that applied
  // entries while reading would already have changed Author to "new" when it met the bad line; the
  // check for "old" catches that.
  const std::string good = "HKCU\\Software\\Quillmark Software\\Vellumpage\\Author=\"\"new\"\"\r\n";
  const std::string key = "HKCU\\Software\\Quillmark Software\\Vellumpage\\";
  struct Case {
    const char* name;
    std::string file;
    const char* reason;  // a part of the reason given
  };
  // Each file breaks one rule. "AutoSa" ends before any equals sign, and 4294967296 is 2 to the
  // 32nd, one more than a DWORD holds. [Registry-9x] and the file without a section have a valid
  // entry that does not count, whereas the HKCR line is reached through a plain [Registry]
  // section, so that section is read as well.
  const Case cases[] = {
      {"truncated in a name", "[Registry-NT]\r\n" + good + key + "AutoSa", "no entry"},
      {"truncated in a text", "[Registry-NT]\r\n" + good + key + "Title=\"\"half", "closing quote"},
      {"wrong section", "[Registry-9x]\r\n" + good, "no entries"},
      {"no sections", good, "no entries"},
      {"overlong value", "[Registry-NT]\r\n" + good + key + "Title=\"" + std::string(3000, 'x') + "\"", "too long"},
      {"overlong name", "[Registry-NT]\r\n" + good + key + std::string(1100, 'n') + "=1", "too long"},
      {"bad number", "[Registry-NT]\r\n" + good + key + "AutoSaveSessions=12abc", "not a number"},
      {"number beyond 32 bits", "[Registry-NT]\r\n" + good + key + "AutoSaveSessions=4294967296", "not a number"},
      {"bad list", "[Registry-NT]\r\n" + good + key + "CustomColors=1,x,3", "numbers"},
      {"path-like name", "[Registry-NT]\r\n" + good + key + "..\\..\\Microsoft\\Run\\x=\"\"y\"\"", "path-like"},
      {"empty part", "[Registry-NT]\r\n" + good + key + "Sub\\\\x=1", "empty"},
      {"outside the product",
       "[Registry-NT]\r\n" + good + "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\x=\"\"evil.exe\"\"",
       "outside"},
      {"another root", "[Registry]\r\n" + good + "HKCR\\Software\\Quillmark Software\\Vellumpage\\x=1",
       "neither HKLM nor HKCU"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // Author is set back in every round, so no case depends on the one before.
      CUserSettingsKey user(1);
      ASSERT_TRUE(user.SetString("Author", "old"));
    }
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the import opens it.
    std::ofstream(HostPath(kIni), std::ios::binary | std::ios::trunc) << c.file;
    CString why;
    EXPECT_EQ(CVqInstallation::ImportCheckedIniFile(kIni, HKEY_CURRENT_USER, "", &why), 0);
    EXPECT_NE(std::string(why.GetString()).find(c.reason), std::string::npos) << why.GetString();
    CUserSettingsKey user(0);
    EXPECT_STREQ(user.GetString("Author"), "old") << "nothing changed";
    CRegistryKey hashes;
    // Passes when the IniHash key does not exist or holds no values; the count is asked for only
    // once the key is open.
    EXPECT_FALSE(hashes.Open(HKEY_CURRENT_USER, "%s\\IniHash", kProduct) && hashes.GetValueCount() > 0)
        << "not even the file's hash";
  }

  // The same file with its good entry alone is taken.
  std::ofstream(HostPath(kIni), std::ios::binary | std::ios::trunc) << "[Registry-NT]\r\n" + good;
  CString why;
  // Shows that the refusals above came from the bad parts and not from the good entry or the way
  // the file is written.
  EXPECT_EQ(CVqInstallation::ImportCheckedIniFile(kIni, HKEY_CURRENT_USER, "", &why), 1) << why.GetString();
  CUserSettingsKey user(0);
  EXPECT_STREQ(user.GetString("Author"), "new");
}

}  // namespace

// The import of the settings INI file: the data forms, the roots, the
// per-printer entries, the Windows family's sections and the file's hash.
#include <gtest/gtest.h>

#include <string>

#include "platform/registry/registry.h"
#include "support/startup/install/CVqInstallation.h"
#include "support/system/settings/CPrivateIni.h"
#include "tests/support/startup/install/install_fixture.h"

namespace vqxtest {
namespace {

constexpr char kIniPath[] = "C:\\Setup\\Vqx1.ini";
constexpr char kPrinters[] = "Software\\Quillmark Software\\Vellumpage\\Zezerorizazs";

// Every data form and root, in the order the import meets them.
const char kIni[] =
    "[Registry]\r\n"
    "HKLM\\Software\\X\\Y=5\r\n"
    "HKCU\\Software\\X\\Hex=0x10\r\n"
    "HKCU\\Software\\X\\Octal=010\r\n"
    "HKCU\\Software\\X\\List=1,2,3\r\n"
    "HKCU\\Software\\X\\Text=\"abc\"\r\n"
    "HKCU\\Software\\X\\Lone=\"\r\n"
    "HKCU\\Software\\X\\Open=\"abc\r\n"
    "HKCU\\Software\\X\\Empty=\r\n"
    "HKCU\\NoPath=1\r\n"
    "HKXX\\Software\\X\\Other=1\r\n"
    "HKCU\\Software\\Quillmark Software\\Vellumpage\\Zezerorizazs\\*\\Mode=7\r\n"
    "HKCU\\Software\\Quillmark Software\\Vellumpage\\Zezerorizazs\\Default\\Mode=8\r\n"
    "HKCU\\Software\\Quillmark Software\\Vellumpage\\Zezerorizazs\\Office*\\Paper=9\r\n"
    "[Registry-NT]\r\n"
    "HKCU\\Software\\X\\Family=\"nt\"\r\n"
    "[Registry-9x]\r\n"
    "HKCU\\Software\\X\\Family=\"9x\"\r\n";
// Its MD5 digest, computed apart from the code under test.
const char kIniMd5[] = "\x4f\xd6\xe8\xa4\x2d\xe6\x19\xb8\x4e\x24\xf1\xc7\x81\x0d\xb0\xe8";

class InstallationIniTest : public InstallTest {
 protected:
  void SetUp() override {
    InstallTest::SetUp();
    PutFile(kIniPath, kIni);
  }
  std::string Bytes(HKEY root, const std::string& path, const char* name, DWORD* type = nullptr) const {
    std::string bytes;
    return HasValue(root, path, name, type, &bytes) ? bytes : "<missing>";
  }
};

TEST_F(InstallationIniTest, EachDataFormBecomesItsValueForItsRootOnly) {
  CVqInstallation::ImportIniFile(T(kIniPath).c_str(), HKEY_CURRENT_USER, TEXT(""));
  DWORD type = 0;
  EXPECT_EQ(std::string("\x10\0\0\0", 4), Bytes(HKEY_CURRENT_USER, "Software\\X", "Hex", &type));
  EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
  EXPECT_EQ(std::string("\x08\0\0\0", 4), Bytes(HKEY_CURRENT_USER, "Software\\X", "Octal"));
  EXPECT_EQ(std::string("\1\0\0\0\2\0\0\0\3\0\0\0", 12), Bytes(HKEY_CURRENT_USER, "Software\\X", "List", &type));
  EXPECT_EQ(static_cast<DWORD>(REG_BINARY), type);
  EXPECT_EQ("abc", StringOf(HKEY_CURRENT_USER, "Software\\X", "Text"));
  EXPECT_EQ("nt", StringOf(HKEY_CURRENT_USER, "Software\\X", "Family"));
  // A lone quote, a quote without its end, empty data, no key path, another
  // root: nothing.
  EXPECT_EQ((std::vector<std::string>{"Hex", "Octal", "List", "Text", "Family"}),
            ValueNames(HKEY_CURRENT_USER, "Software\\X"));
  EXPECT_FALSE(HasValue(HKEY_CURRENT_USER, "", "NoPath"));
  EXPECT_FALSE(HasKey(HKEY_LOCAL_MACHINE, "Software\\X"));
  // Without a printer only "Default" applies, and stays in the path.
  EXPECT_EQ(std::vector<std::string>{"Default"}, SubKeyNames(HKEY_CURRENT_USER, kPrinters));

  CVqInstallation::ImportIniFile(T(kIniPath).c_str(), HKEY_LOCAL_MACHINE, nullptr);
  EXPECT_EQ(std::vector<std::string>{"Y"}, ValueNames(HKEY_LOCAL_MACHINE, "Software\\X"));
  EXPECT_EQ(std::string("\x05\0\0\0", 4), Bytes(HKEY_LOCAL_MACHINE, "Software\\X", "Y"));

  UseInstallWindows("win98");
  CVqInstallation::ImportIniFile(T(kIniPath).c_str(), HKEY_CURRENT_USER, TEXT(""));
  EXPECT_EQ("9x", StringOf(HKEY_CURRENT_USER, "Software\\X", "Family"));
}

TEST_F(InstallationIniTest, PrinterEntriesApplyToTheMatchingPrinterUnderItsName) {
  CVqInstallation::ImportIniFile(T(kIniPath).c_str(), HKEY_CURRENT_USER, TEXT("\\\\Server\\Office Laser"));
  EXPECT_EQ(std::vector<std::string>{",,Server,Office Laser"}, SubKeyNames(HKEY_CURRENT_USER, kPrinters));
  const std::string key = std::string(kPrinters) + "\\,,Server,Office Laser";
  EXPECT_EQ(std::string("\x07\0\0\0", 4), Bytes(HKEY_CURRENT_USER, key, "Mode"));
  EXPECT_EQ("<missing>", Bytes(HKEY_CURRENT_USER, key, "Paper")) << "\"Office*\" does not match \",,Server,...\"";
  EXPECT_FALSE(HasKey(HKEY_CURRENT_USER, "Software\\X")) << "entries for no printer are not this import's";
  // The printer's own key holds the hash.
  EXPECT_EQ(1u, ValueNames(HKEY_CURRENT_USER, key + "\\IniHash").size());

  CVqInstallation::ImportIniFile(T(kIniPath).c_str(), HKEY_CURRENT_USER, TEXT("OFFICE Jet"));
  EXPECT_EQ(std::string("\x09\0\0\0", 4), Bytes(HKEY_CURRENT_USER, std::string(kPrinters) + "\\OFFICE Jet", "Paper"))
      << "patterns match without case";
}

TEST_F(InstallationIniTest, TheHashIsTheFilesDigestAndOldNamesGo) {
  const std::string hashes = "Software\\Quillmark Software\\Vellumpage\\IniHash";
  PutDword(HKEY_CURRENT_USER, hashes, "c:,setup,vqx1.ini", 1);
  PutDword(HKEY_CURRENT_USER, hashes, "other.ini", 1);
  CVqInstallation::ImportIniFile(T(kIniPath).c_str(), HKEY_CURRENT_USER, TEXT(""));
  DWORD type = 0;
  EXPECT_EQ(std::string(kIniMd5, 16), Bytes(HKEY_CURRENT_USER, hashes, "c:\\setup\\vqx1.ini", &type));
  EXPECT_EQ(static_cast<DWORD>(REG_BINARY), type);
  EXPECT_EQ((std::vector<std::string>{"other.ini", "c:\\setup\\vqx1.ini"}), ValueNames(HKEY_CURRENT_USER, hashes));

  // A missing file still loses its hash, and imports nothing.
  CVqInstallation::ImportIniFile(TEXT("C:\\Setup\\VQX1.INI.gone"), HKEY_CURRENT_USER, TEXT(""));
  PutDword(HKEY_CURRENT_USER, hashes, "c:\\setup\\gone.ini", 1);
  CVqInstallation::ImportIniFile(TEXT("C:\\Setup\\Gone.ini"), HKEY_CURRENT_USER, TEXT(""));
  EXPECT_EQ((std::vector<std::string>{"other.ini", "c:\\setup\\vqx1.ini"}), ValueNames(HKEY_CURRENT_USER, hashes));
}

// A key that cannot be made halfway through: nothing of the import stays,
// not even the new hash.
TEST_F(InstallationIniTest, AnImportThatFailsMidwayLeavesTheOldSettings) {
  PutDword(HKEY_CURRENT_USER, "Software\\X", "Hex", 1);
  platform::InjectRegistryFault(HKEY_CURRENT_USER, u"Software\\Quillmark Software\\Vellumpage\\Zezerorizazs\\Default",
                                platform::RegistryFault::Write);
  CPrivateIni ini(T(kIniPath).c_str());
  CVqInstallation::ImportIniSection(ini, TEXT("Registry"), HKEY_CURRENT_USER, TEXT(""));
  platform::ClearRegistryFaults();
  EXPECT_EQ(std::string("\1\0\0\0", 4), Bytes(HKEY_CURRENT_USER, "Software\\X", "Hex"));
  EXPECT_EQ(std::vector<std::string>{"Hex"}, ValueNames(HKEY_CURRENT_USER, "Software\\X"));
}

// The export file's doubled quotes hold a text; a text too long for the
// import is left out rather than cut (or run past the import's buffer).
TEST_F(InstallationIniTest, DoubledQuotesHoldATextAndAnOverlongTextIsLeftOut) {
  PutFile(kIniPath,
          "[Registry]\r\n"
          "HKCU\\Software\\X\\Doubled=\"\"abc\"\"\r\n"
          "HKCU\\Software\\X\\EmptyText=\"\"\"\"\r\n"
          "HKCU\\Software\\X\\Long=\"" +
              std::string(5000, 'x') +
              "\"\r\n"
              "HKCU\\Software\\X\\After=1\r\n");
  EXPECT_EQ(CVqInstallation::ImportIniFile(T(kIniPath).c_str(), HKEY_CURRENT_USER, TEXT("")), 1);
  EXPECT_EQ("abc", StringOf(HKEY_CURRENT_USER, "Software\\X", "Doubled"));
  EXPECT_EQ("", StringOf(HKEY_CURRENT_USER, "Software\\X", "EmptyText"));
  EXPECT_EQ((std::vector<std::string>{"Doubled", "EmptyText", "After"}), ValueNames(HKEY_CURRENT_USER, "Software\\X"));
}

// The checked import refuses a file with one entry it would not take
// whole, and changes nothing; the reason names the line.
TEST_F(InstallationIniTest, TheCheckedImportRefusesAFileWithABadEntryWhole) {
  const std::string product = "HKCU\\Software\\Quillmark Software\\Vellumpage\\";
  PutFile(kIniPath, "[Registry-NT]\r\n" + product + "A=\"\"new\"\"\r\n" + product + "B=0x1FFFFFFFF\r\n");
  CString why;
  EXPECT_EQ(CVqInstallation::ImportCheckedIniFile(T(kIniPath).c_str(), HKEY_CURRENT_USER, TEXT(""), &why), 0);
  EXPECT_EQ(tstring(why.GetString()), T("Line 2 of section Registry-NT: not a number of 32 bits."));
  EXPECT_FALSE(HasValue(HKEY_CURRENT_USER, "Software\\Quillmark Software\\Vellumpage", "A"));

  PutFile(kIniPath, "[Registry-NT]\r\n" + product + "A=\"\"new\"\"\r\n" + product + "B=-2147483648\r\n");
  EXPECT_EQ(CVqInstallation::ImportCheckedIniFile(T(kIniPath).c_str(), HKEY_CURRENT_USER, TEXT(""), nullptr), 1);
  EXPECT_EQ("new", StringOf(HKEY_CURRENT_USER, "Software\\Quillmark Software\\Vellumpage", "A"));
}

}  // namespace
}  // namespace vqxtest

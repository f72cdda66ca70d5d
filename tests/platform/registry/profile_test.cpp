// INI files: reading, lists and their truncation, numbers, edits that keep
// the file's order, the W forms, and win.ini.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/base/error.h"
#include "platform/registry/profile.h"
#include "tests/common/machine_fixture.h"

namespace vqxtest {
namespace {

const char kSample[] =
    "; settings\r\n"
    "[Intl]\r\n"
    "sList = ,  \r\n"
    "  sDecimal=.\r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Uneven=\"x'\r\n"
    "NoEquals\r\n"
    "\r\n"
    "[Other]\n"
    "Key=Value\n"
    "[intl]\n"
    "sList=second section\n";

class ProfileTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    mkdir(HostPath("C:\\Data").c_str(), 0755);
    Put("C:\\Data\\sample.ini", kSample);
  }
  void Put(const std::string& path, const std::string& text) {
    std::ofstream(HostPath(path), std::ios::binary) << text;
  }
  std::string Contents(const std::string& path) {
    std::ifstream in(HostPath(path), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string Read(const char* section, const char* key, const char* fallback = "") {
    char buffer[64];
    const DWORD n = GetPrivateProfileStringA(section, key, fallback, buffer, sizeof buffer, "C:\\Data\\sample.ini");
    return std::string(buffer, n);
  }
};

TEST_F(ProfileTest, ValuesAreTrimmedUnquotedAndFoundWithoutCase) {
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"Intl", "sList", ","},          {"INTL", "SDECIMAL", "."},     {"intl", "Quoted", "  spaced  "},
      {"Intl", "Single", "x"},         {"Intl", "Uneven", "\"x'"},    {"Intl", "NoEquals", "fallback"},
      {"Intl", "Missing", "fallback"}, {"Absent", "Key", "fallback"}, {"OTHER", "key", "Value"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, Read(c.section, c.key, "fallback  ")) << c.key;
}

TEST_F(ProfileTest, ListsAreDoubleNulTerminatedAndCutToSizeMinusTwo) {
  char buffer[64];
  DWORD n = GetPrivateProfileStringA("Intl", nullptr, "", buffer, sizeof buffer, "C:\\Data\\sample.ini");
  EXPECT_EQ(std::string("sList\0sDecimal\0Quoted\0Single\0Uneven\0NoEquals\0", 45), std::string(buffer, n));
  EXPECT_EQ(0, buffer[n]);
  n = GetPrivateProfileSectionNamesA(buffer, sizeof buffer, "C:\\Data\\sample.ini");
  EXPECT_EQ(std::string("Intl\0Other\0intl\0", 16), std::string(buffer, n));

  // Too small: the last name is cut and two NULs end the buffer.
  std::memset(buffer, 'x', sizeof buffer);
  n = GetPrivateProfileStringA("Intl", nullptr, "", buffer, 9, "C:\\Data\\sample.ini");
  EXPECT_EQ(7u, n);
  EXPECT_EQ(std::string("sList\0s\0\0", 9), std::string(buffer, 9));
  n = GetPrivateProfileSectionNamesA(buffer, 2, "C:\\Data\\sample.ini");
  EXPECT_EQ(0u, n);

  // A value that does not fit is cut to size - 1.
  n = GetPrivateProfileStringA("Other", "Key", "", buffer, 4, "C:\\Data\\sample.ini");
  EXPECT_EQ(3u, n);
  EXPECT_STREQ("Val", buffer);

  char large[128];
  n = GetPrivateProfileSectionA("Intl", large, sizeof large, "C:\\Data\\sample.ini");
  std::string entries;
  for (const char* entry :
       {"sList=,", "sDecimal=.", "Quoted=\"  spaced  \"", "Single='x'", "Uneven=\"x'", "NoEquals"}) {
    entries += entry;
    entries += '\0';
  }
  EXPECT_EQ(entries, std::string(large, n));
}

TEST_F(ProfileTest, NumbersReadALeadingDecimal) {
  Put("C:\\Data\\n.ini", "[N]\r\nplain=42\r\nneg=-7\r\ntail=12abc\r\nword=abc\r\nempty=\r\n");
  struct Case {
    const char* key;
    UINT expected;
  };
  const Case cases[] = {{"plain", 42},  {"neg", static_cast<UINT>(-7)}, {"tail", 12}, {"word", 0}, {"empty", 99},
                        {"missing", 99}};
  for (const Case& c : cases) EXPECT_EQ(c.expected, GetPrivateProfileIntA("N", c.key, 99, "C:\\Data\\n.ini")) << c.key;
}

TEST_F(ProfileTest, WritesKeepTheFileOrderAndComments) {
  const char* file = "C:\\Data\\sample.ini";
  ASSERT_TRUE(WritePrivateProfileStringA("INTL", "SLIST", ";", file));       // replaced where it stands
  ASSERT_TRUE(WritePrivateProfileStringA("intl", "sNew", "1", file));        // after the last entry
  ASSERT_TRUE(WritePrivateProfileStringA("Intl", "Quoted", nullptr, file));  // key deleted
  ASSERT_TRUE(WritePrivateProfileStringA("Other", nullptr, nullptr, file));  // section deleted
  ASSERT_TRUE(WritePrivateProfileStringA("Fresh", "a", "b", file));          // new section at the end
  EXPECT_TRUE(WritePrivateProfileStringA("Absent", "x", nullptr, file));     // nothing to delete
  EXPECT_EQ(
      "; settings\r\n[Intl]\r\nsList=;\r\n  sDecimal=.\r\nSingle='x'\r\nUneven=\"x'\r\nNoEquals\r\nsNew=1\r\n\r\n"
      "[intl]\r\nsList=second section\r\n[Fresh]\r\na=b\r\n",
      Contents("C:\\Data\\sample.ini"));

  ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "v", "C:\\Data\\new.ini"));
  EXPECT_EQ("[S]\r\nk=v\r\n", Contents("C:\\Data\\new.ini"));
  SetLastError(0);
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", "C:\\NoFolder\\new.ini"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());
  EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "k", "v", "C:\\Data\\new.ini"));
  EXPECT_TRUE(WritePrivateProfileStringA(nullptr, nullptr, nullptr, "C:\\Data\\new.ini"));
}

TEST_F(ProfileTest, WFormsConvertThroughTheAnsiCodePage) {
  ASSERT_TRUE(WritePrivateProfileStringW(u"Caf\u00E9", u"Key", u"na\u00EFve", u"C:\\Data\\w.ini"));
  EXPECT_EQ("[Caf\xE9]\r\nKey=na\xEFve\r\n", Contents("C:\\Data\\w.ini"));
  WCHAR buffer[16];
  DWORD n = GetPrivateProfileStringW(u"CAF\u00C9", u"key", u"", buffer, 16, u"C:\\Data\\w.ini");
  EXPECT_EQ(std::u16string(u"na\u00EFve"), std::u16string(buffer, n));
  n = GetPrivateProfileStringW(u"Caf\u00E9", u"Key", u"", buffer, 3, u"C:\\Data\\w.ini");
  EXPECT_EQ(2u, n);
  n = GetPrivateProfileSectionNamesW(buffer, 16, u"C:\\Data\\w.ini");
  EXPECT_EQ(std::u16string(u"Caf\u00E9\0", 5), std::u16string(buffer, n));
  // The default is not taken through the code page.
  n = GetPrivateProfileStringW(u"x", u"y", u"\u4E00 ", buffer, 16, u"C:\\Data\\w.ini");
  EXPECT_EQ(std::u16string(u"\u4E00"), std::u16string(buffer, n));
  EXPECT_EQ(5u, GetPrivateProfileIntW(u"x", u"y", 5, u"C:\\Data\\w.ini"));
}

TEST_F(ProfileTest, WinIniAndBareNamesLiveInTheWindowsFolder) {
  ASSERT_TRUE(WriteProfileStringA("Windows", "Device", "Vellum,winspool,VQX1:"));
  EXPECT_EQ("[Windows]\r\nDevice=Vellum,winspool,VQX1:\r\n", Contents("C:\\Windows\\win.ini"));
  char buffer[64];
  DWORD n = GetProfileStringA("windows", "device", "", buffer, sizeof buffer);
  EXPECT_EQ("Vellum,winspool,VQX1:", std::string(buffer, n));
  n = GetPrivateProfileStringA("windows", "device", "", buffer, sizeof buffer, "WIN.INI");
  EXPECT_EQ(21u, n);
  ASSERT_TRUE(WriteProfileStringW(u"Intl", u"iCountry", u"49"));
  EXPECT_EQ(49u, GetProfileIntA("intl", "icountry", 0));

  SetLastError(0);
  n = GetPrivateProfileStringA("a", "b", "none", buffer, sizeof buffer, "absent.ini");
  EXPECT_EQ("none", std::string(buffer, n));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
}

}  // namespace
}  // namespace vqxtest

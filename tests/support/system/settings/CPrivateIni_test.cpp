// The INI classes: win.ini lists and values, private INI files, and the
// rewrite of key lines.
#include "support/system/settings/CPrivateIni.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/system/settings/CProfileIni.h"
#include "tests/support/registry_fixture.h"

namespace {

using vqxtest::RegistryTest;
using vqxtest::T;
using vqxtest::Utf8;
using Names = std::vector<std::string>;

const char kWinIni[] = "C:\\Windows\\win.ini";

// A section of `count` keys "key_00000"... (10 bytes each in the list).
std::string BigSection(const char* section, int count) {
  std::string text = std::string("[") + section + "]\r\n";
  // The longest line, "key_06999=6999" with CR LF, takes 16 characters and a NUL, well within 32.
  char line[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof(line), "key_%05d=%d\r\n", i, i);
    text += line;
  }
  return text;
}

// Each name is copied into `last` before the next call, which may reuse the buffer behind the
// pointer. With no keys `last` keeps its old value, so a caller should look at the count first.
int CountKeys(CProfileIni& ini, const char* section, std::string* last) {
  int count = 0;
  for (LPCTSTR key = ini.GetFirstKey(T(section).c_str()); key; key = ini.GetNextKey()) {
    *last = Utf8(key);
    ++count;
  }
  return count;
}

// The list holds 10 bytes for each key, so 4000 keys make 40000 bytes and 7000 make 70000. An
// empty section and a missing one both give a null first key.
TEST_F(RegistryTest, LongKeyListsAreReadWhole) {
  PutFile(kWinIni, BigSection("Big", 4000) + BigSection("Huge", 7000) + "[Empty]\r\n");
  for (const char* windows : {"winxp", "win98"}) {
    UseWindows(windows);
    CProfileIni ini;
    std::string last;
    EXPECT_EQ(CountKeys(ini, "Big", &last), 4000) << windows << ": 40000 bytes take a second read";
    EXPECT_EQ(last, "key_03999");
    EXPECT_EQ(ini.GetFirstKey(TEXT("Empty")), nullptr);
    EXPECT_EQ(ini.GetFirstKey(TEXT("Missing")), nullptr);
  }
  UseWindows("winxp");
  CProfileIni ini;
  std::string last;
  EXPECT_EQ(CountKeys(ini, "Huge", &last), 7000);
  // Windows 9x reads no list into 64 KB: 70000 bytes are cut, at a whole name.
  UseWindows("win98");
  // About 6553 names of 10 bytes fit 64 KB, but the exact cut is left open and just a range is
  // checked. A last name of 9 characters, "key_" and five digits, is a whole one.
  const int count = CountKeys(ini, "Huge", &last);
  EXPECT_LT(count, 7000);
  EXPECT_GT(count, 3000);
  EXPECT_EQ(last.size(), 9u);
}

TEST_F(RegistryTest, WinIniValues) {
  // Windows 9x reads these sections from the file itself; NT from the
  // registry (tests/platform/registry/profile_test.cpp).
  UseProfile(vqxtest::ProfileNamed("win98"));
  PutFile(kWinIni, "[Intl]\r\nsList=;\r\niDate=2\r\nEmpty=\r\n");
  CProfileIni ini;
  EXPECT_EQ(Utf8(ini.GetString(TEXT("Intl"), TEXT("sList"), nullptr)), ";");
  // A key with an empty value reads like a missing one and gives the default, here null.
  EXPECT_EQ(ini.GetString(TEXT("Intl"), TEXT("Empty"), nullptr), nullptr);
  EXPECT_EQ(Utf8(ini.GetString(TEXT("Intl"), TEXT("Missing"), TEXT(","))), ",");
  EXPECT_EQ(ini.GetInt(TEXT("Intl"), TEXT("iDate"), 0), 2);
  EXPECT_EQ(ini.GetInt(TEXT("Intl"), TEXT("Missing"), -4), -4);
  TCHAR buffer[4];
  EXPECT_EQ(ini.GetStringInto(TEXT("Intl"), TEXT("sList"), buffer, 4), 1);
  std::string last;
  // The section is found whatever its case, and the key with the empty value is still listed,
  // which makes three.
  EXPECT_EQ(CountKeys(ini, "intl", &last), 3);
}

TEST_F(RegistryTest, PrivateFilesAreReadAndWritten) {
  CPrivateIni ini(TEXT("C:\\Data\\settings.ini"));
  PutFolder("C:\\Data");
  // The file does not exist yet, so there is no first section; the first WriteString creates it.
  EXPECT_EQ(ini.GetFirstSection(), nullptr);
  EXPECT_TRUE(ini.WriteString(TEXT("Second"), TEXT("b"), TEXT("2")));
  EXPECT_TRUE(ini.WriteString(TEXT("First"), TEXT("a"), TEXT("1")));
  EXPECT_TRUE(ini.WriteFormatted(TEXT("First"), TEXT("c"), TEXT("%d-%s"), 7, TEXT("x")));
  Names sections, keys;
  for (LPCTSTR s = ini.GetFirstSection(); s; s = ini.GetNextSection()) sections.push_back(Utf8(s));
  for (LPCTSTR k = ini.GetFirstKey(TEXT("First")); k; k = ini.GetNextKey()) keys.push_back(Utf8(k));
  EXPECT_EQ(sections, (Names{"Second", "First"})) << "file order";
  EXPECT_EQ(keys, (Names{"a", "c"}));
  EXPECT_EQ(Utf8(ini.GetString(TEXT("First"), TEXT("c"))), "7-x");
  EXPECT_EQ(ini.GetInt(TEXT("First"), TEXT("a"), 0), 1);

  // 600 characters are more than WriteFormatted can hold. It has to fail before it touches the
  // file, so "7-x" is still read back afterwards.
  const std::string tooLong(600, 'v');
  EXPECT_FALSE(ini.WriteFormatted(TEXT("First"), TEXT("c"), TEXT("%s"), T(tooLong).c_str())) << "never a cut value";
  EXPECT_EQ(Utf8(ini.GetString(TEXT("First"), TEXT("c"))), "7-x");

  EXPECT_TRUE(ini.DeleteKey(TEXT("First"), TEXT("a")));
  EXPECT_EQ(ini.GetString(TEXT("First"), TEXT("a")), nullptr);
  EXPECT_TRUE(ini.DeleteSection(TEXT("Second")));
  EXPECT_EQ(Utf8(ini.GetFirstSection()), "First");
  EXPECT_EQ(ini.GetNextSection(), nullptr);

  CPrivateIni unnamed;
  // 300 characters exceed MAX_PATH. The refused path leaves the object without a file, so the
  // write after it fails too.
  EXPECT_FALSE(unnamed.SetPath(T(std::string(300, 'p')).c_str()));
  EXPECT_FALSE(unnamed.WriteString(TEXT("s"), TEXT("k"), TEXT("v")));
}

TEST_F(RegistryTest, KeyLinesAreRenamedInTheirSectionOnly) {
  const std::string longValue(40000, 'x');
  // Each line tests one rule: the key matches in any case but only as a whole, so NUL10 stays; an
  // indented key is not matched; a second section of the same name is searched as well. The long
  // value checks that lines are not limited to a small buffer. One line ends in a bare LF and the
  // last has no line end.
  const std::string before =
      "; keep\r\n[rename]\nNUL1=C:\\a\r\nnul1=C:\\b\r\nNUL10=C:\\c\r\n NUL1=indented\r\nNUL1=" + longValue +
      "\r\n[other]\r\nNUL1=C:\\d\r\n[Rename]\r\nNUL1=C:\\e";
  PutFile("C:\\Windows\\wininit.ini", before);
  CPrivateIni ini(TEXT("C:\\Windows\\wininit.ini"));
  const int changed = ini.ReplaceKeyLines(TEXT("rename"), TEXT("NUL1"), TEXT("NUL"));
#ifdef UNICODE
  EXPECT_EQ(changed, 0) << "the UTF-16 build leaves the file alone";
  EXPECT_EQ(Content("C:\\Windows\\wininit.ini"), before);
#else
  // The four are the lines with C:\a, C:\b, the long value and C:\e. The rewritten file ends each
  // line with CR LF, including those that lacked it.
  EXPECT_EQ(changed, 4);
  EXPECT_EQ(Content("C:\\Windows\\wininit.ini"),
            "; keep\r\n[rename]\r\nNUL=C:\\a\r\nNUL=C:\\b\r\nNUL10=C:\\c\r\n NUL1=indented\r\nNUL=" + longValue +
                "\r\n[other]\r\nNUL1=C:\\d\r\n[Rename]\r\nNUL=C:\\e\r\n");
  EXPECT_EQ(ini.ReplaceKeyLines(TEXT("rename"), TEXT("NUL7"), TEXT("NUL")), 0);
#endif
  // A file that cannot be opened counts as no change; the 8-bit build also shows one message box
  // for it.
  CPrivateIni missing(TEXT("C:\\Windows\\none.ini"));
  EXPECT_EQ(missing.ReplaceKeyLines(TEXT("rename"), TEXT("NUL1"), TEXT("NUL")), 0);
#ifndef UNICODE
  EXPECT_TRUE(OneBoxStartingWith("open|C:\\Windows\\none.ini|"));
#endif
}

}  // namespace

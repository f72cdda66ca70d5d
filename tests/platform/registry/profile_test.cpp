// INI files: reading, lists and their truncation, numbers, edits that keep
// the file's order, the W forms, and win.ini.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "platform/registry/profile.h"
#include "tests/common/machine_fixture.h"
#include "tests/platform/registry/registry_test_util.h"

namespace vqxtest {
namespace {

// Each oddity serves a test: blanks around names and values, matching and uneven quotes, a line
// without '=', bare LF endings, and a second section that differs from the first just in case.
// Exact results depend on these bytes, so a change here reaches the list, write and read-only
// tests as well.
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
    // The machine has to exist before HostPath can map a path into it.
    MachineTest::SetUp();
    mkdir(HostPath("C:\\Data").c_str(), 0755);
    Put("C:\\Data\\sample.ini", kSample);
  }
  // Binary mode keeps CRLF and LF as given. The temporary stream closes at the end of the
  // statement, so the bytes are in the file before a profile function opens it.
  void Put(const std::string& path, const std::string& text) {
    std::ofstream(HostPath(path), std::ios::binary) << text;
  }
  // Returns the raw bytes, so comparisons also cover line endings and byte order marks.
  std::string Contents(const std::string& path) {
    std::ifstream in(HostPath(path), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Builds the result from the returned count, so a wrong count fails the test even if the
  // buffer's text is right.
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
  // The first matching section wins: "Intl" in any case gives "," and never "second section". A
  // matching pair of quotes is removed and the blanks inside it stay, while the uneven pair is
  // kept as text. A line without '=' counts as no value, so the fallback is returned.
  const Case cases[] = {
      {"Intl", "sList", ","},          {"INTL", "SDECIMAL", "."},     {"intl", "Quoted", "  spaced  "},
      {"Intl", "Single", "x"},         {"Intl", "Uneven", "\"x'"},    {"Intl", "NoEquals", "fallback"},
      {"Intl", "Missing", "fallback"}, {"Absent", "Key", "fallback"}, {"OTHER", "key", "Value"},
  };
  // The fallback is passed with two trailing blanks and expected without them, so defaults are
  // trimmed at the end too.
  for (const Case& c : cases) EXPECT_EQ(c.expected, Read(c.section, c.key, "fallback  ")) << c.key;
}

TEST_F(ProfileTest, ListsAreDoubleNulTerminatedAndCutToSizeMinusTwo) {
  char buffer[64];
  // A null key asks for the key names of the section. The count includes the NUL behind each name
  // but not the extra one that closes the list: 6 + 9 + 7 + 7 + 7 + 9 = 45. The expected strings
  // need explicit lengths because of the NULs in them.
  DWORD n = GetPrivateProfileStringA("Intl", nullptr, "", buffer, sizeof buffer, "C:\\Data\\sample.ini");
  EXPECT_EQ(std::string("sList\0sDecimal\0Quoted\0Single\0Uneven\0NoEquals\0", 45), std::string(buffer, n));
  EXPECT_EQ(0, buffer[n]);
  // Section names are listed as they stand in the file, so Intl and intl both appear although a
  // lookup treats them as the same.
  n = GetPrivateProfileSectionNamesA(buffer, sizeof buffer, "C:\\Data\\sample.ini");
  EXPECT_EQ(std::string("Intl\0Other\0intl\0", 16), std::string(buffer, n));

  // Too small: the last name is cut and two NULs end the buffer.
  std::memset(buffer, 'x', sizeof buffer);
  n = GetPrivateProfileStringA("Intl", nullptr, "", buffer, 9, "C:\\Data\\sample.ini");
  // Size 9 leaves 7 units for names: "sList" with its NUL takes 6, and one letter of "sDecimal"
  // fits before the two closing NULs.
  EXPECT_EQ(7u, n);
  EXPECT_EQ(std::string("sList\0s\0\0", 9), std::string(buffer, 9));
  n = GetPrivateProfileSectionNamesA(buffer, 2, "C:\\Data\\sample.ini");
  // A buffer of 2 has room for the closing NULs alone, so the count is 0.
  EXPECT_EQ(0u, n);

  // A value that does not fit is cut to size - 1.
  n = GetPrivateProfileStringA("Other", "Key", "", buffer, 4, "C:\\Data\\sample.ini");
  EXPECT_EQ(3u, n);
  EXPECT_STREQ("Val", buffer);

  char large[128];
  // Whole sections come back as entries without the blanks around name and value, but quotes stay,
  // unlike in a read of a single value. The line without '=' is listed too.
  n = GetPrivateProfileSectionA("Intl", large, sizeof large, "C:\\Data\\sample.ini");
  std::string entries;
  for (const char* entry :
       {"sList=,", "sDecimal=.", "Quoted=\"  spaced  \"", "Single='x'", "Uneven=\"x'", "NoEquals"}) {
    entries += entry;
    // Added separately because appending a char pointer stops at the NUL and would leave it out.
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
  // Digits are read up to the first other character, so "12abc" gives 12 and "abc" gives 0. An
  // empty value counts as missing and yields the default, and -7 arrives wrapped into the unsigned
  // result.
  const Case cases[] = {{"plain", 42},  {"neg", static_cast<UINT>(-7)}, {"tail", 12}, {"word", 0}, {"empty", 99},
                        {"missing", 99}};
  for (const Case& c : cases) EXPECT_EQ(c.expected, GetPrivateProfileIntA("N", c.key, 99, "C:\\Data\\n.ini")) << c.key;
}

TEST_F(ProfileTest, WritesKeepTheFileOrderAndComments) {
  const char* file = "C:\\Data\\sample.ini";
  // The edits build on one another, and the text below is the result of all six. A replaced entry
  // keeps the file's spelling of its name, so "SLIST" still reads "sList", but loses the blanks
  // around '='.
  ASSERT_TRUE(WritePrivateProfileStringA("INTL", "SLIST", ";", file));       // replaced where it stands
  // The new entry goes directly behind NoEquals, ahead of the blank line that closes the section.
  ASSERT_TRUE(WritePrivateProfileStringA("intl", "sNew", "1", file));        // after the last entry
  ASSERT_TRUE(WritePrivateProfileStringA("Intl", "Quoted", nullptr, file));  // key deleted
  ASSERT_TRUE(WritePrivateProfileStringA("Other", nullptr, nullptr, file));  // section deleted
  ASSERT_TRUE(WritePrivateProfileStringA("Fresh", "a", "b", file));          // new section at the end
  EXPECT_TRUE(WritePrivateProfileStringA("Absent", "x", nullptr, file));     // nothing to delete
  // Untouched lines keep their text, such as the indent before sDecimal, but the [intl] lines that
  // ended in LF now end in CRLF.
  EXPECT_EQ(
      "; settings\r\n[Intl]\r\nsList=;\r\n  sDecimal=.\r\nSingle='x'\r\nUneven=\"x'\r\nNoEquals\r\nsNew=1\r\n\r\n"
      "[intl]\r\nsList=second section\r\n[Fresh]\r\na=b\r\n",
      Contents("C:\\Data\\sample.ini"));

  // A missing file is created, but a missing folder is not, as the failure below shows.
  ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "v", "C:\\Data\\new.ini"));
  EXPECT_EQ("[S]\r\nk=v\r\n", Contents("C:\\Data\\new.ini"));
  // Clearing the last error first proves that the code checked below was set by the failing call.
  SetLastError(0);
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", "C:\\NoFolder\\new.ini"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());
  // A key without a section is refused, while the call with three nulls succeeds; Windows uses
  // that form to flush its cached INI data.
  EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "k", "v", "C:\\Data\\new.ini"));
  EXPECT_TRUE(WritePrivateProfileStringA(nullptr, nullptr, nullptr, "C:\\Data\\new.ini"));
}

// Names in the file are read without the blanks around them, so a caller's
// name is taken the same way: a second write finds the first, and a read
// finds what was written.
TEST_F(ProfileTest, NamesWithBlanksAroundThemAreWrittenOnceAndReadBack) {
  const char* file = "C:\\Data\\blanks.ini";
  ASSERT_TRUE(WritePrivateProfileStringA("Fonts\t", " Face ", "one", file));
  ASSERT_TRUE(WritePrivateProfileStringA(" Fonts", "Face\t", "two", file));
  EXPECT_EQ("[Fonts]\r\nFace=two\r\n", Contents(file));
  char buffer[16];
  ASSERT_EQ(3u, GetPrivateProfileStringA("Fonts ", "\tFace", "", buffer, sizeof buffer, file));
  EXPECT_STREQ("two", buffer);
  // Deleting the last key leaves the section header in place.
  ASSERT_TRUE(WritePrivateProfileStringA("Fonts\t", " Face", nullptr, file));
  EXPECT_EQ("[Fonts]\r\n", Contents(file));
}

TEST_F(ProfileTest, WFormsConvertThroughTheAnsiCodePage) {
  ASSERT_TRUE(WritePrivateProfileStringW(u"Caf\u00E9", u"Key", u"na\u00EFve", u"C:\\Data\\w.ini"));
  // The file holds one byte for each accented letter, E9 and EF, as in code page 1252.
  EXPECT_EQ("[Caf\xE9]\r\nKey=na\xEFve\r\n", Contents("C:\\Data\\w.ini"));
  WCHAR buffer[16];
  // Looks the section up with a capital É, so ignoring case has to cover letters beyond ASCII.
  DWORD n = GetPrivateProfileStringW(u"CAF\u00C9", u"key", u"", buffer, 16, u"C:\\Data\\w.ini");
  EXPECT_EQ(std::u16string(u"na\u00EFve"), std::u16string(buffer, n));
  n = GetPrivateProfileStringW(u"Caf\u00E9", u"Key", u"", buffer, 3, u"C:\\Data\\w.ini");
  // The W form counts its size in characters, not bytes: 3 leaves room for two and the NUL.
  EXPECT_EQ(2u, n);
  n = GetPrivateProfileSectionNamesW(buffer, 16, u"C:\\Data\\w.ini");
  EXPECT_EQ(std::u16string(u"Caf\u00E9\0", 5), std::u16string(buffer, n));
  // The default is not taken through the code page.
  n = GetPrivateProfileStringW(u"x", u"y", u"\u4E00 ", buffer, 16, u"C:\\Data\\w.ini");
  // The character isn't in code page 1252, so a round trip through it would have changed it. The
  // trailing blank is still dropped.
  EXPECT_EQ(std::u16string(u"\u4E00"), std::u16string(buffer, n));
  EXPECT_EQ(5u, GetPrivateProfileIntW(u"x", u"y", 5, u"C:\\Data\\w.ini"));
}

TEST_F(ProfileTest, WinIniAndBareNamesLiveInTheWindowsFolder) {
  // Windows 9x keeps all of win.ini in the file (NT: see below).
  UseProfile(ProfileNamed("win98"));
  ASSERT_TRUE(WriteProfileStringA("Windows", "Device", "Vellum,winspool,VQX1:"));
  EXPECT_EQ("[Windows]\r\nDevice=Vellum,winspool,VQX1:\r\n", Contents("C:\\Windows\\win.ini"));
  char buffer[64];
  DWORD n = GetProfileStringA("windows", "device", "", buffer, sizeof buffer);
  EXPECT_EQ("Vellum,winspool,VQX1:", std::string(buffer, n));
  // A name without a folder is looked up in the Windows folder and without regard to case, so this
  // reaches the file just written.
  n = GetPrivateProfileStringA("windows", "device", "", buffer, sizeof buffer, "WIN.INI");
  EXPECT_EQ(21u, n);
  // Written through the W form and read through the A form, so both must use the same file.
  ASSERT_TRUE(WriteProfileStringW(u"Intl", u"iCountry", u"49"));
  EXPECT_EQ(49u, GetProfileIntA("intl", "icountry", 0));

  SetLastError(0);
  // A missing file isn't fatal: the default comes back, and just the last error tells why.
  n = GetPrivateProfileStringA("a", "b", "none", buffer, sizeof buffer, "absent.ini");
  EXPECT_EQ("none", std::string(buffer, n));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
}

TEST_F(ProfileTest, ReadOnlyFilesRefuseWritesAndStayAsTheyAre) {
  const char* file = "C:\\Data\\sample.ini";
  ASSERT_TRUE(SetFileAttributesA(file, FILE_ATTRIBUTE_READONLY));
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } writes[] = {
      {"Intl", "sList", ";"},
      {"Intl", "sNew", "1"},
      {"Intl", "Quoted", nullptr},
      {"Other", nullptr, nullptr},
  };
  for (const auto& w : writes) {
    // Reset for every row, or an error left by the row before could pass for this one's.
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringA(w.section, w.key, w.value, file)) << w.section << " " << w.key;
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  }
  EXPECT_FALSE(WritePrivateProfileStringW(u"Intl", u"sList", u";", u"C:\\Data\\sample.ini"));
  // A refused write must leave each byte in place, so the file can't be cut or partly rewritten
  // before the refusal.
  EXPECT_EQ(kSample, Contents(file));
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_READONLY), GetFileAttributesA(file));
  // Reads go on as before.
  EXPECT_EQ(",", Read("Intl", "sList"));
}

// Writes the mark FF FE and then the low byte of each unit before the high one, so U+4E2D becomes
// 2D 4E whatever the host's byte order. Bytes are added singly because the high byte of ASCII text
// is zero and would end a C string.
std::string Utf16Bytes(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

TEST_F(ProfileTest, Utf16FilesAreReadAndWrittenAsUtf16) {
  const char* file = "C:\\Data\\wide.ini";
  // The comment, the section name and one value hold characters beyond ASCII, so converting the
  // whole file to the code page on a write would lose text even in lines the write doesn't touch.
  Put(file, Utf16Bytes(u"; \u4E2D\r\n[Caf\u00E9]\r\nName=\u4E2D\u6587\r\nPlain=abc\r\n"));
  WCHAR buffer[32];
  DWORD n = GetPrivateProfileStringW(u"CAF\u00C9", u"name", u"", buffer, 32, u"C:\\Data\\wide.ini");
  EXPECT_EQ(std::u16string(u"\u4E2D\u6587"), std::u16string(buffer, n));
  n = GetPrivateProfileSectionNamesW(buffer, 32, u"C:\\Data\\wide.ini");
  EXPECT_EQ(std::u16string(u"Caf\u00E9\0", 5), std::u16string(buffer, n));
  char bytes[32];
  n = GetPrivateProfileStringA("Caf\xE9", "Plain", "", bytes, sizeof bytes, file);
  EXPECT_EQ("abc", std::string(bytes, n));
  EXPECT_EQ(0u, GetPrivateProfileIntA("Caf\xE9", "Name", 0, file));

  // Written back as UTF-16, with what the code page lacks kept.
  ASSERT_TRUE(WritePrivateProfileStringW(u"Caf\u00E9", u"Added", u"\u0101\u4E00", u"C:\\Data\\wide.ini"));
  // The A form converts its arguments to UTF-16 for this file: byte E9 is stored as U+00E9. Plain
  // is replaced where it stands, while Added went to the end.
  ASSERT_TRUE(WritePrivateProfileStringA("Caf\xE9", "Plain", "x\xE9", file));
  EXPECT_EQ(Utf16Bytes(u"; \u4E2D\r\n[Caf\u00E9]\r\nName=\u4E2D\u6587\r\nPlain=x\u00E9\r\nAdded=\u0101\u4E00\r\n"),
            Contents(file));
}

TEST_F(ProfileTest, WinIniSectionsLiveInTheRegistryOnNt) {
  // No UseProfile call here, so the test relies on the fixture's default machine being an NT one.
  // The file gets its own [Intl] to show that it is neither read nor changed.
  Put("C:\\Windows\\win.ini", "[Intl]\r\nsList=|\r\n[Extensions]\r\ntxt=notepad.exe ^.txt\r\n");
  const struct {
    const char* section;
    HKEY root;
    const char16_t* path;
  } sections[] = {
      {"Intl", HKEY_CURRENT_USER, u"Control Panel\\International"},
      {"FontSubstitutes", HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes"},
      {"devices", HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices"},
      {"PrinterPorts", HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows NT\\CurrentVersion\\PrinterPorts"},
      {"Windows", HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows"},
  };
  for (const auto& s : sections) {
    SCOPED_TRACE(s.section);
    // Each section goes round in both directions: written through the profile functions and read
    // from the registry, then changed in the registry and read through win.ini.
    ASSERT_TRUE(WriteProfileStringA(s.section, "Probe", "Vellum,winspool,VQX1:"));
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(s.root, s.path, 0, KEY_READ | KEY_WRITE, &key));
    WCHAR text[64];
    DWORD size = sizeof text, type = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, u"Probe", nullptr, &type, reinterpret_cast<BYTE*>(text), &size));
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    // The string is built up to the first NUL, so the stored value must include its terminator.
    EXPECT_EQ(std::u16string(u"Vellum,winspool,VQX1:"), std::u16string(text));
    // A change made in the registry is what win.ini reads.
    PutText(key, u"Probe", u"changed");
    char buffer[64];
    DWORD n = GetPrivateProfileStringA(s.section, "probe", "", buffer, sizeof buffer, "WIN.INI");
    EXPECT_EQ("changed", std::string(buffer, n));
    ASSERT_TRUE(WriteProfileStringA(s.section, "Probe", nullptr));
    // A null value deletes the registry value, not just its text; the key itself stays open and
    // usable.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExW(key, u"Probe", nullptr, nullptr, nullptr, nullptr));
    RegCloseKey(key);
  }
  // The file keeps the rest, and its own copy of a mapped section is ignored.
  EXPECT_EQ("[Intl]\r\nsList=|\r\n[Extensions]\r\ntxt=notepad.exe ^.txt\r\n", Contents("C:\\Windows\\win.ini"));
  // Extensions isn't a mapped section, so it still comes from the file.
  char buffer[64];
  DWORD n = GetProfileStringA("Extensions", "txt", "", buffer, sizeof buffer);
  EXPECT_EQ("notepad.exe ^.txt", std::string(buffer, n));
  n = GetProfileStringA("Intl", "sList", "", buffer, sizeof buffer);
  // The comma comes from the registry; the file says '|'.
  EXPECT_EQ(",", std::string(buffer, n));
}

TEST_F(ProfileTest, MappedSectionsAreSeededListedAndCleared) {
  platform::MachineProfile german = ProfileNamed("winxp");
  // Set before the profile functions first look at the machine, because the Intl values are seeded
  // from this locale. The expected "00000407" is the same number as eight hexadecimal digits.
  german.userLocale = 0x0407;
  UseProfile(german);
  const struct {
    const char* section;
    const char* key;
    const char* expected;
  } seeded[] = {
      {"Intl", "sShortDate", "dd.MM.yyyy"},
      {"Intl", "sList", ";"},
      {"Intl", "sDecimal", ","},
      {"Intl", "iTime", "1"},
      {"Intl", "Locale", "00000407"},
      {"FontSubstitutes", "Helv", "MS Sans Serif"},
      {"FontSubstitutes", "MS Shell Dlg 2", "Tahoma"},
      {"FontSubstitutes", "Arial CE,238", "Arial,238"},
  };
  for (const auto& row : seeded) {
    char buffer[64];
    const DWORD n = GetProfileStringA(row.section, row.key, "", buffer, sizeof buffer);
    EXPECT_EQ(row.expected, std::string(buffer, n)) << row.section << " " << row.key;
  }
  // The default of 5 differs from the seeded 1, so a result of 1 can't be the default.
  EXPECT_EQ(1u, GetProfileIntW(u"Intl", u"iTime", 5));

  // A seeded value that was deleted stays deleted.
  ASSERT_TRUE(WriteProfileStringW(u"Intl", u"iTime", nullptr));
  // Seeding again on each access would bring back 1.
  EXPECT_EQ(5u, GetProfileIntW(u"Intl", u"iTime", 5));

  // Clears the seeded entries, so the lists below hold just the two devices written here.
  ASSERT_TRUE(WriteProfileStringW(u"Devices", nullptr, nullptr));
  ASSERT_TRUE(WriteProfileStringW(u"Devices", u"Vellum", u"winspool,VQX1:"));
  ASSERT_TRUE(WriteProfileStringW(u"Devices", u"Other \u0101", u"winspool,LPT1:"));
  WCHAR list[64];
  DWORD n = GetProfileStringW(u"Devices", nullptr, u"", list, 64);
  EXPECT_EQ(std::u16string(u"Vellum\0Other \u0101\0", 15), std::u16string(list, n));
  n = GetPrivateProfileSectionW(u"devices", list, 64, u"win.ini");
  // 22 units for the first entry and 23 for the second, each with its NUL, make 45.
  EXPECT_EQ(std::u16string(u"Vellum=winspool,VQX1:\0Other \u0101=winspool,LPT1:\0", 45), std::u16string(list, n));
  // The A form sees the names through the code page.
  char ansi[64];
  n = GetProfileStringA("Devices", nullptr, "", ansi, sizeof ansi);
  // Code page 1252 has no U+0101, so the A form shows the nearest letter, a plain "a".
  EXPECT_EQ(std::string("Vellum\0Other a\0", 15), std::string(ansi, n));
  ASSERT_TRUE(WriteProfileStringA("Devices", nullptr, nullptr));
  // Clearing a mapped section must last: reading it again finds no names and doesn't seed it anew.
  n = GetProfileStringW(u"Devices", nullptr, u"", list, 64);
  EXPECT_EQ(0u, n);
}

// An [Intl] key that no one seeded (made by a program before the profile
// functions looked at it) reads the user locale's settings it lacks, keeps
// those it has, and from then on loses what is deleted like any key.
TEST_F(ProfileTest, AnIntlKeyMadeElsewhereGetsTheLocalesSettingsItLacks) {
  platform::MachineProfile british = ProfileNamed("winxp");
  british.userLocale = 0x0809;
  UseProfile(british);
  HKEY key = nullptr;
  // Made directly through the registry, before any profile function runs, so the later seeding
  // meets a key that already exists.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, u"Control Panel\\International", 0, nullptr, 0,
                                           KEY_READ | KEY_WRITE, nullptr, &key, nullptr));
  // This value must survive the filling in, which may add just the names that are missing.
  PutText(key, u"sList", u"|");
  RegCloseKey(key);
  const struct {
    const char* key;
    const char* expected;
  } values[] = {
      {"sShortDate", "dd/MM/yyyy"}, {"iTime", "1"}, {"sDecimal", "."}, {"sList", "|"},  // the program's own
      {"Locale", "00000809"},
  };
  for (const auto& row : values) {
    char buffer[64];
    const DWORD n = GetProfileStringA("Intl", row.key, "", buffer, sizeof buffer);
    EXPECT_EQ(row.expected, std::string(buffer, n)) << row.key;
  }
  // The reads above have already filled the key. If each read filled gaps again, the deleted date
  // format would return and the count below would not be 0.
  ASSERT_TRUE(WriteProfileStringA("Intl", "sShortDate", nullptr));
  char buffer[64];
  EXPECT_EQ(0u, GetProfileStringA("Intl", "sShortDate", "", buffer, sizeof buffer)) << "deleted stays deleted";
}

}  // namespace
}  // namespace vqxtest

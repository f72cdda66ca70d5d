#include "support/base/text/NameMatching.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/registry/registry.h"
#include "support/base/ProductInfo.h"
#include "tests/support/support_fixture.h"

namespace {

using tstring = std::basic_string<TCHAR>;

class NameMatchingTest : public vqxtest::SupportTest {
 protected:
  static void RegisterFileType(LPCTSTR extension) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, extension, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
};

TEST_F(NameMatchingTest, WildcardMatch) {
  struct Row {
    LPCTSTR pattern, text;
    BOOL expected;
  } rows[] = {
      {TEXT("* - notepad"), TEXT("a.txt - Notepad"), TRUE},
      {TEXT("a?c"), TEXT("AbC"), TRUE},
      {TEXT("*x*"), TEXT("aXb"), FALSE},  // the literal between two stars is searched with case
      {TEXT("*x*"), TEXT("axb"), TRUE},
      {TEXT("*X"), TEXT("ax"), TRUE},  // a final literal compares without case
      {TEXT(""), TEXT(""), TRUE},
      {TEXT(""), TEXT("a"), FALSE},
      {TEXT("*"), TEXT(""), TRUE},
      {TEXT("*"), TEXT("anything at all"), TRUE},
      {TEXT("a?"), TEXT("a"), FALSE},  // '?' needs a character
      {TEXT("a?"), TEXT("ab"), TRUE},
      {TEXT("a?"), TEXT("abc"), FALSE},
      {TEXT("*?"), TEXT(""), FALSE},
      {TEXT("*?"), TEXT("z"), TRUE},
      {TEXT("a**b"), TEXT("axyb"), TRUE},  // consecutive stars are one
      {TEXT("*ab*c"), TEXT("aabxc"), TRUE},
      {TEXT("*a*b?"), TEXT("xaybbz"), TRUE},  // backtracks to the second occurrence of "b"
      {TEXT("*.txt"), TEXT("x.TXT"), TRUE},
      {TEXT("*.txt"), TEXT("txt"), FALSE},  // the text must be at least as long as the tail
      {TEXT("abc"), TEXT("ABCD"), FALSE},
      {TEXT("l????12n.dll"), TEXT("lABCD12n.DLL"), TRUE},
      {TEXT("Microsoft * - *"), TEXT("Microsoft Word - Report.doc"), TRUE},
      {TEXT("Microsoft * - *"), TEXT("Microsoft Word"), FALSE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "pattern #" << (&row - rows));
    EXPECT_EQ(WildcardMatch(row.pattern, row.text), row.expected);
  }
}

TEST_F(NameMatchingTest, TitleToFileName) {
  UseTestStrings();
  RegisterFileType(TEXT(".doc"));
  RegisterFileType(TEXT(".TXT"));
  struct Row {
    LPCTSTR title;
    BOOL result;
    LPCTSTR name;
  } rows[] = {
      {TEXT("Microsoft Word - Report.doc"), TRUE, TEXT("Report")},
      {TEXT("Notes.txt - Notepad"), TRUE, TEXT("Notes")},
      {TEXT("http://x/y"), TRUE, TEXT("x_y")},
      {TEXT("HTTP://example.org/a.html"), TRUE, TEXT("example_org_a_html")},  // .html is not registered
      {TEXT("Visio-Drawing1"), TRUE, TEXT("Drawing1")},
      {TEXT("__a__b.c__"), TRUE, TEXT("a_b_c")},
      {TEXT("a<b>c|d\"e+f"), TRUE, TEXT("a_b_c_d_e_f")},
      {TEXT("tab\there\r\nnext"), TRUE, TEXT("tab_here_next")},
      {TEXT("100% done"), TRUE, TEXT("100% done")},  // kept: '%' is a file-name character
      {TEXT("CON"), TRUE, TEXT("CON_")},             // never the console device
      {TEXT("lpt1.txt"), TRUE, TEXT("lpt1_")},
      {TEXT("COM10"), TRUE, TEXT("COM10")},
      {TEXT("\\/:*?.."), FALSE, TEXT("Untitled job")},
      {TEXT(""), FALSE, TEXT("Untitled job")},
      {TEXT("http://"), FALSE, TEXT("Untitled job")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "title #" << (&row - rows));
    TCHAR out[MAX_PATH];
    EXPECT_EQ(TitleToFileName(row.title, out, MAX_PATH), row.result);
    EXPECT_EQ(tstring(out), row.name);
  }
}

TEST_F(NameMatchingTest, TitleToFileNameStaysInItsBuffers) {
  UseTestStrings();
  TCHAR out[MAX_PATH];
  const tstring longTitle(1000, TEXT('a'));
  EXPECT_TRUE(TitleToFileName(longTitle.c_str(), out, MAX_PATH));
  EXPECT_EQ(tstring(out), tstring(MAX_PATH - 1, TEXT('a')));
  TCHAR small[6];
  EXPECT_TRUE(TitleToFileName(TEXT("Quarterly"), small, 6));
  EXPECT_EQ(tstring(small), TEXT("Quart"));
  EXPECT_FALSE(TitleToFileName(TEXT(""), small, 6));
  EXPECT_EQ(tstring(small), TEXT("Untit"));
}

#ifdef UNICODE
TEST_F(NameMatchingTest, TitleToFileNameKeepsWideCharacters) {
  UseTestStrings();
  RegisterFileType(u".doc");
  WCHAR out[MAX_PATH];
  EXPECT_TRUE(TitleToFileName(u"表\\計画.doc", out, MAX_PATH));
  EXPECT_EQ(std::u16string(out), u"表_計画");
}
#else
// "表" is 0x95 0x5C in code page 932: the trail byte is a backslash and must
// survive; "ソ" is 0x83 0x5C, "ダ" 0x83 0x5F with a trail byte '_'.
TEST_F(NameMatchingTest, TitleToFileNameKeepsDoubleByteCharacters) {
  UseJapaneseSystem();
  UseTestStrings();
  RegisterFileType(".doc");
  struct Row {
    const char* title;
    const char* name;
  } rows[] = {
      {"\x95\x5C\\\x83\x5C.doc", "\x95\x5C_\x83\x5C"},
      {"\x83\x5F_x", "\x83\x5F_x"},  // a trail '_' is no run of underscores with the next
      {"_\x83\x5F", "\x83\x5F"},     // nor is it cut as a trailing one
      {"a.\x95\x5C", "a_\x95\x5C"},  // no registered extension
  };
  for (const Row& row : rows) {
    char out[MAX_PATH];
    EXPECT_TRUE(TitleToFileName(row.title, out, MAX_PATH)) << row.title;
    EXPECT_STREQ(out, row.name);
  }
}
#endif

}  // namespace

#include "support/base/text/TextUtilities.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/base/tstring.h"
#include "support/base/ProductInfo.h"
#include "tests/support/support_fixture.h"

namespace {

using tstring = std::basic_string<TCHAR>;
class TextUtilitiesTest : public vqxtest::SupportTest {};

TEST_F(TextUtilitiesTest, CharacterClassesAndCounts) {
  for (TCHAR c : tstring(TEXT("\t\n\r "))) EXPECT_TRUE(IsBlankChar(c)) << int(c);
  for (TCHAR c : tstring(TEXT("\v\fa_\x01"))) EXPECT_FALSE(IsBlankChar(c)) << int(c);
  EXPECT_TRUE(IsBlankCharW(u'\t'));
  EXPECT_FALSE(IsBlankCharW(u'\x3000'));  // ideographic space is not one of the four

  EXPECT_EQ(CountChar(TEXT("a b c "), 6, ' ', FALSE), 3);
  EXPECT_EQ(CountChar(TEXT("a b c "), 3, ' ', FALSE), 1);  // only the given length
  const WCHAR values[] = {32, 65, 32, 0, 32};
  EXPECT_EQ(CountWideChar(values, 5, 32), 3);  // past a 0: the values are not a text
  EXPECT_FALSE(HasDbcsLeadByte(TEXT("plain")));
}

TEST_F(TextUtilitiesTest, StartsWithWithAndWithoutCase) {
  struct Row {
    LPCTSTR prefix, text;
    BOOL caseSensitive;
    int expected;
  } rows[] = {
      {TEXT("http://"), TEXT("HTTP://x"), FALSE, 7},
      {TEXT("http://"), TEXT("HTTP://x"), TRUE, 0},
      {TEXT("http://"), TEXT("http://"), TRUE, 7},
      {TEXT("http://"), TEXT("http:"), FALSE, 0},
      {TEXT(""), TEXT("x"), FALSE, 0},
  };
  for (const Row& row : rows) EXPECT_EQ(StartsWith(row.prefix, row.text, row.caseSensitive), row.expected);
}

TEST_F(TextUtilitiesTest, ReplaceCharBySingleUnits) {
  struct Row {
    LPCTSTR text;
    UINT from, to;
    LPCTSTR expected;
  } rows[] = {
      {TEXT("a.b.c"), '.', '_', TEXT("a_b_c")},
      {TEXT("&File &Open"), '&', 0, TEXT("File Open")},  // removal moves the rest up
      {TEXT("&&"), '&', 0, TEXT("")},
      {TEXT("none"), 'x', 'y', TEXT("none")},
  };
  for (const Row& row : rows) {
    TCHAR text[32];
    _tcscpy(text, row.text);
    EXPECT_TRUE(ReplaceChar(text, 32, row.from, row.to, FALSE));
    EXPECT_EQ(tstring(text), row.expected);
  }
  WCHAR wide[] = u"a,b,,c";
  ReplaceCharW(wide, u',', 0);
  EXPECT_EQ(std::u16string(wide), u"abc");
  ReplaceCharW(wide, u'b', u'\x5C');
  EXPECT_EQ(std::u16string(wide), u"a\\c");
}

TEST_F(TextUtilitiesTest, ReplaceSubstringAndRange) {
  TCHAR text[16];
  _tcscpy(text, TEXT("a-b-c"));
  EXPECT_TRUE(ReplaceSubstring(text, 16, TEXT("-"), TEXT("--")));
  EXPECT_EQ(tstring(text), TEXT("a--b--c"));
  // The search goes on after the inserted text, so this ends.
  _tcscpy(text, TEXT("aa"));
  EXPECT_TRUE(ReplaceSubstring(text, 16, TEXT("a"), TEXT("aa")));
  EXPECT_EQ(tstring(text), TEXT("aaaa"));
  EXPECT_TRUE(ReplaceSubstring(text, 16, TEXT("aa"), nullptr));
  EXPECT_EQ(tstring(text), TEXT(""));
  // A result that does not fit changes nothing.
  _tcscpy(text, TEXT("x-x-x-x"));
  EXPECT_FALSE(ReplaceSubstring(text, 13, TEXT("-"), TEXT("---")));  // 13 units and the NUL
  EXPECT_EQ(tstring(text), TEXT("x-x-x-x"));
  EXPECT_TRUE(ReplaceSubstring(text, 14, TEXT("-"), TEXT("--")));  // 10 units: fits
  EXPECT_EQ(tstring(text), TEXT("x--x--x--x"));
  EXPECT_FALSE(ReplaceSubstring(text, 16, TEXT(""), TEXT("y")));

  _tcscpy(text, TEXT("0123456789"));
  EXPECT_TRUE(ReplaceRange(text + 2, 14, 3, TEXT("ab"), 2));
  EXPECT_EQ(tstring(text), TEXT("01ab56789"));
  EXPECT_TRUE(ReplaceRange(text + 2, 14, 2, nullptr, 5));
  EXPECT_EQ(tstring(text), TEXT("0156789"));
  EXPECT_TRUE(ReplaceRange(text, 16, 0, TEXT("abcdefgh"), 8));  // 15 units and the NUL: exactly full
  EXPECT_EQ(tstring(text), TEXT("abcdefgh0156789"));
  EXPECT_FALSE(ReplaceRange(text, 16, 0, TEXT("z"), 1));    // one too many
  EXPECT_FALSE(ReplaceRange(text + 14, 2, 3, nullptr, 0));  // runs past the NUL
  EXPECT_EQ(tstring(text), TEXT("abcdefgh0156789"));
}

TEST_F(TextUtilitiesTest, PrinterNamesInCommaForm) {
  TCHAR out[MAX_PATH];
  EXPECT_EQ(BackslashesToCommas(out, MAX_PATH, TEXT("\\\\server\\Laser 5")), 16);
  EXPECT_EQ(tstring(out), TEXT(",,server,Laser 5"));
  EXPECT_EQ(CommasToBackslashes(out, MAX_PATH, TEXT(",,server,Laser 5")), 16);
  EXPECT_EQ(tstring(out), TEXT("\\\\server\\Laser 5"));
  // Bounded: a long name is cut to the buffer.
  EXPECT_EQ(BackslashesToCommas(out, 6, TEXT("\\\\server\\x")), 5);
  EXPECT_EQ(tstring(out), TEXT(",,ser"));
  // The MAX_PATH forms never write past 260 units, whatever the name.
  const tstring longName(400, TEXT('\\'));
  TCHAR guarded[MAX_PATH + 1];
  guarded[MAX_PATH] = TEXT('!');
  EXPECT_EQ(CopyBackslashesToCommas(longName.c_str(), guarded), MAX_PATH - 1);
  EXPECT_EQ(guarded[MAX_PATH], TEXT('!'));
  EXPECT_EQ(tstring(guarded), tstring(MAX_PATH - 1, TEXT(',')));
  EXPECT_EQ(CopyCommasToBackslashes(TEXT("a,b"), out), 3);
  EXPECT_EQ(tstring(out), TEXT("a\\b"));
}

TEST_F(TextUtilitiesTest, MultiSzLists) {
  const TCHAR list[] = TEXT("Alpha\0beta\0Gamma Ray\0");
  EXPECT_TRUE(MultiSzContains(list, TEXT("beta"), TRUE));
  EXPECT_FALSE(MultiSzContains(list, TEXT("BETA"), TRUE));
  EXPECT_TRUE(MultiSzContains(list, TEXT("BETA"), FALSE));
  EXPECT_FALSE(MultiSzContains(list, TEXT("Gamma"), FALSE));  // whole strings only
  EXPECT_TRUE(MultiSzContainsSubstring(list, TEXT("mma R"), TRUE));
  EXPECT_FALSE(MultiSzContainsSubstring(list, TEXT("MMA R"), TRUE));
  EXPECT_TRUE(MultiSzContainsSubstring(list, TEXT("MMA R"), FALSE));
  EXPECT_FALSE(MultiSzContainsSubstring(list, TEXT("delta"), FALSE));
  EXPECT_FALSE(MultiSzContains(TEXT(""), TEXT(""), FALSE));  // an empty list holds nothing
}

#ifndef UNICODE
// In code page 932 "表" is 0x95 0x5C and "ソ" 0x83 0x5C: trail bytes equal to '\'.
TEST_F(TextUtilitiesTest, DoubleByteTextKeepsItsTrailBytes) {
  UseJapaneseSystem();
  EXPECT_TRUE(HasDbcsLeadByte("a\x95\x5C"));
  EXPECT_EQ(CountChar("\x95\x5C\\", 3, '\\', TRUE), 1);
  EXPECT_EQ(CountChar("\x95\x5C\\", 3, '\\', FALSE), 2);

  char out[MAX_PATH];
  BackslashesToCommas(out, MAX_PATH, "\\\\srv\\\x83\x5C\x95\x5C");
  EXPECT_STREQ(out, ",,srv,\x83\x5C\x95\x5C");
  char back[MAX_PATH];
  CommasToBackslashes(back, MAX_PATH, out);
  EXPECT_STREQ(back, "\\\\srv\\\x83\x5C\x95\x5C");

  struct Row {
    const char* text;
    UINT from, to;
    int size;
    BOOL result;
    const char* expected;
  } rows[] = {
      {"\x95\x5C\\", '\\', '/', 8, TRUE, "\x95\x5C/"},  // the trail byte is not the old one
      {"a.b", '.', 0x955C, 8, TRUE,
       "a\x95\x5C"
       "b"},                                             // single byte becomes double
      {"a.b", '.', 0x955C, 4, FALSE, "a.b"},             // ... but only when it fits
      {"x\x95\x5Cy", 0x955C, '-', 8, TRUE, "x-y"},       // double becomes single
      {"x\x95\x5Cy\x95\x5C", 0x955C, 0, 8, TRUE, "xy"},  // removed
      {"a\x95", 0x95, '!', 8, TRUE, "a!"},               // a lead byte at the end is single
      {"a.b", '.', 0x415C, 8, FALSE, "a.b"},             // 0x41 is no lead byte
  };
  for (const Row& row : rows) {
    char text[8];
    std::strcpy(text, row.text);
    EXPECT_EQ(ReplaceChar(text, row.size, row.from, row.to, TRUE), row.result) << row.text;
    EXPECT_STREQ(text, row.expected);
  }
}
#endif

}  // namespace

#include "support/base/text/BoundedText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/base/codepage.h"
#include "platform/base/tstring.h"
#include "tests/support/support_fixture.h"

namespace {

using vqxtest::SupportTest;

TEST_F(SupportTest, CopyStringBoundedCutsAndTerminates) {
  char out[8];
  std::memset(out, 'x', sizeof out);
  CopyStringBounded(out, 4, "abcdef");
  EXPECT_STREQ(out, "abc");
  EXPECT_EQ(out[4], 'x');  // nothing past the size
  CopyStringBounded(out, 7, "abcdef");
  EXPECT_STREQ(out, "abcdef");
  CopyStringBounded(out, 1, "abc");
  EXPECT_STREQ(out, "");
  out[0] = 'q';
  CopyStringBounded(out, 0, "abc");  // untouched
  EXPECT_EQ(out[0], 'q');

  WCHAR wide[4];
  CopyWideStringBounded(wide, 4, u"abcdef");
  EXPECT_EQ(std::u16string(wide), u"abc");
}

TEST_F(SupportTest, CutsNeverLeaveHalfADoubleByteCharacter) {
  UseJapaneseSystem();
  char out[8];
  // The third byte starts a double-byte character: only two bytes fit.
  CopyStringBounded(out, 4,
                    "ab\x83\x5E"
                    "c");
  EXPECT_STREQ(out, "ab");
  // A complete double-byte character at the end stays.
  CopyStringBounded(out, 4,
                    "a\x83\x5E"
                    "c");
  EXPECT_STREQ(out, "a\x83\x5E");

  // Ten bytes into six: the first five, or four when the fifth is a lead byte.
  ConvertWideToAnsi(out, 6, u"abcdefghij", 932);
  EXPECT_STREQ(out, "abcde");
  ConvertWideToAnsi(out, 6, u"abcd\u30BF\u30BFgh", 932);
  EXPECT_STREQ(out, "abcd");

  WCHAR wide[4];
  ConvertAnsiToWide(wide, 4, "\x83\x5E\x83\x5E\x83\x5E\x83\x5E", 932);
  EXPECT_EQ(std::u16string(wide), u"\u30BF\u30BF\u30BF");
  ConvertAnsiToWide(wide, 4, "ab", 932);
  EXPECT_EQ(std::u16string(wide), u"ab");
}

TEST_F(SupportTest, LastTextCharKnowsDoubleByteCharacters) {
  UseJapaneseSystem();
  struct Row {
    const char* text;
    BOOL dbcs;
    WORD character;
    int index;
  } rows[] = {
      {"", TRUE, 0, 0},
      {"ab", TRUE, 'b', 1},
      {"\x83\x5E"
       "a",
       TRUE, 'a', 2},                   // a single byte after a double-byte character
      {"a\x83\x5E", TRUE, 0x835E, 1},   // a complete double-byte character
      {"a\x83", TRUE, 0x83, 1},         // a cut one
      {"\x83\x83\x5E", TRUE, 0x5E, 2},  // 0x83 0x83 is one character: only a walk from the start knows
      {"a\x83\x5E", FALSE, 0x5E, 2},
  };
  for (const Row& row : rows) {
    int index = -1;
    EXPECT_EQ(GetLastTextChar(row.text, -1, row.dbcs, &index), row.character) << row.text;
    EXPECT_EQ(index, row.index) << row.text;
  }
  int index = -1;
  EXPECT_EQ(GetLastTextCharW(u"xy", -1, &index), u'y');
  EXPECT_EQ(index, 1);
  EXPECT_EQ(GetLastTextCharW(u"", -1, &index), 0);
  EXPECT_EQ(index, 0);
}

TEST_F(SupportTest, TruncateWithEllipsisFillsTheBuffer) {
  TCHAR out[10];
  TruncateWithEllipsis(out, TEXT("123456789"), 10);
  EXPECT_EQ(_tcscmp(out, TEXT("123456789")), 0);
  TruncateWithEllipsis(out, TEXT("1234567890"), 10);
  EXPECT_EQ(_tcscmp(out, TEXT("123456...")), 0);
  TruncateWithEllipsis(out, TEXT("1234567890"), 3);
  EXPECT_EQ(_tcscmp(out, TEXT("12")), 0);
  EXPECT_EQ(TruncateWithEllipsisStr(TEXT("abcdefghijk"), 8), CString(TEXT("abcd...")));
  EXPECT_EQ(TruncateWithEllipsisStr(TEXT("abc"), 8), CString(TEXT("abc")));
}

#ifndef UNICODE
TEST_F(SupportTest, TruncateWithEllipsisKeepsDoubleByteCharactersWhole) {
  UseJapaneseSystem();
  char out[8];
  // Room for four bytes before the dots; the fourth is a lead byte.
  TruncateWithEllipsis(out,
                       "abc\x83\x5E"
                       "defgh",
                       8);
  EXPECT_STREQ(out, "abc...");
}
#endif

TEST_F(SupportTest, AppendMovesThePointerAndShrinksTheRoom) {
  TCHAR buffer[8];
  LPTSTR write = buffer;
  int remaining = 8;
  AppendStringBounded(write, remaining, TEXT("abc"));
  AppendStringBounded(write, remaining, TEXT("defgh"));
  EXPECT_EQ(_tcscmp(buffer, TEXT("abcdefg")), 0);
  EXPECT_EQ(remaining, 1);
  EXPECT_EQ(write, buffer + 7);
  AppendStringBounded(write, remaining, TEXT("z"));
  EXPECT_EQ(_tcscmp(buffer, TEXT("abcdefg")), 0);
}

}  // namespace

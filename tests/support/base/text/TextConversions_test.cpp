/*
 * Checks the text conversions against literal values, mostly tables of rows that a loop feeds to
 * one function. Buffers and out parameters are often filled with a marker first, so that a result
 * the function left unwritten shows up. The font name tests also convert from 8-bit to wide and
 * back, which ties the two directions together.
 */
#include "support/base/text/TextConversions.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/gdi/charset.h"
#include "tests/support/support_fixture.h"

namespace {

class TextConversionsTest : public vqxtest::SupportTest {};

// A double-byte character comes back as one number with the lead byte on top: 0x95 * 256 + 0x5C =
// 0x955C. Zero is the answer both for a character the page lacks and for an unknown page.
TEST_F(TextConversionsTest, CharacterCodesInACodePage) {
  struct Row {
    WCHAR ch;
    UINT codePage;
    UINT expected;
  } rows[] = {
      {u'A', 1252, 0x41},       {u'\x20AC', 1252, 0x80},  // the euro sign
      {u'\x8868', 932, 0x955C},                           // 表: lead * 256 + trail
      {u'\xFF71', 932, 0xB1},                             // half-width katakana: one byte
      {u'\x8868', 1252, 0},                               // no such character: not the default "?"
      {u'A', 12345, 0},                                   // no such code page
  };
  for (const Row& row : rows) EXPECT_EQ(WideCharToMbcsCode(row.ch, row.codePage), row.expected) << row.codePage;
}

TEST_F(TextConversionsTest, CharsetsToCodePages) {
  struct Row {
    UINT charset, codePage;
  } rows[] = {{ANSI_CHARSET, 0},          {DEFAULT_CHARSET, 0},  {SYMBOL_CHARSET, 0},        {SHIFTJIS_CHARSET, 932},
              {HANGEUL_CHARSET, 949},     {GB2312_CHARSET, 936}, {CHINESEBIG5_CHARSET, 950}, {RUSSIAN_CHARSET, 1251},
              {EASTEUROPE_CHARSET, 1250}, {OEM_CHARSET, 0},      {MAC_CHARSET, 0},           {200, 0}};
  for (const Row& row : rows) EXPECT_EQ(CharsetToCodePage(row.charset), row.codePage) << row.charset;
}

TEST_F(TextConversionsTest, LogFontFaceNamesConvertInTheFontsCodePage) {
  LOGFONTA a = {};
  a.lfHeight = -13;
  a.lfWeight = 700;
  a.lfItalic = 1;
  a.lfCharSet = SHIFTJIS_CHARSET;
  a.lfPitchAndFamily = 0x31;
  std::strcpy(a.lfFaceName, "\x82\x6C\x82\x72 \x96\xBE\x92\xA9");  // ＭＳ 明朝 in code page 932
  LOGFONTW w;
  // Garbage in the target shows whether the conversion writes the whole face name field and not
  // just the text.
  std::memset(&w, 0xCC, sizeof w);
  LogFontAToW(a, w);
  EXPECT_EQ(std::memcmp(&a, &w, kLogFontNumericBytes), 0);
  EXPECT_EQ(std::u16string(w.lfFaceName), u"\xFF2D\xFF33 \x660E\x671D");
  EXPECT_EQ(w.lfFaceName[LF_FACESIZE - 1], 0);  // the rest is zero, not left over

  LOGFONTA back;
  LogFontWToA(w, back);
  // Compares the whole structure, so the bytes after the 8-bit name must be zero again, as they
  // are in `a`; `back` starts uninitialised.
  EXPECT_EQ(std::memcmp(&a, &back, sizeof a), 0);

  // A western font converts in code page 1252 whatever the machine's page is.
  UseJapaneseSystem();
  // This charset maps to code page 1250, where the name below is the bytes A3 F3 64 9F. Code page
  // 932, now the system's, has no such letters, so using it would give another result.
  w.lfCharSet = EASTEUROPE_CHARSET;
  // The literal is split because a hex escape takes every hex digit that follows, and the "d"
  // would become part of the number.
  std::u16string face =
      u"\x0141\x00F3"
      u"d\x017A";  // Łódź
  // Copies 4 units and the NUL, 10 bytes. The old name had 5 units, so without the NUL its last
  // character would remain at the end.
  std::memcpy(w.lfFaceName, face.c_str(), (face.size() + 1) * 2);
  LogFontWToA(w, back);
  EXPECT_STREQ(back.lfFaceName,
               "\xA3\xF3"
               "d\x9F");
}

TEST_F(TextConversionsTest, LogFontFaceNamesAreReadWithinTheirField) {
  // Face names from spool files need not be terminated.
  LOGFONTA a = {};
  // Fills all 32 characters and leaves no NUL; the result must be cut to 31 so that the terminator
  // has room.
  std::memset(a.lfFaceName, 'F', LF_FACESIZE);
  LOGFONTW w;
  LogFontAToW(a, w);
  EXPECT_EQ(std::u16string(w.lfFaceName), std::u16string(LF_FACESIZE - 1, u'F'));
  std::fill(std::begin(w.lfFaceName), std::end(w.lfFaceName), u'G');
  LogFontWToA(w, a);
  EXPECT_EQ(std::string(a.lfFaceName), std::string(LF_FACESIZE - 1, 'G'));
}

TEST_F(TextConversionsTest, WideToLatin1) {
  char out[8];
  EXPECT_EQ(WideToLatin1(u"caf\x00E9", out, 8), 4);
  EXPECT_STREQ(out, "caf\xE9");
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(WideToLatin1(u"ab\x20AC", out, 8), 0);  // the euro sign is not Latin-1
  EXPECT_STREQ(out, "");                            // terminated all the same
  std::memset(out, 'x', sizeof out);
  // Eight characters need nine bytes with the NUL, while the seven below fill the buffer exactly.
  EXPECT_EQ(WideToLatin1(u"12345678", out, 8), 0);  // does not fit
  EXPECT_STREQ(out, "");
  EXPECT_EQ(WideToLatin1(u"1234567", out, 8), 7);
}

// Leading blanks and a sign are accepted, but anything after the digits, even a blank, is a
// failure. Numbers out of range succeed and are clamped to the nearest int.
TEST_F(TextConversionsTest, ParseInt) {
  struct Row {
    LPCTSTR text;
    BOOL result;
    int value;
  } rows[] = {
      {TEXT("42"), TRUE, 42},
      {TEXT("-7"), TRUE, -7},
      {TEXT(" +8"), TRUE, 8},
      {TEXT(""), FALSE, 99},
      {TEXT("12x"), FALSE, 99},
      {TEXT("12 "), FALSE, 99},
      {TEXT("-"), FALSE, 99},
      {TEXT("0x10"), FALSE, 99},
      {TEXT("99999999999"), TRUE, INT_MAX},
      {TEXT("-99999999999"), TRUE, INT_MIN},
  };
  for (const Row& row : rows) {
    // Set anew for each row: the failing rows expect 99, which shows that a failure leaves the
    // caller's value alone.
    int value = 99;
    EXPECT_EQ(ParseInt(row.text, &value), row.result) << "row " << (&row - rows);
    EXPECT_EQ(value, row.value);
  }
}

TEST_F(TextConversionsTest, ParseIntList) {
  // Lists are read more leniently than single numbers. " -2, x,4y," has four fields: -2, then 0
  // for the text without digits, 4 with its tail ignored, and 0 for the empty field after the last
  // comma. An empty text is therefore one field, not none.
  struct Row {
    LPCTSTR text;
    std::vector<int> values;
  } rows[] = {
      {TEXT("1,,3"), {1, 0, 3}},       {TEXT(""), {0}}, {TEXT("7"), {7}}, {TEXT(" -2, x,4y,"), {-2, 0, 4, 0}},
      {TEXT("5000000000"), {INT_MAX}},
  };
  for (const Row& row : rows) {
    std::unique_ptr<int[]> values;
    int count = -1;
    EXPECT_EQ(ParseIntList(row.text, &values, &count), static_cast<int>(row.values.size()));
    // Must stop the test on a mismatch, since the next line reads `count` elements from the array.
    ASSERT_EQ(count, static_cast<int>(row.values.size()));
    EXPECT_EQ(std::vector<int>(values.get(), values.get() + count), row.values);
  }
}

}  // namespace

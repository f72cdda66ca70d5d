#include "platform/base/codepage.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/error.h"
#include "tests/common/machine_fixture.h"

namespace {

using vqxtest::MachineTest;

struct RoundTrip {
  UINT codePage;
  std::string bytes;
  std::u16string text;
};

// Known encodings of the same characters in each code page.
const RoundTrip kRoundTrips[] = {
    {1252, "caf\xE9 \x80 \x9F", u"caf\u00E9 \u20AC \u0178"},
    {932,
     "\x83\x5E\x95\x5C"
     "a\xB1",
     u"\u30BF\u8868a\uFF71"},  // 0x5C as a trail byte, a half-width kana
    {936, "\xD6\xD0\xCE\xC4", u"\u4E2D\u6587"},
    {949, "\xC7\xD1\xB1\xDB", u"\uD55C\uAE00"},
    {950, "\xA4\xA4\xA4\xE5", u"\u4E2D\u6587"},
    {CP_UTF8, "\xF0\x9F\x98\x80\xC3\xA9", u"\U0001F600\u00E9"},
};

TEST_F(MachineTest, CodePagesRoundTrip) {
  for (const RoundTrip& row : kRoundTrips) {
    SCOPED_TRACE(row.codePage);
    WCHAR wide[32];
    const int n = MultiByteToWideChar(row.codePage, MB_ERR_INVALID_CHARS, row.bytes.data(),
                                      static_cast<int>(row.bytes.size()), wide, 32);
    EXPECT_EQ(std::u16string(wide, n), row.text);
    char bytes[32];
    BOOL usedDefault = TRUE;
    BOOL* used = row.codePage == CP_UTF8 ? nullptr : &usedDefault;
    const int m = WideCharToMultiByte(row.codePage, 0, row.text.data(), static_cast<int>(row.text.size()), bytes, 32,
                                      nullptr, used);
    EXPECT_EQ(std::string(bytes, m), row.bytes);
    if (used) {
      EXPECT_FALSE(usedDefault);
    }
  }
}

TEST_F(MachineTest, ConversionSizesAndErrors) {
  // -1 converts the terminator too and counts it.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
  WCHAR small[2];
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, small, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 0, small, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(MultiByteToWideChar(12345, 0, "abc", -1, small, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // A double-byte character is never split by a short buffer.
  char two[3];
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"a\u30BF", 2, two, 2, nullptr, nullptr), 0);
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"a\u30BF", 2, two, 3, nullptr, nullptr), 3);
}

TEST_F(MachineTest, UnmappableCharactersUseTheDefault) {
  char out[8];
  BOOL used = FALSE;
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"a\u4E2Db", 3, out, 8, nullptr, &used), 3);
  EXPECT_EQ(std::string(out, 3), "a?b");
  EXPECT_TRUE(used);
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"\u4E2D", 1, out, 8, "#", &used), 1);
  EXPECT_EQ(out[0], '#');
  // The undefined bytes of 1252 keep their values both ways, as in Windows.
  WCHAR wide[1];
  ASSERT_EQ(MultiByteToWideChar(1252, 0, "\x81", 1, wide, 1), 1);
  EXPECT_EQ(wide[0], 0x81);
  // A lead byte at the very end is not a character.
  EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "a\x83", 2, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  EXPECT_EQ(MultiByteToWideChar(932, 0, "a\x83", 2, wide, 1), 0);  // two units, 0xFFFD for the lead
  EXPECT_EQ(platform::Utf16FromAnsi("a\x83", 932), u"a\uFFFD");
}

TEST_F(MachineTest, LeadBytesFollowTheCodePage) {
  struct Row {
    UINT codePage;
    BYTE byte;
    bool lead;
  } rows[] = {{932, 0x81, true}, {932, 0x9F, true},   {932, 0xA0, false}, {932, 0xB1, false}, {932, 0xE0, true},
              {932, 0xFC, true}, {932, 0xFD, false},  {936, 0x81, true},  {936, 0xFE, true},  {949, 0x80, false},
              {950, 0xA4, true}, {1252, 0x81, false}, {1252, 0xE9, false}};
  for (const Row& row : rows)
    EXPECT_EQ(IsDBCSLeadByteEx(row.codePage, row.byte) != 0, row.lead) << row.codePage << " " << int(row.byte);
  // IsDBCSLeadByte follows the machine's ANSI code page.
  EXPECT_FALSE(IsDBCSLeadByte(0x83));
  UseProfile(vqxtest::ProfileNamed("winxp-932"));
  EXPECT_TRUE(IsDBCSLeadByte(0x83));
}

TEST_F(MachineTest, CharNextAndPrevStepOverDoubleByteCharacters) {
  UseProfile(vqxtest::ProfileNamed("winxp-932"));
  const char text[] =
      "a\x95\x5C"
      "b";  // 0x955C: a trail byte that looks like a backslash
  EXPECT_EQ(CharNextA(text), text + 1);
  EXPECT_EQ(CharNextA(text + 1), text + 3);
  EXPECT_EQ(CharNextA(text + 4), text + 4);  // stays on the terminator
  EXPECT_EQ(CharPrevA(text, text + 3), text + 1);
  EXPECT_EQ(CharPrevA(text, text + 4), text + 3);
  EXPECT_EQ(CharPrevA(text, text), text);
}

TEST_F(MachineTest, CaseMappingRespectsTheCodePage) {
  char latin[] = "abc\xE9\xFF";
  CharUpperA(latin);
  EXPECT_STREQ(latin, "ABC\xC9\x9F");  // e-acute and y-diaeresis of code page 1252
  EXPECT_EQ(reinterpret_cast<uintptr_t>(CharLowerA(reinterpret_cast<LPSTR>(static_cast<uintptr_t>('Q')))),
            uintptr_t('q'));

  UseProfile(vqxtest::ProfileNamed("winxp-932"));
  char japanese[] = "\x83\x61x";  // the trail byte 0x61 is not an 'a'
  CharUpperA(japanese);
  EXPECT_STREQ(japanese, "\x83\x61X");

  WCHAR wide[] = u"stra\u00DFe \u0434";
  CharUpperW(wide);
  EXPECT_EQ(std::u16string(wide), u"STRA\u00DFE \u0414");
  EXPECT_EQ(lstrcmpiW(u"Report.DOC", u"report.doc"), 0);
  EXPECT_LT(lstrcmpiA("abc", "ABD"), 0);
  EXPECT_EQ(platform::CompareNoCase(u"\u00E9T\u00C9", u"\u00C9t\u00E9"), 0);
}

TEST(Strings, CopyNIsBoundedAndTerminated) {
  char out[4] = {'x', 'x', 'x', 'x'};
  lstrcpynA(out, "abcdef", 4);
  EXPECT_STREQ(out, "abc");
  lstrcpynA(out, "abcdef", 1);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(lstrlenA(nullptr), 0);
}

}  // namespace

namespace {

struct BestFitRow {
  UINT codePage;
  std::u16string text;
  std::string expected;
};

// Characters the code page lacks, and what Windows gives for them without
// WC_NO_BEST_FIT_CHARS.
const BestFitRow kBestFits[] = {
    {1252, u"\uFF21\uFF42\uFF01\uFF3C", "Ab!\\"},        // fullwidth forms
    {1252, u"\u0100\u0101\u0107\u010D\u015B", "Aaccs"},  // letters with marks
    {1252, u"\u0141\u0131\u0127", "Lih"},                // letters with a stroke or without a dot
    {1252, u"\u2002\u2003\u2024", "  ."},                // spaces and a leader
    {1252, u"\u212B\u03BC", "\xC5\xB5"},                 // the Angstrom sign, Greek mu
    {1250, u"\u0100\u00C5", "AA"},                       // 1250 has neither
    {932, u"\u00A5\u203E", "\\~"},                       // yen sign and overline
    {932, u"\u00A2\u00AC", "\x81\x91\x81\xCA"},
};

TEST_F(MachineTest, MissingCharactersGetTheirBestFit) {
  for (const BestFitRow& row : kBestFits) {
    SCOPED_TRACE(platform::Utf8FromUtf16(row.text));
    char out[32];
    BOOL used = TRUE;
    const int n = WideCharToMultiByte(row.codePage, 0, row.text.data(), static_cast<int>(row.text.size()), out,
                                      sizeof out, nullptr, &used);
    EXPECT_EQ(std::string(out, n > 0 ? n : 0), row.expected);
    EXPECT_FALSE(used);
    // Without best fit every one of them is the default character.
    used = FALSE;
    const int m = WideCharToMultiByte(row.codePage, WC_NO_BEST_FIT_CHARS, row.text.data(),
                                      static_cast<int>(row.text.size()), out, sizeof out, nullptr, &used);
    EXPECT_TRUE(used);
    const std::string converted(out, m > 0 ? m : 0);
    EXPECT_NE(converted.find('?'), std::string::npos) << converted;
  }
  // A character without a best fit still sets usedDefaultChar, one beside
  // it does not change that.
  char out[8];
  BOOL used = FALSE;
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"\u0100\u4E2D", 2, out, 8, nullptr, &used), 2);
  EXPECT_EQ(std::string(out, 2), "A?");
  EXPECT_TRUE(used);
}

TEST_F(MachineTest, InvalidFlagCombinationsAreRefused) {
  struct Row {
    bool toWide;
    UINT codePage;
    DWORD flags;
    bool valid;
  } rows[] = {
      {true, CP_UTF8, MB_PRECOMPOSED, false},
      {true, CP_UTF8, MB_ERR_INVALID_CHARS, true},
      {true, 1252, MB_PRECOMPOSED | MB_COMPOSITE, false},
      {true, 1252, MB_PRECOMPOSED | MB_ERR_INVALID_CHARS, true},
      {true, 1252, 0x100, false},
      {false, CP_UTF8, WC_NO_BEST_FIT_CHARS, false},
      {false, CP_UTF8, WC_COMPOSITECHECK, false},
      {false, CP_UTF8, WC_ERR_INVALID_CHARS, true},
      {false, 1252, WC_ERR_INVALID_CHARS, false},
      {false, 1252, WC_DISCARDNS, false},
      {false, 1252, WC_COMPOSITECHECK | WC_DISCARDNS | WC_DEFAULTCHAR, false},
      {false, 1252, WC_COMPOSITECHECK | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS, true},
      {false, 932, 0x1000, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.codePage << " " << std::hex << row.flags);
    SetLastError(0);
    WCHAR wide[8];
    char bytes[8];
    const int n = row.toWide ? MultiByteToWideChar(row.codePage, row.flags, "ab", 2, wide, 8)
                             : WideCharToMultiByte(row.codePage, row.flags, u"ab", 2, bytes, 8, nullptr, nullptr);
    EXPECT_EQ(n, row.valid ? 2 : 0);
    if (!row.valid) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
    }
  }
}

TEST_F(MachineTest, CompositeCheckComposesWhereTheCodePageCan) {
  struct Row {
    std::u16string text;
    DWORD flags;
    std::string expected;
    bool usedDefault;
  } rows[] = {
      {u"e\u0301t\u00E9", WC_COMPOSITECHECK, "\xE9t\xE9", false},
      {u"A\u030Ab", WC_COMPOSITECHECK | WC_SEPCHARS,
       "\xC5"
       "b",
       false},
      // U+0304 does not compose with A-diaeresis in 1252: what is left over
      // goes as the flags say.
      {u"A\u0308\u0304", WC_COMPOSITECHECK, "\xC4?", true},
      {u"A\u0308\u0304", WC_COMPOSITECHECK | WC_DISCARDNS, "\xC4", false},
      {u"q\u0301x", WC_COMPOSITECHECK | WC_DEFAULTCHAR, "?x", true},
      {u"q\u0301x", WC_COMPOSITECHECK | WC_DISCARDNS, "qx", false},
      // Without the flag, marks are characters of their own.
      {u"e\u0301", 0, "e?", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(platform::Utf8FromUtf16(row.text));
    char out[16];
    BOOL used = !row.usedDefault;
    const int n = WideCharToMultiByte(1252, row.flags, row.text.data(), static_cast<int>(row.text.size()), out,
                                      sizeof out, nullptr, &used);
    EXPECT_EQ(std::string(out, n > 0 ? n : 0), row.expected);
    EXPECT_EQ(used != FALSE, row.usedDefault);
  }
}

}  // namespace

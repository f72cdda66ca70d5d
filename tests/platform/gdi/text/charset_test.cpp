/*
 * Checks TranslateCharsetInfo as a two-way table between charsets, code pages and signature bits.
 * Each row is looked up by charset and then by code page, and both must lead to the same charset.
 * Values without a row, and a null result, must be refused.
 */
#include "platform/gdi/charset.h"

#include <gtest/gtest.h>

#include "platform/base/error.h"

namespace {

// The call takes a charset or code page as the pointer's own value, so the result must never be
// dereferenced.
DWORD* Source(UINT value) { return reinterpret_cast<DWORD*>(static_cast<UINT_PTR>(value)); }

TEST(CharsetTest, TranslatesCharsetsAndCodePagesBothWays) {
  struct Row {
    UINT charset, codePage;
    // The single bit expected in fsCsb[0], the code page half of the font signature.
    DWORD codePageBits;
  } rows[] = {
      {ANSI_CHARSET, 1252, 1u << 0},    {EASTEUROPE_CHARSET, 1250, 1u << 1},  {RUSSIAN_CHARSET, 1251, 1u << 2},
      {GREEK_CHARSET, 1253, 1u << 3},   {TURKISH_CHARSET, 1254, 1u << 4},     {HEBREW_CHARSET, 1255, 1u << 5},
      {ARABIC_CHARSET, 1256, 1u << 6},  {BALTIC_CHARSET, 1257, 1u << 7},      {VIETNAMESE_CHARSET, 1258, 1u << 8},
      {THAI_CHARSET, 874, 1u << 16},    {SHIFTJIS_CHARSET, 932, 1u << 17},    {GB2312_CHARSET, 936, 1u << 18},
      {HANGEUL_CHARSET, 949, 1u << 19}, {CHINESEBIG5_CHARSET, 950, 1u << 20}, {JOHAB_CHARSET, 1361, 1u << 21},
      {SYMBOL_CHARSET, 42, 1u << 31},
  };
  for (const Row& row : rows) {
    CHARSETINFO info;
    ASSERT_TRUE(TranslateCharsetInfo(Source(row.charset), &info, TCI_SRCCHARSET)) << row.charset;
    EXPECT_EQ(info.ciACP, row.codePage);
    EXPECT_EQ(info.ciCharset, row.charset);
    EXPECT_EQ(info.fs.fsCsb[0], row.codePageBits);
    ASSERT_TRUE(TranslateCharsetInfo(Source(row.codePage), &info, TCI_SRCCODEPAGE)) << row.codePage;
    EXPECT_EQ(info.ciCharset, row.charset);
  }
}

TEST(CharsetTest, SetsWithoutACodePageAreRefused) {
  CHARSETINFO info;
  for (UINT charset : {UINT(DEFAULT_CHARSET), UINT(OEM_CHARSET), UINT(MAC_CHARSET), 3u, 1000u})
    EXPECT_FALSE(TranslateCharsetInfo(Source(charset), &info, TCI_SRCCHARSET)) << charset;
  EXPECT_FALSE(TranslateCharsetInfo(Source(437), &info, TCI_SRCCODEPAGE));
  // Cleared so that the error read below can only come from the call with the null result.
  SetLastError(0);
  EXPECT_FALSE(TranslateCharsetInfo(Source(0), nullptr, TCI_SRCCHARSET));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // With this flag the argument is a real pointer to signature bits, so Source(0) is a null one.
  EXPECT_FALSE(TranslateCharsetInfo(Source(0), &info, TCI_SRCFONTSIG));
}

}  // namespace

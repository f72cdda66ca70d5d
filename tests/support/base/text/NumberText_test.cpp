#include "support/base/text/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/support/support_fixture.h"

namespace {

using tstring = std::basic_string<TCHAR>;

class NumberTextTest : public vqxtest::SupportTest {};

TEST_F(NumberTextTest, PdfNumbersLoseTrailingZeros) {
  struct Row {
    double value;
    int precision;
    LPCTSTR expected;
  } rows[] = {
      {1.5, 6, TEXT("1.5")},         {2.0, 6, TEXT("2")},        {-0.0000001, 6, TEXT("-0")},
      {0.1, 6, TEXT("0.1")},         {1e7, 6, TEXT("10000000")}, {100, 6, TEXT("100")},
      {0.0005, 3, TEXT("0.001")},    {2.5, 1, TEXT("2.5")},      {-12.3456789, 3, TEXT("-12.346")},
      {1.0 / 255, 3, TEXT("0.004")}, {0, 0, TEXT("0")},
  };
  for (const Row& row : rows) {
    TCHAR out[32];
    EXPECT_EQ(tstring(FormatPdfNumberPrecision(row.value, row.precision, out, 32)), row.expected) << row.value;
  }
  TCHAR out[32];
  EXPECT_EQ(tstring(FormatPdfNumber(3.14159265, out, 32)), TEXT("3.141593"));
}

// The digits must be those of the C library's "%.*f" (then cut), also for
// values next to a rounding tie, which decimal fractions in binary are.
TEST_F(NumberTextTest, PdfNumbersMatchTheCLibrarysRounding) {
  std::mt19937_64 random(1252);
  std::vector<double> values;
  for (int n = 0; n < 20000; ++n) {
    values.push_back(std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(random() % 80)) *
                     (n % 2 ? -1 : 1));
    // Device units at the usual resolutions, and halves of the last decimal.
    values.push_back(static_cast<double>(random() % 100000) * 72.0 / (n % 3 ? 600 : 300));
    values.push_back(static_cast<double>(random() % 10000000) / 1e6 + 5e-7);
    values.push_back(static_cast<double>(random() % 10000) / 1e3 + 5e-4);
  }
  for (double value : values) {
    for (int precision : {3, 6}) {
      char expected[400];
      std::snprintf(expected, sizeof expected, "%.*f", precision, value);
      std::string text = expected;
      if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
      }
      TCHAR out[kPdfNumberTextSize];
      FormatPdfNumberPrecision(value, precision, out, kPdfNumberTextSize);
      ASSERT_EQ(tstring(out), tstring(text.begin(), text.end())) << value << " " << precision;
    }
  }
}

TEST_F(NumberTextTest, PdfNumbersAreAlwaysNumbersAndStayInTheirBuffer) {
  TCHAR out[kPdfNumberTextSize];
  EXPECT_EQ(tstring(FormatPdfNumber(std::nan(""), out, kPdfNumberTextSize)), TEXT("0"));
  EXPECT_EQ(tstring(FormatPdfNumber(std::numeric_limits<double>::infinity(), out, kPdfNumberTextSize)), TEXT("0"));
  // The largest double has 309 digits before the point; they all fit.
  const tstring largest = FormatPdfNumber(-std::numeric_limits<double>::max(), out, kPdfNumberTextSize);
  EXPECT_EQ(largest.size(), 310u);
  EXPECT_EQ(largest.substr(0, 5), TEXT("-1797"));
  // A number that does not fit is not cut into another number.
  TCHAR small[8];
  small[7] = TEXT('#');
  EXPECT_EQ(tstring(FormatPdfNumber(1e300, small, 7)), TEXT(""));
  EXPECT_EQ(small[7], TEXT('#'));
  EXPECT_EQ(tstring(FormatPdfNumber(123.25, small, 7)), TEXT("123.25"));
}

TEST_F(NumberTextTest, ByteSizesInThousands) {
  UseTestStrings();
  struct Row {
    DWORD bytes;
    LPCTSTR expected;
  } rows[] = {
      {0, TEXT("0 KB")},
      {1, TEXT("1 KB")},
      {499, TEXT("1 KB")},
      {1500, TEXT("2 KB")},
      {999499, TEXT("999 KB")},
      {999500, TEXT("1.0 MB")},
      {1234567, TEXT("1.2 MB")},
      {1299999, TEXT("1.3 MB")},  // the tenth of the rounded thousands
      {4294966796u, TEXT("4294.9 MB")},
      {0xFFFFFFFFu, TEXT("4294.9 MB")},  // no 32-bit wrap near 4 GB
  };
  for (const Row& row : rows) {
    TCHAR out[kByteSizeTextSize];
    EXPECT_EQ(tstring(FormatByteSize(row.bytes, out, kByteSizeTextSize)), row.expected) << row.bytes;
  }
  EXPECT_EQ(tstring(FormatByteSizeString(2048).GetString()), TEXT("2 KB"));
}

}  // namespace

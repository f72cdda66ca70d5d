/*
 * Checks MulDiv row by row: the product is formed without 32-bit overflow, the quotient is rounded
 * to nearest with halves away from zero, and -1 reports a zero denominator or a result that does
 * not fit.
 */
#include "platform/base/muldiv.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(MulDiv, RoundsHalfAwayFromZeroAndRefusesWhatDoesNotFit) {
  struct Row {
    int number, numerator, denominator, expected;
  } rows[] = {
      {10, 3, 4, 8},    // 7.5 -> 8
      {-10, 3, 4, -8},  // -7.5 -> -8
      {10, -3, 4, -8},
      {10, 3, -4, -8},
      {-10, -3, -4, -8},
      {7, 1, 3, 2},  // 2.33 -> 2
      {5, 1, 3, 2},  // 1.67 -> 2
      {720, 96, 72, 960},
      {1, 1, 0, -1},        // no denominator
      {INT_MAX, 2, 1, -1},  // does not fit
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
      {INT_MIN, 1, 1, INT_MIN},
      {INT_MIN, -1, 1, -1},  // 2^31 does not fit
      {0, 5, 7, 0},
  };
  // INT_MAX * INT_MAX / INT_MAX passes only if the product is kept in 64 bits.
  for (const Row& r : rows)
    EXPECT_EQ(MulDiv(r.number, r.numerator, r.denominator), r.expected)
        << r.number << "*" << r.numerator << "/" << r.denominator;
}

}  // namespace

#include "support/ArrayUtilities.h"

#include <gtest/gtest.h>

namespace {

TEST(ArrayUtilities, SumDoublesAddsInOrder) {
  const double values[] = {0.1, 0.2, 0.3, 1e16, 1.0, -1e16};
  EXPECT_EQ(SumDoubles(values, 0), 0.0);
  EXPECT_EQ(SumDoubles(values, -3), 0.0);
  EXPECT_DOUBLE_EQ(SumDoubles(values, 3), 0.6);
  // In order: 1e16 + 1.0 is rounded before -1e16 comes, as a caller summing
  // advances left to right would get.
  EXPECT_EQ(SumDoubles(values, 6), ((0.1 + 0.2 + 0.3) + 1e16 + 1.0) - 1e16);
}

TEST(ArrayUtilities, FindShortIndexTakesTheFirst) {
  const WORD values[] = {5, 7, 5};
  EXPECT_EQ(FindShortIndex(values, 3, 5), 0);
  EXPECT_EQ(FindShortIndex(values, 3, 7), 1);
  EXPECT_EQ(FindShortIndex(values, 3, 9), -1);
  EXPECT_EQ(FindShortIndex(values, 0, 5), -1);
}

}  // namespace

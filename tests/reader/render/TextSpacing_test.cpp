// Respacing a run: what the spaces and all characters receive, the cap per
// space, the spread of remainders and the sum of what is added.
#include "reader/render/TextSpacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

TEST(TextSpacingTest, DistributeToAllSpreadsTheRemainder) {
  const struct {
    std::vector<int> widths;
    int diff;
    std::vector<int> expected;
  } cases[] = {
      {{10, 10, 10, 10}, 6, {11, 12, 11, 12}},
      {{10, 10, 10, 10}, -3, {9, 10, 9, 9}},
      {{10, 10, 10}, 0, {10, 10, 10}},
      {{7}, -2, {5}},
      {{}, 5, {}},
  };
  for (const auto& c : cases) {
    std::vector<int> widths = c.widths;
    DistributeToAll(widths.data(), static_cast<int>(widths.size()), c.diff);
    EXPECT_EQ(widths, c.expected) << c.diff;
  }
}

// Whatever the count and difference, the whole difference is given and no
// two characters get more than one unit apart.
TEST(TextSpacingTest, DistributeToAllGivesTheWholeDifferenceEvenly) {
  for (int count = 1; count < 10; ++count) {
    for (int diff = -25; diff <= 25; ++diff) {
      std::vector<int> widths(static_cast<size_t>(count), 100);
      DistributeToAll(widths.data(), count, diff);
      EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0), 100 * count + diff) << count << " " << diff;
      const auto [low, high] = std::minmax_element(widths.begin(), widths.end());
      EXPECT_LE(*high - *low, 1) << count << " " << diff;
    }
  }
}

TEST(TextSpacingTest, DistributeToSpacesWithinTheCap) {
  const struct {
    const char* name;
    int diff, spaces, cap;
    std::vector<int> widths;
    std::vector<int> expected;
  } cases[] = {
      {"even", 4, 2, 10, {5, 3, 5, 3, 5}, {5, 5, 5, 5, 5}},
      {"remainder spread", 3, 2, 10, {5, 3, 5, 3, 5}, {5, 4, 5, 5, 5}},
      {"capped, no remainder", 11, 2, 3, {5, 3, 5, 3, 5}, {5, 6, 5, 6, 5}},
      {"shrinking is not capped", -4, 2, 1, {5, 3, 5, 3, 5}, {5, 1, 5, 1, 5}},
      {"never below one", -10, 2, 2, {5, 3, 5, 3, 5}, {5, 1, 5, 1, 5}},
      {"no spaces counted", 4, 0, 10, {5, 3, 5, 3, 5}, {5, 3, 5, 3, 5}},
  };
  for (const auto& c : cases) {
    std::vector<int> widths = c.widths;
    DistributeToSpaces("a b c", 5, widths.data(), c.diff, c.spaces, c.cap, FALSE);
    EXPECT_EQ(widths, c.expected) << c.name;
    // The same run as 16-bit values, and as glyph indices whose space is 3.
    const WORD utf16[] = {'a', ' ', 'b', ' ', 'c'};
    const WORD glyphs[] = {68, 3, 69, 3, 70};
    for (const WORD* text : {utf16, glyphs}) {
      std::vector<int> wide = c.widths;
      DistributeToWideSpaces(text, 5, wide.data(), c.diff, c.spaces, c.cap, text == utf16 ? WORD{' '} : WORD{3});
      EXPECT_EQ(wide, c.expected) << c.name;
    }
  }
}

}  // namespace

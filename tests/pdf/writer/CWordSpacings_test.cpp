#include "pdf/writer/CWordSpacings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vqxtest {
namespace {

std::vector<WordSpacing> Found(const CWordSpacings& kept, const std::vector<double>& exact) {
  const WordSpacing* spacings = nullptr;
  size_t count = 0;
  if (!kept.Find(exact.data(), exact.size(), &spacings, &count)) return {{~0u, -1}};
  return std::vector<WordSpacing>(spacings, spacings + count);
}

// A word is found by exactly the numbers it was kept under: another word of
// one number more or less, or a number one bit off, is another word.
TEST(CWordSpacingsTest, AWordIsFoundByExactlyItsNumbers) {
  CWordSpacings kept;
  const std::vector<double> word = {0.1, -0.05, 0.02};
  const std::vector<WordSpacing> spacings = {{0, 20}, {2, -4}};
  EXPECT_EQ(Found(kept, word), (std::vector<WordSpacing>{{~0u, -1}}));
  kept.Store(word.data(), word.size(), spacings.data(), spacings.size());
  const std::vector<WordSpacing> none = {{~0u, -1}};
  EXPECT_EQ(Found(kept, word), spacings);
  EXPECT_EQ(Found(kept, {0.1, -0.05}), none);
  EXPECT_EQ(Found(kept, {0.1, -0.05, 0.02, 0.0}), none);
  EXPECT_EQ(Found(kept, {0.1, -0.05, std::nextafter(0.02, 1.0)}), none);
  // A word kept without spacings (its first keeps the one in force).
  kept.Store(word.data(), 1, nullptr, 0);
  EXPECT_EQ(Found(kept, {0.1}), std::vector<WordSpacing>{});
  EXPECT_EQ(Found(kept, word), spacings);
}

TEST(CWordSpacingsTest, LongWordsAreNotKeptAndAFullTableStartsAgain) {
  CWordSpacings kept;
  const std::vector<double> longWord(CWordSpacings::kMaxWordCodes + 1, 0.01);
  const WordSpacing one = {0, 2};
  kept.Store(longWord.data(), longWord.size(), &one, 1);
  EXPECT_EQ(Found(kept, longWord), (std::vector<WordSpacing>{{~0u, -1}}));
  // Words enough to fill the table, and one more: the newest is kept.
  std::vector<double> word = {0};
  for (size_t n = 0; n <= CWordSpacings::kMaxWords; ++n) {
    word[0] = static_cast<double>(n);
    const WordSpacing spacing = {0, static_cast<long>(n)};
    kept.Store(word.data(), 1, &spacing, 1);
    ASSERT_EQ(Found(kept, word), std::vector<WordSpacing>{spacing}) << n;
  }
  word[0] = 1;
  EXPECT_EQ(Found(kept, word), (std::vector<WordSpacing>{{~0u, -1}}));
}

}  // namespace
}  // namespace vqxtest

/*
 * Checks the summing, searching and sorting helpers on small arrays whose answers can be worked
 * out by hand. Two conventions meet here: FindShortIndex and FindPtrIndexInArray give an index
 * from zero and -1 for a miss, while FindInPtrArray and FindInWordArray give a position from one
 * and 0 for a miss.
 */
#include "support/base/ArrayUtilities.h"

#include <gtest/gtest.h>

namespace {

TEST(ArrayUtilities, SumDoublesAddsInOrder) {
  // Doubles near 1e16 lie 2 apart, so adding in order loses both the 0.6 and the 1.0 and ends at
  // 0; another order could keep about 1.6.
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

namespace {

TEST(ClassLibraryArrays, FindsCountFromOneAndSortsTheFirstCount) {
  int a = 0, b = 0, c = 0;
  const std::vector<void*> pointers = {&a, &b, &c, &b};
  EXPECT_EQ(FindInPtrArray(pointers, &b), 2);
  EXPECT_EQ(FindInPtrArray(pointers, &c, 2), 0) << "beyond the count";
  // A count of 99 is limited to the four elements present.
  EXPECT_EQ(FindInPtrArray(pointers, &c, 99), 3);
  EXPECT_EQ(FindInPtrArray(pointers, nullptr), 0);
  EXPECT_EQ(FindPtrIndexInArray(pointers, &c), 2);
  EXPECT_EQ(FindPtrIndexInArray(pointers, nullptr), -1);
  EXPECT_EQ(FindPtrIndexInArray({}, &a), -1);

  const std::vector<WORD> words = {5, 0xFFFF, 7};
  EXPECT_EQ(FindInWordArray(words, 0xFFFF), 2);
  EXPECT_EQ(FindInWordArray(words, 7, 2), 0);
  EXPECT_EQ(FindInWordArray(words, 7, 0), 0);

  // Compared as signed, 0x80000000 would be negative and sort first.
  std::vector<DWORD> dwords = {0x80000000u, 3, 1, 9};
  SortDWordArray(&dwords, 3);
  EXPECT_EQ(dwords, (std::vector<DWORD>{1, 3, 0x80000000u, 9})) << "unsigned, only the first three";
  SortDWordArray(&dwords);
  EXPECT_EQ(dwords, (std::vector<DWORD>{1, 3, 9, 0x80000000u}));
  std::vector<WORD> shorts = {0x8000, 2, 1};
  SortWordArray(&shorts);
  EXPECT_EQ(shorts, (std::vector<WORD>{1, 2, 0x8000}));
}

}  // namespace

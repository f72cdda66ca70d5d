// Arrays of plain values.
#include "support/base/ArrayUtilities.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include "platform/base/tstring.h"

namespace {

// Gives the first match among duplicates; a count of 0 or less gives -1 without touching the
// array.
template <typename T>
int FindIndex(const T* array, int count, T value) {
  for (int i = 0; i < count; ++i) {
    if (array[i] == value) return i;
  }
  return -1;
}

// Compares with ==, so for doubles 0.0 equals -0.0 and a NaN differs even from itself. A count of
// 0 or less makes the arrays equal.
template <typename T>
bool EqualArrays(const T* a, const T* b, int count) {
  for (int i = 0; i < count; ++i) {
    if (!(a[i] == b[i])) return false;
  }
  return true;
}

}  // namespace

int FindShortIndex(const WORD* array, int count, WORD value) { return FindIndex(array, count, value); }
int FindByteIndex(const BYTE* array, int count, BYTE value) { return FindIndex(array, count, value); }
int FindPointerIndex(const void* const* array, int count, const void* value) { return FindIndex(array, count, value); }
// Counts from 1, so that 0 can mean not found.
int FindShortOrdinal(const WORD* array, int count, WORD value) { return FindIndex(array, count, value) + 1; }

WORD* FillShorts(WORD* array, WORD value, int count) {
  if (count > 0) std::fill_n(array, count, value);
  return array;
}

DWORD* FillDwords(DWORD* array, DWORD value, int count) {
  if (count > 0) std::fill_n(array, count, value);
  return array;
}

// Wraps at 16 bits: 65535 + 2 gives 1.
WORD SumShorts(const WORD* array, int count) {
  WORD sum = 0;
  for (int i = 0; i < count; ++i) sum = static_cast<WORD>(sum + array[i]);
  return sum;
}

int SumInts(const int* array, int count) {
  // Wraps as the 32-bit sum does, without signed overflow.
  unsigned sum = 0;
  for (int i = 0; i < count; ++i) sum += static_cast<unsigned>(array[i]);
  return static_cast<int>(sum);
}

double SumDoubles(const double* array, int count) {
  double sum = 0;
  for (int i = 0; i < count; ++i) sum += array[i];
  return sum;
}

bool EqualIntArrays(const int* a, const int* b, int count) { return EqualArrays(a, b, count); }
bool EqualDoubleArrays(const double* a, const double* b, int count) { return EqualArrays(a, b, count); }

void SortDwords(DWORD* array, int count) {
  // A negative count would put the end before the start, which std::sort must not be given.
  if (count > 1) std::sort(array, array + count);
}

void SortWords(WORD* array, int count) {
  if (count > 1) std::sort(array, array + count);
}

// Orders by face name without regard to case, then by size, weight and style. Fonts that tie in
// all of these keep their order, as the sort is stable.
void SortLogFonts(LOGFONT* array, int count) {
  if (count < 2) return;
  std::stable_sort(array, array + count, [](const LOGFONT& a, const LOGFONT& b) {
    const int byName = _tcsnicmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE);
    if (byName != 0) return byName < 0;
    // The sign of lfHeight only selects character or cell height, so -12 and 12 tie here. The
    // flags are compared as yes or no: 1 and 255 count as the same.
    return std::make_tuple(std::labs(a.lfHeight), a.lfWeight, a.lfItalic != 0, a.lfUnderline != 0, a.lfStrikeOut != 0) <
           std::make_tuple(std::labs(b.lfHeight), b.lfWeight, b.lfItalic != 0, b.lfUnderline != 0, b.lfStrikeOut != 0);
  });
}

// The two blocks must not partly overlap. Ten bytes take two rounds of four and two single swaps;
// memcpy lets the addresses be unaligned.
void SwapMemory(void* a, void* b, size_t length) {
  BYTE* x = static_cast<BYTE*>(a);
  BYTE* y = static_cast<BYTE*>(b);
  // Four bytes at a time, then the rest one by one.
  for (; length >= 4; length -= 4, x += 4, y += 4) {
    DWORD first, second;
    std::memcpy(&first, x, 4);
    std::memcpy(&second, y, 4);
    std::memcpy(x, &second, 4);
    std::memcpy(y, &first, 4);
  }
  for (; length > 0; --length, ++x, ++y) std::swap(*x, *y);
}

namespace {

// Turns a caller's count into one within the array; a negative one means all. With 5 elements, -1
// and 9 give 5, and 3 gives 3.
template <typename T>
int CountOf(const std::vector<T>& array, int count) {
  const int size = static_cast<int>(array.size());
  return count < 0 || count > size ? size : count;
}

}  // namespace

// Searches the first `count` elements and gives a position from 1, or 0 for none.
int FindInPtrArray(const std::vector<void*>& array, const void* value, int count) {
  return FindPointerIndex(array.data(), CountOf(array, count), value) + 1;
}

// Unlike FindInPtrArray, gives an index from 0, or -1 for none, and searches the whole array.
int FindPtrIndexInArray(const std::vector<void*>& array, const void* value) {
  return FindPointerIndex(array.data(), CountOf(array, -1), value);
}

int FindInWordArray(const std::vector<WORD>& array, WORD value, int count) {
  return FindShortIndex(array.data(), CountOf(array, count), value) + 1;
}

// Elements beyond `count` stay in place: {3, 1, 2} with a count of 2 becomes {1, 3, 2}.
void SortDWordArray(std::vector<DWORD>* array, int count) { SortDwords(array->data(), CountOf(*array, count)); }

void SortWordArray(std::vector<WORD>* array, int count) { SortWords(array->data(), CountOf(*array, count)); }

// Arrays of plain values: filling, summing, comparing, searching, sorting
// and exchanging. Counts of 0 or less mean an empty array. Re-entrant.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/base/types.h"
#include "platform/gdi/logfont.h"

// The 0-based index of the first element equal to `value`; -1 when none
// (also for a count of 0 or less).
int FindShortIndex(const WORD* array, int count, WORD value);

int FindByteIndex(const BYTE* array, int count, BYTE value);
int FindPointerIndex(const void* const* array, int count, const void* value);
// The 1-based position of the first element equal to `value`; 0 when none.
int FindShortOrdinal(const WORD* array, int count, WORD value);

// Store `value` `count` times; return the array.
WORD* FillShorts(WORD* array, WORD value, int count);
DWORD* FillDwords(DWORD* array, DWORD value, int count);
// Sums; the 16-bit sum wraps.
WORD SumShorts(const WORD* array, int count);
int SumInts(const int* array, int count);
double SumDoubles(const double* array, int count);
// Element-wise equality of the first `count` elements.
[[nodiscard]] bool EqualIntArrays(const int* a, const int* b, int count);
[[nodiscard]] bool EqualDoubleArrays(const double* a, const double* b, int count);
// Ascending, as unsigned numbers.
void SortDwords(DWORD* array, int count);
void SortWords(WORD* array, int count);
// By face name without case, then by the magnitude of lfHeight, then by
// lfWeight, then upright before italic, not underlined before underlined,
// not struck out before struck out.
void SortLogFonts(LOGFONT* array, int count);

// Exchanges two ranges of `length` bytes (which must not overlap).
void SwapMemory(void* a, void* b, size_t length);
template <typename T>
inline void SwapValues(T* a, T* b) {
  const T kept = *a;
  *a = *b;
  *b = kept;
}
inline void SwapByte(BYTE* a, BYTE* b) { SwapValues(a, b); }
inline void SwapChar(TCHAR* a, TCHAR* b) { SwapValues(a, b); }
inline void SwapShort(SHORT* a, SHORT* b) { SwapValues(a, b); }
inline void SwapShortValues(WORD* a, WORD* b) { SwapValues(a, b); }
inline void SwapIntValues(int* a, int* b) { SwapValues(a, b); }
inline void SwapLong(LONG* a, LONG* b) { SwapValues(a, b); }
inline void SwapDword(DWORD* a, DWORD* b) { SwapValues(a, b); }

// The class library's arrays, as the settings pages search and sort them.
// A count of -1 (or one beyond the size) means the whole array.

// The 1-based position of the first element equal to `value` among the
// first `count`; 0 when none.
int FindInPtrArray(const std::vector<void*>& array, const void* value, int count = -1);
// The 0-based index over the whole array; -1 when none.
int FindPtrIndexInArray(const std::vector<void*>& array, const void* value);
int FindInWordArray(const std::vector<WORD>& array, WORD value, int count = -1);
// The first `count` elements ascending (as unsigned values).
void SortDWordArray(std::vector<DWORD>* array, int count = -1);
void SortWordArray(std::vector<WORD>* array, int count = -1);

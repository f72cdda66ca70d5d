// Searches and sorts of string arrays without regard to case, as the font
// and name lists of the settings pages use them.
#pragma once

#include "platform/base/types.h"
#include "platform/mfc/cstringarray.h"

// The 1-based position of the first string of `array` equal to `text`
// without regard to case (_tcsicmp); 0 when there is none.
int FindInStringArray(const CStringArray& array, LPCTSTR text);
// Sorts the first `count` strings of `array` (all of them for -1 or a count
// beyond the size) ascending without regard to case (_tcsicmp); the order
// of strings that differ only in case is not settled.
void SortStringArrayNoCase(CStringArray* array, INT_PTR count);

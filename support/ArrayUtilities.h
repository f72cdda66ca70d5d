// Searches in and sums of arrays of plain values.
#pragma once

#include "platform/base/types.h"

// The 0-based index of the first element equal to `value`; -1 when none
// (also for a count of 0 or less).
int FindShortIndex(const WORD* array, int count, WORD value);
// The sum of the first `count` values, in order; 0 for a count of 0 or
// less.
double SumDoubles(const double* array, int count);

// Searches in arrays of plain values.
#pragma once

#include "platform/base/types.h"

// The 0-based index of the first element equal to `value`; -1 when none
// (also for a count of 0 or less).
int FindShortIndex(const WORD* array, int count, WORD value);

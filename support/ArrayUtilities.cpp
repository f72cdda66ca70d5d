// Searches in arrays of plain values.
#include "support/ArrayUtilities.h"

int FindShortIndex(const WORD* array, int count, WORD value) {
  for (int i = 0; i < count; ++i) {
    if (array[i] == value) return i;
  }
  return -1;
}

// Searches in and sums of arrays of plain values.
#include "support/ArrayUtilities.h"

int FindShortIndex(const WORD* array, int count, WORD value) {
  for (int i = 0; i < count; ++i) {
    if (array[i] == value) return i;
  }
  return -1;
}

double SumDoubles(const double* array, int count) {
  double sum = 0;
  for (int i = 0; i < count; ++i) sum += array[i];
  return sum;
}

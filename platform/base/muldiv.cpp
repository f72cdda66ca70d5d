/*
 * Scales an integer by a fraction, rounding the 64-bit product to the nearest integer.
 */
#include "platform/base/muldiv.h"

#include <climits>

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const long long product = static_cast<long long>(number) * numerator;
  const bool negative = (product < 0) != (denominator < 0);
  // Work on magnitudes so that halves round away from zero on both sides.
  const unsigned long long magnitude =
      product < 0 ? 0ULL - static_cast<unsigned long long>(product) : static_cast<unsigned long long>(product);
  const unsigned long long divisor = denominator < 0
                                         ? 0ULL - static_cast<unsigned long long>(static_cast<long long>(denominator))
                                         : static_cast<unsigned long long>(denominator);
  // Adding half the divisor rounds halves up in magnitude: 5 * 1 / 2 gives (5 + 1) / 2 = 3, and -5
  // gives -3.
  const unsigned long long quotient = (magnitude + divisor / 2) / divisor;
  // A negative result may be one larger in magnitude, which admits INT_MIN.
  if (quotient > static_cast<unsigned long long>(INT_MAX) + (negative ? 1 : 0)) return -1;
  return negative ? static_cast<int>(0LL - static_cast<long long>(quotient)) : static_cast<int>(quotient);
}

// Lengths in micrometres as decimal texts in inches or millimetres.
//
// A length within 25 micrometres of a whole unit shows as the whole number,
// otherwise with up to four decimals and no trailing zeros: 215900 is "8.5"
// inches, 1270 is "0.05", 25420 is "1". Lengths are never negative here; a
// negative value counts as 0. Re-entrant; no state.
#pragma once

#include "platform/base/types.h"

constexpr int kMicrometresPerInch = 25400;
constexpr int kMicrometresPerMillimetre = 1000;
// Enough for any 32-bit length: "2147483647.9999" and its terminator.
constexpr int kDecimalTextSize = 16;

// A decimal number: whole units and a fraction in ten-thousandths.
struct DecimalValue {
  int whole;
  int fraction;
};

// Splits `value` into whole `unit`s and the rest in ten-thousandths of a
// unit, the rest rounded to the nearest whole when within 25 of it. A unit
// below 1 gives 0.
DecimalValue SplitDecimal(int value, int unit);

// The number as text into `out` of `size` characters: the whole part, then,
// when the fraction is not 0, a point and the fraction's four digits
// without trailing zeros. Returns `out`.
LPTSTR FormatDecimal(const DecimalValue& value, LPTSTR out, int size);

LPTSTR FormatInches(int micrometres, LPTSTR out, int size);
LPTSTR FormatMillimetres(int micrometres, LPTSTR out, int size);
// Inches for units 1, millimetres for units 2, empty otherwise.
LPTSTR FormatLength(int micrometres, int units, LPTSTR out, int size);

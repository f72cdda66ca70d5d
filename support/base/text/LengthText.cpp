// Lengths in micrometres as decimal texts.
#include "support/base/text/LengthText.h"

#include "platform/base/format.h"
#include "platform/base/muldiv.h"
#include "platform/base/tstring.h"

namespace {

// Within this many micrometres of a whole unit, a length is that whole.
constexpr int kSnapMicrometres = 25;

}  // namespace

DecimalValue SplitDecimal(int value, int unit) {
  if (unit < 1 || value < 0) return {0, 0};
  DecimalValue split{value / unit, 0};
  int rest = value % unit;
  // Both ends snap to a whole unit: for inches, 25420 leaves a rest of 20 and gives 1, while 25390
  // has whole 0 and a rest above 25375 and is raised to 1.
  if (rest < kSnapMicrometres) {
    rest = 0;
  } else if (rest > unit - kSnapMicrometres) {
    ++split.whole;
    rest = 0;
  }
  // MulDiv keeps a 64-bit product and rounds to the nearest: 215900 leaves 12700 of 25400, which
  // gives 5000.
  split.fraction = MulDiv(rest, 10000, unit);
  return split;
}

LPTSTR FormatDecimal(const DecimalValue& value, LPTSTR out, int size) {
  if (!out || size < 1) return out;
  // A zero fraction must not reach the trimming below, which would stop at the point and leave it
  // behind.
  if (value.fraction == 0) {
    wnsprintf(out, size, TEXT("%d"), value.whole);
    return out;
  }
  // The padding to four digits keeps the place value: a fraction of 500 is written as "0.0500" and
  // trimmed to "0.05".
  wnsprintf(out, size, TEXT("%d.%04d"), value.whole, value.fraction);
  size_t length = _tcslen(out);
  while (length > 0 && out[length - 1] == '0') out[--length] = 0;
  return out;
}

LPTSTR FormatInches(int micrometres, LPTSTR out, int size) {
  return FormatDecimal(SplitDecimal(micrometres, kMicrometresPerInch), out, size);
}

LPTSTR FormatMillimetres(int micrometres, LPTSTR out, int size) {
  return FormatDecimal(SplitDecimal(micrometres, kMicrometresPerMillimetre), out, size);
}

LPTSTR FormatLength(int micrometres, int units, LPTSTR out, int size) {
  if (units == 1) return FormatInches(micrometres, out, size);
  if (units == 2) return FormatMillimetres(micrometres, out, size);
  if (out && size > 0) out[0] = 0;
  return out;
}

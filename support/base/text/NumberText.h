// Number texts: the numbers of the PDF writer and the file sizes shown to
// the user.
//
// Re-entrant; the texts are built in caller-owned buffers of `size` units,
// terminator included.
#pragma once

#include "platform/base/types.h"
#include "platform/mfc/cstring.h"

// Room for any number FormatPdfNumber writes ("-" and 309 digits before the
// point of the largest double, the point, six decimals and the terminator).
constexpr int kPdfNumberTextSize = 320;

// "%.*f" of the value with `precision` decimals (at least 1), then trailing
// '0' characters are cut and, when the cut reaches the point, the point
// too: 2.5 gives "2.5", 2.0 gives "2", -0.0000001 gives "-0". A value that
// is not a finite number (NaN, infinity) is written as 0, since a PDF
// reader takes neither "nan" nor "inf" for a number. A text that does not
// fit in `size` is not cut (a cut number would be another number): `out`
// stays empty. Returns `out`.
LPTSTR FormatPdfNumberPrecision(double value, int precision, LPTSTR out, int size);
// FormatPdfNumberPrecision with six decimals.
LPTSTR FormatPdfNumber(double value, LPTSTR out, int size);

// The size of the file sizes' texts.
constexpr int kByteSizeTextSize = 80;

// A byte count in thousands, rounded: k = (bytes + 500) / 1000, at least 1 for
// a count that is not 0. Below 1000 the text is resource string kStrKilobytes
// with ^1 = k ("12 KB"); from 1000 on, resource string kStrMegabytes with ^1 =
// k / 1000, a point and the first decimal, truncated ("1.2 MB"). Units are
// thousands, not 1024s. Empty without the resource library. Returns `out`.
LPTSTR FormatByteSize(DWORD bytes, LPTSTR out, int size);
// The same as a new string.
CString FormatByteSizeString(DWORD bytes);

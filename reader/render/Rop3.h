// The 256 ternary raster operations (ROP3): the GDI code and the
// reverse-Polish formula of each, and questions about them.
//
// A ROP3 index is its own truth table: bit (P * 4 + S * 2 + D) of the index
// is the result for pattern bit P, source bit S and destination bit D. The
// names are the formulas of the published table (P pattern, S source,
// D destination; o, a, x, n: or, and, xor, not), the named operations with
// their GDI name in parentheses, e.g. "S (SRCCOPY)". Pure functions; shared
// by every back end.
#pragma once

#include "platform/base/types.h"

// The GDI raster-operation code of an index; bits 16-23 are the index.
DWORD GetRop3Code(BYTE index);
// The formula, with the GDI name for named operations; a static string.
LPCSTR GetRop3Name(BYTE index);
// The code shifted right by 16, not masked.
DWORD Rop3CodeToIndex(DWORD code);
// The index byte of a code.
BYTE Rop3CodeToIndexByte(DWORD code);

[[nodiscard]] bool Rop3UsesPattern(BYTE index);
[[nodiscard]] bool Rop3UsesSource(BYTE index);
[[nodiscard]] bool Rop3UsesDest(BYTE index);
// True exactly for the 16 operations of pattern and destination alone.
[[nodiscard]] bool Rop3IgnoresSource(BYTE index);

// The ROP3 index of an R2_ code (1-16): the operation with the pen as the
// pattern.
BYTE Rop2ToRop3Index(int rop2);
[[nodiscard]] bool Rop2UsesDest(int rop2);

// The operation as it acts when the pattern is all zero bits (when
// `patternIsZero` and the index uses the pattern; *out then receives
// `value`, else -1) and then when the destination is all one bits (when
// `destIsOne` and the index uses the destination). `out` may be null.
BYTE SimplifyRop3(BYTE index, int value, BOOL patternIsZero, BOOL destIsOne, int* out);

// The pen-style and dither-pattern rules of the GDI renderer: pure
// functions of bytes, shared by the renderer and its tests.
//
// A drawing state's line-style byte has one bit per eighth of the dash
// period, set bits being gaps. Dithered brushes are 8 x 8 one-bit patterns
// whose set bits are white dots.
#pragma once

#include "platform/base/types.h"

// Rows of an 8 x 8 dither pattern, row 0 first; bit 7 is the leftmost dot.
constexpr int kDitherRows = 8;

// The number of 0 bits of the byte.
int CountZeroBits(BYTE bits);

// The PS_ style of a line-style byte: the named patterns (0 solid, 3 dash,
// 0x15 dash-dot-dot, 0x1B dash-dot, 0x55 dot, 0xFF none), any other by its
// number of zero bits (1-2 dot; 3, 4, 6, 7 dash; 5 dash-dot-dot; else solid).
int PenStyleFromPattern(BYTE pattern);

// The bit in the middle of the byte's longest run of 0 bits that a 1 bit
// ends (scanning from bit 7 down; the first of equally long runs wins); 0
// when there is none.
BYTE FillLongestGap(BYTE bits);

// The dither rows of a colour: its grey level gives 40 to 63 white dots of
// 64 (light on purpose: previews on one-bit surfaces keep text readable over
// fills), spread by rotating a base byte row by row, the remainder added in
// the middle of the longest gaps of chosen rows.
void MakeDitherRows(COLORREF colour, BYTE rows[kDitherRows]);

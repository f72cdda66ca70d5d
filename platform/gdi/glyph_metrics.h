// The fixed-point types of glyph outlines: FIXED (16.16) and MAT2, the
// transform that GetGlyphOutline applies, in their Windows layout.
#pragma once

#include "platform/base/types.h"

// A 16.16 fixed-point number: `value` is the integer part (signed),
// `fract` the fraction in 1/65536.
struct FIXED {
  WORD fract;
  SHORT value;
};

struct MAT2 {
  FIXED eM11;
  FIXED eM12;
  FIXED eM21;
  FIXED eM22;
};

static_assert(sizeof(FIXED) == 4 && sizeof(MAT2) == 16, "Windows layouts");

// The FIXED of a 16.16 value held in a 32-bit integer, and back.
inline FIXED FixedFromLong(LONG value) {
  FIXED fixed;
  fixed.fract = static_cast<WORD>(value & 0xFFFF);
  fixed.value = static_cast<SHORT>(value >> 16);
  return fixed;
}
inline LONG LongFromFixed(FIXED fixed) {
  return static_cast<LONG>(static_cast<DWORD>(static_cast<WORD>(fixed.value)) << 16 | fixed.fract);
}

// Glyph outlines: the fixed-point types FIXED (16.16) and MAT2, the
// transform that GetGlyphOutline applies, in their Windows layout, and
// GetGlyphOutline itself.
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

// GetGlyphOutline's formats, and the flag that takes the character as a
// glyph index.
#define GGO_METRICS 0
#define GGO_BITMAP 1
#define GGO_GRAY2_BITMAP 4
#define GGO_GRAY4_BITMAP 5
#define GGO_GRAY8_BITMAP 6
#define GGO_GLYPH_INDEX 0x0080

struct GLYPHMETRICS {
  UINT gmBlackBoxX;
  UINT gmBlackBoxY;
  POINT gmptGlyphOrigin;  // the black box's top-left corner from the origin, y up
  SHORT gmCellIncX;
  SHORT gmCellIncY;
};

// The bitmap of one character of the DC's font at its em height in device
// units, turned and scaled by `matrix` (which maps the glyph's x and y,
// y up: x' = eM11 x + eM21 y, y' = eM12 x + eM22 y; a shear is taken as the
// nearest rotation and scale). The font's own escapement is not applied.
// GGO_BITMAP gives one bit a pixel, most significant bit first;
// GGO_GRAYn_BITMAP one byte a pixel at levels 0 to 4, 16 or 64; rows are
// top-down, each padded to a DWORD. `metrics` receives the black box, its
// origin and the advance. The A form takes a character of the font's
// character set's code page (a double-byte character as lead * 256 +
// trail); GGO_GLYPH_INDEX takes a glyph index in either form.
// Returns the size the bitmap needs; with a buffer of at least that size
// (and a non-zero `size`) the bitmap is written as well. A glyph without
// ink (a space) needs 0 bytes and has a 1 x 1 black box at the origin.
// GGO_METRICS returns 0 and fills the metrics only. GDI_ERROR for a bad DC
// (ERROR_INVALID_HANDLE), a null matrix or metrics, an unknown format or a
// buffer too small (ERROR_INVALID_PARAMETER), or a font without that
// glyph drawn (ERROR_FILE_NOT_FOUND).
[[nodiscard]] DWORD GetGlyphOutlineW(HDC hdc, UINT character, UINT format, GLYPHMETRICS* metrics, DWORD size,
                                     LPVOID buffer, const MAT2* matrix);
[[nodiscard]] DWORD GetGlyphOutlineA(HDC hdc, UINT character, UINT format, GLYPHMETRICS* metrics, DWORD size,
                                     LPVOID buffer, const MAT2* matrix);

namespace platform {

// One row of `width` coverage values (0-255) as one-bit pixels, set where
// the coverage is 128 or more, the first pixel in the high bit; writes
// (width + 7) / 8 bytes, the unused low bits of the last one clear.
void PackCoverageBits(const BYTE* coverage, int width, BYTE* out);

// The bytes of one row of a glyph bitmap `width` pixels wide whose top
// level is `topLevel` (1 for one-bit bitmaps): padded to a DWORD.
DWORD GlyphRowBytes(int width, int topLevel);

// `height` rows of `width` coverage values (0-255) as the rows of a glyph
// bitmap: one bit a pixel for `topLevel` 1, else a byte a pixel at levels
// 0 to `topLevel`; GlyphRowBytes each, the padding zero.
void PackGlyphRows(const BYTE* coverage, int width, int height, int topLevel, BYTE* out);

}  // namespace platform

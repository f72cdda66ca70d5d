// Operations on packed device-independent bitmaps (BITMAPINFOHEADER, colour
// table, bits), which often come from outside input (spool records): every
// one is told the size of the bitmap and touches nothing outside it.
// Re-entrant; no state.
#pragma once

#include "platform/base/types.h"

// Inverts every byte of the bits of a packed 1-bit DIB (40-byte header, two
// RGBQUAD palette entries, the bits, whose size GetDibGeometry gives) and
// exchanges the two palette entries: the picture is unchanged, the sense of
// its bits is the opposite. `size` is the bytes available from `dib`. False,
// and nothing changed, when the header is not a 40-byte header of an
// uncompressed 1-bit bitmap of positive width or its bits do not fit in
// `size`.
[[nodiscard]] bool InvertMonoDib(BYTE* dib, DWORD size);

// Exchanges the field of `width` bits that starts `offsetA` bits from the
// most significant bit of *a with the field of the same width at `offsetB`
// in *b (packed pixels of 1, 2 or 4 bits). A field that does not fit in its
// byte (offset + width above 8, or a width of 0) changes nothing.
void SwapBitFields(BYTE* a, int offsetA, BYTE* b, int offsetB, int width);
// The three colour bytes are all 0 / all 0xFF.
[[nodiscard]] inline bool IsRgbBlack(const BYTE* rgb) { return rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0; }
[[nodiscard]] inline bool IsRgbWhite(const BYTE* rgb) { return rgb[0] == 0xFF && rgb[1] == 0xFF && rgb[2] == 0xFF; }

// Reducing a DIB to the smallest bit depth that holds its colours, and the
// pieces it is made of: collecting the colours, finding a colour in the
// list, writing the reduced rows.
//
// Colours are COLORREFs (red in the low byte). Rows are DWORD-aligned. A
// band layout (band rows > 0 and band gap > 0) puts `bandGap` extra bytes
// after every `bandRows` rows. Re-entrant; no state.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/bitmap.h"

// The most colours a reduced image can have in a palette.
constexpr int kDibColorListSize = 256;

// The colour table of a packed DIB: the address right after its header
// (header + biSize).
[[nodiscard]] RGBQUAD* GetDibColorTable(BITMAPINFOHEADER* header);
[[nodiscard]] const RGBQUAD* GetDibColorTable(const BITMAPINFOHEADER* header);

// The index of the first entry equal to `colour`. Otherwise -1, unless
// `allowNearest` is set and the colour is neither black nor white: then the
// entry nearest to it by the sum of the per-channel differences (the first
// on ties), when that sum is at most 48.
[[nodiscard]] int FindNearestPaletteColor(COLORREF colour, const COLORREF* colours, int count, BOOL allowNearest);

// Collects the distinct colours of `rows` rows of `width` pixels of 8, 16
// (5-5-5), 24 or 32 bits (also 1 and 4) into `colours` (room for
// `maximum`), in the order met; 8-bit and lower pixels are read through
// the colour table after `header`. Black's and white's indexes go to
// `blackIndex` and `whiteIndex` (-1 when absent). TRUE; FALSE with
// *count = maximum + 1 when there are more colours than `maximum`.
[[nodiscard]] BOOL CollectDibColors(const BITMAPINFOHEADER* header, const BYTE* bits, int rows, int width,
                                    int bitsPerPixel, DWORD rowLength, int bandRows, DWORD bandGap, COLORREF* colours,
                                    int maximum, int* count, int* blackIndex, int* whiteIndex);

// Writes the rows again at `outBitsPerPixel` (1, 4, 8 as indexes into
// `colours`, whose `count` entries must hold every colour of the image; 24
// as blue, green, red), each at out + i x outRowLength, or mirrored
// (row rows - 1 - i) when `flip` is set. `out` holds rows x outRowLength.
void WriteReducedDib(const BITMAPINFOHEADER* header, const BYTE* bits, int rows, int width, int bitsPerPixel,
                     DWORD rowLength, BOOL flip, int bandRows, DWORD bandGap, const COLORREF* colours, int count,
                     BYTE* out, DWORD outRowLength, int outBitsPerPixel);

// Reduces an uncompressed DIB of 8, 16, 24 or 32 bits to the smallest
// depth that holds its colours (1, 4, 8 or 24). `header` is followed by
// its colour table (8-bit images); `bits` holds `bitsSize` bytes.
// `colours` has room for kDibColorListSize entries and receives the
// palette (black first and white last when present).
//
// On success *outDib is a new packed DIB (a 40-byte header with the new
// depth, biClrUsed and biSizeImage 0, a palette of 2^depth entries for
// depths up to 8, unused ones zero, then the bits) of *outDibSize bytes,
// freed by the caller with FreeMem; the input is not changed. Returns 0
// (*outDib null) when the image is not of that kind, its bits do not fit
// `bitsSize`, it would not get smaller (8-, 24- and 32-bit images; 16-bit
// images are always converted, to 24 bits with more than 256 colours) or
// memory runs out.
[[nodiscard]] BOOL ReduceDibBitDepth(const BITMAPINFOHEADER* header, const BYTE* bits, DWORD bitsSize,
                                     COLORREF* colours, BYTE** outDib, DWORD* outDibSize);

// Pixel work of the PDF image writer on image data in memory: turning
// bitmap rows into the packed rows a PDF image holds (red, green, blue
// order; rows without padding), palettes of RGBQUADs into RGB triples,
// classifying colours, and the run of a colour in a palette.
//
// Sizes are the caller's, checked before the call: every function touches
// exactly the rows and entries it is told of. Re-entrant; no state.
#pragma once

#include "platform/base/types.h"

// Colour classes of a page: black and white, grey, colour.
constexpr int kColourClassBlackWhite = 0;
constexpr int kColourClassGrey = 1;
constexpr int kColourClassColour = 2;

// The class after a colour is seen: equal components other than 0 and 255
// raise it to grey, unequal ones to colour.
inline int RaiseColourClass(int colourClass, BYTE red, BYTE green, BYTE blue) {
  if (red != green || green != blue) return kColourClassColour;
  if (red != 0 && red != 255 && colourClass < kColourClassGrey) return kColourClassGrey;
  return colourClass;
}

// The bytes of a packed row: `width` pixels of `depth` bits, whole bytes.
inline ULONGLONG PackedRowBytes(ULONGLONG width, int depth) { return (width * static_cast<unsigned>(depth) + 7) / 8; }

// Moves `rows` rows that start every `stride` bytes together, `packed`
// bytes each (packed <= stride), in place.
void PackRows(BYTE* bits, DWORD stride, DWORD packed, DWORD rows);

// Rewrites `entries` RGBQUADs (blue, green, red, reserved) at `table` in
// place as RGB triples at the start of the table; returns the class
// `colourClass` rises to through the entries' colours.
int RgbQuadsToTriples(BYTE* table, DWORD entries, int colourClass);

// 24-bit rows of blue-green-red pixels, `stride` bytes apart, become packed
// rows of red-green-blue pixels from `bits` on, in place. The colours are
// classified while the class is below colour; returns the class.
int BgrRowsToRgb(BYTE* bits, DWORD stride, DWORD width, DWORD rows, int colourClass);

// 16- or 32-bit pixels whose red, green and blue are the bits of `masks`
// (each component scaled to 0..255) become packed red-green-blue rows at
// `out`, which may be `bits` itself for 32 bits (written behind what is
// read). Classifies as BgrRowsToRgb; returns the class.
int MaskedRowsToRgb(const BYTE* bits, DWORD stride, DWORD width, DWORD rows, int depth, const DWORD masks[3], BYTE* out,
                    int colourClass);

// The class of the colours of the pixels of an indexed image (`depth` 1, 4
// or 8; packed rows `rowBytes` apart) through its RGB palette of `entries`
// triples: each index is looked at the first time it is seen; the scan
// ends when every entry has been seen or the class is colour. Indexes
// beyond the palette count as nothing.
int ScanIndexedColours(const BYTE* rows, DWORD rowBytes, DWORD width, DWORD height, int depth, const BYTE* palette,
                       DWORD entries, int colourClass);
// The same for rows of red-green-blue pixels; ends at the first colour.
int ScanRgbColours(const BYTE* rows, DWORD rowBytes, DWORD width, DWORD height, int colourClass);

// The first index of an RGB palette (`paletteBytes` bytes of triples) whose
// entry is `colour`, and the last index of the run of equal entries that
// follows it without interruption. False, with -1 and -1, when the colour
// is not there.
bool FindColourRun(COLORREF colour, const BYTE* palette, DWORD paletteBytes, int* first, int* last);

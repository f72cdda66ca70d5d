// Functions on a font's bytes without a CTtf: reverse character lookups
// over a segment cmap, the characters of the font selected into a DC, a
// private copy of a font's Windows Unicode cmap, and renaming a font file's
// family in place.
//
// Font bytes are outside input; every function here checks what it reads
// against the size given and refuses (0, or nothing found) what leaves it.
#pragma once

#include <cstddef>

#include "formats/ttf/TtfSegmentCmap.h"
#include "platform/base/types.h"

// The characters of the glyphs by SegmentGlyphToChar. `ansiOut` (n + 1
// bytes) takes the low byte of each character below 128 or in
// U+F000..U+F0FF and is emptied at the first other character; `wideOut`
// (n + 1 units) takes every character. Either may be null. A glyph without
// a character empties both and gives 0; otherwise 1 when an output is left.
int GlyphsToCharsBySegments(const TtfSegmentCmap* reader, const WORD* glyphs, int n, LPSTR ansiOut, LPWSTR wideOut);

// Fills `map` (65536 entries, cleared by the caller) with the lowest
// character of each glyph; returns segCount.
int BuildGlyphToCharMap(const TtfSegmentCmap* reader, WORD* map);

// As GlyphsToCharsBySegments, with the characters from a map of `mapSize`
// entries; the ANSI output is emptied at the first character above 127.
int GlyphsToCharsByMap(const WORD* map, DWORD mapSize, const WORD* glyphs, int n, LPSTR ansiOut, LPWSTR wideOut);

// Every character of every format-4 subtable of the cmap of the font
// selected into hdc, in record and segment order, into `characters` (at
// most `capacity`; null only counts); returns the number of characters
// (written or counted). 0 when the font has no cmap or it is damaged.
int EnumCmapChars(HDC hdc, WCHAR* characters, int capacity);

// A private copy (AllocMem; the caller frees it with FreeMem) of the font's
// first (3, 1) format-4 subtable, in native order, with `reader` built over
// it. A collection gives 0; a font without such a subtable (or without a
// cmap, or with a damaged one) gives 1 with copy null.
[[nodiscard]] int FindWindowsUnicodeCmap(const BYTE* data, size_t size, BYTE** copy, TtfSegmentCmap* reader);

// Gives the font file's family (name IDs 1 and 4 of platforms 0, 1 and 3)
// the new name, in place; `oldName` (oldNameSize bytes) receives the family
// the font had, in the ANSI code page. The name is written into the room
// the records' strings have: when it is longer, its last characters are
// kept (a temporary file's title, the usual new name, ends in what makes it
// unique), and every renamed record gets the same text. `newName` (in and
// out, newNameSize bytes) receives the name actually written, so the caller
// registers the family the font really has. An empty new name renames
// nothing and receives the family. Returns the length of oldName: 0 when the
// font keeps its names (a collection, no name table, no family). The
// directory's checksum of the name table is left as it was.
[[nodiscard]] int RenameFontInData(BYTE* data, size_t size, LPSTR oldName, int oldNameSize, LPSTR newName,
                                   int newNameSize);

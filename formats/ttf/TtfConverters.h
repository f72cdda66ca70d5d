// The byte-order converters of the TrueType structures: each turns one
// structure between big-endian and native order in place, or refuses it
// whole when its walk would leave the bytes given (see TtfSwapper).
//
// Every converter takes the structure's first byte and the number of bytes
// that belong to it, and returns false, with nothing changed, when a count
// or offset in it points outside them. What each one turns:
// - offset table: sfnt version, numTables, searchRange, entrySelector,
//   rangeShift; with records also each record's checkSum, offset and length
//   (tags are bytes);
// - collection header: version, numFonts and the font offsets (at most
//   kMaxCollectionFonts);
// - head, hhea, maxp, OS/2, post: their numeric fields (head's dates and
//   hhea's caretOffset and reserved words stay); maxp turns all fourteen
//   words only for version 1.0 with 32 bytes, else version and numGlyphs;
//   OS/2 needs 78 bytes for version 0 and 86 for later versions; post turns
//   the glyph-name index array of version 2.0;
// - name: header and records, with strings also every UTF-16 string of
//   platform 0 or 3 that lies inside the table (shared and overlapping
//   strings once; a string outside the table stays as it is);
// - cmap: header, records and each subtable once; formats 0, 2, 4 and 6 turn
//   their header (format, length, language), 4 and 6 their body, and other
//   formats only their 16-bit format word. Format-4 glyph runs are turned as
//   far as they lie inside the table;
// - hmtx: `pairs` longHorMetric pairs and `bearings` leftSideBearings;
// - loca: `entries` offsets of 16 or 32 bits.
#pragma once

#include <cstddef>

#include "platform/base/types.h"

// Which way a converter runs. CheckNative turns nothing: it walks a table
// that is in native order already and tells whether its counts and offsets
// still stay inside it (a table of a damaged font can be changed by the
// turning of another table that overlaps it).
enum class TtfTurn { ToNative, ToFileOrder, CheckNative };

// More fonts than this in a collection header make it damaged.
constexpr size_t kMaxCollectionFonts = 1024;
// A format-4 subtable whose glyph runs reach more codes than a 16-bit cmap
// can hold is damaged (its segments overlap).
constexpr size_t kMaxCodesPerSubtable = 65536;

[[nodiscard]] bool ConvertOffsetTable(BYTE* data, size_t size, bool withRecords, TtfTurn turn);
[[nodiscard]] bool ConvertCollectionHeader(BYTE* data, size_t size, TtfTurn turn);
[[nodiscard]] bool ConvertHead(BYTE* data, size_t size, TtfTurn turn);
[[nodiscard]] bool ConvertHhea(BYTE* data, size_t size, TtfTurn turn);
[[nodiscard]] bool ConvertMaxp(BYTE* data, size_t size, TtfTurn turn);
[[nodiscard]] bool ConvertOs2(BYTE* data, size_t size, TtfTurn turn);
[[nodiscard]] bool ConvertPost(BYTE* data, size_t size, TtfTurn turn);
[[nodiscard]] bool ConvertName(BYTE* data, size_t size, bool withStrings, TtfTurn turn);
[[nodiscard]] bool ConvertCmap(BYTE* data, size_t size, TtfTurn turn);
[[nodiscard]] bool ConvertHmtx(BYTE* data, size_t size, size_t pairs, size_t bearings, TtfTurn turn);
[[nodiscard]] bool ConvertLoca(BYTE* data, size_t size, size_t entries, bool longForm, TtfTurn turn);

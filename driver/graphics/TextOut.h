// Text: the runs of glyphs the engine hands to DrvTextOut, recorded with
// the font they are drawn in, so that the reader draws them again with the
// same font (or with the font's own file, embedded in the document).
//
// Records, in the order a text call writes them:
// - OpEmbeddedFont (once per font and document, for TrueType fonts whose
//   file may be embedded read-only or editable, or that the engine reports
//   as embedded in a document): DWORD id, DWORD size, the file;
// - OpFont (once per font realization and document): the 128-byte
//   FontRecordBody; its face name is, for an embedded font that is not a
//   collection, a reference to the OpEmbeddedFont instead;
// - OpFillRect of an opaque rectangle, in the background colour;
// - OpTextState: the fields that differ from what the page last had;
// - OpTextEx: the run, at most kMaxRunGlyphs glyphs a record.
//
// Coordinates are device pixels; they are written as int16, clamped to
// that range. The engine calls a device's hooks one at a time.
#pragma once

#include "driver/graphics/DriverPdev.h"

// Glyphs one OpTextEx holds at most (a BYTE count).
constexpr DWORD kMaxRunGlyphs = 255;

// OpFont's body, as the file holds it.
#pragma pack(push, 1)
struct FontRecordBody {
  DWORD id;
  LOGFONTW logFont;
  FLOATL transform[6];  // eM11, eM12, eM21, eM22, eDx, eDy: font units to device pixels
  SPoint emVector;      // (0, -units per em) transformed
  SPoint widthVector;   // (average character width, 0) transformed
};
#pragma pack(pop)
static_assert(sizeof(FontRecordBody) == 128, "OpFont body");

// What the driver keeps with a font realization (FONTOBJ pvConsumer).
struct FontRecord {
  DWORD documentSerial;  // of the document its OpFont was written in; 0: none
  FontRecordBody body;
};

// The font's record, made when the font has none, and written in the
// current document (embedding its file first when it must be); null on an
// allocation or write failure, or when a font to embed has no file data.
[[nodiscard]] FontRecord* RegisterFont(DriverPdev& pdev, FONTOBJ* font);
// The record body of a font, its id 0.
void DescribeFont(FONTOBJ* font, FontRecordBody* body);
// Whether the font's TrueType file goes into the document.
[[nodiscard]] bool IsEmbeddedFont(FONTOBJ* font);
// Writes OpEmbeddedFont when the document has not got the font's file yet.
// *referTo gets the entry the font record is to name (null for a
// collection, whose record keeps its face name). FALSE without file data
// or on a write failure.
[[nodiscard]] BOOL EmbedFontFile(DriverPdev& pdev, FONTOBJ* font, FontTableEntry** referTo);
[[nodiscard]] BOOL WriteFontRecord(DriverPdev& pdev, const FontRecord& record);

// The text state a run is drawn with. Colours are COLORREF values.
struct TextRunState {
  DWORD fontId;
  DWORD textColor;
  DWORD backColor;
  DWORD codePage;  // 0: not written
  BYTE backMode;   // 1 transparent, 2 opaque
};
// OpTextState of the fields that differ from the page's, after the colour
// adjustments: near-black text (every channel at most 9) becomes black, and
// then a black background white; near-white text (every channel at least
// 246) becomes white.
[[nodiscard]] BOOL WriteColorState(DriverPdev& pdev, const TextRunState& state);

// A run for WriteTextRecord: `count` glyphs (1 to kMaxRunGlyphs) given as
// UTF-16 characters or as glyph indices, with their baseline positions.
struct TextRun {
  const WCHAR* characters;   // or null
  const WORD* glyphIndices;  // or null
  const POINTL* positions;
  DWORD count;
};
// The run after its clip and text state; nothing (TRUE) for a run without
// characters or glyphs. `background` (device pixels) bounds the drawing.
[[nodiscard]] BOOL WriteTextRecord(DriverPdev& pdev, CLIPOBJ* clip, const TextRunState& state, const RECTL& background,
                                   const TextRun& run);
// OpTextEx's body size for `flags` (0x80 8-bit, 0x40 UTF-16, 0x20 glyph
// indices), the 8-bit character count and the glyph count.
DWORD TextRecordSize(BYTE flags, DWORD ansiCount, DWORD count);

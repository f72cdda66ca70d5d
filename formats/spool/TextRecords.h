// The text records of a spool file and the player's text state: OpTextState
// (19), OpText (20) and OpTextEx (30), decoded with every count checked
// against the body, and the run a text hook receives.
//
// OpTextState: BYTE mask, then the present fields in this order: 0x80
// DWORD font id (an object reference), 0x40 COLORREF text colour, 0x20
// COLORREF background colour, 0x10 DWORD code page, 0x08 BYTE background
// mode (1 TRANSPARENT, 2 OPAQUE).
//
// OpText (no writer of the system emits it): BYTE count n, n characters
// (bytes, or UTF-16 units in UTF-16 files), a terminator of the same width,
// an SPoint position, n int16 advances.
//
// OpTextEx: BYTE flags (0x80 ANSI characters, 0x40 UTF-16 characters,
// 0x20 glyph ids); with 0x80 a BYTE count n, n bytes and a 0 byte; with
// 0x40 or 0x20 a BYTE count m; with 0x40 m UTF-16 units and a 0 unit; with
// 0x20 m WORD glyph ids; the position (int16 x, int16 y of the first
// character); with 0x80 n int16 advances; with 0x40 or 0x20 m int16
// advances. An advance is the distance to the next character's x.
//
// Character arrays inside a body have no alignment: a decoded run gives
// their addresses as bytes, read with the helpers below or copied.
#pragma once

#include "formats/spool/SpoolFormat.h"
#include "platform/base/types.h"
#include "platform/gdi/logfont.h"

// OpTextState mask bits.
constexpr BYTE kTextStateFont = 0x80;
constexpr BYTE kTextStateColour = 0x40;
constexpr BYTE kTextStateBackground = 0x20;
constexpr BYTE kTextStateCodePage = 0x10;
constexpr BYTE kTextStateBackgroundMode = 0x08;

// Background modes.
constexpr BYTE kBackgroundTransparent = 1;  // TRANSPARENT
constexpr BYTE kBackgroundOpaque = 2;       // OPAQUE

// OpTextEx flags.
constexpr BYTE kTextAnsi = 0x80;
constexpr BYTE kTextWide = 0x40;
constexpr BYTE kTextGlyphs = 0x20;

// The player's text state, and a decoded change of it.
struct TextState {
  BYTE mask;  // the fields set since the reset (a change: the fields present)
  DWORD fontId;
  COLORREF textColour;
  COLORREF backgroundColour;
  DWORD codePage;
  BYTE backgroundMode;
};

// The state after ResetDrawState: background colour white, TRANSPARENT,
// everything else 0.
TextState PageDefaultTextState();
// A change from an OpTextState body; false when the body lacks a field its
// mask announces.
[[nodiscard]] bool DecodeTextState(const BYTE* body, DWORD length, TextState* change);

// A decoded OpText body.
struct TextInfo {
  BYTE count;
  const BYTE* characters;  // count bytes or UTF-16 units, unaligned
  SPoint position;
  const BYTE* advances;  // count int16
};
// False when the characters, terminator, position or advances run past the
// body (the terminator's value is not looked at).
[[nodiscard]] bool DecodeText(const BYTE* body, DWORD length, bool unicode, TextInfo* out);

// A decoded OpTextEx body (TextExInfo): absent parts are null and 0.
struct TextExInfo {
  BYTE flags;
  WORD ansiCount;
  const BYTE* ansi;  // ansiCount bytes, then a 0 byte
  WORD wideCount;
  const BYTE* wide;    // wideCount UTF-16 units, then a 0 unit (flag 0x40)
  const BYTE* glyphs;  // wideCount WORDs (flag 0x20)
  SPoint position;
  const BYTE* positionBytes;  // the position in the body
  const BYTE* ansiAdvances;   // ansiCount int16
  const BYTE* wideAdvances;   // wideCount int16
  DWORD size;                 // the bytes of the body the run takes
};
// False when a part runs past the body. Terminators are skipped, not
// looked at; bytes after the last advance are not part of the run.
[[nodiscard]] bool DecodeTextEx(const BYTE* body, DWORD length, TextExInfo* out);

// Item `index` of an unaligned little-endian array.
SHORT TextAdvance(const BYTE* advances, int index);
WORD TextUnit(const BYTE* units, int index);

// What DrawTextRun hands to the text hook (callback slot 1); the pointers
// are valid during the call only.
struct TextRunInfo {
  DWORD position;  // int16 x in the low word, int16 y in the high word
  LPCSTR ansi;
  WORD ansiCount;
  const int* ansiWidths;
  LPCWSTR wide;
  WORD wideCount;
  const int* wideWidths;
  const WORD* glyphs;
  const TextState* textState;
  const LOGFONTA* logFont;  // of the current font; null without one
  DWORD languageFlags;      // of the current font
};

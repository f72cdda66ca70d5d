// The fonts of the player: the font description of an OpFont record in its
// ANSI form, the entry of the font table, and the geometry that turns a
// font's transform into its LOGFONT size and escapement.
//
// OpFont body, ANSI form (96 bytes): DWORD font id, LOGFONTA (60), the
// transform as six float32 (eM11, eM12, eM21, eM22, eDx, eDy), the height
// vector and the width vector (int16 x, y each). The UTF-16 form (128
// bytes) holds a LOGFONTW (92) instead. A shorter body holds a prefix.
#pragma once

#include "formats/spool/SpoolFormat.h"
#include "platform/base/types.h"
#include "platform/gdi/glyph_metrics.h"
#include "platform/gdi/logfont.h"
#include "platform/gdi/text_metrics.h"

// The ANSI form of an OpFont body, laid out as the file has it (the host
// is little-endian, SpoolFormat.h).
struct FontDescription {
  DWORD id;
  LOGFONTA logFont;
  float transform[6];
  SPoint heightVector;
  SPoint widthVector;
};
static_assert(sizeof(FontDescription) == 96 && offsetof(FontDescription, transform) == 64 &&
                  offsetof(FontDescription, heightVector) == 88,
              "the ANSI form of OpFont");

constexpr DWORD kFontDescriptionSize = sizeof(FontDescription);
constexpr DWORD kWideFontDescriptionSize = 128;
// lfClipPrecision of a font that names an embedded font.
constexpr BYTE kClipEmbedded = 0x80;

struct FontEntry {
  FontDescription description;
  int prepared;             // 0 until PrepareFontEntry ran
  DWORD codePage;           // CharsetToCodePage(lfCharSet)
  MAT2 escapement;          // rotation by lfEscapement, for glyph outlines
  DWORD languageFlags;      // GetFontLanguageInfo; GCP_DBCS marks a double-byte font
  TEXTMETRICA textMetrics;  // at the reference DC
  WORD spaceGlyph;
  int spaceWidth;  // 0 when it cannot be measured
  int lineHeight;  // tmHeight + tmExternalLeading

  DWORD Id() const { return description.id; }
  const LOGFONTA& LogFont() const { return description.logFont; }
  [[nodiscard]] bool IsDbcs() const;
};

// A new entry of the description: prepared 0, code page 0, the identity
// matrix, every other field 0.
FontEntry MakeFontEntry(const FontDescription& description);

// The description of the first `length` bytes (at most 96) of an ANSI form;
// the rest is zero.
FontDescription DecodeFontDescription(const BYTE* bytes, DWORD length);

// The escapement (tenths of a degree, 0 to 3599) of a transform's first
// row: 0 or 1800 when eM12 is (nearly) 0, 2700 or 900 when eM11 is,
// otherwise atan2(-eM12, eM11) in tenths of a degree, truncated.
LONG EscapementFromTransform(float m11, float m12);
// What StoreFont takes from the transform: lfEscapement and lfOrientation,
// lfHeight = -|height vector|, and lfWidth = |width vector| when the
// transform is not a plain scale or rotation (lengths truncated).
void ApplyFontTransform(FontDescription* description);

// The MAT2 that rotates glyph outlines by `escapement` tenths of a degree;
// exact values at multiples of 90 degrees.
MAT2 EscapementMatrix(LONG escapement);

// Brushes as the spool stream refers to them: colour references, the
// driver's realization of engine brushes (DrvRealizeBrush) and the brush
// records (OpBrush) written once per document.
//
// Colour references (the DWORD every pen, brush and fill colour is written
// as): 0x40000000 | RGB for a solid colour (COLORREF order), 0x80000000 | n
// for stock colour n (0 white, 1 light grey, 2 grey, 3 dark grey, 4 black,
// 5 no brush), otherwise the object id of an OpBrush written earlier in the
// document. A solid colour equal to a stock colour is written as the stock
// value.
//
// The realized block lives as long as the engine's brush (the engine owns
// it); its document stamp says in which document its OpBrush was written.
// Stamps are the device's document serials, which start at 1, so that a
// fresh block (stamp 0) is never taken for one already written.
#pragma once

#include "driver/graphics/DriverPdev.h"
#include "platform/gdi/bitmap.h"

constexpr DWORD kColorSolid = 0x40000000;
constexpr DWORD kColorStock = 0x80000000;
constexpr DWORD kColorWhite = kColorStock | 0;
constexpr DWORD kColorNoBrush = kColorStock | 5;

// Kinds of a realized brush (the OpBrush style).
constexpr DWORD kRealizedSolid = 0;
constexpr DWORD kRealizedHatch = 2;
constexpr DWORD kRealizedPattern = 5;

struct RealizedBrush {
  DWORD documentStamp;
  // From here on the first 20 bytes are the head of the OpBrush record.
  DWORD id;
  DWORD type;
  DWORD color;  // COLORREF of a solid brush, foreground of a hatch
  DWORD hatch;
  DWORD background;
  DWORD colorTableSize;  // bytes; patterns only
  DWORD bitsSize;        // bytes; patterns only
};
static_assert(sizeof(RealizedBrush) == 32, "realized brush block");
constexpr DWORD kBrushRecordHead = 20;

// The block of a pattern brush: the realized brush, the pattern's header
// with room for a whole colour table, then `bitsSize` bytes of bottom-up
// rows (the pattern as captured from the engine's pattern surface).
struct RealizedPattern {
  RealizedBrush brush;
  BITMAPINFOHEADER header;
  RGBQUAD colors[256];
  BYTE* Bits() { return reinterpret_cast<BYTE*>(this + 1); }
  const BYTE* Bits() const { return reinterpret_cast<const BYTE*>(this + 1); }
};
static_assert(sizeof(RealizedPattern) == 1096, "realized pattern block");

// The colour reference of a solid COLORREF.
[[nodiscard]] DWORD SolidColorReference(DWORD rgb);
// The colour reference of an engine brush (null: no brush); a brush that
// is not solid is realized (DrvRealizeBrush through the engine) and its
// record written when this document has not got it yet.
[[nodiscard]] DWORD BrushToColor(DriverPdev& pdev, BRUSHOBJ* brush);
// The colour reference of a realized brush, writing its OpBrush first when
// needed; no brush when that write fails.
[[nodiscard]] DWORD RealizedBrushId(DriverPdev& pdev, RealizedBrush& brush);
// OpBrush of a realized brush: its 20-byte head (patterns: their header,
// colour table and bits as well).
[[nodiscard]] BOOL WritePatternBrush(DriverPdev& pdev, const RealizedBrush& brush);

// The drawing state of the player: DrawState (a decoded OpDrawState or
// OpDrawStateShort, and the player's current state), its page defaults,
// and the object references that its brush fields hold.
//
// OpDrawState (39): WORD mask, then the fields whose flags are set, in the
// order of the structure, packed: end cap BYTE, line join BYTE, miter limit
// float32, pen width int16, pen brush DWORD, ROP2 BYTE, pen width byte BYTE,
// line style BYTE, fill brush DWORD, fill ROP2 BYTE, fill mode BYTE.
// OpDrawStateShort (13): a BYTE mask of the low eight flags, then the same.
//
// Object references (DWORD): bit 31 a stock brush (low 28 bits: 0 white,
// 1 light grey, 2 grey, 3 dark grey, 4 black, 5 the null brush); bit 30 a
// direct colour (low 24 bits, a COLORREF); otherwise the id of an object of
// the tables, which with bit 29 (kObjectIdIsOffset) holds the file offset
// of the object's record in its low 28 bits.
#pragma once

#include "platform/base/types.h"

// Flags of DrawState::mask. 0x0001 and 0x0100 to 0x0800 carry no field.
constexpr WORD kStateEndCap = 0x8000;
constexpr WORD kStateLineJoin = 0x4000;
constexpr WORD kStateMiterLimit = 0x2000;
constexpr WORD kStatePenWidth = 0x1000;
constexpr WORD kStatePenBrush = 0x0080;
constexpr WORD kStateRop2 = 0x0040;
constexpr WORD kStatePenWidthByte = 0x0020;  // also sets the pen width
constexpr WORD kStateLineStyle = 0x0010;
constexpr WORD kStateFillBrush = 0x0008;
constexpr WORD kStateFillRop2 = 0x0004;
constexpr WORD kStateFillMode = 0x0002;

// R2_ raster operations and polygon fill modes the player sets itself.
constexpr BYTE kRop2XorPen = 7;    // R2_XORPEN
constexpr BYTE kRop2CopyPen = 13;  // R2_COPYPEN
constexpr BYTE kFillModeWinding = 2;

struct DrawState {
  WORD mask;      // fields present (a change) or set since the reset (the current state)
  BYTE endCap;    // 0 round, 1 square, 2 flat
  BYTE lineJoin;  // 0 round, 1 bevel, 2 miter
  float miterLimit;
  SHORT penWidth;  // device pixels
  DWORD penBrush;  // object reference of the pen colour
  BYTE rop2;       // R2_ value for lines
  BYTE penWidthByte;
  BYTE lineStyle;   // dash bits: 0 solid, 255 no line
  DWORD fillBrush;  // object reference
  BYTE fillRop2;    // R2_ value for fills
  BYTE fillMode;    // 1 ALTERNATE, 2 WINDING
};

// Clears `out`, stores the mask and reads each present field, in order,
// from `fields` (`length` bytes); the pen width byte also sets the pen
// width, after the long form when both are there. False when the fields run past them; the
// fields read so far are then in `out`.
[[nodiscard]] bool DecodeDrawState(WORD mask, const BYTE* fields, DWORD length, DrawState* out);

// The state at every page start and end: mask 0, miter limit 10, pen width
// 1, stock black pen, R2_COPYPEN for lines and fills, stock white fill
// brush, WINDING; every other field 0.
DrawState PageDefaultDrawState();

// --- Object references --------------------------------------------------------

constexpr DWORD kReferenceStock = 0x80000000;
constexpr DWORD kReferenceDirectColour = 0x40000000;
constexpr DWORD kStockIndexMask = 0x0FFFFFFF;
constexpr DWORD kDirectColourMask = 0x00FFFFFF;
constexpr DWORD kStockWhiteBrush = kReferenceStock | 0;
constexpr DWORD kStockBlackBrush = kReferenceStock | 4;
constexpr DWORD kStockNullBrush = kReferenceStock | 5;

[[nodiscard]] inline bool IsStockReference(DWORD reference) { return (reference & kReferenceStock) != 0; }
[[nodiscard]] inline bool IsDirectColourReference(DWORD reference) {
  return (reference & (kReferenceStock | kReferenceDirectColour)) == kReferenceDirectColour;
}
// An id of the object tables (neither stock nor a direct colour).
[[nodiscard]] inline bool IsObjectReference(DWORD reference) {
  return (reference & (kReferenceStock | kReferenceDirectColour)) == 0;
}

// The colour of stock brush `index` 0-4 (white to black); false, colour 0,
// for any other index (5 is the null brush, which has none).
[[nodiscard]] bool StockBrushColour(DWORD index, COLORREF* colour);

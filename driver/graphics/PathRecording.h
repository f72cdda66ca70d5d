// Vector drawing: strokes and fills of engine paths (DrvStrokePath,
// DrvFillPath, DrvStrokeAndFillPath) recorded as OpStrokePathEx,
// OpFillPathEx and OpStrokeFillPathEx, and the drawing state (OpDrawState)
// they draw with, written field by field only where it changed on the page.
#pragma once

#include "driver/graphics/DriverPdev.h"

// ROP2 values with a meaning of their own here.
constexpr BYTE kMixNop = 11;      // R2_NOP: draws nothing
constexpr BYTE kMixCopyPen = 13;  // R2_COPYPEN
// Widest pen the record holds (the reader takes the WORD as signed).
constexpr LONG kMaxPenWidth = 32767;

// Writes the fields of `wanted` (kDrawState* bits) whose value differs from
// the last one written on the page, or that the page has not had yet, as
// one OpDrawState; nothing when none is left. A mix whose raster operation
// reads the destination marks the open page. FALSE on a write failure.
[[nodiscard]] BOOL WritePenState(DriverPdev& pdev, WORD wanted, const DrawStateValues& values);

// The pen width in device pixels of line attributes under a transform
// (null: none): geometric widths are scaled by the length of the
// transformed unit vector, cosmetic ones are taken as they are; clamped to
// 1..kMaxPenWidth (0 becomes 1).
[[nodiscard]] WORD PenWidth(const LINEATTRS& attributes, XFORMOBJ* transform);
// The eight-step dash pattern of line attributes, from the most
// significant bit, gaps set: cosmetic elements a step a style unit,
// geometric ones their share of eight steps, the style repeated (an odd
// one twice over) until eight steps are covered. 0 for a solid line (also
// for a style whose elements add up to nothing).
[[nodiscard]] BYTE LineStyle(const LINEATTRS& attributes);

// Records one path (opcode OpStrokePathEx, OpFillPathEx or
// OpStrokeFillPathEx) with its pen, fill and clip. TRUE when it was recorded
// or had nothing to record; FALSE on failure (last error 8 for a path that
// does not fit the record).
[[nodiscard]] BOOL RecordPath(DriverPdev& pdev, PATHOBJ* path, BYTE opcode, CLIPOBJ* clip, XFORMOBJ* transform,
                              BRUSHOBJ* penBrush, LINEATTRS* lineAttributes, MIX penMix, BRUSHOBJ* fillBrush,
                              MIX fillMix, FLONG fillOptions);

// Solid rectangle fills and the clip in force for every drawing record.
//
// Clips: the engine's clip becomes OpClipReset (none, trivial, or a single
// rectangle that holds the drawing), OpClipRects (one rectangle, or a
// complex clip as its rectangles when they are not larger than its path),
// or OpClipPathEx (a complex clip as its path); a clip equal to the last
// one written on the page is not written again.
#pragma once

#include "driver/graphics/Brushes.h"
#include "driver/graphics/DriverPdev.h"

// Rectangles of a complex clip recorded as rectangles at most; a clip of
// more is recorded as its path.
constexpr DWORD kMaxClipRects = (kClipEnumBufferSize - 2) / sizeof(SRect);

// A rectangle in drawing coordinates as a record holds it: well ordered,
// each coordinate clamped to the 16-bit range.
[[nodiscard]] SRect RecordRect(const RECTL& rect);

// Brings the recorded clip up to date before a drawing that covers
// `bounds` (null: unknown). FALSE on a write failure, or for a complex clip
// whose path the engine cannot give or that does not fit a record.
[[nodiscard]] BOOL SelectClip(DriverPdev& pdev, CLIPOBJ* clip, const SRect* bounds);
// OpClipReset unless the whole page is the clip already.
[[nodiscard]] BOOL WriteClipReset(DriverPdev& pdev);
// OpClipPathEx (kind Path: a path body) or OpClipRects (kind Rectangles:
// SRects; none is a reset) unless it equals the last clip written.
[[nodiscard]] BOOL WriteClipRecord(DriverPdev& pdev, ClipKind kind, const BYTE* data, DWORD size);
// OpFillRect of `rect` (drawing coordinates) with the colour and the ROP4's
// low byte, after the clip and the brush colour it needs.
[[nodiscard]] BOOL WriteRectFill(DriverPdev& pdev, CLIPOBJ* clip, const RECTL& rect, DWORD color, ROP4 rop);

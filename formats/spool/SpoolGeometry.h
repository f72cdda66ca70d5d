// The small functions on the 16-bit rectangle and point of the spool
// format (SRect, SPoint), shared by the readers and the drivers that write
// spool files. Edges are int16: results that leave that range wrap, as the
// format does (RectToSRect keeps the low 16 bits of each edge).
#pragma once

#include "formats/SpanReader.h"
#include "formats/spool/SpoolFormat.h"
#include "platform/base/types.h"

void SPointToPoint(const SPoint* in, POINT* out);
void SRectToRect(const SRect* in, RECT* out);
// Narrows each edge to its low 16 bits; with `normalize`, NormalizeSRect.
void RectToSRect(const RECT* in, SRect* out, BOOL normalize);
// Swaps edges so that left <= right and top <= bottom.
void NormalizeSRect(SRect* rect);
// Moves all four edges.
void OffsetSRect(SRect* rect, int dx, int dy);
// Left and top decrease, right and bottom increase.
void InflateSRect(SRect* rect, int dx, int dy);
// Larger left and top, smaller right and bottom, written to `out` (may be
// null, may be a or b) also when empty; true when left < right and
// top < bottom.
[[nodiscard]] bool IntersectSRect(const SRect* a, const SRect* b, SRect* out);
// Smaller left and top, larger right and bottom; empty rectangles get no
// special case, so the empty content rectangle is a neutral start.
void UnionSRect(const SRect* a, const SRect* b, SRect* out);

// Reads a rectangle (four int16) or a point (two) of a record; zeros, and
// the reader failed, when the record holds too few bytes.
SRect ReadSRect(LeSpanReader& in);
SPoint ReadSPoint(LeSpanReader& in);

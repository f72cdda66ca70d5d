// The page records of the geometry: OpShape with its sub-dispatch,
// OpFillRect and OpClipRects, decoded from their bodies with the lengths
// checked. (What clipping means for a back end: a clip record's area
// replaces the previous one and is intersected with the clip in force at
// the innermost open OpSaveClip, or at the page start; OpClipReset returns
// to that clip; clip paths fill ALTERNATE.)
#pragma once

#include "formats/spool/SpoolFormat.h"
#include "platform/base/types.h"

// OpShape subtypes.
constexpr BYTE kShapeArc = 1;
constexpr BYTE kShapeChord = 2;
constexpr BYTE kShapeEllipse = 3;
constexpr BYTE kShapeEllipseAlt = 4;
constexpr BYTE kShapePie = 5;
constexpr BYTE kShapeRectangle = 6;
constexpr BYTE kShapeRoundRect = 7;  // third point: the corner ellipse's size

// The points a subtype takes (4, 4, 2, 2, 4, 2, 3), 0 for any other.
int ShapePointCount(BYTE subtype);

struct ShapeRecord {
  BYTE subtype;
  int pointCount;
  SPoint points[4];
};

// False for an unknown subtype or a body too short for its points.
[[nodiscard]] bool DecodeShape(const BYTE* body, DWORD length, ShapeRecord* out);

// The shape operations of a player (its interface operations 19-22, 24-26),
// each given the points that follow the subtype byte; nonzero for success.
class CShapeTarget {
 public:
  virtual ~CShapeTarget() = default;
  virtual int DrawArc(const SPoint* points) = 0;
  virtual int DrawChord(const SPoint* points) = 0;
  virtual int DrawEllipse(const SPoint* points) = 0;
  virtual int DrawEllipseAlt(const SPoint* points) = 0;
  virtual int DrawPie(const SPoint* points) = 0;
  virtual int DrawRectangle(const SPoint* points) = 0;
  virtual int DrawRoundRect(const SPoint* points) = 0;
};

// The body of the player's OnShape: calls the operation of the subtype and
// returns its result; 0 (the record fails) for an unknown subtype or a
// short body.
int DispatchShape(const BYTE* body, DWORD length, CShapeTarget* target);

// OpFillRect: ROP3 index, then the SRect to fill with the fill brush.
// False when the body is shorter than 9 bytes.
[[nodiscard]] bool DecodeFillRect(const BYTE* body, DWORD length, BYTE* rop3, SRect* rect);

// OpClipRects: length / 8 rectangles (trailing bytes are no rectangle).
DWORD ClipRectCount(DWORD length);
// Fills `out` (room for ClipRectCount(length)); returns the count.
[[nodiscard]] DWORD DecodeClipRects(const BYTE* body, DWORD length, SRect* out);

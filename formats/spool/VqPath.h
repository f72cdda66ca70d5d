// Paths of the spool format: VqPath (body of OpClipPath and the path
// records 15-17) and its compact form VqPathEx (OpClipPathEx and 34-36),
// decoded and checked whole, the walking of their subpaths, their sizes and
// the recognition of rectangle subpaths.
//
// VqPath:   SRect bounds, BYTE path flags, WORD subpath count; each subpath
//           BYTE flags, WORD point count, the SPoints (4 bytes each).
// VqPathEx: BYTE path flags, BYTE subpath count (254: a WORD count
//           follows); each subpath BYTE flags, BYTE point count (254: a
//           WORD count follows), the SPoints. A short count of 255 is 255.
//
// A decoded path refers to the body it was decoded from and is valid while
// that body is. Decoding checks every count against the body: a path whose
// subpaths run past it is refused, so that walking a decoded path needs no
// further checks. Bytes after the last subpath are not part of the path.
#pragma once

#include "formats/spool/SpoolFormat.h"
#include "platform/base/types.h"

// Path flags (path objects of the driver interface).
constexpr BYTE kPathHasBeziers = 0x01;
constexpr BYTE kPathIsEllipse = 0x02;
// Subpath flags (path data of the driver interface).
constexpr BYTE kSubpathBegin = 0x01;
constexpr BYTE kSubpathEnd = 0x02;
constexpr BYTE kSubpathResetStyle = 0x04;
constexpr BYTE kSubpathCloseFigure = 0x08;
constexpr BYTE kSubpathBeziers = 0x10;  // points after the first: Bézier control and end points by three

// The escape byte of a VqPathEx count: a WORD count follows.
constexpr BYTE kPathExWordCount = 254;

struct VqPath {
  SRect bounds;
  BYTE flags;
  WORD subpathCount;
  const BYTE* subpaths;  // the first subpath
  DWORD subpathBytes;    // from the first subpath to the end of the path
};

struct VqPathEx {
  BYTE flags;
  WORD subpathCount;
  DWORD headerSize;  // 2, or 4 with the WORD count
  const BYTE* subpaths;
  DWORD subpathBytes;
};

struct VqSubpath {
  BYTE flags;
  WORD pointCount;
  bool shortCount;     // VqPathEx: the count was the one-byte form
  const BYTE* points;  // pointCount SPoints, little-endian
};

// Walks the subpaths of a decoded path, in order.
struct VqSubpathCursor {
  const BYTE* next;
  const BYTE* end;
  WORD left;
  bool compact;  // VqPathEx subpaths
};

// False when the body is too short for the header or its subpaths.
[[nodiscard]] bool DecodeVqPath(const BYTE* body, DWORD length, VqPath* out);
[[nodiscard]] bool DecodeVqPathEx(const BYTE* body, DWORD length, VqPathEx* out);

// 11 + the subpaths (3 + 4 x points each).
int VqPathSize(const VqPath* path);
// The header (2 or 4) + the subpaths (2 + 4 x points, or 4 + 4 x points in
// the WORD form, each).
int VqPathExSize(const VqPathEx* path);
void GetPathExSubpaths(const VqPathEx* path, const BYTE** first, WORD* count, int* bytes);

VqSubpathCursor FirstSubpath(const VqPath* path);
VqSubpathCursor FirstSubpath(const VqPathEx* path);
// The next subpath; false after the last.
[[nodiscard]] bool NextSubpath(VqSubpathCursor* cursor, VqSubpath* out);
SPoint SubpathPoint(const VqSubpath& subpath, WORD index);
// The largest point count of the path's subpaths (the TOC's statistic).
WORD LargestSubpath(const VqPath* path);
WORD LargestSubpath(const VqPathEx* path);

// True when the subpath has the flags begin, end and close figure and
// exactly 4 points that run around an axis-aligned rectangle, starting with
// a vertical or a horizontal edge; `out` (may be null) receives the
// rectangle of points 0 and 2, normalised.
[[nodiscard]] bool IsRectSubpath(const VqSubpath& subpath, RECT* out);
// The same for a VqPathEx subpath, whose count must be the short form 4.
[[nodiscard]] bool IsRectSubpathEx(const VqSubpath& subpath, RECT* out);

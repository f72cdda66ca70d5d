// VqPath and VqPathEx: decoding, sizes, subpaths and rectangle subpaths.
#include "formats/spool/VqPath.h"

#include "formats/SpanReader.h"
#include "formats/spool/SpoolGeometry.h"
#include "support/base/ByteOrder.h"

namespace {

constexpr DWORD kVqPathHeaderSize = 11;
constexpr DWORD kPointSize = 4;

// Reads one subpath at the reader's position; false when it does not fit.
bool ReadSubpath(LeSpanReader& in, bool compact, VqSubpath* out) {
  out->flags = in.U8();
  if (compact) {
    const BYTE count = in.U8();
    // Only 254 is the escape, so exactly 254 points need the WORD form, while a byte of 255 means
    // 255 points. `shortCount` keeps which form was used, because IsRectSubpathEx depends on it.
    out->shortCount = count != kPathExWordCount;
    out->pointCount = out->shortCount ? count : in.U16();
  } else {
    out->shortCount = false;
    out->pointCount = in.U16();
  }
  out->points = in.Take(static_cast<size_t>(out->pointCount) * kPointSize);
  return in.Ok();
}

// Walks `count` subpaths from the reader's position; *bytes receives their
// size. False when one does not fit.
bool CheckSubpaths(LeSpanReader& in, WORD count, bool compact, DWORD* bytes) {
  // The size is measured from here, so it excludes the header already read. A count of 0 succeeds
  // with 0 bytes, and a count too large for the body ends at the first subpath that does not fit.
  const size_t start = in.Pos();
  VqSubpath subpath;
  for (WORD i = 0; i < count; ++i) {
    if (!ReadSubpath(in, compact, &subpath)) return false;
  }
  *bytes = static_cast<DWORD>(in.Pos() - start);
  return true;
}

// Accepts either direction round the rectangle. The points (0,0), (0,5), (9,5), (9,0) match
// `verticalFirst`; starting with (0,0), (9,0) matches `horizontalFirst`. Zero width or height is
// not excluded: four equal points pass too.
bool EdgesAroundRectangle(const SPoint p[4]) {
  const bool verticalFirst = p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
  const bool horizontalFirst = p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
  return verticalFirst || horizontalFirst;
}

// The cursor is taken by value, so the walk uses up a copy. A path without subpaths gives 0.
WORD LargestOf(VqSubpathCursor cursor) {
  WORD largest = 0;
  VqSubpath subpath;
  while (NextSubpath(&cursor, &subpath)) {
    if (subpath.pointCount > largest) largest = subpath.pointCount;
  }
  return largest;
}

}  // namespace

bool DecodeVqPath(const BYTE* body, DWORD length, VqPath* out) {
  *out = VqPath();
  LeSpanReader in(body, length);
  out->bounds = ReadSRect(in);
  out->flags = in.U8();
  out->subpathCount = in.U16();
  // Notes the address of the first subpath without consuming anything; CheckSubpaths then walks on
  // from the same place.
  out->subpaths = in.Take(0);
  // The subpaths are walked only if the header was complete, since otherwise the count is not one
  // read from the body.
  return in.Ok() && CheckSubpaths(in, out->subpathCount, false, &out->subpathBytes);
}

bool DecodeVqPathEx(const BYTE* body, DWORD length, VqPathEx* out) {
  *out = VqPathEx();
  LeSpanReader in(body, length);
  out->flags = in.U8();
  const BYTE count = in.U8();
  out->subpathCount = count == kPathExWordCount ? in.U16() : count;
  // Must be taken right after the count: the position is 2, or 4 when the escape brought a WORD.
  out->headerSize = static_cast<DWORD>(in.Pos());
  out->subpaths = in.Take(0);
  return in.Ok() && CheckSubpaths(in, out->subpathCount, true, &out->subpathBytes);
}

// Computed from the walked subpaths, not the body length, so trailing bytes are left out. One
// subpath of 4 points gives 11 + 3 + 16 = 30; the compact form would be 2 + 2 + 16 = 20.
int VqPathSize(const VqPath* path) { return static_cast<int>(kVqPathHeaderSize + path->subpathBytes); }

int VqPathExSize(const VqPathEx* path) { return static_cast<int>(path->headerSize + path->subpathBytes); }

void GetPathExSubpaths(const VqPathEx* path, const BYTE** first, WORD* count, int* bytes) {
  *first = path->subpaths;
  *count = path->subpathCount;
  *bytes = static_cast<int>(path->subpathBytes);
}

VqSubpathCursor FirstSubpath(const VqPath* path) {
  // The last member selects the subpath layout for ReadSubpath; a wrong value would misread every
  // count.
  return VqSubpathCursor{path->subpaths, path->subpaths + path->subpathBytes, path->subpathCount, false};
}

VqSubpathCursor FirstSubpath(const VqPathEx* path) {
  return VqSubpathCursor{path->subpaths, path->subpaths + path->subpathBytes, path->subpathCount, true};
}

bool NextSubpath(VqSubpathCursor* cursor, VqSubpath* out) {
  if (cursor->left == 0) return false;
  // A new reader starts at the current subpath, so its final position is that subpath's size and
  // moves the cursor to the following one.
  LeSpanReader in(cursor->next, static_cast<size_t>(cursor->end - cursor->next));
  if (!ReadSubpath(in, cursor->compact, out)) {
    // Clearing the count ends the walk for good: later calls return false without reading again.
    cursor->left = 0;
    return false;
  }
  cursor->next += in.Pos();
  --cursor->left;
  return true;
}

SPoint SubpathPoint(const VqSubpath& subpath, WORD index) {
  // The points may lie at odd addresses, hence the bytewise loads. The index must be below
  // `pointCount`; it is not checked.
  const BYTE* at = subpath.points + static_cast<size_t>(index) * kPointSize;
  return SPoint{static_cast<SHORT>(LoadLittleEndian16(at)), static_cast<SHORT>(LoadLittleEndian16(at + 2))};
}

WORD LargestSubpath(const VqPath* path) { return LargestOf(FirstSubpath(path)); }

WORD LargestSubpath(const VqPathEx* path) { return LargestOf(FirstSubpath(path)); }

bool IsRectSubpath(const VqSubpath& subpath, RECT* out) {
  constexpr BYTE kClosedFigure = kSubpathBegin | kSubpathEnd | kSubpathCloseFigure;
  if ((subpath.flags & kClosedFigure) != kClosedFigure || subpath.pointCount != 4) return false;
  SPoint p[4];
  for (WORD i = 0; i < 4; ++i) p[i] = SubpathPoint(subpath, i);
  if (!EdgesAroundRectangle(p)) return false;
  if (out) {
    // Points 0 and 2 are opposite corners whichever edge comes first, so their smaller and larger
    // coordinates give all four edges.
    out->left = p[0].x < p[2].x ? p[0].x : p[2].x;
    out->right = p[0].x < p[2].x ? p[2].x : p[0].x;
    out->top = p[0].y < p[2].y ? p[0].y : p[2].y;
    out->bottom = p[0].y < p[2].y ? p[2].y : p[0].y;
  }
  return true;
}

// A count of 4 stored in the WORD form is refused, and so is every VqPath subpath, whose
// `shortCount` is false.
bool IsRectSubpathEx(const VqSubpath& subpath, RECT* out) { return subpath.shortCount && IsRectSubpath(subpath, out); }

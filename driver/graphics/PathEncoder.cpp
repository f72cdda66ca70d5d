/*
 * Converts an engine path into the byte body of a path record. EncodePath enumerates the pieces,
 * and EncodePiece turns each into 16-bit points, compresses it unless it is a Bezier piece, and
 * appends flags, count and points to a separate buffer. The summary is filled along the way, and
 * its subpath count becomes the header in front of the pieces.
 */
#include "driver/graphics/PathEncoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/base/error.h"

namespace {

constexpr BYTE kWordCount = 254;
constexpr DWORD kMaxCount = 0xFFFF;
constexpr BYTE kPieceFlagsMask = PD_ALL;

bool SamePoint(SPoint a, SPoint b) { return a.x == b.x && a.y == b.y; }

int Sign(int value) { return (value > 0) - (value < 0); }

// Whether `next` carries on the axis-parallel run p0 -> p1 in its direction.
bool ContinuesRun(SPoint p0, SPoint p1, SPoint next) {
  // Equal signs mean the same direction: after (0,0) -> (5,0), the point (9,0) carries on, but
  // (3,0) turns back and must be kept as a corner.
  if (p0.x == p1.x && next.x == p1.x) return Sign(next.y - p1.y) == Sign(p1.y - p0.y);
  if (p0.y == p1.y && next.y == p1.y) return Sign(next.x - p1.x) == Sign(p1.x - p0.x);
  return false;
}

// The count takes one byte up to 253 and three from 254 on, low byte first: 300 becomes 254, 44,
// 1.
void PutCount(std::vector<BYTE>& out, DWORD count) {
  if (count < kWordCount) {
    out.push_back(static_cast<BYTE>(count));
    return;
  }
  out.push_back(kWordCount);
  out.push_back(static_cast<BYTE>(count));
  out.push_back(static_cast<BYTE>(count >> 8));
}

void PutPoints(std::vector<BYTE>& out, const SPoint* points, DWORD count) {
  const size_t at = out.size();
  out.resize(at + count * sizeof(SPoint));
  std::memcpy(out.data() + at, points, count * sizeof(SPoint));
}

// One enumerated piece into `out`; false when its count does not fit.
bool EncodePiece(const PATHDATA& piece, std::vector<SPoint>& points, std::vector<BYTE>& out, PathSummary& summary) {
  if (piece.count > kMaxCount) return false;
  points.resize(piece.count);
  for (ULONG i = 0; i < piece.count; ++i) {
    points[i] = {FixToCoordinate(piece.pptfx[i].x), FixToCoordinate(piece.pptfx[i].y)};
  }
  DWORD kept = piece.count;
  // Compressing in place works because the write position never passes the point being read.
  // Bezier pieces keep every point, since dropping a control point would change the curve.
  if ((piece.flags & PD_BEZIERS) == 0) kept = CompressPolyline(points.data(), piece.count, points.data());
  const bool wholeFigure = (piece.flags & (PD_BEGINSUBPATH | PD_ENDSUBPATH)) == (PD_BEGINSUBPATH | PD_ENDSUBPATH);
  // A single point is still written when its piece is only part of a figure, because other pieces
  // carry the figure on.
  if (kept == 0 || (kept == 1 && wholeFigure && (piece.flags & PD_BEZIERS) == 0)) return true;
  out.push_back(static_cast<BYTE>(piece.flags & kPieceFlagsMask));
  PutCount(out, kept);
  PutPoints(out, points.data(), kept);
  ++summary.subpaths;
  summary.largestSubpath = std::max(summary.largestSubpath, kept);
  return true;
}

}  // namespace

SHORT FixToCoordinate(FIX value) {
  // The fraction is dropped downwards: 24 (1.5 pixels) gives 1, and -1 gives -1, not 0.
  const LONG pixel = value >> 4;
  return static_cast<SHORT>(std::clamp<LONG>(pixel, -32768, 32767));
}

// State 0 awaits the first point, state 1 has a start point p0, and state 2 is inside an
// axis-parallel run p0 -> p1 whose last written point may still move. (0,0), (5,0), (9,0), (9,4)
// gives (0,0), (9,0), (9,4): the third point replaces the second, and the fourth turns off and
// returns to state 1.
DWORD CompressPolyline(const SPoint* points, DWORD count, SPoint* out) {
  DWORD written = 0;
  int state = 0;
  SPoint p0 = {}, p1 = {};
  for (DWORD i = 0; i < count; ++i) {
    const SPoint point = points[i];
    if (state == 0) {
      out[written++] = p0 = point;
      state = 1;
    } else if (state == 1) {
      if (SamePoint(point, p0)) continue;
      out[written++] = point;
      if (point.x == p0.x || point.y == p0.y) {
        p1 = point;
        state = 2;
      } else {
        p0 = point;
      }
    } else {
      if (SamePoint(point, p1)) continue;
      if (ContinuesRun(p0, p1, point)) {
        out[written - 1] = p1 = point;
      } else {
        out[written++] = p0 = point;
        state = 1;
      }
    }
  }
  return written;
}

bool EncodePath(PATHOBJ* path, std::vector<BYTE>& body, PathSummary* summary) {
  *summary = {};
  RECTFX box = {};
  PATHOBJ_vGetBounds(path, &box);
  summary->bounds = {FixToCoordinate(box.xLeft), FixToCoordinate(box.yTop), FixToCoordinate(box.xRight),
                     FixToCoordinate(box.yBottom)};
  try {
    std::vector<BYTE> pieces;
    std::vector<SPoint> points;
    PATHOBJ_vEnumStart(path);
    PATHDATA piece = {};
    BOOL more = TRUE;
    while (more) {
      more = PATHOBJ_bEnum(path, &piece);
      if (piece.count != 0 && piece.pptfx != nullptr && !EncodePiece(piece, points, pieces, *summary)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
      }
      // Cleared so that a call which leaves the piece unfilled does not encode the previous one
      // again.
      piece = {};
    }
    if (summary->subpaths > kMaxCount) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
    // The count stands before the pieces but is known only after the enumeration, so the body is
    // put together last.
    body.clear();
    body.push_back(static_cast<BYTE>(path->fl));
    PutCount(body, summary->subpaths);
    body.insert(body.end(), pieces.begin(), pieces.end());
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  summary->size = static_cast<DWORD>(body.size());
  return true;
}

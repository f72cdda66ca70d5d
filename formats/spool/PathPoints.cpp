// Widening and merging path points.
#include "formats/spool/PathPoints.h"

namespace {

bool Same(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }

// Whether P goes on the axis-aligned run from A to B in its direction.
bool ContinuesRun(const POINT& a, const POINT& b, const POINT& p) {
  if (a.x == b.x) return p.x == b.x && (b.y > a.y) == (p.y > b.y);
  return p.y == b.y && (b.x > a.x) == (p.x > b.x);
}

}  // namespace

void WidenSubpathPoints(const VqSubpath& subpath, POINT* out) {
  for (WORD i = 0; i < subpath.pointCount; ++i) {
    const SPoint point = SubpathPoint(subpath, i);
    out[i].x = point.x;
    out[i].y = point.y;
  }
}

int MergeCollinearPoints(const POINT* points, int n, POINT* out) {
  // The window holds A (and B while a run is open); the output never passes
  // the input, so merging in place reads every point before it is written.
  POINT a = {0, 0};
  POINT b = {0, 0};
  int window = 0;
  int count = 0;
  for (int i = 0; i < n; ++i) {
    const POINT p = points[i];
    if (window == 2 && Same(p, b)) continue;
    if (window == 1 && Same(p, a)) continue;
    if (window == 2 && ContinuesRun(a, b, p)) {
      b = p;
      if (out) out[count - 1] = p;
      continue;
    }
    if (out) out[count] = p;
    ++count;
    if (window == 1 && (p.x == a.x || p.y == a.y)) {
      b = p;
      window = 2;
    } else {
      a = p;
      window = 1;
    }
  }
  return count;
}

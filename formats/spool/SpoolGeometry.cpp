// SRect and SPoint functions.
#include "formats/spool/SpoolGeometry.h"

namespace {

// SRect is packed, so its fields are taken by value, never by reference.
SHORT Narrow(LONG value) { return static_cast<SHORT>(value); }
SHORT Larger(SHORT a, SHORT b) { return a > b ? a : b; }
SHORT Smaller(SHORT a, SHORT b) { return a < b ? a : b; }

}  // namespace

void SPointToPoint(const SPoint* in, POINT* out) {
  out->x = in->x;
  out->y = in->y;
}

// Every int16 value fits a LONG, so this direction is exact; converting back through RectToSRect
// without `normalize` restores the same edges.
void SRectToRect(const SRect* in, RECT* out) {
  out->left = in->left;
  out->top = in->top;
  out->right = in->right;
  out->bottom = in->bottom;
}

void RectToSRect(const RECT* in, SRect* out, BOOL normalize) {
  // The edges wrap before they are ordered, so `normalize` sorts the wrapped values: left 10 and
  // right 40000 narrow to 10 and -25536, and come out as left -25536, right 10.
  out->left = Narrow(in->left);
  out->top = Narrow(in->top);
  out->right = Narrow(in->right);
  out->bottom = Narrow(in->bottom);
  if (normalize) NormalizeSRect(out);
}

void NormalizeSRect(SRect* rect) {
  // Each new edge depends on both old ones, so the copy keeps the old left and top readable after
  // they are overwritten.
  const SRect old = *rect;
  rect->left = Smaller(old.left, old.right);
  rect->right = Larger(old.left, old.right);
  rect->top = Smaller(old.top, old.bottom);
  rect->bottom = Larger(old.top, old.bottom);
}

void OffsetSRect(SRect* rect, int dx, int dy) {
  // The sum is formed as an int and wraps only when stored: 32760 + 10 gives 32770, kept as
  // -32766.
  rect->left = Narrow(rect->left + dx);
  rect->right = Narrow(rect->right + dx);
  rect->top = Narrow(rect->top + dy);
  rect->bottom = Narrow(rect->bottom + dy);
}

void InflateSRect(SRect* rect, int dx, int dy) {
  // Negative amounts shrink the rectangle, and nothing stops the edges from crossing: 0 to 4 with
  // dx -3 becomes 3 to 1.
  rect->left = Narrow(rect->left - dx);
  rect->right = Narrow(rect->right + dx);
  rect->top = Narrow(rect->top - dy);
  rect->bottom = Narrow(rect->bottom + dy);
}

bool IntersectSRect(const SRect* a, const SRect* b, SRect* out) {
  // Built completely before `out` is written, which is what lets `out` be `a` or `b`. Rectangles
  // that only touch do not intersect: with a right edge of 10 and a left edge of 10 the test 10 <
  // 10 fails.
  const SRect result = {Larger(a->left, b->left), Larger(a->top, b->top), Smaller(a->right, b->right),
                        Smaller(a->bottom, b->bottom)};
  if (out) *out = result;
  return result.left < result.right && result.top < result.bottom;
}

void UnionSRect(const SRect* a, const SRect* b, SRect* out) {
  const SRect result = {Smaller(a->left, b->left), Smaller(a->top, b->top), Larger(a->right, b->right),
                        Larger(a->bottom, b->bottom)};
  *out = result;
}

SRect ReadSRect(LeSpanReader& in) {
  // Checking all 8 bytes first means a short record gives zeros, not a mixture of read and missing
  // edges. Callers need not test at once, as the failed reader shows in their closing Ok().
  if (!in.Has(8)) {
    in.Fail();
    return SRect{0, 0, 0, 0};
  }
  SRect rect;
  rect.left = in.S16();
  rect.top = in.S16();
  rect.right = in.S16();
  rect.bottom = in.S16();
  return rect;
}

SPoint ReadSPoint(LeSpanReader& in) {
  if (!in.Has(4)) {
    in.Fail();
    return SPoint{0, 0};
  }
  SPoint point;
  point.x = in.S16();
  point.y = in.S16();
  return point;
}

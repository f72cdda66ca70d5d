// Path objects and their services.
#include "platform/ddi/internal/engine_path.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/gdi/drawing.h"

namespace platform::ddi {

namespace {

// Converts a GDI path into 28.4 fixed-point points cut into flagged records, hands the records out
// one by one, and can rebuild a GDI path from them. FromPathData and AddRectangle gather runs of
// points, AddRun splits a run at the chunk limit, and Finish must come last to set the summary
// fields from the stored records. Enum walks the records with a cursor that EnumStart rewinds.
std::atomic<ULONG> chunkLimit{EnginePath::kDefaultChunkLimit};

// Rounds to the nearest sixteenth of a pixel: 2.53 * 16 = 40.48 gives 40. Clamping first keeps the
// product, at most 2147483632, within 32 bits.
FIX ToFix(double v) {
  constexpr double kLimit = 134217727.0;  // the largest FIX in whole pixels
  return static_cast<FIX>(std::lround(std::clamp(v, -kLimit, kLimit) * 16));
}

}  // namespace

// Four points are the least that hold a figure's start point plus one whole curve. Paths already
// built keep their records.
void EnginePath::SetChunkLimit(ULONG points) { chunkLimit = points < 4 ? 4 : points; }

void EnginePath::AddRun(const std::vector<POINTFIX>& run, bool bezier, bool beginsFigure) {
  const ULONG limit = chunkLimit.load();
  size_t at = 0;
  bool first = beginsFigure;
  while (at < run.size()) {
    ULONG take = static_cast<ULONG>(std::min<size_t>(run.size() - at, limit));
    if (bezier) {
      // Whole curves only; the figure's first record also has its start point.
      const ULONG lead = first ? 1 : 0;
      // With a limit of 6, a start point and three curves (10 points) give 1 + 5 / 3 * 3 = 4
      // points, then a second record of 6.
      if (take > lead + 3) take = lead + (take - lead) / 3 * 3;
    }
    Record record;
    record.flags = (first ? PD_BEGINSUBPATH : 0) | (bezier ? PD_BEZIERS : 0);
    // An index rather than a pointer, since points_ may reallocate as it grows.
    record.first = points_.size();
    record.count = take;
    points_.insert(points_.end(), run.begin() + static_cast<ptrdiff_t>(at),
                   run.begin() + static_cast<ptrdiff_t>(at + take));
    records_.push_back(record);
    at += take;
    first = false;
  }
}

EnginePath EnginePath::FromPathData(const PathData& path) {
  EnginePath result;
  size_t i = 0;
  const size_t n = path.Size();
  while (i < n) {
    // One figure: a move and what follows it up to the next move.
    std::vector<POINTFIX> run{{ToFix(path.x[i]), ToFix(path.y[i])}};
    bool closed = (path.types[i] & PT_CLOSEFIGURE) != 0;
    bool bezier = false, begins = true;
    ++i;
    while (i < n && (path.types[i] & ~PT_CLOSEFIGURE) != PT_MOVETO) {
      const bool curve = (path.types[i] & ~PT_CLOSEFIGURE) == PT_BEZIERTO;
      // A change of segment kind ends the record, except right after the move, where the first
      // segment simply decides the kind.
      if (curve != bezier && !(begins && run.size() == 1)) {
        result.AddRun(run, bezier, begins);
        run.clear();
        begins = false;
      }
      bezier = curve;
      run.push_back({ToFix(path.x[i]), ToFix(path.y[i])});
      if (curve) result.fl |= PO_BEZIERS;
      closed = (path.types[i] & PT_CLOSEFIGURE) != 0;
      ++i;
    }
    result.AddRun(run, bezier, begins);
    Record& last = result.records_.back();
    last.flags |= PD_ENDSUBPATH | (closed ? PD_CLOSEFIGURE : 0);
  }
  result.Finish();
  return result;
}

void EnginePath::AddRectangle(const RECTL& r) {
  std::vector<POINTFIX> run{{LTOFX(r.left), LTOFX(r.top)},
                            {LTOFX(r.right), LTOFX(r.top)},
                            {LTOFX(r.right), LTOFX(r.bottom)},
                            {LTOFX(r.left), LTOFX(r.bottom)}};
  AddRun(run, false, true);
  records_.back().flags |= PD_ENDSUBPATH | PD_CLOSEFIGURE;
  Finish();
}

void EnginePath::Finish() {
  fl |= PO_ALL_INTEGERS;
  for (const POINTFIX& p : points_)
    if ((p.x & 15) != 0 || (p.y & 15) != 0) {
      fl &= ~PO_ALL_INTEGERS;
      break;
    }
  // Lines and curves: each point after a figure's first is one of either,
  // a curve taking three.
  ULONG curves = 0;
  for (const Record& r : records_) {
    // A start point with two lines, then a continuing record of six Bézier points, counts 2 + 2 =
    // 4.
    const ULONG drawn = (r.flags & PD_BEGINSUBPATH) ? r.count - 1 : r.count;
    curves += (r.flags & PD_BEZIERS) ? drawn / 3 : drawn;
  }
  cCurves = curves;
}

// FALSE arrives together with the last record, so a caller must use *out before acting on the
// result; a count of 0 means the call came after the end. The point pointer leads into points_ and
// holds until the path is changed or deleted.
BOOL EnginePath::Enum(PATHDATA* out) {
  if (next_ >= records_.size()) {
    *out = PATHDATA{0, 0, nullptr};
    return FALSE;
  }
  const Record& r = records_[next_++];
  out->flags = r.flags;
  out->count = r.count;
  out->pptfx = points_.data() + r.first;
  return next_ < records_.size();
}

// Bézier control points are included, so the box can be larger than the curve itself.
RECTFX EnginePath::Bounds() const {
  if (points_.empty()) return RECTFX{0, 0, 0, 0};
  RECTFX b{points_[0].x, points_[0].y, points_[0].x, points_[0].y};
  for (const POINTFIX& p : points_) {
    b.xLeft = std::min(b.xLeft, p.x), b.xRight = std::max(b.xRight, p.x);
    b.yTop = std::min(b.yTop, p.y), b.yBottom = std::max(b.yBottom, p.y);
  }
  return b;
}

PathData EnginePath::ToPathData() const {
  PathData path;
  for (const Record& r : records_) {
    for (ULONG i = 0; i < r.count; ++i) {
      const POINTFIX& p = points_[r.first + i];
      const BYTE type = (i == 0 && (r.flags & PD_BEGINSUBPATH)) ? PT_MOVETO
                        : (r.flags & PD_BEZIERS)                ? PT_BEZIERTO
                                                                : PT_LINETO;
      path.Add(p.x / 16.0, p.y / 16.0, type);
    }
    if ((r.flags & PD_CLOSEFIGURE) && path.Size() > 0) path.types.back() |= PT_CLOSEFIGURE;
  }
  return path;
}

}  // namespace platform::ddi

void PATHOBJ_vEnumStart(PATHOBJ* ppo) {
  if (ppo) platform::ddi::PathOf(ppo)->EnumStart();
}

BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
  if (ppo == nullptr || ppd == nullptr) return FALSE;
  return platform::ddi::PathOf(ppo)->Enum(ppd);
}

void PATHOBJ_vGetBounds(PATHOBJ* ppo, RECTFX* prectfx) {
  if (ppo && prectfx) *prectfx = platform::ddi::PathOf(ppo)->Bounds();
}

// The cast to the derived type lets delete free the vectors as well; a null path is a no-op.
void EngDeletePath(PATHOBJ* ppo) { delete platform::ddi::PathOf(ppo); }

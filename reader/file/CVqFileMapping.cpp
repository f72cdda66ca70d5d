// CVqFile: the point buffer, the spool-to-device page mapping and the
// placement of a page on a target (ScalePage).
#include "reader/file/CVqFile.h"

#include <new>

#include "platform/base/muldiv.h"
#include "support/base/PlaneGeometry.h"

namespace {

// Spool coordinates and device rectangles are ints; differences are taken
// in 64 bits and wrap like the int arithmetic of the platform they were
// written for, never with undefined behaviour.
LONG Difference(LONG a, LONG b) { return static_cast<LONG>(static_cast<LONGLONG>(a) - b); }
LONG Sum(LONG a, LONG b) { return static_cast<LONG>(static_cast<LONGLONG>(a) + b); }
LONGLONG Distance(LONG a, LONG b) {
  const LONGLONG d = static_cast<LONGLONG>(a) - b;
  return d < 0 ? -d : d;
}

// Extents that differ by no more than this are taken as equal (no
// scaling), and origins as the same point.
constexpr LONGLONG kSnap = 5;
// Fit mode 4 keeps this many inches of margin from each page edge.
constexpr LONG kFitMarginInches = 3;

}  // namespace

// --- Points ----------------------------------------------------------------------------

int CVqFile::ReservePoints(int count) {
  if (count <= pointCapacity_) return 1;
  points_.reset();
  pointCapacity_ = 0;
  points_.reset(new (std::nothrow) POINT[static_cast<size_t>(count)]);
  if (!points_) {
    ReportError(kErrorAllocation, "could not allocate points for paths", nullptr);
    return 0;
  }
  pointCapacity_ = count;
  return 1;
}

POINT* CVqFile::LoadPoints(const SPoint* points, int count) {
  if (count < 0 || !ReservePoints(count + 2)) return nullptr;
  POINT* out = points_.get();
  for (int i = 0; i < count; ++i) out[i] = POINT{points[i].x, points[i].y};
  return out;
}

POINT* CVqFile::LoadPoints(const VqSubpath& subpath) {
  if (!ReservePoints(subpath.pointCount + 2)) return nullptr;
  POINT* out = points_.get();
  for (WORD i = 0; i < subpath.pointCount; ++i) {
    const SPoint point = SubpathPoint(subpath, i);
    out[i] = POINT{point.x, point.y};
  }
  return out;
}

// --- The page mapping ------------------------------------------------------------------

void CVqFile::SetPageMapping(const RECT* page, const RECT* device) {
  PageMapping& m = mapping_;
  m.device = *device;
  m.sourceX = page->left;
  m.sourceY = page->top;
  m.sourceWidth = Difference(page->right, page->left);
  m.sourceHeight = Difference(page->bottom, page->top);
  m.deviceX = device->left;
  m.deviceY = device->top;
  m.deviceWidth = Difference(device->right, device->left);
  m.deviceHeight = Difference(device->bottom, device->top);
  if (Distance(m.sourceWidth, m.deviceWidth) > kSnap || Distance(m.sourceHeight, m.deviceHeight) > kSnap) {
    m.scaling = TRUE;
  } else {
    m.sourceWidth = m.deviceWidth;
    m.sourceHeight = m.deviceHeight;
    m.scaling = FALSE;
  }
  if (Distance(m.sourceX, m.deviceX) <= kSnap && Distance(m.sourceY, m.deviceY) <= kSnap) {
    m.sourceX = m.deviceX;
    m.sourceY = m.deviceY;
  }
}

int CVqFile::ScaleX(int n, BOOL keepNonZero) const {
  if (!mapping_.scaling) return n;
  const int scaled = MulDiv(n, mapping_.deviceWidth, mapping_.sourceWidth);
  return scaled == 0 && keepNonZero && n != 0 ? 1 : scaled;
}

int CVqFile::ScaleY(int n, BOOL keepNonZero) const {
  if (!mapping_.scaling) return n;
  const int scaled = MulDiv(n, mapping_.deviceHeight, mapping_.sourceHeight);
  return scaled == 0 && keepNonZero && n != 0 ? 1 : scaled;
}

int CVqFile::MapX(int x) const { return Sum(ScaleX(Difference(x, mapping_.sourceX), FALSE), mapping_.deviceX); }
int CVqFile::MapY(int y) const { return Sum(ScaleY(Difference(y, mapping_.sourceY), FALSE), mapping_.deviceY); }

void CVqFile::ScaleSize(POINT* size) const {
  size->x = ScaleX(size->x, FALSE);
  size->y = ScaleY(size->y, FALSE);
}

void CVqFile::MapPoint(POINT* point) const {
  point->x = MapX(point->x);
  point->y = MapY(point->y);
}

void CVqFile::MapRect(RECT* rect, BOOL keepNonEmpty) const {
  const bool wide = rect->left < rect->right;
  const bool high = rect->top < rect->bottom;
  rect->left = MapX(rect->left);
  rect->right = MapX(rect->right);
  rect->top = MapY(rect->top);
  rect->bottom = MapY(rect->bottom);
  if (!keepNonEmpty) return;
  if (wide && rect->left >= rect->right) rect->right = Sum(rect->left, 1);
  if (high && rect->top >= rect->bottom) rect->bottom = Sum(rect->top, 1);
}

int CVqFile::UnscaleX(int n) const {
  return mapping_.scaling ? MulDiv(n, mapping_.sourceWidth, mapping_.deviceWidth) : n;
}

// --- ScalePage --------------------------------------------------------------------------

// Widens the document's content to a margin of three inches from each edge
// of the page (at the origin). On a page no more than six inches wide or high
// the margin is a third of the page instead, so that the widened source
// never turns inside out.
void CVqFile::WidenFitMargins(const RECT& paper, RECT* source) const {
  const LONG width = Difference(paper.right, paper.left);
  const LONG height = Difference(paper.bottom, paper.top);
  const LONG margin = kFitMarginInches * GetResolution();
  const LONG mx = 2 * static_cast<LONGLONG>(margin) >= width ? width / 3 : margin;
  const LONG my = 2 * static_cast<LONGLONG>(margin) >= height ? height / 3 : margin;
  if (source->left > mx) source->left = mx;
  if (source->top > my) source->top = my;
  if (source->right < width - mx) source->right = width - mx;
  if (source->bottom < height - my) source->bottom = height - my;
}

void CVqFile::ScalePage(int page, const RECT* target, int fitMode, RECT* placement, RECT* device) {
  *placement = RECT{0, 0, 0, 0};
  *device = RECT{0, 0, 0, 0};
  if (toc_ == nullptr || page < 0 || static_cast<DWORD>(page) >= toc_->pageCount || IsBlankPage(page)) return;
  RECT paper, printable, source;
  GetPaperRect(page, &paper);
  GetPageRect(page, &printable);
  switch (fitMode) {
    case 1:
      source = RECT{-printable.left, -printable.top, paper.right - printable.left, paper.bottom - printable.top};
      break;
    case 2:
      source = RECT{0, 0, printable.right - printable.left, printable.bottom - printable.top};
      break;
    case 3:
      GetPageContent(page, &source);
      break;
    case 4: {
      GetDocContent(paper.right > paper.bottom ? 2 : 1, &source);
      const RECT atOrigin{0, 0, printable.right - printable.left, printable.bottom - printable.top};
      WidenFitMargins(atOrigin, &source);
      break;
    }
    default:
      return;
  }
  const PageMapping saved = mapping_;
  const LONG cornerX = source.right - 1;
  const LONG cornerY = source.bottom - 1;
  // Rounding may put the last spool unit just outside the device rectangle:
  // the source grows by a unit until it is inside. A TOC without a
  // resolution still gets one pass.
  const int passes = GetResolution() > 0 ? GetResolution() : 1;
  RECT fitted{0, 0, 0, 0};
  for (int pass = 0; pass < passes; ++pass) {
    if (!ScaleRectToFit(&source, target, &fitted)) {
      // Nothing on the page to place (an empty content rectangle).
      mapping_ = saved;
      return;
    }
    SetPageMapping(&source, &fitted);
    POINT corner{cornerX, cornerY};
    MapPoint(&corner);
    if ((corner.x < fitted.right && corner.y < fitted.bottom) || pass + 1 == passes) break;
    ++source.right;
    ++source.bottom;
  }
  *placement = source;
  *device = fitted;
  mapping_ = saved;
}

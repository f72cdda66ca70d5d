// Path brackets and what is done with a closed path.
#include <cmath>
#include <vector>

#include "platform/base/error.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/drawing/raster.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/objects/gdi_objects.h"
#include "platform/gdi/regions.h"

using platform::LookupDc;
using platform::PathState;

namespace {

// The DC with a closed path, or null (ERROR_CAN_NOT_COMPLETE without one).
std::shared_ptr<platform::DeviceContext> ClosedPath(HDC hdc) {
  auto dc = LookupDc(hdc);
  // A bad handle skips this test and is returned as null with the error LookupDc left, so callers
  // just return their failure value.
  if (dc && dc->state.pathState != PathState::Closed) {
    SetLastError(ERROR_CAN_NOT_COMPLETE);
    return nullptr;
  }
  return dc;
}

// Clears the points and the state together; ClosedPath then refuses the DC until a new BeginPath
// and EndPath pair.
void Discard(platform::DeviceContext& dc) {
  dc.state.path.Clear();
  dc.state.pathState = PathState::None;
}

BOOL DrawPath(HDC hdc, bool fill, bool stroke) {
  auto dc = ClosedPath(hdc);
  if (!dc) return FALSE;
  const BOOL result = platform::DrawDevicePath(*dc, dc->state.path, fill, stroke);
  // Runs after a failed drawing too, so a retry has to build the path again.
  Discard(*dc);
  return result;
}

// The region as closed rectangle figures.
void RegionToPath(pixman_region32_t* region, platform::PathData* path) {
  // The path may be the one the region was stroked from, as in WidenPath, so the region has to be
  // complete before this line.
  path->Clear();
  int count = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(region, &count);
  for (int i = 0; i < count; ++i) {
    // Pixel-centre vertices: the figure fills exactly the box's pixels.
    path->Add(boxes[i].x1, boxes[i].y1, PT_MOVETO);
    // A box from (2, 3) to (5, 4) becomes (2, 3), (5, 3), (5, 4), (2, 4) and fills columns 2 to 4
    // of row 3.
    path->Add(boxes[i].x2, boxes[i].y1, PT_LINETO);
    path->Add(boxes[i].x2, boxes[i].y2, PT_LINETO);
    path->Add(boxes[i].x1, boxes[i].y2, PT_LINETO | PT_CLOSEFIGURE);
  }
}

}  // namespace

// Accepts any state: called inside an open bracket, it starts the path afresh.
BOOL BeginPath(HDC hdc) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  dc->state.path.Clear();
  dc->state.pathState = PathState::Open;
  return TRUE;
}

BOOL EndPath(HDC hdc) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  if (dc->state.pathState != PathState::Open) return platform::Fail(ERROR_CAN_NOT_COMPLETE);
  dc->state.pathState = PathState::Closed;
  return TRUE;
}

BOOL AbortPath(HDC hdc) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  Discard(*dc);
  return TRUE;
}

BOOL CloseFigure(HDC hdc) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  if (dc->state.pathState != PathState::Open) return platform::Fail(ERROR_CAN_NOT_COMPLETE);
  // Marks the last point instead of adding one; the renderers draw the line back to the figure's
  // start. An empty path is left alone and still counts as success.
  if (dc->state.path.Size() > 0) dc->state.path.types.back() |= PT_CLOSEFIGURE;
  return TRUE;
}

BOOL FillPath(HDC hdc) { return DrawPath(hdc, true, false); }
BOOL StrokePath(HDC hdc) { return DrawPath(hdc, false, true); }
BOOL StrokeAndFillPath(HDC hdc) { return DrawPath(hdc, true, true); }

BOOL FlattenPath(HDC hdc) {
  auto dc = ClosedPath(hdc);
  if (!dc) return FALSE;
  // The state stays Closed, so the flattened path can still be drawn, read or turned into a
  // region.
  dc->state.path = platform::FlattenPathData(dc->state.path);
  return TRUE;
}

BOOL WidenPath(HDC hdc) {
  auto dc = ClosedPath(hdc);
  if (!dc) return FALSE;
  pixman_region32_t region;
  if (!platform::StrokeRegion(*dc, dc->state.path, &region)) return FALSE;
  RegionToPath(&region, &dc->state.path);
  pixman_region32_fini(&region);
  return TRUE;
}

int GetPath(HDC hdc, POINT* points, BYTE* types, int count) {
  auto dc = ClosedPath(hdc);
  if (!dc) return -1;
  const platform::PathData& path = dc->state.path;
  const int size = static_cast<int>(path.Size());
  // Answered before the pointers are checked, so a size query may pass null for both. A negative
  // count falls into the overflow case below.
  if (count == 0) return size;
  if (count < size) {
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return -1;
  }
  if (points == nullptr || types == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  platform::Matrix inverse;
  if (!platform::DeviceMatrix(dc->state.mapping).Invert(&inverse)) inverse = platform::Matrix();
  for (int i = 0; i < size; ++i) {
    double x, y;
    inverse.Apply(path.x[i], path.y[i], &x, &y);
    points[i] = POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
    types[i] = path.types[i];
  }
  return size;
}

HRGN PathToRegion(HDC hdc) {
  auto dc = ClosedPath(hdc);
  if (!dc) return nullptr;
  auto region = std::make_shared<platform::RegionObject>();
  // PathRegion sets up the raw struct itself, so the one made with the object is released first.
  // On failure it is initialised again, so that the object does not end up holding a released
  // region.
  pixman_region32_fini(&region->region);
  const bool made = platform::PathRegion(dc->state.path, dc->state.polyFillMode, &region->region);
  if (!made) pixman_region32_init(&region->region);
  Discard(*dc);
  return made ? static_cast<HRGN>(platform::InsertGdiObject(region)) : nullptr;
}

BOOL SelectClipPath(HDC hdc, int mode) {
  auto dc = ClosedPath(hdc);
  if (!dc) return FALSE;
  // Checked before PathToRegion, which discards the path: a bad mode leaves the path usable.
  if (mode < RGN_AND || mode > RGN_COPY) return platform::Fail(ERROR_INVALID_PARAMETER);
  HRGN region = PathToRegion(hdc);
  if (region == nullptr) return FALSE;
  const int kind = ExtSelectClipRgn(hdc, region, mode);
  // The handle was made here for one call, so it is deleted whether or not the clipping worked.
  DeleteObject(region);
  return kind != ERROR;
}

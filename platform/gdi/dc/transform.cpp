// Logical-to-device coordinate maps.
#include "platform/gdi/transform.h"

#include <cmath>

namespace platform {

// Builds and combines the affine maps that take logical coordinates to device pixels. Points are
// treated as row vectors, so a.Then(b) applies a first and b second. A mapping mode is reduced to
// window and viewport extents, whose ratio becomes the page scale, and in advanced mode the world
// transform runs before that page map.
Matrix Matrix::Then(const Matrix& t) const {
  Matrix r;
  r.m11 = m11 * t.m11 + m12 * t.m21;
  r.m12 = m11 * t.m12 + m12 * t.m22;
  r.m21 = m21 * t.m11 + m22 * t.m21;
  r.m22 = m21 * t.m12 + m22 * t.m22;
  r.dx = dx * t.m11 + dy * t.m21 + t.dx;
  r.dy = dx * t.m12 + dy * t.m22 + t.dy;
  return r;
}

bool Matrix::Invert(Matrix* out) const {
  const double det = m11 * m22 - m12 * m21;
  // A determinant this near zero means that the map flattens the plane and has no usable inverse;
  // `out` is then left unwritten.
  if (std::fabs(det) < 1e-12) return false;
  Matrix r;
  r.m11 = m22 / det;
  r.m12 = -m12 / det;
  r.m21 = -m21 / det;
  r.m22 = m11 / det;
  // Uses the inverted coefficients just computed, so it must follow them. For x' = 2x + 10 the
  // inverse scale is 0.5 and the shift -(10 * 0.5) = -5.
  r.dx = -(dx * r.m11 + dy * r.m21);
  r.dy = -(dx * r.m12 + dy * r.m22);
  *out = r;
  return true;
}

Matrix DeviceMatrix(const MappingState& m) {
  Matrix page;
  if (m.mapMode != MM_TEXT && m.windowExt.cx != 0 && m.windowExt.cy != 0) {
    page.m11 = static_cast<double>(m.viewportExt.cx) / m.windowExt.cx;
    page.m22 = static_cast<double>(m.viewportExt.cy) / m.windowExt.cy;
  }
  // Makes the window origin land on the viewport origin. With scale 0.5, window origin 20 and
  // viewport origin 5, dx is 5 - 10 = -5, and logical 20 maps to 5.
  page.dx = m.viewportOrg.x - m.windowOrg.x * page.m11;
  page.dy = m.viewportOrg.y - m.windowOrg.y * page.m22;
  if (m.graphicsMode != GM_ADVANCED) return page;
  return m.world.Then(page);
}

void SetMappingMode(MappingState* m, int mode, SIZE pixels, SIZE mm) {
  m->mapMode = mode;
  // Logical units per millimetre of each fixed mode.
  double perMm = 0;
  switch (mode) {
    case MM_LOMETRIC:
      perMm = 10;
      break;
    case MM_HIMETRIC:
      perMm = 100;
      break;
    case MM_LOENGLISH:
      perMm = 100 / 25.4;
      break;
    case MM_HIENGLISH:
      perMm = 1000 / 25.4;
      break;
    case MM_TWIPS:
      perMm = 1440 / 25.4;
      break;
    case MM_ISOTROPIC:
      // Starts as MM_LOMETRIC would, as GDI does.
      perMm = 10;
      break;
    default:
      m->windowExt = {1, 1};
      m->viewportExt = {1, 1};
      return;
  }
  // The window extent is the device's size in logical units: 508 mm in MM_LOMETRIC gives 5080
  // units across.
  m->windowExt = {static_cast<LONG>(std::lround(mm.cx * perMm)), static_cast<LONG>(std::lround(mm.cy * perMm))};
  // The y axis of these modes points up.
  m->viewportExt = {pixels.cx, -pixels.cy};
  if (mode == MM_ISOTROPIC) AdjustIsotropic(m);
}

void AdjustIsotropic(MappingState* m) {
  if (m->mapMode != MM_ISOTROPIC || m->windowExt.cx == 0 || m->windowExt.cy == 0) return;
  const double sx = static_cast<double>(m->viewportExt.cx) / m->windowExt.cx;
  const double sy = static_cast<double>(m->viewportExt.cy) / m->windowExt.cy;
  // The larger scale is reduced to the smaller, keeping its sign. Window 200 x 100 with viewport
  // 100 x 100 has scales 0.5 and 1, so the viewport becomes 100 x 50.
  if (std::fabs(sx) > std::fabs(sy)) {
    m->viewportExt.cx = static_cast<LONG>(std::lround(m->windowExt.cx * std::fabs(sy) * (sx < 0 ? -1 : 1)));
  } else if (std::fabs(sy) > std::fabs(sx)) {
    m->viewportExt.cy = static_cast<LONG>(std::lround(m->windowExt.cy * std::fabs(sx) * (sy < 0 ? -1 : 1)));
  }
}

}  // namespace platform

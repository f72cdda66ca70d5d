// Transform objects and their services.
#include "platform/ddi/internal/engine_xform.h"

#include <cmath>

namespace platform::ddi {

// Classifies a 2D affine transform and applies it, or its inverse, to arrays of points in whole or
// 28.4 coordinates. Complexity tests from the most general kind down with exact comparisons, so
// GX_SCALE may also carry an offset. The two exported services check their pointers and forward to
// these methods.
ULONG EngineXform::Complexity() const {
  const XFORML& m = matrix;
  if (m.eM12 != 0 || m.eM21 != 0) return GX_GENERAL;
  if (m.eM11 != 1 || m.eM22 != 1) return GX_SCALE;
  if (m.eDx != 0 || m.eDy != 0) return GX_OFFSET;
  return GX_IDENTITY;
}

BOOL EngineXform::Apply(ULONG mode, ULONG count, const void* in, void* out) const {
  double m11 = matrix.eM11, m12 = matrix.eM12, m21 = matrix.eM21, m22 = matrix.eM22;
  double dx = matrix.eDx, dy = matrix.eDy;
  const bool inverse = mode == XF_INV_LTOL || mode == XF_INV_FXTOL;
  if (inverse) {
    const double det = m11 * m22 - m12 * m21;
    // A singular matrix has no inverse; the output is left untouched.
    if (det == 0) return FALSE;
    const double i11 = m22 / det, i12 = -m12 / det, i21 = -m21 / det, i22 = m11 / det;
    // The inverse offset is the old one passed through the inverted matrix: scale 2 with offset 10
    // gives 0.5 and -5, so 30 maps back to 10.
    const double idx = -(dx * i11 + dy * i21), idy = -(dx * i12 + dy * i22);
    m11 = i11, m12 = i12, m21 = i21, m22 = i22, dx = idx, dy = idy;
  }
  const bool fixIn = mode == XF_INV_FXTOL, fixOut = mode == XF_LTOFX;
  const double inScale = fixIn ? 1.0 / 16 : 1.0, outScale = fixOut ? 16.0 : 1.0;
  // POINTL and POINTFIX have the same layout: two 32-bit values.
  const LONG* source = static_cast<const LONG*>(in);
  LONG* target = static_cast<LONG*>(out);
  for (ULONG i = 0; i < count; ++i) {
    // Both coordinates are read before either is written, so in and out may be the same array.
    const double x = source[2 * i] * inScale, y = source[2 * i + 1] * inScale;
    // Scaling after the offset is added puts the offset in sixteenths too: 1.5 pixels become 24
    // under XF_LTOFX.
    target[2 * i] = static_cast<LONG>(std::lround((x * m11 + y * m21 + dx) * outScale));
    target[2 * i + 1] = static_cast<LONG>(std::lround((x * m12 + y * m22 + dy) * outScale));
  }
  return TRUE;
}

}  // namespace platform::ddi

ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
  if (pxo == nullptr) return GX_IDENTITY;
  const platform::ddi::EngineXform* xform = platform::ddi::XformOf(pxo);
  if (pxform) *pxform = xform->matrix;
  return xform->Complexity();
}

BOOL XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut) {
  if (pxo == nullptr || pvIn == nullptr || pvOut == nullptr || iMode > XF_INV_FXTOL) return FALSE;
  return platform::ddi::XformOf(pxo)->Apply(iMode, cPoints, pvIn, pvOut);
}

// The simple parts of a DC's state: colours, modes, mapping, transforms.
#include <cmath>

#include "platform/base/error.h"
#include "platform/base/muldiv.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dc/device_context.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/regions.h"
#include "platform/gdi/text_out.h"

using platform::LookupDc;

namespace {

// Replaces a state value and returns the old one; `failure` for a bad DC.
template <typename T, typename Member>
T Exchange(HDC hdc, Member member, T value, T failure) {
  // `member` is a pointer to a DcState field, so one body serves all the plain setters. Values are
  // stored unchecked; setters with a limited range test it before calling.
  auto dc = LookupDc(hdc);
  if (!dc) return failure;
  T old = dc->state.*member;
  dc->state.*member = value;
  return old;
}

// `failure` is also what distinguishes a bad handle from a real value, so each getter passes one
// its field does not normally hold.
template <typename T, typename Member>
T Read(HDC hdc, Member member, T failure) {
  auto dc = LookupDc(hdc);
  return dc ? dc->state.*member : failure;
}

using platform::DcState;

}  // namespace

// CLR_INVALID marks failure because 0 is a real colour, black.
COLORREF SetTextColor(HDC hdc, COLORREF c) { return Exchange<COLORREF>(hdc, &DcState::textColor, c, CLR_INVALID); }
COLORREF GetTextColor(HDC hdc) { return Read<COLORREF>(hdc, &DcState::textColor, CLR_INVALID); }
COLORREF SetBkColor(HDC hdc, COLORREF c) { return Exchange<COLORREF>(hdc, &DcState::bkColor, c, CLR_INVALID); }
COLORREF GetBkColor(HDC hdc) { return Read<COLORREF>(hdc, &DcState::bkColor, CLR_INVALID); }
COLORREF SetDCBrushColor(HDC hdc, COLORREF c) {
  return Exchange<COLORREF>(hdc, &DcState::dcBrushColor, c, CLR_INVALID);
}
COLORREF GetDCBrushColor(HDC hdc) { return Read<COLORREF>(hdc, &DcState::dcBrushColor, CLR_INVALID); }
COLORREF SetDCPenColor(HDC hdc, COLORREF c) { return Exchange<COLORREF>(hdc, &DcState::dcPenColor, c, CLR_INVALID); }
COLORREF GetDCPenColor(HDC hdc) { return Read<COLORREF>(hdc, &DcState::dcPenColor, CLR_INVALID); }

int SetBkMode(HDC hdc, int mode) {
  // The mode is tested before the handle, so a bad mode on a bad DC reports
  // ERROR_INVALID_PARAMETER. Zero can mean failure here since neither valid mode is 0.
  if (mode != TRANSPARENT && mode != OPAQUE) return platform::Fail(ERROR_INVALID_PARAMETER);
  return Exchange<int>(hdc, &DcState::bkMode, mode, 0);
}
int GetBkMode(HDC hdc) { return Read<int>(hdc, &DcState::bkMode, 0); }

int SetROP2(HDC hdc, int rop2) {
  // The raster operations are consecutive numbers, so a range test covers them; the stretch modes
  // below are tested the same way.
  if (rop2 < R2_BLACK || rop2 > R2_WHITE) return platform::Fail(ERROR_INVALID_PARAMETER);
  return Exchange<int>(hdc, &DcState::rop2, rop2, 0);
}
int GetROP2(HDC hdc) { return Read<int>(hdc, &DcState::rop2, 0); }

int SetStretchBltMode(HDC hdc, int mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) return platform::Fail(ERROR_INVALID_PARAMETER);
  return Exchange<int>(hdc, &DcState::stretchMode, mode, 0);
}
int GetStretchBltMode(HDC hdc) { return Read<int>(hdc, &DcState::stretchMode, 0); }

int SetPolyFillMode(HDC hdc, int mode) {
  if (mode != ALTERNATE && mode != WINDING) return platform::Fail(ERROR_INVALID_PARAMETER);
  return Exchange<int>(hdc, &DcState::polyFillMode, mode, 0);
}
int GetPolyFillMode(HDC hdc) { return Read<int>(hdc, &DcState::polyFillMode, 0); }

int SetArcDirection(HDC hdc, int direction) {
  if (direction != AD_COUNTERCLOCKWISE && direction != AD_CLOCKWISE) return platform::Fail(ERROR_INVALID_PARAMETER);
  return Exchange<int>(hdc, &DcState::arcDirection, direction, 0);
}
int GetArcDirection(HDC hdc) { return Read<int>(hdc, &DcState::arcDirection, 0); }

// Bits outside TA_MASK are dropped without an error. GDI_ERROR marks failure because 0 is a valid
// alignment and the default.
UINT SetTextAlign(HDC hdc, UINT align) { return Exchange<UINT>(hdc, &DcState::textAlign, align & TA_MASK, GDI_ERROR); }
UINT GetTextAlign(HDC hdc) { return Read<UINT>(hdc, &DcState::textAlign, GDI_ERROR); }

BOOL SetMiterLimit(HDC hdc, FLOAT limit, FLOAT* old) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  // Written as a negated comparison so that NaN is refused too; `limit < 1.0f` would let it
  // through.
  if (!(limit >= 1.0f)) return platform::Fail(ERROR_INVALID_PARAMETER);
  if (old) *old = dc->state.miterLimit;
  dc->state.miterLimit = limit;
  return TRUE;
}
BOOL GetMiterLimit(HDC hdc, FLOAT* limit) {
  auto dc = LookupDc(hdc);
  // A null `limit` fails without setting an error of its own; only a bad handle gets one from
  // LookupDc. The other getters with an output pointer do the same.
  if (!dc || !limit) return FALSE;
  *limit = dc->state.miterLimit;
  return TRUE;
}

BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* old) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  // The old value is handed out before the overwrite; passing null skips it.
  if (old) *old = dc->state.brushOrigin;
  dc->state.brushOrigin = POINT{x, y};
  return TRUE;
}
BOOL GetBrushOrgEx(HDC hdc, POINT* origin) {
  auto dc = LookupDc(hdc);
  if (!dc || !origin) return FALSE;
  *origin = dc->state.brushOrigin;
  return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, POINT* position) {
  auto dc = LookupDc(hdc);
  if (!dc || !position) return FALSE;
  *position = dc->state.current;
  return TRUE;
}

int SetMapMode(HDC hdc, int mode) {
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  // The modes are consecutive from MM_TEXT to MM_ANISOTROPIC. A refused mode leaves the mapping as
  // it was.
  if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return platform::Fail(ERROR_INVALID_PARAMETER);
  const int old = dc->state.mapping.mapMode;
  // The fixed modes scale by the DC's own device: the screen's for screen
  // and memory DCs, the printable area for a printer DC.
  const SIZE pixels{GetDeviceCaps(hdc, HORZRES), GetDeviceCaps(hdc, VERTRES)};
  const SIZE mm{GetDeviceCaps(hdc, HORZSIZE), GetDeviceCaps(hdc, VERTSIZE)};
  // Isotropic and anisotropic modes keep the extents they had.
  if ((mode == MM_ANISOTROPIC || mode == MM_ISOTROPIC) && old != MM_TEXT) {
    dc->state.mapping.mapMode = mode;
    platform::AdjustIsotropic(&dc->state.mapping);
  } else if (mode == MM_ANISOTROPIC) {
    // From MM_TEXT only the mode changes, so the mapping keeps its present extents until the
    // caller sets others.
    dc->state.mapping.mapMode = mode;
  } else {
    platform::SetMappingMode(&dc->state.mapping, mode, pixels, mm);
  }
  return old;
}
int GetMapMode(HDC hdc) {
  auto dc = LookupDc(hdc);
  return dc ? dc->state.mapping.mapMode : 0;
}

namespace {

// Shared by the window and viewport origins, which `member` picks. With `offset`, x and y are
// added: an origin of (10, 20) moved by (5, -5) becomes (15, 15), and `old` receives (10, 20).
BOOL SetPoint(HDC hdc, POINT platform::MappingState::*member, int x, int y, POINT* old, bool offset = false) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  POINT& p = dc->state.mapping.*member;
  if (old) *old = p;
  p = offset ? POINT{p.x + x, p.y + y} : POINT{x, y};
  return TRUE;
}

BOOL GetPoint(HDC hdc, POINT platform::MappingState::*member, POINT* out) {
  auto dc = LookupDc(hdc);
  if (!dc || !out) return FALSE;
  *out = dc->state.mapping.*member;
  return TRUE;
}

BOOL SetExtent(HDC hdc, SIZE platform::MappingState::*member, int x, int y, SIZE* old) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  platform::MappingState& m = dc->state.mapping;
  // Written before the checks below, so the caller gets the current extent even when the new one
  // is ignored or refused.
  if (old) *old = m.*member;
  // Fixed modes ignore new extents, as GDI does.
  if (m.mapMode != MM_ISOTROPIC && m.mapMode != MM_ANISOTROPIC) return TRUE;
  // A zero extent has no usable scale: the window extent is a divisor in DeviceMatrix, and a zero
  // viewport extent could not be inverted for DPtoLP.
  if (x == 0 || y == 0) return platform::Fail(ERROR_INVALID_PARAMETER);
  m.*member = SIZE{x, y};
  // In MM_ISOTROPIC this may shrink the viewport extent, and a later window extent does not grow
  // it back. Set the window extent first, then the viewport extent.
  platform::AdjustIsotropic(&m);
  return TRUE;
}

BOOL GetExtent(HDC hdc, SIZE platform::MappingState::*member, SIZE* out) {
  auto dc = LookupDc(hdc);
  if (!dc || !out) return FALSE;
  *out = dc->state.mapping.*member;
  return TRUE;
}

XFORM ToXform(const platform::Matrix& m) {
  return XFORM{static_cast<FLOAT>(m.m11), static_cast<FLOAT>(m.m12), static_cast<FLOAT>(m.m21),
               static_cast<FLOAT>(m.m22), static_cast<FLOAT>(m.dx),  static_cast<FLOAT>(m.dy)};
}

platform::Matrix FromXform(const XFORM& x) { return platform::Matrix{x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy}; }

// Converts the points in place. The checks and the inversion come before the loop, so a failing
// call leaves the array untouched.
BOOL MapPoints(HDC hdc, POINT* points, int count, bool inverse) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  if (!points || count < 0) return platform::Fail(ERROR_INVALID_PARAMETER);
  platform::Matrix m = platform::DeviceMatrix(dc->state.mapping);
  // Inverting into itself works because Invert builds its result in a local and writes it out
  // last.
  if (inverse && !m.Invert(&m)) return platform::Fail(ERROR_INVALID_PARAMETER);
  for (int i = 0; i < count; ++i) {
    double x, y;
    m.Apply(points[i].x, points[i].y, &x, &y);
    // Rounds to the nearest unit with halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
    // Converting a point there and back may therefore not return the exact start.
    points[i] = POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
  }
  return TRUE;
}

}  // namespace

BOOL SetWindowOrgEx(HDC h, int x, int y, POINT* o) { return SetPoint(h, &platform::MappingState::windowOrg, x, y, o); }
BOOL GetWindowOrgEx(HDC h, POINT* o) { return GetPoint(h, &platform::MappingState::windowOrg, o); }
BOOL SetViewportOrgEx(HDC h, int x, int y, POINT* o) {
  return SetPoint(h, &platform::MappingState::viewportOrg, x, y, o);
}
// `o` receives the origin from before the move, not the sum.
BOOL OffsetViewportOrgEx(HDC h, int x, int y, POINT* o) {
  return SetPoint(h, &platform::MappingState::viewportOrg, x, y, o, true);
}
BOOL GetViewportOrgEx(HDC h, POINT* o) { return GetPoint(h, &platform::MappingState::viewportOrg, o); }
BOOL SetWindowExtEx(HDC h, int x, int y, SIZE* o) { return SetExtent(h, &platform::MappingState::windowExt, x, y, o); }
BOOL GetWindowExtEx(HDC h, SIZE* o) { return GetExtent(h, &platform::MappingState::windowExt, o); }
BOOL SetViewportExtEx(HDC h, int x, int y, SIZE* o) {
  return SetExtent(h, &platform::MappingState::viewportExt, x, y, o);
}
BOOL GetViewportExtEx(HDC h, SIZE* o) { return GetExtent(h, &platform::MappingState::viewportExt, o); }

int SetGraphicsMode(HDC hdc, int mode) {
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  if (mode != GM_COMPATIBLE && mode != GM_ADVANCED) return platform::Fail(ERROR_INVALID_PARAMETER);
  platform::MappingState& m = dc->state.mapping;
  // Back to compatible only with the identity transform, as GDI requires.
  if (mode == GM_COMPATIBLE && (m.world.m11 != 1 || m.world.m12 != 0 || m.world.m21 != 0 || m.world.m22 != 1 ||
                                m.world.dx != 0 || m.world.dy != 0))
    return 0;
  // The comparison above is exact, so a world transform that is only nearly the identity also
  // blocks the change; MWT_IDENTITY resets it fully. That refusal returns 0 without setting an
  // error.
  const int old = m.graphicsMode;
  m.graphicsMode = mode;
  return old;
}
int GetGraphicsMode(HDC hdc) {
  auto dc = LookupDc(hdc);
  return dc ? dc->state.mapping.graphicsMode : 0;
}

BOOL SetWorldTransform(HDC hdc, const XFORM* transform) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  if (!transform || dc->state.mapping.graphicsMode != GM_ADVANCED) return platform::Fail(ERROR_INVALID_PARAMETER);
  platform::Matrix m = FromXform(*transform), inverse;
  // The inverse is thrown away; computing it proves that the transform can be undone, which DPtoLP
  // relies on. A scale of 0 on one axis is refused here.
  if (!m.Invert(&inverse)) return platform::Fail(ERROR_INVALID_PARAMETER);
  dc->state.mapping.world = m;
  return TRUE;
}

BOOL ModifyWorldTransform(HDC hdc, const XFORM* transform, DWORD mode) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  if (dc->state.mapping.graphicsMode != GM_ADVANCED) return platform::Fail(ERROR_INVALID_PARAMETER);
  platform::Matrix& world = dc->state.mapping.world;
  // Handled before the null check, since a reset needs no `transform`.
  if (mode == MWT_IDENTITY) {
    world = platform::Matrix();
    return TRUE;
  }
  if (!transform || (mode != MWT_LEFTMULTIPLY && mode != MWT_RIGHTMULTIPLY))
    return platform::Fail(ERROR_INVALID_PARAMETER);
  const platform::Matrix m = FromXform(*transform);
  // Left multiplication applies the new transform before the current one, right multiplication
  // after it. With a current scale of 2 and a new shift of 10, x becomes 2x + 20 on the left and
  // 2x + 10 on the right.
  platform::Matrix result = mode == MWT_LEFTMULTIPLY ? m.Then(world) : world.Then(m), inverse;
  if (!result.Invert(&inverse)) return platform::Fail(ERROR_INVALID_PARAMETER);
  // Assigned only after the test, so a product that cannot be inverted leaves the old transform in
  // force.
  world = result;
  return TRUE;
}

// Works in either graphics mode, unlike the two setters.
BOOL GetWorldTransform(HDC hdc, XFORM* transform) {
  auto dc = LookupDc(hdc);
  if (!dc || !transform) return FALSE;
  *transform = ToXform(dc->state.mapping.world);
  return TRUE;
}

BOOL LPtoDP(HDC hdc, POINT* points, int count) { return MapPoints(hdc, points, count, false); }
BOOL DPtoLP(HDC hdc, POINT* points, int count) { return MapPoints(hdc, points, count, true); }

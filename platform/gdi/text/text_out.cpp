// ExtTextOut and TextOut: glyphs from FreeType drawn in the text colour,
// backgrounds, clipping, underline and strike-out, and glyph outlines in
// path brackets.
#include "platform/gdi/text_out.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/muldiv.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/drawing/raster.h"
#include "platform/gdi/regions.h"
#include "platform/gdi/text/font_object.h"

namespace platform {
namespace {

// Draws a run of characters along a baseline that may be turned, aligned and clipped, onto a
// surface, into an open path or through a printer's driver. The A form decodes its bytes to UTF-16
// unless they are glyph indexes, merging the widths of double-byte pairs, and both forms end in
// DrawText. That function fills the opaque rectangle, narrows the clip, turns characters into
// glyphs with device advances, aligns the start point and moves the current position before it
// picks one of the three outputs. On a surface the cell goes down first, then the glyphs, then the
// underline and strike-out bars.
constexpr double kPi = 3.14159265358979323846;
// The most characters one call draws.
constexpr UINT kMaxTextLength = 1 << 20;

// The clip of the DC narrowed for the duration of a call.
class ClipScope {
 public:
  // Puts a new region, the narrower one cut by the current clip, into the DC and leaves the saved
  // object unmodified. It holds its own copy, so the caller may release narrower at once; the DC
  // must outlive the scope.
  ClipScope(DeviceContext& dc, const pixman_region32_t* narrower) : dc_(dc), saved_(dc.state.clip) {
    if (narrower == nullptr) return;
    auto clip = std::make_shared<ClipRegion>();
    if (saved_)
      pixman_region32_intersect(&clip->region, &saved_->region, const_cast<pixman_region32_t*>(narrower));
    else
      pixman_region32_copy(&clip->region, const_cast<pixman_region32_t*>(narrower));
    dc.state.clip = clip;
  }
  ~ClipScope() { dc_.state.clip = saved_; }

 private:
  DeviceContext& dc_;
  std::shared_ptr<ClipRegion> saved_;
};

struct TextRun {
  std::vector<WORD> glyphs;
  std::vector<double> advances;  // device pixels along the baseline
  std::vector<double> rises;     // device pixels across it (ETO_PDY)
};

// A device rectangle (right and bottom excluded) of a logical RECT.
void DeviceRect(const Matrix& m, const RECT& r, pixman_region32_t* out) {
  // Mapped corners can swap under a flipped axis: y from 10 to 30 becomes -10 to -30, and min and
  // max restore top -30 and bottom -10. The region is initialised on both branches, so the caller
  // always has to release it.
  double x0, y0, x1, y1;
  m.Apply(r.left, r.top, &x0, &y0);
  m.Apply(r.right, r.bottom, &x1, &y1);
  const LONG l = std::lround(std::min(x0, x1)), t = std::lround(std::min(y0, y1));
  const LONG rr = std::lround(std::max(x0, x1)), b = std::lround(std::max(y0, y1));
  if (rr <= l || b <= t)
    pixman_region32_init(out);
  else
    pixman_region32_init_rect(out, l, t, static_cast<unsigned>(rr - l), static_cast<unsigned>(b - t));
}

// Fills a quadrilateral (device corners, y down) with a colour, no ROP2.
void FillQuad(DeviceContext& dc, Surface& surface, const double (&xs)[4], const double (&ys)[4], COLORREF colour) {
  PathData quad;
  for (int i = 0; i < 4; ++i) quad.Add(xs[i], ys[i], i == 0 ? PT_MOVETO : PT_LINETO);
  quad.types.back() |= PT_CLOSEFIGURE;
  LONG l, t, r, b;
  PathBounds(quad, &l, &t, &r, &b);
  pixman_region32_t visible;
  dc.VisibleRegion(&visible);
  // The extents point into visible, so the region is released only after Reset has taken the
  // numbers. Limiting the mask to the overlap avoids computing coverage outside the visible
  // extents.
  const pixman_box32_t* e = pixman_region32_extents(&visible);
  Mask mask;
  const bool any = mask.Reset(std::max<LONG>(l, e->x1), std::max<LONG>(t, e->y1), std::min<LONG>(r, e->x2),
                              std::min<LONG>(b, e->y2));
  pixman_region32_fini(&visible);
  if (!any) return;
  FillCoverage(quad, ALTERNATE, &mask);
  PaintMasks(dc, surface, nullptr, PaintSource(), PaintSource(), &mask, SolidSource(surface, colour), R2_COPYPEN);
}

// Draws one glyph image at a device pixel, blending grey levels.
void DrawGlyph(DeviceContext& dc, Surface& surface, const FontFace::GlyphImage& image, LONG x, LONG y, COLORREF colour,
               bool grey) {
  if (image.width <= 0 || image.height <= 0) return;
  // image.top counts upward from the baseline while y grows downward: a baseline at 100 and a top
  // of 12 start the image at row 88.
  const LONG left = x + image.left, top = y - image.top;
  pixman_region32_t visible;
  dc.VisibleRegion(&visible);
  pixman_region32_intersect_rect(&visible, &visible, left, top, static_cast<unsigned>(image.width),
                                 static_cast<unsigned>(image.height));
  int count = 0;
  const pixman_box32_t* rects = pixman_region32_rectangles(&visible, &count);
  const DWORD value = SurfaceValueOfColor(surface, colour);
  const bool deep = surface.BitsPerPixel() == 32;
  for (int i = 0; i < count; ++i)
    for (LONG py = rects[i].y1; py < rects[i].y2; ++py) {
      // Subtracting left lets device columns index the row directly: with left at 20, px 20 reads
      // the row's first byte.
      const BYTE* row = image.coverage.data() + static_cast<size_t>(py - top) * image.width - left;
      for (LONG px = rects[i].x1; px < rects[i].x2; ++px) {
        const BYTE a = row[px];
        if (a == 0) continue;
        // Full coverage needs no blend, and without grey output on a 32-bit surface a pixel is set
        // from half coverage, 128, upward.
        if (!grey || !deep || a == 255) {
          if (a >= 128) surface.Put(px, py, value);
          continue;
        }
        const DWORD d = surface.Get(px, py);
        DWORD out = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
          const int dc8 = static_cast<int>((d >> shift) & 0xFF), tc8 = static_cast<int>((value >> shift) & 0xFF);
          // Over a background byte of 100, a text byte of 200 at coverage 128 gives 100 + (12800 +
          // 127) / 255 = 150.
          out |= static_cast<DWORD>(dc8 + ((tc8 - dc8) * a + 127) / 255) << shift;
        }
        surface.Put(px, py, out);
      }
    }
  pixman_region32_fini(&visible);
}

BOOL DrawText(HDC hdc, int x, int y, UINT options, const RECT* rect, const std::u16string& text, bool glyphIndexes,
              const INT* dx) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  DcState& state = dc->state;
  const Matrix m = DeviceMatrix(state.mapping);
  Surface* surface = dc->Target();
  const bool inPath = state.pathState == PathState::Open;
  PrinterDriverDevice* device = dc->Device();
  if (surface == nullptr && !inPath && device == nullptr) return FALSE;

  // The opaque rectangle is filled whether or not there is text; a
  // printer's driver is handed it with the text.
  pixman_region32_t clipRect;
  // Without either flag the rectangle is ignored and clipRect stays uninitialised; each later use
  // is therefore guarded by haveRect.
  const bool haveRect = rect != nullptr && (options & (ETO_OPAQUE | ETO_CLIPPED));
  if (haveRect) DeviceRect(m, *rect, &clipRect);
  RECTL opaqueRect{};
  const bool driverOpaque = device && haveRect && (options & ETO_OPAQUE) && !inPath && !text.empty();
  if (driverOpaque) {
    const pixman_box32_t* box = pixman_region32_extents(&clipRect);
    opaqueRect = RECTL{box->x1, box->y1, box->x2, box->y2};
  }
  if (haveRect && (options & ETO_OPAQUE) && !inPath && !driverOpaque) {
    auto brush = std::make_shared<BrushObject>(LOGBRUSH{BS_SOLID, state.bkColor, 0});
    PatternFill(*dc, clipRect, brush.get(), 0xF0);
  }
  ClipScope scope(*dc, haveRect && (options & ETO_CLIPPED) ? &clipRect : nullptr);
  // opaqueRect and the scope hold copies by now, so the region can go before the returns below.
  if (haveRect) pixman_region32_fini(&clipRect);
  if (text.empty()) return TRUE;

  std::shared_ptr<FontObject> font = state.font;
  std::shared_ptr<FontFace> face = font ? font->Realize() : nullptr;
  if (!face) return Fail(ERROR_FILE_NOT_FOUND);
  TEXTMETRICW metrics;
  MeasureTextMetrics(*font, *face, &metrics);
  const LOGFONTW& logFont = font->LogFont();
  const double scaleX = std::hypot(m.m11, m.m12), scaleY = std::hypot(m.m21, m.m22);
  const int em = font->EmHeight();
  const double emPixels = em * scaleY;
  // An lfWidth of 10 against an average of 8 stretches glyphs by 1.25; a negative lfWidth counts
  // by its size.
  const double xScale =
      logFont.lfWidth != 0 && metrics.tmAveCharWidth > 0 ? std::fabs(logFont.lfWidth) / metrics.tmAveCharWidth : 1.0;
  // lfEscapement is in tenths of a degree: 900 gives u = (0, -1), text running up the device, and
  // v = (1, 0).
  const double angle = logFont.lfEscapement / 10.0 * kPi / 180.0;
  const double ux = std::cos(angle), uy = -std::sin(angle);  // along the baseline, device y down
  const double vx = -uy, vy = ux;                            // down across it
  const int unitsPerEm = face->UnitsPerEm() > 0 ? face->UnitsPerEm() : 1;

  TextRun run;
  for (size_t i = 0; i < text.size(); ++i) {
    const WORD glyph = glyphIndexes ? static_cast<WORD>(text[i]) : face->GlyphOf(text[i]);
    run.glyphs.push_back(glyph);
    double advance, rise = 0;
    if (dx != nullptr) {
      // ETO_PDY makes dx a list of pairs, so character 1 takes dx[2] along the baseline and dx[3]
      // across it.
      advance = (options & ETO_PDY) ? dx[2 * i] : dx[i];
      if (options & ETO_PDY) rise = dx[2 * i + 1];
    } else {
      advance = MulDiv(face->Advance(glyph), em, unitsPerEm) * xScale;
    }
    run.advances.push_back(advance * scaleX);
    run.rises.push_back(rise * scaleY);
  }
  double total = 0, totalRise = 0;
  for (size_t i = 0; i < run.advances.size(); ++i) total += run.advances[i], totalRise += run.rises[i];

  // The reference point: the current position with TA_UPDATECP.
  POINT start{x, y};
  if (state.textAlign & TA_UPDATECP) start = state.current;
  double ox, oy;
  m.Apply(start.x, start.y, &ox, &oy);
  // TA_CENTER (6) contains TA_RIGHT (2), so the masked value is compared whole; a test of the
  // right bit would also catch centred text. TA_BASELINE and TA_BOTTOM overlap the same way below.
  const UINT horizontal = state.textAlign & TA_CENTER;
  const double shift = horizontal == TA_CENTER ? total / 2 : horizontal == TA_RIGHT ? total : 0;
  ox -= ux * shift, oy -= uy * shift;
  const double ascent = metrics.tmAscent * scaleY, descent = metrics.tmDescent * scaleY;
  const UINT vertical = state.textAlign & TA_BASELINE;
  // v points down, so top alignment puts the baseline an ascent below the reference point and
  // bottom alignment a descent above it.
  const double drop = vertical == TA_BASELINE ? 0 : vertical == TA_BOTTOM ? -descent : ascent;
  ox += vx * drop, oy += vy * drop;  // now on the baseline
  if (state.textAlign & TA_UPDATECP) {
    // Left-aligned text ends where the next begins, right-aligned text moves the position back,
    // and centred text leaves it. The division returns to logical units: 50 pixels at scale 2 move
    // it by 25.
    const double move = horizontal == TA_RIGHT ? -total : horizontal == TA_CENTER ? 0 : total;
    state.current.x += static_cast<LONG>(std::lround(move * ux / (scaleX > 0 ? scaleX : 1)));
    state.current.y += static_cast<LONG>(std::lround(move * uy / (scaleY > 0 ? scaleY : 1)));
  }

  // Tested before the device, so inside a bracket a printer DC collects outlines and its driver
  // gets no text.
  if (inPath) {
    double px = ox, py = oy;
    for (size_t i = 0; i < run.glyphs.size(); ++i) {
      (void)face->AppendGlyphOutline(run.glyphs[i], emPixels, xScale, angle, px, py, &state.path);
      px += ux * run.advances[i] + vx * -run.rises[i];
      py += uy * run.advances[i] + vy * -run.rises[i];
    }
    return TRUE;
  }
  if (device) {
    TextCall call;
    call.text = text;
    call.glyphIndexes = glyphIndexes;
    call.glyphs = run.glyphs;
    call.face = face;
    call.emPixels = emPixels, call.xScale = xScale, call.angle = angle;
    call.defaultPlacement = dx == nullptr;
    double px = ox, py = oy;
    for (size_t i = 0; i < run.glyphs.size(); ++i) {
      // Rounds the running sum, not each advance: steps of 7.4 land on 0, 7, 15 and 22, where
      // rounded steps would drift to 21.
      call.positions.push_back(POINTL{static_cast<LONG>(std::lround(px)), static_cast<LONG>(std::lround(py))});
      px += ux * run.advances[i] + vx * -run.rises[i];
      py += uy * run.advances[i] + vy * -run.rises[i];
    }
    const double ax = ox - vx * ascent, ay = oy - vy * ascent, bx = ox + vx * descent, by = oy + vy * descent;
    const double xs[4] = {ax, ax + ux * total, bx + ux * total, bx};
    const double ys[4] = {ay, ay + uy * total, by + uy * total, by};
    call.background = RECTL{static_cast<LONG>(std::floor(*std::min_element(xs, xs + 4))),
                            static_cast<LONG>(std::floor(*std::min_element(ys, ys + 4))),
                            static_cast<LONG>(std::ceil(*std::max_element(xs, xs + 4))),
                            static_cast<LONG>(std::ceil(*std::max_element(ys, ys + 4)))};
    // The caller's rectangle takes precedence over the text cell. Both pointers refer to locals of
    // this call, so the driver may use them only until Text returns.
    if (driverOpaque)
      call.opaque = &opaqueRect;
    else if (state.bkMode == OPAQUE)
      call.opaque = &call.background;
    return device->Text(*dc, call);
  }

  // The cell behind the text in the OPAQUE mode.
  if (state.bkMode == OPAQUE) {
    const double ax = ox - vx * ascent, ay = oy - vy * ascent, bx = ox + vx * descent, by = oy + vy * descent;
    const double xs[4] = {ax, ax + ux * total, bx + ux * total, bx};
    const double ys[4] = {ay, ay + uy * total, by + uy * total, by};
    FillQuad(*dc, *surface, xs, ys, state.bkColor);
  }
  const bool grey = logFont.lfQuality == ANTIALIASED_QUALITY || logFont.lfQuality == CLEARTYPE_QUALITY;
  double px = ox, py = oy;
  FontFace::GlyphImage image;
  for (size_t i = 0; i < run.glyphs.size(); ++i) {
    // A glyph that fails to render is skipped, yet the pen still moves on, so the rest keeps its
    // place.
    if (face->RenderGlyph(run.glyphs[i], emPixels, xScale, angle, grey, &image))
      DrawGlyph(*dc, *surface, image, std::lround(px), std::lround(py), state.textColor, grey);
    px += ux * run.advances[i] + vx * -run.rises[i];
    py += uy * run.advances[i] + vy * -run.rises[i];
  }
  // Underline and strike-out run the length of the text.
  if (logFont.lfUnderline || logFont.lfStrikeOut) {
    int underPos, underSize, strikePos, strikeSize;
    face->LineMetrics(&underPos, &underSize, &strikePos, &strikeSize);
    const double unit = emPixels / unitsPerEm;
    auto bar = [&](double above, double thickness) {
      const double t = std::max(1.0, std::round(thickness * unit));
      // At 16/2048 pixels per unit, a position of -200 and a size of 100 give t = 1 and top = 2 -
      // 0.5 = 1.5, a bar from 1.5 to 2.5 below the baseline.
      const double top = -std::round(above * unit) - t / 2;
      const double ax = ox + vx * top, ay = oy + vy * top, bx = ax + vx * t, by = ay + vy * t;
      const double xs[4] = {ax, ax + ux * total, bx + ux * total, bx};
      const double ys[4] = {ay, ay + uy * total, by + uy * total, by};
      FillQuad(*dc, *surface, xs, ys, state.textColor);
    };
    if (logFont.lfUnderline) bar(underPos, underSize);
    if (logFont.lfStrikeOut) bar(strikePos, strikeSize);
  }
  return TRUE;
}

}  // namespace
}  // namespace platform

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR string, UINT count, const INT* dx) {
  // A null string passes with a count of 0, so ETO_OPAQUE can still fill the rectangle without
  // text.
  if (count > platform::kMaxTextLength || (count > 0 && string == nullptr)) {
    if (!platform::LookupDc(hdc)) return FALSE;
    return platform::Fail(ERROR_INVALID_PARAMETER);
  }
  const std::u16string text(string ? string : u"", string ? count : 0);
  return platform::DrawText(hdc, x, y, options, rect, text, (options & ETO_GLYPH_INDEX) != 0, dx);
}

BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR string, UINT count, const INT* dx) {
  auto dc = platform::LookupDc(hdc);
  if (!dc) return FALSE;
  if (count > platform::kMaxTextLength || (count > 0 && string == nullptr))
    return platform::Fail(ERROR_INVALID_PARAMETER);
  if (options & ETO_GLYPH_INDEX) {
    std::u16string glyphs;
    // The cast stops sign extension: byte 0xE9 must become glyph 233.
    for (UINT i = 0; i < count; ++i) glyphs.push_back(static_cast<unsigned char>(string[i]));
    return platform::DrawText(hdc, x, y, options, rect, glyphs, true, dx);
  }
  const BYTE charSet = dc->state.font ? dc->state.font->LogFont().lfCharSet : ANSI_CHARSET;
  const UINT codePage = platform::CodePageOfCharSet(charSet);
  // One character per byte or double-byte pair; its width the sum of its bytes'.
  std::u16string text;
  std::vector<INT> widths;
  const int step = (options & ETO_PDY) ? 2 : 1;
  for (UINT i = 0; i < count;) {
    // A lead byte at the very end has no partner and is converted alone.
    const bool pair = codePage != 0 && i + 1 < count && IsDBCSLeadByteEx(codePage, static_cast<BYTE>(string[i]));
    const UINT length = pair ? 2 : 1;
    WCHAR wide[2] = {0, 0};
    if (codePage == 0) {
      wide[0] = static_cast<unsigned char>(string[i]);  // a symbol font maps its codes itself
    } else if (MultiByteToWideChar(codePage, 0, string + i, static_cast<int>(length), wide, 2) < 1) {
      // Keeps one character in place of the undecodable bytes, so text and widths stay in step.
      wide[0] = u'?';
    }
    text.push_back(wide[0]);
    if (dx != nullptr) {
      INT advance = 0, rise = 0;
      for (UINT b = 0; b < length; ++b) {
        // A pair with byte widths 8 and 8 advances by 16; with ETO_PDY the widths sit at every
        // second entry and the rises between them.
        advance += dx[(i + b) * step];
        if (step == 2) rise += dx[(i + b) * 2 + 1];
      }
      widths.push_back(advance);
      if (step == 2) widths.push_back(rise);
    }
    i += length;
  }
  return platform::DrawText(hdc, x, y, options, rect, text, false, dx ? widths.data() : nullptr);
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR string, int count) {
  // Checked before the cast, which would turn -1 into 4294967295, and before any DC lookup.
  if (count < 0) return platform::Fail(ERROR_INVALID_PARAMETER);
  return ExtTextOutW(hdc, x, y, 0, nullptr, string, static_cast<UINT>(count), nullptr);
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR string, int count) {
  if (count < 0) return platform::Fail(ERROR_INVALID_PARAMETER);
  return ExtTextOutA(hdc, x, y, 0, nullptr, string, static_cast<UINT>(count), nullptr);
}

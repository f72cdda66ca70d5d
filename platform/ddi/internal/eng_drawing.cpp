// The engine's own drawing on engine bitmaps: block transfers by ROP3,
// stretching, path fills and strokes, and text. Colours are device colours
// (COLORREF) written as pixel values; a one-bit bitmap takes 1 for a light
// colour and 0 for a dark one.
#include <algorithm>
#include <cmath>

#include "platform/base/error.h"
#include "platform/ddi/internal/engine_brush.h"
#include "platform/ddi/internal/engine_clip.h"
#include "platform/ddi/internal/engine_font.h"
#include "platform/ddi/internal/engine_path.h"
#include "platform/ddi/internal/engine_string.h"
#include "platform/ddi/internal/engine_surface.h"
#include "platform/gdi/drawing/raster.h"
#include "platform/gdi/drawing/raster_ops.h"
#include "platform/gdi/regions.h"

namespace platform::ddi {
namespace {

// The pixel value that stands for a colour in this bitmap's format. Except for one-bit bitmaps,
// the low bits are taken as they stand: 4, 8, 16 or, for the remaining formats, 24 of them.
ULONG PixelOf(const EngineSurface& s, ULONG colour) {
  switch (s.iBitmapFormat) {
    case BMF_1BPP: {
      // Light means a channel average of at least 128, compared as a sum to avoid dividing. Mid
      // grey 0x808080 sums to 384 and gives 1; a full single channel such as 0x0000FF sums to 255
      // and gives 0.
      const ULONG sum = (colour & 0xFF) + ((colour >> 8) & 0xFF) + ((colour >> 16) & 0xFF);
      return sum >= 3 * 128 ? 1 : 0;
    }
    case BMF_4BPP:
      return colour & 0x0F;
    case BMF_8BPP:
      return colour & 0xFF;
    case BMF_16BPP:
      return colour & 0xFFFF;
    default:
      return colour & 0xFFFFFF;
  }
}

// The rectangles of the clip (the whole bitmap without one) within `box`.
std::vector<RECTL> Visible(const EngineSurface& s, CLIPOBJ* pco, const RECTL& box) {
  // The bitmap's own bounds stand in for a missing or DC_TRIVIAL clip, and they also limit a real
  // clip below.
  RECTL bitmap{0, 0, s.sizlBitmap.cx, s.sizlBitmap.cy};
  std::vector<RECTL> all = pco && pco->iDComplexity != DC_TRIVIAL ? ClipOf(pco)->Rects() : std::vector<RECTL>{bitmap};
  std::vector<RECTL> out;
  for (const RECTL& r : all) {
    // Cutting to the box, the clip and the bitmap at once lets the callers' loops use Get and Put
    // on the target without a range check of their own.
    RECTL v{std::max({r.left, box.left, LONG{0}}), std::max({r.top, box.top, LONG{0}}),
            std::min({r.right, box.right, bitmap.right}), std::min({r.bottom, box.bottom, bitmap.bottom})};
    // Right and bottom are excluded, so a rectangle with equal edges holds no pixel and is
    // dropped.
    if (v.left < v.right && v.top < v.bottom) out.push_back(v);
  }
  return out;
}

// Guards the entry points before they treat a surface as pixels. The error is set here, so a
// caller just returns FALSE.
bool Usable(SURFOBJ* pso) {
  if (pso == nullptr || !SurfaceOf(pso)->IsBitmap()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

// No brush paints with colour 0. A hatch brush answers its foreground colour, so these routines
// paint it as one flat colour.
ULONG BrushColour(BRUSHOBJ* pbo) { return pbo ? BRUSHOBJ_ulGetBrushColor(pbo) : 0; }

// Paints the covered pixels of a mask through a ROP2.
void PaintMask(EngineSurface& s, CLIPOBJ* pco, const Mask& mask, ULONG colour, int rop2) {
  // The colour is converted once, because the ROP2 below combines pixel values of the target's
  // format, not COLORREFs.
  const ULONG value = PixelOf(s, colour);
  const RECTL box{mask.x0, mask.y0, mask.x0 + mask.width, mask.y0 + mask.height};
  for (const RECTL& r : Visible(s, pco, box))
    for (LONG y = r.top; y < r.bottom; ++y) {
      // The row is asked for by its y on the surface, but its bytes start at mask.x0, hence the
      // subtraction in the index below.
      const BYTE* row = mask.Row(y);
      // Mask bytes 0 and 2 leave the pixel alone; other values paint it fully, with no blending by
      // coverage.
      for (LONG x = r.left; x < r.right; ++x)
        if (row[x - mask.x0] != 0 && row[x - mask.x0] != 2) s.Put(x, y, ApplyRop2(rop2, value, s.Get(x, y)));
    }
}

// Sizes the mask to the path's bounds, widened for the stroke and cut to the bitmap. Callers take
// false as nothing to paint and still report success.
bool ResetMask(const EngineSurface& s, const PathData& path, double reach, Mask* mask) {
  LONG l, t, r, b;
  PathBounds(path, &l, &t, &r, &b);
  // Two spare pixels are added to the rounded-up reach: a fill (reach 0) grows by 2 on each side,
  // a reach of 2.5 by 5.
  const LONG grow = static_cast<LONG>(std::ceil(reach)) + 2;
  return mask->Reset(std::max<LONG>(l - grow, 0), std::max<LONG>(t - grow, 0), std::min(r + grow, s.sizlBitmap.cx),
                     std::min(b + grow, s.sizlBitmap.cy));
}

// A cosmetic style comes in style units, as long as the surface's device
// makes them.
StrokeStyle StyleOf(const EngineSurface& surface, XFORMOBJ* pxo, const LINEATTRS* la) {
  StrokeStyle style;
  // Without line attributes the default StrokeStyle is used as it is.
  if (la == nullptr) return style;
  const StyleStep step = StyleStepOf(surface.hdev);
  // Pixels per style unit along x: with den 3 and x 1, a dash of 4 units is 12 pixels long.
  const double unitPixels = static_cast<double>(step.den) / static_cast<double>(step.x);
  double scale = 1;
  if (pxo) {
    XFORML m;
    XFORMOBJ_iGetXform(pxo, &m);
    // The length of the transformed x unit vector, so a rotation leaves widths unchanged. With
    // eM11 3 and eM12 4 the scale is 5.
    scale = std::hypot(m.eM11, m.eM12);
  }
  style.cosmetic = (la->fl & LA_GEOMETRIC) == 0;
  // A geometric width is in world units and is scaled; the floor of one pixel keeps thin lines
  // visible. Cosmetic lines are one pixel whatever the transform.
  style.width = style.cosmetic ? 1 : std::max(la->elWidth.e * scale, 1.0);
  // Round caps, and round joins below, are the value 0 in the PS_ constants, so they are the
  // fallback.
  style.endCap = la->iEndCap == ENDCAP_SQUARE ? PS_ENDCAP_SQUARE : la->iEndCap == ENDCAP_BUTT ? PS_ENDCAP_FLAT : 0;
  style.join = la->iJoin == JOIN_BEVEL ? PS_JOIN_BEVEL : la->iJoin == JOIN_MITER ? PS_JOIN_MITER : 0;
  style.miterLimit = la->eMiterLimit;
  // Style entries are a union: cosmetic lengths are read as integers in style units, geometric
  // ones as floats in world units. A null array leaves the line solid.
  for (ULONG i = 0; la->pstyle && i < la->cstyle; ++i)
    style.dashes.push_back(style.cosmetic ? la->pstyle[i].l * unitPixels : la->pstyle[i].e * scale);
  return style;
}

}  // namespace
}  // namespace platform::ddi

using namespace platform::ddi;

BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL*, BRUSHOBJ* pbo, POINTL*, ROP4 rop4) {
  // Mask blits are refused before anything is drawn.
  if (psoMask != nullptr) return platform::Fail(ERROR_NOT_SUPPORTED);
  if (!Usable(psoTrg) || prclTrg == nullptr) return FALSE;
  EngineSurface& target = *SurfaceOf(psoTrg);
  // With no mask there is no background half to choose, so the low byte, the foreground ROP3, is
  // the whole operation: 0xCCCC gives 0xCC, a plain source copy.
  const BYTE rop = static_cast<BYTE>(rop4 & 0xFF);
  // A source is required and read only when the ROP depends on it, so a pattern fill such as 0xF0
  // may pass null for both source arguments.
  const bool usesSource = platform::Rop3UsesSource(rop);
  if (usesSource && (psoSrc == nullptr || pptlSrc == nullptr || !SurfaceOf(psoSrc)->IsBitmap()))
    return platform::Fail(ERROR_INVALID_PARAMETER);
  const ULONG pattern = PixelOf(target, BrushColour(pbo));
  const EngineSurface* source = usesSource ? SurfaceOf(psoSrc) : nullptr;
  for (const RECTL& r : Visible(target, pco, *prclTrg))
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x) {
        ULONG s = 0;
        if (source) {
          // The source point matches the corner of the unclipped target rectangle, so clipping
          // doesn't shift the image. With left 100 and source x 5, target x 103 reads source x 8.
          const LONG sx = pptlSrc->x + (x - prclTrg->left), sy = pptlSrc->y + (y - prclTrg->top);
          // Target pixels whose source lies outside the source bitmap keep their value.
          if (sx < 0 || sy < 0 || sx >= source->sizlBitmap.cx || sy >= source->sizlBitmap.cy) continue;
          // Translation comes first, since its result is a colour that PixelOf can then turn into
          // the target's format.
          s = PixelOf(target, XLATEOBJ_iXlate(pxlo, source->Get(sx, sy)));
        }
        target.Put(x, y, platform::ApplyRop3(rop, pattern, s, target.Get(x, y)));
      }
  return TRUE;
}

BOOL EngCopyBits(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst, POINTL* pptlSrc) {
  // Both halves of the ROP4 are the source copy, which uses no pattern, so no brush is needed.
  // EngBitBlt does the argument checks.
  return EngBitBlt(psoDst, psoSrc, nullptr, pco, pxlo, prclDst, pptlSrc, nullptr, nullptr, nullptr, 0xCCCC);
}

BOOL EngStretchBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT*,
                   POINTL*, RECTL* prclDst, RECTL* prclSrc, POINTL*, ULONG) {
  if (!Usable(psoDst) || !Usable(psoSrc) || prclDst == nullptr || prclSrc == nullptr) return FALSE;
  if (psoMask) return platform::Fail(ERROR_NOT_SUPPORTED);
  EngineSurface& target = *SurfaceOf(psoDst);
  const EngineSurface& source = *SurfaceOf(psoSrc);
  const RECTL d = *prclDst, s = *prclSrc;
  const LONG dw = d.right - d.left, dh = d.bottom - d.top;
  // An empty target succeeds with nothing drawn, which also keeps the divisions below from
  // dividing by zero.
  if (dw == 0 || dh == 0) return TRUE;
  // Visible needs ordered edges, so the box is normalised, while d keeps its own order to carry
  // the mirroring.
  const RECTL box{std::min(d.left, d.right), std::min(d.top, d.bottom), std::max(d.left, d.right),
                  std::max(d.top, d.bottom)};
  // Each target pixel takes the source pixel under its centre; inverted
  // rectangles mirror.
  for (const RECTL& r : Visible(target, pco, box))
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x) {
        // Stretching 0..2 onto 0..4, target x 1 gives 0.375 and source 0, x 2 gives 0.625 and
        // source 1. With the target as 4..0, x 0 gives 0.875 and source 1, the mirror image.
        const double fx = (x + 0.5 - d.left) / dw, fy = (y + 0.5 - d.top) / dh;
        // Rounding down rather than towards zero turns -0.5 into -1, which the range check
        // rejects, instead of repeating column 0.
        const LONG sx = static_cast<LONG>(std::floor(s.left + fx * (s.right - s.left)));
        const LONG sy = static_cast<LONG>(std::floor(s.top + fy * (s.bottom - s.top)));
        if (sx < 0 || sy < 0 || sx >= source.sizlBitmap.cx || sy >= source.sizlBitmap.cy) continue;
        target.Put(x, y, PixelOf(target, XLATEOBJ_iXlate(pxlo, source.Get(sx, sy))));
      }
  return TRUE;
}

BOOL EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL*, MIX mix, FLONG flOptions) {
  if (!Usable(pso) || ppo == nullptr) return FALSE;
  EngineSurface& target = *SurfaceOf(pso);
  const platform::PathData path = PathOf(ppo)->ToPathData();
  platform::Mask mask;
  // A path with no part to draw on the bitmap is a success, not an error.
  if (!ResetMask(target, path, 0, &mask)) return TRUE;
  platform::FillCoverage(path, (flOptions & FP_WINDINGMODE) ? WINDING : ALTERNATE, &mask);
  // The low byte of the mix is the foreground ROP2; the background mix isn't used.
  PaintMask(target, pco, mask, BrushColour(pbo), static_cast<int>(mix & 0xFF));
  return TRUE;
}

BOOL EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL*,
                   LINEATTRS* plineattrs, MIX mix) {
  if (!Usable(pso) || ppo == nullptr) return FALSE;
  EngineSurface& target = *SurfaceOf(pso);
  const platform::PathData path = PathOf(ppo)->ToPathData();
  // The style must be known before the mask is sized, because its reach decides how far the stroke
  // may extend past the path.
  const platform::StrokeStyle style = StyleOf(target, pxo, plineattrs);
  platform::Mask mask;
  if (!ResetMask(target, path, style.Reach(), &mask)) return TRUE;
  platform::StrokeCoverage(path, style, &mask);
  PaintMask(target, pco, mask, BrushColour(pbo), static_cast<int>(mix & 0xFF));
  return TRUE;
}

BOOL EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                          FLONG flOptions) {
  // The fill goes first so that the stroke lies over it, and a failed fill skips the stroke. The
  // one mix serves both.
  return EngFillPath(pso, ppo, pco, pboFill, pptlBrushOrg, mixFill, flOptions) &&
         EngStrokePath(pso, ppo, pco, pxo, pboStroke, pptlBrushOrg, plineattrs, mixFill);
}

BOOL EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL*, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                BRUSHOBJ* pboOpaque, POINTL*, MIX) {
  if (!Usable(pso) || pstro == nullptr || pfo == nullptr) return FALSE;
  EngineSurface& target = *SurfaceOf(pso);
  // The background is painted before the glyphs, or it would cover them.
  if (prclOpaque) {
    const ULONG back = PixelOf(target, BrushColour(pboOpaque));
    for (const RECTL& r : Visible(target, pco, *prclOpaque))
      for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x) target.Put(x, y, back);
  }
  const EngineFont& font = *FontOf(pfo);
  const ULONG fore = PixelOf(target, BrushColour(pboFore));
  // Starts the enumeration afresh, so glyphs enumerated earlier are drawn too.
  STROBJ_vEnumStart(pstro);
  ULONG count = 0;
  GLYPHPOS* glyphs = nullptr;
  bool more = true;
  platform::FontFace::GlyphImage image;
  while (more) {
    // FALSE marks the last batch, which may still hold glyphs, so the loop draws it before testing
    // for more.
    more = STROBJ_bEnum(pstro, &count, &glyphs) != FALSE;
    for (ULONG i = 0; i < count; ++i) {
      const WORD glyph = static_cast<WORD>(glyphs[i].hg);
      // A glyph that can't be rendered is skipped and the rest of the text is still drawn.
      if (!font.Face().RenderGlyph(glyph, font.EmPixels(), font.XScale(), font.Angle(), false, &image)) continue;
      // image.top counts upwards from the baseline while y grows downwards: a baseline at 100 and
      // a top of 12 put the first row at 88.
      const LONG left = glyphs[i].ptl.x + image.left, top = glyphs[i].ptl.y - image.top;
      const RECTL box{left, top, left + image.width, top + image.height};
      // Coverage is indexed from the unclipped box, so a partly clipped glyph keeps its shape.
      // Half coverage (128) or more paints the full colour, giving hard edges.
      for (const RECTL& r : Visible(target, pco, box))
        for (LONG y = r.top; y < r.bottom; ++y)
          for (LONG x = r.left; x < r.right; ++x)
            if (image.coverage[static_cast<size_t>(y - top) * image.width + (x - left)] >= 128) target.Put(x, y, fore);
    }
  }
  return TRUE;
}

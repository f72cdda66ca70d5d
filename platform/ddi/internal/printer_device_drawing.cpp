// The drawing calls of a printer DC as the driver's hooks: paths, area
// fills, block transfers and text, with the engine objects each needs.
#include <algorithm>
#include <cmath>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/ddi/internal/engine_clip.h"
#include "platform/ddi/internal/engine_path.h"
#include "platform/ddi/internal/engine_string.h"
#include "platform/ddi/internal/engine_surface.h"
#include "platform/ddi/internal/printer_device.h"
#include "platform/gdi/bitmaps/blit_engine.h"
#include "platform/gdi/dc/device_context.h"
#include "platform/gdi/drawing/raster.h"
#include "platform/gdi/regions.h"
#include "platform/gdi/text/font_object.h"

namespace platform::ddi {

namespace {

// Brush realizations kept per device before they are let go.
constexpr size_t kMaxKeptBrushes = 256;

// The line attributes of the DC's pen with the storage of its style.
struct PenAttributes {
  // After MakePenAttributes `attrs.pstyle` points into `style`, so the two must live together
  // until the driver's call returns.
  LINEATTRS attrs{};
  std::vector<FLOAT_LONG> style;
  // The identity, until MakePenAttributes puts the DC's own transform in.
  EngineXform xform{XFORML{1, 0, 0, 1, 0, 0}};
};

// Anything but bevel and miter is a round join.
ULONG JoinOf(DWORD style) {
  switch (style & PS_JOIN_MASK) {
    case PS_JOIN_BEVEL:
      return JOIN_BEVEL;
    case PS_JOIN_MITER:
      return JOIN_MITER;
    default:
      return JOIN_ROUND;
  }
}

// Windows names the flat cap PS_ENDCAP_FLAT and the driver interface ENDCAP_BUTT; anything else
// than square or flat is round.
ULONG CapOf(DWORD style) {
  switch (style & PS_ENDCAP_MASK) {
    case PS_ENDCAP_SQUARE:
      return ENDCAP_SQUARE;
    case PS_ENDCAP_FLAT:
      return ENDCAP_BUTT;
    default:
      return ENDCAP_ROUND;
  }
}

// Describes the pen in one of two unit systems. A cosmetic pen uses the integer members (`.l`), a
// geometric one the floating-point members (`.e`) in world units, to be scaled by the transform
// stored here. LA_GEOMETRIC tells the driver which member to read, so flag and members must change
// together.
void MakePenAttributes(const DeviceContext& dc, PenAttributes* out) {
  const PenObject& pen = *dc.state.pen;
  const StrokeStyle stroke = NominalStrokeStyleOf(dc);
  const Matrix m = DeviceMatrix(dc.state.mapping);
  out->xform.matrix = XFORML{static_cast<FLOATL>(m.m11), static_cast<FLOATL>(m.m12), static_cast<FLOATL>(m.m21),
                             static_cast<FLOATL>(m.m22), static_cast<FLOATL>(m.dx),  static_cast<FLOATL>(m.dy)};
  LINEATTRS& a = out->attrs;
  a.eMiterLimit = dc.state.miterLimit;
  if (stroke.cosmetic) {
    // A cosmetic line is one unit wide, whatever the transform.
    a.elWidth.l = 1;
    // An alternating line is fully described by its flag, so it leaves before a style array is
    // attached.
    if (pen.Kind() == PS_ALTERNATE) {
      a.fl |= LA_ALTERNATE;
      return;
    }
    // A cosmetic style goes in style units: the driver's own style step
    // says how long one is on its device.
    if (pen.Kind() == PS_USERSTYLE)
      for (DWORD d : pen.userStyle) out->style.push_back(FLOAT_LONG{.l = static_cast<LONG>(d)});
    else
      for (double d : CosmeticStyleUnits(pen.Kind())) out->style.push_back(FLOAT_LONG{.l = static_cast<LONG>(d)});
  } else {
    // Geometric widths and styles are in world units.
    const double scale = std::hypot(m.m11, m.m12) > 0 ? std::hypot(m.m11, m.m12) : 1;
    // Join and cap are set for geometric pens only; a cosmetic pen leaves both fields at their
    // zero defaults.
    a.fl = LA_GEOMETRIC;
    a.iJoin = JoinOf(pen.style);
    a.iEndCap = CapOf(pen.style);
    // The width stays unscaled because the driver gets the transform as well; scaling here would
    // apply it twice.
    a.elWidth.e = static_cast<FLOATL>(pen.width);
    // The user's own lengths are passed as given, while the predefined dashes are divided by the
    // transform's scale. With m11 = 2 and m12 = 0 the scale is 2, so a dash of 12 is passed as 6.
    if (pen.Kind() == PS_USERSTYLE)
      for (DWORD d : pen.userStyle) out->style.push_back(FLOAT_LONG{.e = static_cast<FLOATL>(d)});
    else
      for (double d : stroke.dashes) out->style.push_back(FLOAT_LONG{.e = static_cast<FLOATL>(d / scale)});
  }
  // The pointer is taken once the vector is complete, since adding to it may move its storage. An
  // empty style leaves the line solid.
  if (!out->style.empty()) {
    a.fl |= LA_STYLED;
    a.cstyle = static_cast<ULONG>(out->style.size());
    a.pstyle = out->style.data();
  }
}

// Turns the path's fixed-point bounds, in sixteenths of a pixel, into whole pixels that surely
// contain it. Adding 15 rounds the far edges up: 33 (just over 2) gives 2 as a left edge and 3 as
// a right one. A reach of 1.5 then grows them by 2 + 1, to -1 and 6.
RECTL BoundsOf(const EnginePath& path, double reach) {
  const RECTFX b = path.Bounds();
  const LONG grow = static_cast<LONG>(std::ceil(reach)) + 1;
  return RECTL{FXTOL(b.xLeft) - grow, FXTOL(b.yTop) - grow, FXTOL(b.xRight + 15) + grow, FXTOL(b.yBottom + 15) + grow};
}

// Only exactly TRUE counts. Some hooks may answer DDI_ERROR, which is nonzero and would pass a
// plain truth test.
bool Succeeded(BOOL result) { return result == TRUE; }

BOOL NotSupported() { return Fail(ERROR_NOT_SUPPORTED); }

// An engine bitmap over a GDI source's pixels, deleted with the scope.
struct SourceBitmap {
  // Covers pixels that belong to the GDI source, which must therefore outlive this object.
  EngineSurface* surface = nullptr;
  std::unique_ptr<EngineXlate> xlate;
  ~SourceBitmap() {
    if (surface) ForgetSurface(surface->hsurf);
  }
};

// An uncompressed DIB over its own bits, in its own depth; false for
// others (RLE), which go as their decoded pixels.
bool MakePackedSource(const DibFormat& format, const void* bits, SourceBitmap* out) {
  // Indexed by bits per pixel, 0 to 32; a zero entry marks a depth without an engine format.
  static const ULONG kFormats[33] = {0, BMF_1BPP, 0,         0, BMF_4BPP, 0,         0, 0, BMF_8BPP, 0, 0,
                                     0, 0,        0,         0, 0,        BMF_16BPP, 0, 0, 0,        0, 0,
                                     0, 0,        BMF_24BPP, 0, 0,        0,         0, 0, 0,        0, BMF_32BPP};
  if (format.compression != BI_RGB && format.compression != BI_BITFIELDS) return false;
  // The range is tested before the table is indexed, so an odd depth is declined and not read out
  // of bounds.
  if (format.bitsPerPixel <= 0 || format.bitsPerPixel > 32 || kFormats[format.bitsPerPixel] == 0) return false;
  out->surface = CreateBitmapSurface(SIZEL{format.width, format.height}, kFormats[format.bitsPerPixel], format.topDown,
                                     const_cast<void*>(bits), static_cast<LONG>(format.stride));
  if (out->surface == nullptr) return false;
  // Up to 8 bits a pixel is an index, so the colour table is converted to device colours once,
  // here, and each pixel is then a lookup.
  if (format.bitsPerPixel <= 8) {
    std::vector<ULONG> table;
    for (DWORD pixel : format.colours) table.push_back(ColorOfPixel(pixel));
    out->xlate = std::make_unique<EngineXlate>(EngineXlate::Table(std::move(table)));
  } else if (format.compression == BI_BITFIELDS || format.bitsPerPixel == 16) {
    // A 16-bit BI_RGB bitmap carries no masks and is 5-5-5 by definition: red 0x7C00, green
    // 0x03E0, blue 0x001F.
    const bool fields = format.compression == BI_BITFIELDS;
    out->xlate = std::make_unique<EngineXlate>(EngineXlate::BitFields(
        fields ? format.masks[0] : 0x7C00, fields ? format.masks[1] : 0x03E0, fields ? format.masks[2] : 0x001F));
  } else {
    // What remains is 24 or 32 bits without masks, where DIBs keep blue in the low byte.
    out->xlate = std::make_unique<EngineXlate>(EngineXlate::Direct(PAL_BGR));
  }
  return true;
}

// Picks the first form of the source that works. The packed DIB comes first as it keeps the
// source's own depth; when it is declined, `out` still has no surface and the decoded forms are
// tried. False means that no form gave a surface.
bool MakeSource(const DeviceContext& dc, const BlitSource& source, SourceBitmap* out) {
  if (source.packedFormat && source.packedBits && MakePackedSource(*source.packedFormat, source.packedBits, out))
    return true;
  if (source.surface) {
    const Surface& s = *source.surface;
    // A one-bit surface has no colours of its own: 0 bits take the DC's text colour and 1 bits its
    // background colour. Other surfaces are described as 32-bit.
    const bool mono = s.BitsPerPixel() == 1;
    out->surface = CreateBitmapSurface(SIZEL{s.Width(), s.Height()}, mono ? BMF_1BPP : BMF_32BPP, !s.BottomUp(),
                                       const_cast<BYTE*>(s.Bits()), static_cast<LONG>(s.Stride()));
    out->xlate = std::make_unique<EngineXlate>(mono ? EngineXlate::Table({dc.state.textColor, dc.state.bkColor})
                                                    : EngineXlate::Direct(PAL_BGR));
  } else if (source.dib) {
    const DibPixels& d = *source.dib;
    // Decoded pixels are one DWORD each without padding, top row first, so a row is width * 4
    // bytes.
    out->surface = CreateBitmapSurface(SIZEL{d.width, d.height}, BMF_32BPP, true, const_cast<DWORD*>(d.pixels.data()),
                                       d.width * 4);
    out->xlate = std::make_unique<EngineXlate>(EngineXlate::Direct(PAL_BGR));
  } else if (source.monoDib) {
    // Unlike a one-bit surface, a monochrome DIB brings its own two colours and ignores the DC's.
    const MonoDibRows& m = *source.monoDib;
    out->surface = CreateBitmapSurface(SIZEL{m.width, m.height}, BMF_1BPP, m.topDown, const_cast<BYTE*>(m.bits),
                                       static_cast<LONG>(m.stride));
    out->xlate =
        std::make_unique<EngineXlate>(EngineXlate::Table({ColorOfPixel(m.colours[0]), ColorOfPixel(m.colours[1])}));
  }
  return out->surface != nullptr;
}

}  // namespace

// Answers the kept realization if the brush still paints the same, and otherwise builds one and
// stores it under the brush's address. Null means nothing to paint with: no brush, a null brush,
// or one that could not be built.
EngineBrush* PrinterDevice::BrushFor(const DeviceContext& dc, const BrushObject* gdiBrush) {
  if (gdiBrush == nullptr || gdiBrush->style.lbStyle == BS_NULL) return nullptr;
  // The stock DC brush is one object for all DCs, and its colour lives in the DC's state, not in
  // the brush.
  const bool dcBrush = gdiBrush == StockObjectTable().objects[DC_BRUSH].get();
  const COLORREF colour = dcBrush ? dc.state.dcBrushColor : gdiBrush->style.lbColor;
  // All three colours take part in the match, because hatches and monochrome patterns also use the
  // DC's text or background colour. A solid brush is therefore rebuilt too when only the text
  // colour changes.
  const COLORREF colours[3] = {colour, dc.state.textColor, dc.state.bkColor};
  auto found = brushes_.find(gdiBrush);
  if (found != brushes_.end()) {
    const BrushEntry& entry = found->second;
    // The pattern is compared by its pixels, not by address. A mismatch falls through, and the new
    // realization replaces the old one under the same key.
    if (entry.style == gdiBrush->style.lbStyle && entry.hatch == gdiBrush->style.lbHatch &&
        std::equal(colours, colours + 3, entry.colours) && entry.pattern == gdiBrush->pattern.pixels)
      return entry.brush.get();
  }
  std::unique_ptr<EngineBrush> brush;
  switch (gdiBrush->style.lbStyle) {
    case BS_SOLID:
      brush = EngineBrush::Solid(colour);
      break;
    case BS_HATCHED:
      brush = EngineBrush::Hatch(static_cast<ULONG>(gdiBrush->style.lbHatch), colour, dc.state.bkColor);
      break;
    // All other styles are treated as patterns; a monochrome one is coloured by the DC, a coloured
    // one keeps its pixels.
    default: {
      const BrushPattern& p = gdiBrush->pattern;
      brush = p.mono ? EngineBrush::MonoPattern(p.width, p.height, p.pixels, dc.state.textColor, dc.state.bkColor)
                     : EngineBrush::Pattern(p.width, p.height, p.pixels);
    }
  }
  if (!brush) return nullptr;
  brush->SetRealizer(driver_->Get<PFN_DrvRealizeBrush>(INDEX_DrvRealizeBrush), surface_);
  if (brushes_.size() >= kMaxKeptBrushes) brushes_.clear();
  BrushEntry& entry = brushes_[gdiBrush];
  entry.style = gdiBrush->style.lbStyle;
  entry.hatch = gdiBrush->style.lbHatch;
  std::copy(colours, colours + 3, entry.colours);
  entry.pattern = gdiBrush->pattern.pixels;
  entry.brush = std::move(brush);
  return entry.brush.get();
}

// Tries the driver's combined hook when there is both a fill and a stroke, and otherwise fills
// first and strokes on top. Each separate step goes to the driver's hook, else to the engine if
// the surface is a bitmap, else fails as unsupported.
BOOL PrinterDevice::DrawPath(const DeviceContext& dc, const PathData& path, bool fill, bool stroke) {
  // Releases the brushes made for the previous call; the ones added below live until the next
  // drawing call.
  scratchBrushes_.clear();
  const PenObject* pen = dc.state.pen.get();
  // A null pen counts as no stroke, so such a path may end up in HandOverUnpainted.
  const bool strokes = stroke && pen && pen->Kind() != PS_NULL;
  EngineBrush* fillBrush = fill ? BrushFor(dc, dc.state.brush.get()) : nullptr;
  if (path.Size() == 0) return TRUE;
  if (!strokes && !fillBrush) return HandOverUnpainted(dc, path);
  EnginePath enginePath = EnginePath::FromPathData(path);
  // The pen paints outside the path's own outline. Without its reach the drawing bounds given to
  // the clip would be too small for wide lines and miters.
  const double reach = strokes ? StrokeStyleOf(dc).Reach() : 0;
  auto clip = ClipFor(dc, BoundsOf(enginePath, reach));
  // Nothing visible is success, and the driver is not called.
  if (clip->Empty()) return TRUE;
  POINTL origin{dc.state.brushOrigin.x, dc.state.brushOrigin.y};
  // A MIX holds the foreground operation in its low byte and the background's in the next. The DC
  // has one for both, so R2_COPYPEN (13) becomes 0x0D0D.
  const MIX mix = static_cast<MIX>(dc.state.rop2 | (dc.state.rop2 << 8));
  const FLONG options = dc.state.polyFillMode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE;
  PenAttributes attributes;
  EngineBrush* penBrush = nullptr;
  if (strokes) {
    MakePenAttributes(dc, &attributes);
    // A pen with a brush uses the kept realizations; a plain coloured pen gets a solid brush for
    // this call only.
    if (pen->brushObject) {
      penBrush = BrushFor(dc, pen->brushObject.get());
    } else {
      const bool dcPen = pen == StockObjectTable().objects[DC_PEN].get();
      scratchBrushes_.push_back(EngineBrush::Solid(dcPen ? dc.state.dcPenColor : pen->colour));
      penBrush = scratchBrushes_.back().get();
    }
  }
  SetLastError(ERROR_SUCCESS);
  BOOL result = TRUE;
  if (strokes && fillBrush && Hooked(HOOK_STROKEANDFILLPATH, INDEX_DrvStrokeAndFillPath)) {
    // Puts the path's enumeration back at its start, since the hook reads the path by stepping
    // through it.
    enginePath.EnumStart();
    result = driver_->Get<PFN_DrvStrokeAndFillPath>(INDEX_DrvStrokeAndFillPath)(
        surface_, &enginePath, clip, &attributes.xform, penBrush, &attributes.attrs, fillBrush, &origin, mix, options);
  } else {
    if (fillBrush) {
      enginePath.EnumStart();
      result =
          Hooked(HOOK_FILLPATH, INDEX_DrvFillPath) ? driver_->Get<PFN_DrvFillPath>(INDEX_DrvFillPath)(
                                                         surface_, &enginePath, clip, fillBrush, &origin, mix, options)
          : SurfaceOf(surface_)->IsBitmap() ? EngFillPath(surface_, &enginePath, clip, fillBrush, &origin, mix, options)
                                            : NotSupported();
    }
    // A failed fill skips the stroke, so its error is the one reported.
    if (Succeeded(result) && strokes) {
      // The fill may have stepped through the whole path; without this restart the stroke would
      // find nothing left.
      enginePath.EnumStart();
      result = Hooked(HOOK_STROKEPATH, INDEX_DrvStrokePath)
                   ? driver_->Get<PFN_DrvStrokePath>(INDEX_DrvStrokePath)(
                         surface_, &enginePath, clip, &attributes.xform, penBrush, &origin, &attributes.attrs, mix)
               : SurfaceOf(surface_)->IsBitmap() ? EngStrokePath(surface_, &enginePath, clip, &attributes.xform,
                                                                 penBrush, &origin, &attributes.attrs, mix)
                                                 : NotSupported();
    }
  }
  if (Succeeded(result)) return TRUE;
  // A failure always leaves a reason: the driver's own if it set one, else a general one. That
  // works because the last error was cleared before the hooks.
  if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_GEN_FAILURE);
  return FALSE;
}

BOOL PrinterDevice::HandOverUnpainted(const DeviceContext& dc, const PathData& path) {
  // A path with neither pen nor brush paints nothing, but a driver that
  // draws paths may take the path itself (a path escape captures the paths
  // drawn while it is open), so it still gets it: through its stroke-and-fill
  // or fill hook, with no brush and a mix that leaves the page as it is.
  const bool strokeAndFill = Hooked(HOOK_STROKEANDFILLPATH, INDEX_DrvStrokeAndFillPath);
  // A driver without a path hook has nothing to receive, and nothing was to be painted, so this is
  // success.
  if (!strokeAndFill && !Hooked(HOOK_FILLPATH, INDEX_DrvFillPath)) return TRUE;
  EnginePath enginePath = EnginePath::FromPathData(path);
  auto clip = ClipFor(dc, BoundsOf(enginePath, 0));
  if (clip->Empty()) return TRUE;
  POINTL origin{dc.state.brushOrigin.x, dc.state.brushOrigin.y};
  constexpr MIX kLeaveAlone = R2_NOP | (R2_NOP << 8);
  const FLONG options = dc.state.polyFillMode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE;
  PenAttributes attributes;
  // The other line attributes stay zero, which describes a solid cosmetic line; only its width
  // needs a value.
  attributes.attrs.elWidth.l = 1;
  SetLastError(ERROR_SUCCESS);
  enginePath.EnumStart();
  const BOOL result = strokeAndFill ? driver_->Get<PFN_DrvStrokeAndFillPath>(INDEX_DrvStrokeAndFillPath)(
                                          surface_, &enginePath, clip, &attributes.xform, nullptr, &attributes.attrs,
                                          nullptr, &origin, kLeaveAlone, options)
                                    : driver_->Get<PFN_DrvFillPath>(INDEX_DrvFillPath)(
                                          surface_, &enginePath, clip, nullptr, &origin, kLeaveAlone, options);
  if (Succeeded(result)) return TRUE;
  if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_GEN_FAILURE);
  return FALSE;
}

// The driver gets the area's bounding box as the target and its true shape through the clip. An
// L-shaped area thus arrives as one rectangle clipped to several.
BOOL PrinterDevice::FillArea(const DeviceContext& dc, const pixman_region32_t& area, const BrushObject* brush,
                             BYTE rop3) {
  scratchBrushes_.clear();
  const pixman_box32_t* e = pixman_region32_extents(const_cast<pixman_region32_t*>(&area));
  RECTL target{e->x1, e->y1, e->x2, e->y2};
  if (target.right <= target.left || target.bottom <= target.top) return TRUE;
  return FillClipped(dc, target, ClipFor(dc, target, &area), brush, rop3);
}

// The shared end of FillArea and of a Blit without a source. The shape is already in `clip`, so
// this only settles the brush and the operation.
BOOL PrinterDevice::FillClipped(const DeviceContext& dc, RECTL target, EngineClip* clip, const BrushObject* brush,
                                BYTE rop3) {
  if (clip->Empty()) return TRUE;
  // In a ROP3 the high four bits are the results with the pattern set and the low four those with
  // it clear; if they are equal the pattern does not matter. 0xF0 (PATCOPY) has F against 0 and
  // needs a brush, 0x55 (DSTINVERT) has 5 twice and does not.
  const bool usesPattern = ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F);
  // A caller without a brush of its own gets the DC's.
  EngineBrush* engineBrush = usesPattern ? BrushFor(dc, brush ? brush : dc.state.brush.get()) : nullptr;
  // No brush for an operation that needs one paints nothing, as on a surface.
  if (usesPattern && engineBrush == nullptr) return TRUE;
  POINTL origin{dc.state.brushOrigin.x, dc.state.brushOrigin.y};
  // A ROP4 has one ROP3 for where a mask is set and one for where it is clear. There is no mask,
  // so both are the same: 0xF0 becomes 0xF0F0.
  const ROP4 rop4 = static_cast<ROP4>(rop3 | (rop3 << 8));
  SetLastError(ERROR_SUCCESS);
  const BOOL result =
      Hooked(HOOK_BITBLT, INDEX_DrvBitBlt)
          ? driver_->Get<PFN_DrvBitBlt>(INDEX_DrvBitBlt)(surface_, nullptr, nullptr, clip, nullptr, &target, nullptr,
                                                         nullptr, engineBrush, &origin, rop4)
      : SurfaceOf(surface_)->IsBitmap()
          ? EngBitBlt(surface_, nullptr, nullptr, clip, nullptr, &target, nullptr, nullptr, engineBrush, &origin, rop4)
          : NotSupported();
  if (Succeeded(result)) return TRUE;
  if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_GEN_FAILURE);
  return FALSE;
}

// Sorts a transfer into one of three: a fill without a source, a copy at the same size, or a
// stretch. Mirrored transfers count as stretches, even at the same size.
BOOL PrinterDevice::Blit(const BlitRequest& r) {
  const DeviceContext& dc = *r.dest;
  LONG x = r.x, y = r.y, w = r.width, h = r.height;
  if (w == 0 || h == 0) return TRUE;
  // The hooks take a mask with one operation; two operations chosen by a
  // mask have no hook here.
  if (r.mask) return NotSupported();
  if (r.source == nullptr) {
    // A fill of one rectangle, which clips it as an area of that one box.
    RECTL target{std::min(x, x + w), std::min(y, y + h), std::max(x, x + w), std::max(y, y + h)};
    scratchBrushes_.clear();
    // Width and height may be negative here: x = 100 with w = -20 was ordered to 80..100 above, as
    // FillClipped expects.
    return FillClipped(dc, target, ClipFor(dc, target, nullptr, true), r.brush, r.rop);
  }
  scratchBrushes_.clear();
  // Declared before the hooks run so that the engine bitmap lasts through them; its destructor
  // deletes it on each way out.
  SourceBitmap source;
  if (!MakeSource(dc, *r.source, &source)) return FALSE;
  // The target well ordered; a mirrored transfer keeps its order in the
  // stretched call, which allows inverted rectangles.
  RECTL target{std::min(x, x + w), std::min(y, y + h), std::max(x, x + w), std::max(y, y + h)};
  auto clip = ClipFor(dc, target);
  if (clip->Empty()) return TRUE;
  const bool usesPattern = ((r.rop >> 4) & 0x0F) != (r.rop & 0x0F);
  EngineBrush* brush = usesPattern ? BrushFor(dc, r.brush ? r.brush : dc.state.brush.get()) : nullptr;
  POINTL origin{dc.state.brushOrigin.x, dc.state.brushOrigin.y};
  // Equal sizes are not enough: when both widths are -20 the image is mirrored, and only the
  // stretching call can express that.
  const bool sameSize = w == r.widthSource && h == r.heightSource && w > 0 && h > 0;
  SetLastError(ERROR_SUCCESS);
  BOOL result = FALSE;
  if (sameSize) {
    POINTL from{r.xSource, r.ySource};
    // DrvCopyBits takes no operation and can only copy, so it is used for 0xCC (SRCCOPY) alone.
    // Other operations, or a driver without that hook, go to the BitBlt hook.
    if (r.rop == 0xCC && Hooked(HOOK_COPYBITS, INDEX_DrvCopyBits))
      result = driver_->Get<PFN_DrvCopyBits>(INDEX_DrvCopyBits)(surface_, source.surface, clip, source.xlate.get(),
                                                                &target, &from);
    else if (Hooked(HOOK_BITBLT, INDEX_DrvBitBlt))
      result = driver_->Get<PFN_DrvBitBlt>(INDEX_DrvBitBlt)(surface_, source.surface, nullptr, clip, source.xlate.get(),
                                                            &target, &from, nullptr, brush, &origin,
                                                            static_cast<ROP4>(r.rop | (r.rop << 8)));
    else if (SurfaceOf(surface_)->IsBitmap())
      result = EngBitBlt(surface_, source.surface, nullptr, clip, source.xlate.get(), &target, &from, nullptr, brush,
                         &origin, static_cast<ROP4>(r.rop | (r.rop << 8)));
    else
      result = NotSupported();
  } else {
    // Deliberately not ordered: x = 100 with w = -20 gives left 100 and right 80, and that
    // inversion is what tells the driver to mirror. `target` is the ordered form, used for the
    // clip.
    RECTL to{x, y, x + w, y + h};
    RECTL from{r.xSource, r.ySource, r.xSource + r.widthSource, r.ySource + r.heightSource};
    POINTL halftone{0, 0};
    if (r.rop != 0xCC)
      result = NotSupported();  // stretching with another operation has no hook here
    else if (Hooked(HOOK_STRETCHBLT, INDEX_DrvStretchBlt))
      result = driver_->Get<PFN_DrvStretchBlt>(INDEX_DrvStretchBlt)(surface_, source.surface, nullptr, clip,
                                                                    source.xlate.get(), nullptr, &halftone, &to, &from,
                                                                    nullptr, static_cast<ULONG>(dc.state.stretchMode));
    else if (SurfaceOf(surface_)->IsBitmap())
      result = EngStretchBlt(surface_, source.surface, nullptr, clip, source.xlate.get(), nullptr, &halftone, &to,
                             &from, nullptr, static_cast<ULONG>(dc.state.stretchMode));
    else
      result = NotSupported();
  }
  if (Succeeded(result)) return TRUE;
  if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_GEN_FAILURE);
  return FALSE;
}

// Collects the driver's objects for one run of text: font, string with glyph positions, clip and
// two solid brushes. Hook, engine or failure are then chosen as for the other calls.
BOOL PrinterDevice::Text(const DeviceContext& dc, const TextCall& call) {
  scratchBrushes_.clear();
  // A call without glyphs still goes on if it has an opaque rectangle, since that alone paints
  // something.
  if (call.glyphs.empty() && call.opaque == nullptr) return TRUE;
  EngineFont* font = FontFor(dc, call);
  std::vector<GLYPHPOS> glyphs(call.glyphs.size());
  // `positions` is read with the glyphs' index and must be at least as long. The middle member
  // stays null, as no glyph image is attached here.
  for (size_t i = 0; i < glyphs.size(); ++i) glyphs[i] = GLYPHPOS{call.glyphs[i], nullptr, call.positions[i]};
  const LOGFONTW& logFont = dc.state.font->LogFont();
  DWORD codePage = CodePageOfCharSet(logFont.lfCharSet);
  // CP_ACP only means "the system's current one", so it is replaced by the actual number before
  // the string gets it.
  if (codePage == CP_ACP) codePage = GetACP();
  // Text counts as horizontal only at angle 0.
  FLONG accel = (call.angle == 0 ? SO_HORIZONTAL : 0) | (call.defaultPlacement ? SO_FLAG_DEFAULT_PLACEMENT : 0);
  EngineString string(call.text, call.glyphIndexes, std::move(glyphs), call.background, codePage, accel);
  RECTL drawing = call.background;
  RECTL opaque{};
  // The opaque rectangle may reach beyond the text or leave part of it out, so the drawing bounds
  // cover both. A background of 10..50 and an opaque rectangle of 0..40 give 0..50.
  if (call.opaque) {
    opaque = *call.opaque;
    drawing.left = std::min(drawing.left, opaque.left), drawing.top = std::min(drawing.top, opaque.top);
    drawing.right = std::max(drawing.right, opaque.right), drawing.bottom = std::max(drawing.bottom, opaque.bottom);
  }
  auto clip = ClipFor(dc, drawing);
  if (clip->Empty()) return TRUE;
  scratchBrushes_.push_back(EngineBrush::Solid(dc.state.textColor));
  // The second brush added below may move the vector's storage, but not the brush itself, which
  // the unique_ptr holds elsewhere, so this pointer stays good.
  EngineBrush* fore = scratchBrushes_.back().get();
  scratchBrushes_.push_back(EngineBrush::Solid(dc.state.bkColor));
  EngineBrush* back = scratchBrushes_.back().get();
  // Both brushes are solid, so the origin has no visible effect and the DC's is not needed.
  POINTL origin{0, 0};
  // Text is painted with plain copying for foreground and background; the DC's rop2 is not used
  // here.
  const MIX mix = (R2_COPYPEN << 8) | R2_COPYPEN;
  SetLastError(ERROR_SUCCESS);
  const BOOL result =
      Hooked(HOOK_TEXTOUT, INDEX_DrvTextOut)
          ? driver_->Get<PFN_DrvTextOut>(INDEX_DrvTextOut)(surface_, &string, font, clip, nullptr,
                                                           call.opaque ? &opaque : nullptr, fore, back, &origin, mix)
      : SurfaceOf(surface_)->IsBitmap() ? EngTextOut(surface_, &string, font, clip, nullptr,
                                                     call.opaque ? &opaque : nullptr, fore, back, &origin, mix)
                                        : NotSupported();
  if (Succeeded(result)) return TRUE;
  if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_GEN_FAILURE);
  return FALSE;
}

}  // namespace platform::ddi

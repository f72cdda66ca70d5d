// CVqRenderer: paths, shapes, rectangle fills, and the pen and brush of the
// drawing state.
#include <cstring>
#include <vector>

#include "formats/spool/ImageRecords.h"
#include "formats/spool/PathPoints.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text_out.h"
#include "reader/render/CVqRenderer.h"
#include "reader/render/RenderPatterns.h"
#include "reader/render/Rop3.h"
#include "support/base/ProductInfo.h"

// --- Paths ----------------------------------------------------------------------------

void CVqRenderer::BuildPath(const VqPath* path, BOOL useBracket, const BYTE* escapeInfo) {
  BuildSubpaths(FirstSubpath(path), useBracket, escapeInfo);
}

void CVqRenderer::BuildPathEx(const VqPathEx* path, BOOL useBracket, const BYTE* escapeInfo) {
  BuildSubpaths(FirstSubpath(path), useBracket, escapeInfo);
}

// The cursor hides whether the subpaths come from a VqPath or a VqPathEx, so both kinds of record
// share this code from here on.
void CVqRenderer::BuildSubpaths(VqSubpathCursor cursor, BOOL useBracket, const BYTE* escapeInfo) {
  if (escapeInfo) ExtEscape(targetDc_, kEscapeBeginPath, 0, nullptr, 0, nullptr);
  if (useBracket && !BeginPath(targetDc_)) return;
  // The start point outlives a single subpath, because a figure may run over several: a later
  // subpath that carries the close flag but not the begin flag must return to the point an earlier
  // one stored here.
  POINT figureStart{};
  VqSubpath subpath{};
  while (NextSubpath(&cursor, &subpath)) BuildSubpath(subpath, &figureStart);
  if (useBracket) EndPath(targetDc_);
  // StrokeAndFillPath works on a finished path, so it has to follow EndPath, and it has to come
  // before the END_PATH escape to fall within the escape frame.
  if (escapeInfo) {
    StrokeAndFillPath(targetDc_);
    ExtEscape(targetDc_, kEscapeEndPath, kEndPathInfoSize, reinterpret_cast<LPCSTR>(escapeInfo), 0, nullptr);
  }
}

// Maps one subpath in place and appends it to the DC's current figure. Example: a new closed
// polyline A, B, C becomes A, B, C, A; if nothing merges, MoveToEx takes A and PolylineTo draws
// the other three. It relies on the DC's current position, so subpaths must be built in file order
// with no other drawing between them.
void CVqRenderer::BuildSubpath(const VqSubpath& subpath, POINT* figureStart) {
  POINT* points = LoadPoints(subpath);
  // Without points only this subpath is left out; the caller goes on with the next.
  if (points == nullptr) return;
  int count = subpath.pointCount;
  // Mapping comes before closing and merging: figureStart is held in device units, and the merge
  // has to judge the points as they will be drawn.
  for (int i = 0; i < count; ++i) MapPoint(&points[i]);
  const bool newFigure = (subpath.flags & kSubpathBegin) != 0;
  const bool bezier = (subpath.flags & kSubpathBeziers) != 0;
  bool close = (subpath.flags & kSubpathCloseFigure) != 0;
  if (!bezier) {
    // The buffer has room for two more points.
    if (close && count > 0) points[count++] = newFigure ? points[0] : *figureStart;
    // The closing edge is now an ordinary point of the list, so it takes part in the merge.
    // Clearing the flag keeps the last line of the method from drawing it a second time.
    close = false;
    count = MergeCollinearPoints(points, count, points);
  }
  // Counts the points already used up below. A new figure's first point only sets the position,
  // while a continuing polyline is joined to it by a line. A continuing Bezier uses none:
  // PolyBezierTo starts at the current position and takes three points per curve, so a new figure
  // of 4 points and a continuation of 3 both leave 3, one curve.
  int first = 0;
  if (count > 0) {
    if (newFigure) {
      MoveToEx(targetDc_, points[0].x, points[0].y, nullptr);
      *figureStart = points[0];
      first = 1;
    } else if (!bezier) {
      LineTo(targetDc_, points[0].x, points[0].y);
      first = 1;
    }
  }
  const int rest = count - first;
  if (bezier && rest > 0) {
    PolyBezierTo(targetDc_, points + first, static_cast<DWORD>(rest));
  } else if (rest == 1) {
    LineTo(targetDc_, points[first].x, points[first].y);
  } else if (rest > 1) {
    PolylineTo(targetDc_, points + first, static_cast<DWORD>(rest));
  }
  // Only Beziers still have the flag here; their figure is closed by a straight line, since an
  // extra point would break the groups of three.
  if (close) LineTo(targetDc_, figureStart->x, figureStart->y);
}

int CVqRenderer::DrawPath(BYTE opcode, const VqPath* path) {
  if (!CVqPlayer::DrawPath(opcode, path)) return 0;
  DrawAnyPath(opcode, path, nullptr);
  return 1;
}

int CVqRenderer::DrawPathEx(BYTE opcode, const VqPathEx* path) {
  if (!CVqPlayer::DrawPathEx(opcode, path)) return 0;
  DrawAnyPath(opcode, nullptr, path);
  return 1;
}

// Exactly one of the two path pointers is non-null. An opcode that is neither a stroke nor a fill
// one means both, as the last branch below shows.
void CVqRenderer::DrawAnyPath(BYTE opcode, const VqPath* path, const VqPathEx* pathEx) {
  const bool stroke = opcode == OpStrokePath || opcode == OpStrokePathEx;
  const bool fill = opcode == OpFillPath || opcode == OpFillPathEx;
  const WORD subpaths = path ? path->subpathCount : pathEx->subpathCount;
  // A single stroked figure is drawn by the line calls themselves.
  const BOOL bracket = !(stroke && subpaths == 1);
  if (path) BuildPath(path, bracket, nullptr);
  if (pathEx) BuildPathEx(pathEx, bracket, nullptr);
  // Windows 9x draws on monochrome bitmaps with the text colours.
  const bool monoColours = ProductInfo.Win9xLevel != 0 && dcKind_ == kDcMonoMemory;
  COLORREF oldText = 0;
  COLORREF oldBack = 0;
  if (monoColours) {
    oldText = SetTextColor(targetDc_, RGB(0, 0, 0));
    oldBack = SetBkColor(targetDc_, RGB(255, 255, 255));
  }
  // Without a bracket the line calls have already drawn the figure with the pen, and there is no
  // path in the DC left to paint.
  if (bracket) {
    if (stroke) {
      StrokePath(targetDc_);
    } else if (fill) {
      FillPath(targetDc_);
    } else {
      StrokeAndFillPath(targetDc_);
    }
  }
  // The text colours belong to the text state and must survive a path drawn between two runs.
  if (monoColours) {
    SetTextColor(targetDc_, oldText);
    SetBkColor(targetDc_, oldBack);
  }
}

// --- Shapes ---------------------------------------------------------------------------

void CVqRenderer::MapShapePoints(const SPoint* points, int count, POINT* out) const {
  // The mapping works on copies, so the record's own points stay in spool units.
  for (int i = 0; i < count; ++i) {
    out[i] = POINT{points[i].x, points[i].y};
    MapPoint(&out[i]);
  }
}

// Reads four points: two opposite corners of the bounding box, then the two radial points, in the
// argument order that Arc, Chord and Pie share.
int CVqRenderer::DrawRadialShape(const SPoint* points, RadialShape draw) {
  POINT p[4];
  MapShapePoints(points, 4, p);
  draw(targetDc_, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
  return 1;
}

int CVqRenderer::DrawBoxShape(const SPoint* points, BoxShape draw) {
  POINT p[2];
  MapShapePoints(points, 2, p);
  draw(targetDc_, p[0].x, p[0].y, p[1].x, p[1].y);
  return 1;
}

int CVqRenderer::DrawArc(const SPoint* points) { return CVqPlayer::DrawArc(points) ? DrawRadialShape(points, Arc) : 0; }

int CVqRenderer::DrawChord(const SPoint* points) {
  return CVqPlayer::DrawChord(points) ? DrawRadialShape(points, Chord) : 0;
}

int CVqRenderer::DrawPie(const SPoint* points) { return CVqPlayer::DrawPie(points) ? DrawRadialShape(points, Pie) : 0; }

int CVqRenderer::DrawEllipse(const SPoint* points) {
  return CVqPlayer::DrawEllipse(points) ? DrawBoxShape(points, Ellipse) : 0;
}

int CVqRenderer::DrawEllipseAlt(const SPoint* points) {
  return CVqPlayer::DrawEllipseAlt(points) ? DrawBoxShape(points, Ellipse) : 0;
}

int CVqRenderer::DrawRectangle(const SPoint* points) {
  return CVqPlayer::DrawRectangle(points) ? DrawBoxShape(points, Rectangle) : 0;
}

int CVqRenderer::DrawRoundRect(const SPoint* points) {
  if (!CVqPlayer::DrawRoundRect(points)) return 0;
  POINT p[2];
  MapShapePoints(points, 2, p);
  // The third point is the size of the corner ellipse, not a position, so it is scaled instead of
  // mapped like the two corners.
  POINT corner{points[2].x, points[2].y};
  ScaleSize(&corner);
  RoundRect(targetDc_, p[0].x, p[0].y, p[1].x, p[1].y, corner.x, corner.y);
  return 1;
}

int CVqRenderer::FillRect(const BYTE* body) {
  if (!CVqPlayer::FillRect(body)) return 0;
  SRect area;
  // The body is the ROP3 byte followed by the rectangle, which therefore starts at an odd offset
  // and is copied out rather than read through a pointer.
  std::memcpy(&area, body + 1, sizeof area);
  RECT rect{area.left, area.top, area.right, area.bottom};
  MapRect(&rect, TRUE);
  // PatBlt paints with the brush selected in the DC, so the result depends on the last
  // RealizeBrush.
  PatBlt(targetDc_, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, GetRop3Code(body[0]));
  return 1;
}

// --- Pens and brushes --------------------------------------------------------------------

void CVqRenderer::RealizePen() {
  const DrawState& state = GetDrawState();
  const int style = PenStyleFromPattern(state.lineStyle);
  // A null pen keeps width and colour at 0; its brush reference is not even looked up.
  int width = 0;
  COLORREF colour = 0;
  if (style != PS_NULL) {
    width = ScaleX(state.penWidth, TRUE);
    GetBrushColor(state.penBrush, &colour);
  }
  HPEN pen = nullptr;
  // A styled pen recorded one pixel wide is the application's cosmetic pen
  // (the driver records those so): as a geometric pen its caps would close
  // its gaps and draw it solid, where GDI draws the cosmetic pen's style.
  const bool cosmetic = style != PS_SOLID && style != PS_NULL && state.penWidth <= 1;
  // Windows 9x has no styled geometric pens.
  if (style == PS_NULL || cosmetic || (ProductInfo.Win9xLevel != 0 && style != PS_SOLID)) {
    // The cosmetic pen gets width 1, not the scaled width: GDI draws a dashed LOGPEN wider than
    // one unit as a solid line, so scaling it up on a fine printer would lose the style.
    const LOGPEN logPen{static_cast<UINT>(style), POINT{cosmetic ? 1 : width, 0}, colour};
    pen = CreatePenIndirect(&logPen);
  } else {
    const LOGBRUSH solid{BS_SOLID, colour, 0};
    // The cap and join values are shifted into GDI's PS_ENDCAP and PS_JOIN fields. Example: a
    // solid style (0) with cap 2 and join 1 gives 0x10000 | 0x200 | 0x1000 = 0x11200, a flat cap
    // and a bevel join.
    const DWORD penStyle = static_cast<DWORD>(style) | PS_GEOMETRIC | (static_cast<DWORD>(state.endCap) << 8) |
                           (static_cast<DWORD>(state.lineJoin) << 12);
    pen = ExtCreatePen(penStyle, static_cast<DWORD>(width), &solid, 0, nullptr);
  }
  SelectOwned(pageStartPen_, &pen_, pen);
}

void CVqRenderer::RealizeBrush() {
  const DWORD reference = GetDrawState().fillBrush;
  COLORREF colour = 0;
  HGDIOBJ brush = nullptr;
  // On a monochrome memory DC this test comes first, so a reference with a known colour, stock or
  // direct ones included, ends as black, white or a dither. Only a reference without a colour goes
  // on to the branches below.
  if (dcKind_ == kDcMonoMemory && GetBrushColor(reference, &colour)) {
    if (colour == RGB(0, 0, 0)) {
      // Stock brushes are not the renderer's to delete, so they never go into brush_: the owned
      // brush is replaced by none first, then the stock one is selected directly.
      SelectOwned(pageStartBrush_, &brush_, nullptr);
      SelectObject(targetDc_, GetStockObject(BLACK_BRUSH));
      return;
    }
    if (colour == RGB(255, 255, 255)) {
      SelectOwned(pageStartBrush_, &brush_, nullptr);
      SelectObject(targetDc_, GetStockObject(WHITE_BRUSH));
      return;
    }
    brush = MakeDitherBrush(colour);
    // Without the dither pattern a solid brush still fills.
    if (brush == nullptr) brush = CreateSolidBrush(colour);
  } else if (IsStockReference(reference)) {
    SelectOwned(pageStartBrush_, &brush_, nullptr);
    SelectObject(targetDc_, GetStockObject(static_cast<int>(reference & kStockIndexMask)));
    return;
  } else if (IsDirectColourReference(reference)) {
    brush = CreateSolidBrush(reference & kDirectColourMask);
  } else if (const BrushEntry* entry = FindBrush(reference, nullptr)) {
    brush = MakeTableBrush(*entry);
  }
  // Reached with no brush when the reference is unknown or the brush could not be made; white then
  // stands in, so that fills do not go on with the previous record's brush.
  if (brush == nullptr) {
    SelectOwned(pageStartBrush_, &brush_, nullptr);
    SelectObject(targetDc_, GetStockObject(WHITE_BRUSH));
    return;
  }
  SelectOwned(pageStartBrush_, &brush_, brush);
}

namespace {

// The pattern bytes behind an empty image placement, so that the image
// records' decoders check them (geometry, colour table, bits within the
// data).
std::vector<BYTE> AsImageBody(const std::vector<BYTE>& pattern) {
  // The placement stays all zero, as a brush has no source or destination. An empty pattern leaves
  // the placement alone, and the decoder's status decides what becomes of it.
  std::vector<BYTE> body(kImagePlacementSize + pattern.size(), 0);
  if (!pattern.empty()) std::memcpy(body.data() + kImagePlacementSize, pattern.data(), pattern.size());
  return body;
}

HBRUSH MakeBitmapPatternBrush(const std::vector<BYTE>& pattern) {
  std::vector<BYTE> body = AsImageBody(pattern);
  DeviceBitmapRecord record{};
  if (DecodeDeviceBitmap(body.data(), static_cast<DWORD>(body.size()), &record) != ImageStatus::Ok) return nullptr;
  BITMAP bitmap{};
  bitmap.bmType = record.type;
  bitmap.bmWidth = record.width;
  bitmap.bmHeight = record.height;
  bitmap.bmWidthBytes = record.widthBytes;
  bitmap.bmPlanes = record.planes;
  bitmap.bmBitsPixel = record.bitsPixel;
  // The bits are used where the decoder found them, so `body` has to stay alive until the bitmap
  // is created.
  bitmap.bmBits = record.bits;
  // The brush keeps a copy of the pattern.
  const OwnedBitmap handle(CreateBitmapIndirect(&bitmap));
  return handle ? CreatePatternBrush(handle.get()) : nullptr;
}

HBRUSH MakeDibPatternBrush(const std::vector<BYTE>& pattern) {
  std::vector<BYTE> body = AsImageBody(pattern);
  DibRecord record{};
  if (DecodeDib(body.data(), static_cast<DWORD>(body.size()), false, &record) != ImageStatus::Ok) return nullptr;
  // Run-length patterns are not expanded here; the null result makes RealizeBrush fall back to
  // white.
  if (DibBitsAreRle(record.header)) return nullptr;
  return CreateDIBPatternBrushPt(record.dib, DIB_RGB_COLORS);
}

}  // namespace

HBRUSH CVqRenderer::MakeTableBrush(const BrushEntry& entry) {
  // Pattern styles cannot take the default branch: a LOGBRUSH wants a handle or pointer in its
  // hatch field, while the entry holds the pattern as bytes.
  switch (entry.style) {
    case kBrushPattern:
      return MakeBitmapPatternBrush(entry.pattern);
    case kBrushDibPattern:
    case BS_DIBPATTERNPT:
      return MakeDibPatternBrush(entry.pattern);
    default: {
      // GDI takes the colour between hatch lines from the DC, not from the brush, so making a
      // hatched brush changes the DC's background colour as well.
      if (entry.style == kBrushHatched) SetBkColor(targetDc_, entry.background);
      const LOGBRUSH logBrush{entry.style, entry.colour, entry.hatch};
      return CreateBrushIndirect(&logBrush);
    }
  }
}

HBRUSH CVqRenderer::MakeDitherBrush(COLORREF colour) {
  if (!ditherBrushInfo_) return nullptr;
  BYTE rows[kDitherRows];
  MakeDitherRows(colour, rows);
  // DIB rows run bottom-up; the pattern's row 0 is the first stored row, as
  // the brush origin repeats it every eight rows either way.
  BYTE* bits = ditherBrushInfo_.get() + sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD);
  // One-bit DIB rows are padded to 4 bytes, so eight pixels take one pattern byte and three zeros:
  // row 3 fills bytes 12 to 15, with its pattern in byte 12.
  for (int row = 0; row < kDitherRows; ++row) {
    bits[row * 4] = rows[row];
    bits[row * 4 + 1] = bits[row * 4 + 2] = bits[row * 4 + 3] = 0;
  }
  return CreateDIBPatternBrushPt(ditherBrushInfo_.get(), DIB_RGB_COLORS);
}

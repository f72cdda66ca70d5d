// The converter's drawing: the drawing state, paths and shapes, filled
// rectangles and the clip.
#include "pdf/converter/CPdfConverter.h"

#include <algorithm>
#include <vector>

#include "formats/spool/PageRecords.h"
#include "formats/spool/PathPoints.h"
#include "reader/player/CBrushTable.h"
#include "support/base/ByteOrder.h"

namespace {

// Drawing in this mode leaves the page as it is, so GetPaintOpcode treats a pen or fill that uses
// it as absent.
constexpr BYTE kRop2Nop = 11;  // R2_NOP
constexpr BYTE kNoLine = 0xFF;
constexpr int kFillAlternate = 1;
constexpr int kFillWinding = 2;

// The ROP3 indexes FillRect treats apart.
constexpr BYTE kRopBlackness = 0x00;
constexpr BYTE kRopWhiteness = 0xFF;
constexpr BYTE kRopPatInvert = 0x5A;
constexpr BYTE kRopPatAndDest = 0xA0;
constexpr BYTE kRopDest = 0xAA;

// A hatch drawn as a flat colour: the share of the hatch colour, in
// percent, by hatch style (5 and above alike).
constexpr int kHatchShare[] = {20, 30, 40, 50, 60, 75};

// The BITMAP before a pattern brush's bits, and the parts of a packed DIB
// that a DIB pattern's colour is taken from.
constexpr size_t kPatternBitmapSize = 24;
constexpr size_t kDibHeaderSize = 40;
constexpr size_t kDibBitCountAt = 14;
constexpr size_t kDibColoursUsedAt = 32;

bool IsStroke(BYTE op) { return op == OpStrokePath || op == OpStrokePathEx; }
bool IsFill(BYTE op) { return op == OpFillPath || op == OpFillPathEx; }
bool IsStrokeFill(BYTE op) { return op == OpStrokeFillPath || op == OpStrokeFillPathEx; }

// Each share is truncated on its own, so the sum can fall one below the exact mix: 255 with 255 at
// 25 percent gives 63 + 191 = 254. Percentages from 0 to 100 keep the sum within a byte.
BYTE Blend(BYTE a, BYTE b, int percentA) { return static_cast<BYTE>(a * percentA / 100 + b * (100 - percentA) / 100); }

COLORREF BlendColours(COLORREF a, COLORREF b, int percentA) {
  return RGB(Blend(GetRValue(a), GetRValue(b), percentA), Blend(GetGValue(a), GetGValue(b), percentA),
             Blend(GetBValue(a), GetBValue(b), percentA));
}

// Mixing with black darkens the colour: a component of 255 at 90 percent becomes 229.
COLORREF Scale(COLORREF c, int percent) { return BlendColours(c, 0, percent); }

// A palette entry (blue, green, red, reserved) as a colour.
COLORREF PaletteColour(const BYTE* entry) { return RGB(entry[2], entry[1], entry[0]); }

// The flat colour of a DIB pattern brush; false when its palette cannot be
// read from the bytes there are.
bool DibPatternColour(const std::vector<BYTE>& dib, COLORREF* colour) {
  if (dib.size() < kDibHeaderSize) return false;
  const WORD bits = LoadLittleEndian16(&dib[kDibBitCountAt]);
  DWORD entries = LoadLittleEndian32(&dib[kDibColoursUsedAt]);
  // A count of zero means the full palette of the depth, 2 entries for 1 bit and 256 for 8. Deeper
  // bitmaps without a count stay at zero and are turned down below.
  if (entries == 0 && bits <= 8) entries = 1u << bits;
  // The count comes from the record, so it is cut to the four-byte entries that are really there:
  // a DIB of 48 bytes has room for 2.
  const size_t available = (dib.size() - kDibHeaderSize) / 4;
  if (entries > available) entries = static_cast<DWORD>(available);
  if (entries == 0) return false;
  const BYTE* palette = &dib[kDibHeaderSize];
  // Two-colour patterns are averaged instead of picked. With one black entry the other is used at
  // 90 percent; with none, a quarter of the first goes with three quarters of the second.
  if (bits == 1 && entries >= 2) {
    const COLORREF e0 = PaletteColour(palette), e1 = PaletteColour(palette + 4);
    if (e0 == 0)
      *colour = Scale(e1, 90);
    else if (e1 == 0)
      *colour = Scale(e0, 90);
    else
      *colour = BlendColours(e0, e1, 25);
    return true;
  }
  *colour = PaletteColour(palette);
  // The first entry that is neither black nor white stands for the pattern; when there is none,
  // the first palette entry set above remains.
  for (DWORD i = 0; i < entries; ++i) {
    const COLORREF c = PaletteColour(palette + 4 * i);
    if (c != 0 && c != RGB(255, 255, 255)) {
      *colour = c;
      break;
    }
  }
  return true;
}

RECT RectOf(const SRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

}  // namespace

// --- Drawing state ------------------------------------------------------------

int CPdfConverter::SetDrawState(const DrawState* change) {
  // The player takes the change first; if it refuses, nothing reaches the writer.
  if (!CVqPlayer::SetDrawState(change)) return 0;
  WriteDrawState(change);
  return 1;
}

// Only fields named in the mask are read. Caps and joins outside the tables are passed over and
// the writer's refusals are ignored, so an odd value does not fail the conversion.
void CPdfConverter::WriteDrawState(const DrawState* change) {
  // The recorded value is the index and the element is PDF's own number: a recorded cap of 2 is
  // written as 0, a recorded join of 1 as 2.
  static const int kCaps[] = {1, 2, 0};   // round, projecting square, butt
  static const int kJoins[] = {1, 2, 0};  // round, bevel, miter
  const WORD mask = change->mask;
  if ((mask & kStateEndCap) && change->endCap < 3) (void)writer_.SetLineCap(kCaps[change->endCap]);
  if ((mask & kStateLineJoin) && change->lineJoin < 3) (void)writer_.SetLineJoin(kJoins[change->lineJoin]);
  if (mask & kStateMiterLimit) (void)writer_.SetMiterLimit(change->miterLimit);
  if (mask & kStatePenWidth) writer_.SetLineWidth(change->penWidth);
  if (mask & kStatePenBrush) {
    COLORREF colour = 0;
    // A pen brush without a single colour leaves the stroke colour as it was.
    if (GetBrushColor(change->penBrush, &colour)) (void)writer_.SetStrokeColor(colour);
  }
  // Written after penWidth, so this width wins when a change carries both.
  if (mask & kStatePenWidthByte) writer_.SetLineWidth(change->penWidthByte);
  if (mask & kStateLineStyle) SetDashFromStyle(change->lineStyle);
  if (mask & kStateFillBrush) SetFillBrush(change->fillBrush);
}

// Counts the run from bit 7 and the opposite run after it; bits beyond those two runs are ignored.
// 0x3C (00111100) has 2 clear, then 4 set, giving SetDash(20, 40, 0). The clear run is passed
// first whichever of them leads.
void CPdfConverter::SetDashFromStyle(BYTE style) {
  if (style == kNoLine) return;
  const bool firstSet = (style & 0x80) != 0;
  int first = 0, second = 0, bit = 7;
  for (; bit >= 0 && (((style >> bit) & 1) != 0) == firstSet; --bit) ++first;
  for (; bit >= 0 && (((style >> bit) & 1) != 0) != firstSet; --bit) ++second;
  const int clear = firstSet ? second : first;
  const int set = firstSet ? first : second;
  writer_.SetDash(clear * 10, set * 10, 0);
}

// Reduces a brush to one flat colour, as the writer is given no patterns here. A brush that is not
// found, has another style or has an unreadable palette leaves the writer's colour unchanged.
void CPdfConverter::SetFillBrush(DWORD reference) {
  COLORREF colour = 0;
  if (GetBrushColor(reference, &colour)) {
    writer_.SetBrushColor(colour);
    return;
  }
  const BrushEntry* brush = FindBrush(reference, nullptr);
  if (!brush) return;
  switch (brush->style) {
    case kBrushHatched: {
      // The clamp keeps the index inside the table. Hatch style 0 in black on white takes 20
      // percent black, which gives a grey of 204.
      const int share = kHatchShare[std::min<DWORD>(brush->hatch, 5)];
      writer_.SetBrushColor(BlendColours(brush->colour, brush->background, share));
      break;
    }
    case kBrushPattern: {
      const TextState& text = GetTextState();
      // Only the first pixel decides. As in GDI's monochrome pattern brushes, a set bit takes the
      // background colour and a clear one the text colour. The size test comes first because the
      // bits may be absent.
      const bool firstBitSet =
          brush->pattern.size() > kPatternBitmapSize && (brush->pattern[kPatternBitmapSize] & 0x80);
      writer_.SetBrushColor(firstBitSet ? text.backgroundColour : text.textColour);
      break;
    }
    case kBrushDibPattern:
      if (DibPatternColour(brush->pattern, &colour)) writer_.SetBrushColor(colour);
      break;
    default:
      break;
  }
}

// --- Paths and shapes ---------------------------------------------------------------

BYTE CPdfConverter::GetPaintOpcode(BYTE opcode) const {
  // A pen needs a brush, a visible line style and a mixing mode that draws; a fill needs the same
  // without the style. Callers take 0 as success with nothing to draw.
  const DrawState& state = GetDrawState();
  const bool pen = state.penBrush != kStockNullBrush && state.lineStyle != kNoLine && state.rop2 != kRop2Nop;
  const bool fill = state.fillBrush != kStockNullBrush && state.fillRop2 != kRop2Nop;
  if (!pen && !fill) return 0;
  if (IsStroke(opcode)) return pen ? opcode : 0;
  if (IsFill(opcode)) return fill ? opcode : 0;
  // The reduced opcode stays in the same family, so an Ex record without a pen becomes
  // OpFillPathEx and not OpFillPath.
  if (IsStrokeFill(opcode)) {
    const bool ex = opcode == OpStrokeFillPathEx;
    if (!pen) return ex ? OpFillPathEx : OpFillPath;
    if (!fill) return ex ? OpStrokePathEx : OpStrokePath;
  }
  return opcode;
}

// The close flag matters only to strokes, since PDF closes open figures by itself when it fills.
int CPdfConverter::PaintPath(BYTE opcode, bool close, int fillMode) {
  if (IsStroke(opcode)) return writer_.Stroke(close);
  if (IsFill(opcode)) return writer_.Fill(fillMode);
  if (IsStrokeFill(opcode)) return writer_.FillStroke(close, fillMode);
  return 1;
}

// Adds one subpath to the writer's current path without painting it. `figureStart` carries the
// start of the figure from one call to the next, because a subpath without kSubpathBegin continues
// the figure before it. `compact` selects the rectangle test for the Ex form.
int CPdfConverter::WriteSubpath(const VqSubpath& subpath, bool compact, POINT* figureStart, bool* close) {
  RECT rect;
  if (compact ? IsRectSubpathEx(subpath, &rect) : IsRectSubpath(subpath, &rect)) return writer_.Rectangle(rect, false);
  if (subpath.pointCount == 0) return 1;
  POINT* points = LoadPoints(subpath);
  if (!points) return 0;
  int count = subpath.pointCount;
  const bool beziers = (subpath.flags & kSubpathBeziers) != 0;
  const bool begins = (subpath.flags & kSubpathBegin) != 0;
  *close = (subpath.flags & kSubpathCloseFigure) != 0;
  if (!beziers) {
    // The closing line is added as a real point because `close` keeps only the last flag written,
    // which would leave earlier figures of the path open. The buffer from LoadPoints must
    // therefore have room for one point beyond pointCount.
    if (*close) points[count++] = begins ? points[0] : *figureStart;
    // Merges in place, so the count may shrink and the loops below must use the new one.
    count = MergeCollinearPoints(points, count, points);
  }
  // Index of the first point still to be written. It stays 0 for curves that continue a figure,
  // whose first point is already a control point. Seven points that begin a figure give one move
  // and two curves.
  int next = 0;
  if (begins) {
    *figureStart = points[0];
    if (!writer_.MoveTo(points[0])) return 0;
    next = 1;
  } else if (!beziers) {
    if (!writer_.LineTo(points[0])) return 0;
    next = 1;
  }
  if (!beziers) {
    for (int i = next; i < count; ++i) {
      if (!writer_.LineTo(points[i])) return 0;
    }
    return 1;
  }
  // Control and end points by three; points left over from a count that is
  // no multiple of three are not drawn.
  for (int i = next; count - i >= 3; i += 3) {
    if (!writer_.CurveTo(points + i)) return 0;
  }
  return 1;
}

int CPdfConverter::WritePath(const VqPath* path, bool* close) {
  VqSubpathCursor cursor = FirstSubpath(path);
  VqSubpath subpath;
  // Declared outside the loop so that a later subpath can close to the start of a figure begun by
  // an earlier one.
  POINT figureStart = {0, 0};
  while (NextSubpath(&cursor, &subpath)) {
    if (!WriteSubpath(subpath, false, &figureStart, close)) return 0;
  }
  return 1;
}

// Differs from WritePath only in passing `compact` as true.
int CPdfConverter::WritePathEx(const VqPathEx* path, bool* close) {
  VqSubpathCursor cursor = FirstSubpath(path);
  VqSubpath subpath;
  POINT figureStart = {0, 0};
  while (NextSubpath(&cursor, &subpath)) {
    if (!WriteSubpath(subpath, true, &figureStart, close)) return 0;
  }
  return 1;
}

int CPdfConverter::DrawPath(BYTE opcode, const VqPath* path) {
  const BYTE paint = GetPaintOpcode(opcode);
  // Returning before the flush leaves a collected clip pending for the next drawing that paints
  // something.
  if (paint == 0 || path->subpathCount == 0) return 1;
  bool close = false;
  // The clip has to be out before the first path point, because PDF allows no other operators
  // between building a path and painting it. A failing step ends the chain, and the record fails.
  return FlushPendingClip() && WritePath(path, &close) && PaintPath(paint, close, GetDrawState().fillMode);
}

int CPdfConverter::DrawPathEx(BYTE opcode, const VqPathEx* path) {
  const BYTE paint = GetPaintOpcode(opcode);
  if (paint == 0 || path->subpathCount == 0) return 1;
  bool close = false;
  return FlushPendingClip() && WritePathEx(path, &close) && PaintPath(paint, close, GetDrawState().fillMode);
}

// Every shape as the renderer draws it: arcs stroked, the others stroked
// and filled.
int CPdfConverter::OnShape(const BYTE* body, DWORD length) {
  ShapeRecord shape;
  // A shape that cannot be decoded is skipped and playing goes on.
  if (!DecodeShape(body, length, &shape)) return 1;
  const SPoint* p = shape.points;
  const RECT box = {p[0].x, p[0].y, p[1].x, p[1].y};
  // An arc is a line only; every other shape is a figure with an inside.
  const bool open = shape.subtype == kShapeArc;
  // Asking with the stroke opcode keeps an arc from ever being filled; without a pen it draws
  // nothing, while the other shapes still get their fill.
  const BYTE paint = GetPaintOpcode(open ? OpStrokePath : OpStrokeFillPath);
  if (paint == 0) return 1;
  if (!FlushPendingClip()) return 0;
  int drawn = 0;
  switch (shape.subtype) {
    case kShapeRectangle:
      drawn = writer_.Rectangle(box, false);
      break;
    case kShapeEllipse:
    case kShapeEllipseAlt:
      drawn = writer_.Ellipse(box);
      break;
    case kShapeRoundRect:
      // For this shape the third point holds the size of the corners, not a position.
      drawn = writer_.RoundRectangle(box, SIZE{p[2].x, p[2].y});
      break;
    default:
      // Arcs, chords and pies arrive here. A chord is written as a plain arc and gets its straight
      // edge only from the close flag below.
      drawn = writer_.EllipticArc(box, POINT{p[2].x, p[2].y}, POINT{p[3].x, p[3].y},
                                  shape.subtype == kShapePie ? CPdfFile::ArcKind::Pie : CPdfFile::ArcKind::Arc);
      break;
  }
  // Chords and pies close back to where they began.
  const bool close = shape.subtype == kShapeChord || shape.subtype == kShapePie;
  return drawn && PaintPath(paint, close, kFillWinding);
}

// --- Filled rectangles ------------------------------------------------------------------

int CPdfConverter::FillWithBrush(DWORD brush, const RECT& rect) {
  // The writer's colour is changed for this one rectangle and set again from the state afterwards,
  // even when the fill failed. WriteDrawState sends only changes, so a colour left behind would
  // show in later fills.
  const DWORD current = GetDrawState().fillBrush;
  if (brush != current) SetFillBrush(brush);
  const int filled = FlushPendingClip() && writer_.FillRectangle(rect);
  if (brush != current) SetFillBrush(current);
  return filled;
}

// `body` must hold nine bytes: the ROP3 index, then left, top, right and bottom as signed 16-bit
// values.
int CPdfConverter::FillRect(const BYTE* body) {
  const BYTE rop = body[0];
  const SRect area = {
      static_cast<SHORT>(LoadLittleEndian16(body + 1)), static_cast<SHORT>(LoadLittleEndian16(body + 3)),
      static_cast<SHORT>(LoadLittleEndian16(body + 5)), static_cast<SHORT>(LoadLittleEndian16(body + 7))};
  const DWORD fill = GetDrawState().fillBrush;
  // The high half of a ROP3 index gives the results where the pattern bit is 1, the low half where
  // it is 0. Equal halves, as in 0xAA, mean the brush has no influence; 0x5A differs and needs
  // one. Blackness and whiteness thus paint even with a null brush.
  const bool usesPattern = (rop >> 4) != (rop & 0x0F);
  if (usesPattern && fill == kStockNullBrush) return 1;
  DWORD brush = fill;
  switch (rop) {
    case kRopBlackness:
      brush = kStockBlackBrush;
      break;
    case kRopWhiteness:
      brush = kStockWhiteBrush;
      break;
    case kRopPatInvert:
      // Inverting with black changes nothing on the page. Other brushes are painted as a plain
      // fill.
      if (fill == kStockBlackBrush) return 1;
      break;
    case kRopPatAndDest: {
      COLORREF colour = 1;
      // ANDing with black always gives black, so that case can be painted as an opaque fill. With
      // other colours the result depends on what lies beneath, and the record is skipped.
      if (!GetBrushColor(fill, &colour) || colour != 0) return 1;
      brush = kStockBlackBrush;
      break;
    }
    case kRopDest:
      return 1;
    default:
      break;
  }
  return FillWithBrush(brush, RectOf(area));
}

// --- The clip -------------------------------------------------------------------------------

int CPdfConverter::FlushPendingClip() {
  if (clipState_ <= 0) return 1;
  // Below zero, the clip operations write to the writer. With the value still above zero, one
  // called during ApplyClip would reset the very clip being applied.
  clipState_ = -1;
  const int applied = ApplyClip(pendingClip_);
  // The clip is dropped whether or not it could be applied, and the next clip operation collects
  // afresh.
  pendingClip_.Reset();
  clipState_ = 0;
  return applied;
}

// Collects an empty clip. State 1 makes it count as pending, so the next flush still applies it.
int CPdfConverter::ClipToPage() {
  if (clipState_ < 0) return writer_.ResetClip();
  pendingClip_.Reset();
  clipState_ = 1;
  return 1;
}

// Each new clip replaces the one collected before it, so of several in a row only the last is
// written, and none if nothing is drawn after them.
int CPdfConverter::ClipToPath(const VqPath* path) {
  if (clipState_ >= 0) {
    pendingClip_.Reset();
    clipState_ = 1;
    return pendingClip_.AddPath(path);
  }
  bool close = false;
  return writer_.BeginClipPath() && WritePath(path, &close) && writer_.ClipToCurrentPath(GetDrawState().fillMode);
}

int CPdfConverter::ClipToPathEx(const VqPathEx* path) {
  if (clipState_ >= 0) {
    pendingClip_.Reset();
    clipState_ = 1;
    return pendingClip_.AddPathEx(path);
  }
  bool close = false;
  // The Ex form is clipped with the alternate rule whatever the state's fill mode, unlike
  // ClipToPath.
  return writer_.BeginClipPath() && WritePathEx(path, &close) && writer_.ClipToCurrentPath(kFillAlternate);
}

int CPdfConverter::ClipToRects(const SRect* rects, int count) {
  if (clipState_ >= 0) {
    pendingClip_.Reset();
    clipState_ = 1;
    return pendingClip_.AddRects(rects, count);
  }
  // A negative count would turn into a huge size, so it is raised to zero here.
  std::vector<RECT> wide(static_cast<size_t>(std::max(count, 0)));
  for (size_t i = 0; i < wide.size(); ++i) wide[i] = RectOf(rects[i]);
  return writer_.ClipToRects(wide.data(), count, kFillWinding);
}

// A save or restore the writer refuses (nested too deep, or a restore with
// nothing saved) is skipped: playing goes on.
int CPdfConverter::SaveClip() {
  // The pending clip must be in the writer's state before the save, or the matching restore could
  // not bring it back. A failed flush returns 0, apart from the -1 of a refused save.
  if (!FlushPendingClip()) return 0;
  return writer_.SaveState() ? 1 : -1;
}

int CPdfConverter::RestoreClip() {
  // A clip still pending belongs to the state being left and was never written, so it is
  // discarded, not flushed.
  if (clipState_ > 0) {
    pendingClip_.Reset();
    clipState_ = 0;
  }
  return writer_.RestoreState() ? 1 : -1;
}

// OpShape, OpFillRect and OpClipRects.
#include "formats/spool/PageRecords.h"

#include "formats/SpanReader.h"
#include "formats/spool/SpoolGeometry.h"

// Decodes shape, fill and clip bodies through a LeSpanReader. The subtype's point count decides
// how much DecodeShape reads, and DispatchShape calls the target only after that decoding
// succeeded. Clip bodies are cut to whole rectangles before reading.
int ShapePointCount(BYTE subtype) {
  switch (subtype) {
    case kShapeArc:
    case kShapeChord:
    case kShapePie:
      return 4;
    case kShapeEllipse:
    case kShapeEllipseAlt:
    case kShapeRectangle:
      return 2;
    case kShapeRoundRect:
      return 3;
    default:
      return 0;
  }
}

bool DecodeShape(const BYTE* body, DWORD length, ShapeRecord* out) {
  *out = ShapeRecord();
  LeSpanReader in(body, length);
  out->subtype = in.U8();
  out->pointCount = ShapePointCount(out->subtype);
  for (int i = 0; i < out->pointCount; ++i) out->points[i] = ReadSPoint(in);
  // An unknown subtype reads no points and leaves the reader Ok, so the zero count must be tested
  // as well.
  return in.Ok() && out->pointCount != 0;
}

int DispatchShape(const BYTE* body, DWORD length, CShapeTarget* target) {
  ShapeRecord shape;
  if (!DecodeShape(body, length, &shape)) return 0;
  switch (shape.subtype) {
    case kShapeArc:
      return target->DrawArc(shape.points);
    case kShapeChord:
      return target->DrawChord(shape.points);
    case kShapeEllipse:
      return target->DrawEllipse(shape.points);
    case kShapeEllipseAlt:
      return target->DrawEllipseAlt(shape.points);
    case kShapePie:
      return target->DrawPie(shape.points);
    case kShapeRectangle:
      return target->DrawRectangle(shape.points);
    // Only kShapeRoundRect arrives here, because DecodeShape has already refused unknown subtypes.
    default:
      return target->DrawRoundRect(shape.points);
  }
}

bool DecodeFillRect(const BYTE* body, DWORD length, BYTE* rop3, SRect* rect) {
  LeSpanReader in(body, length);
  *rop3 = in.U8();
  *rect = ReadSRect(in);
  // Both outputs are written even when this is false, so callers must test the result before using
  // them.
  return in.Ok();
}

namespace {

constexpr DWORD kSRectSize = sizeof(SRect);

}  // namespace

DWORD ClipRectCount(DWORD length) { return length / kSRectSize; }

DWORD DecodeClipRects(const BYTE* body, DWORD length, SRect* out) {
  const DWORD count = ClipRectCount(length);
  // For 20 bytes the count is 20 / 8 = 2, and the span covers 16.
  LeSpanReader in(body, static_cast<size_t>(count) * kSRectSize);
  for (DWORD i = 0; i < count; ++i) out[i] = ReadSRect(in);
  return count;
}

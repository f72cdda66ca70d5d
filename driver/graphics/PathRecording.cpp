/*
 * Turns stroke and fill calls into spool records. The exported hooks validate the surface and run
 * RecordPath inside RunHook. RecordPath hands the path to an open path escape, or gathers pen and
 * fill values with a mask of the fields that count; WritePathRecord then encodes the path and
 * writes the changed state, the clip and the body in that order. The document's drawState and
 * drawStateValid remember what was last written, so that WritePenState can leave out unchanged
 * fields. Both drawing and capturing encode into the document's shared pathBody, which the next
 * path overwrites.
 */
#include "driver/graphics/PathRecording.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "driver/graphics/Brushes.h"
#include "driver/graphics/DocumentLifecycle.h"
#include "driver/graphics/Escapes.h"
#include "driver/graphics/PathEncoder.h"
#include "driver/graphics/RectFill.h"
#include "driver/graphics/RopHelpers.h"

namespace {

constexpr int kStyleSteps = 8;
constexpr WORD kPenWidthBits = kDrawStatePenWidthWord | kDrawStatePenWidthByte;
constexpr WORD kMixBits = kDrawStatePenMix | kDrawStateFillMix;

// The body of an OpDrawState, filled in field order.
class StateBody {
 public:
  template <class T>
  void Put(WORD bit, T value) {
    // The type of the value decides how many bytes the field takes, so callers must pass the exact
    // width the record expects.
    mask_ |= bit;
    std::memcpy(bytes_ + size_, &value, sizeof value);
    size_ += sizeof value;
  }
  WORD Mask() const { return mask_; }
  const BYTE* Bytes() {
    // The mask is complete only after the last Put, so it is copied now into the two bytes that
    // size_ left free at the start.
    std::memcpy(bytes_, &mask_, sizeof mask_);
    return bytes_;
  }
  DWORD Size() const { return size_; }

 private:
  WORD mask_ = 0;
  BYTE bytes_[32] = {};
  DWORD size_ = sizeof(WORD);
};

// The fields of `wanted` that go into the record.
WORD ChangedFields(WORD wanted, WORD valid, const DrawStateValues& last, const DrawStateValues& next) {
  WORD changed = 0;
  auto check = [&](WORD bits, WORD validBit, bool same) {
    // A field goes out when it is wanted and either was never written or has a different value.
    // All wanted bits of a group are reported together.
    if ((wanted & bits) != 0 && ((valid & validBit) == 0 || !same)) changed |= wanted & bits;
  };
  check(kDrawStateEndCap, kDrawStateEndCap, last.endCap == next.endCap);
  check(kDrawStateJoin, kDrawStateJoin, last.join == next.join);
  check(kDrawStateMiterLimit, kDrawStateMiterLimit, last.miterLimit == next.miterLimit);
  // The two width bits are alternative encodings of one value, so a single valid bit, the WORD
  // one, stands for both. The mix bits share the fill's bit in the same way.
  check(kPenWidthBits, kDrawStatePenWidthWord, last.penWidth == next.penWidth);
  check(kDrawStatePenColor, kDrawStatePenColor, last.penColor == next.penColor);
  check(kMixBits, kDrawStateFillMix, last.mix == next.mix);
  check(kDrawStateLineStyle, kDrawStateLineStyle, last.lineStyle == next.lineStyle);
  check(kDrawStateBrushColor, kDrawStateBrushColor, last.brushColor == next.brushColor);
  check(kDrawStateFillMode, kDrawStateFillMode, last.fillMode == next.fillMode);
  return changed;
}

// A colour the mask leaves out cannot mark the page, so it counts as white.
bool IsWhiteOrUnset(WORD mask, WORD bit, DWORD color) { return (mask & bit) == 0 || color == kColorWhite; }

}  // namespace

BOOL WritePenState(DriverPdev& pdev, WORD wanted, const DrawStateValues& values) {
  DocumentState& document = *pdev.document;
  const WORD changed = ChangedFields(wanted, document.drawStateValid, document.drawState, values);
  if (changed == 0) return TRUE;
  // A width of 255 still fits the BYTE field; 256 needs the WORD field.
  const bool wideWidth = values.penWidth > 255;
  // One mix serves both bits; the fill's bit is written when both are wanted.
  const WORD mixBit = (changed & kDrawStateFillMix) != 0 ? kDrawStateFillMix : kDrawStatePenMix;
  StateBody body;
  // The Put calls must stay in this order, as the body carries no field tags besides the mask.
  // Width and mix each have two possible places, and which one is used depends on the form chosen
  // above.
  if (changed & kDrawStateEndCap) body.Put(kDrawStateEndCap, values.endCap);
  if (changed & kDrawStateJoin) body.Put(kDrawStateJoin, values.join);
  if (changed & kDrawStateMiterLimit) body.Put(kDrawStateMiterLimit, values.miterLimit);
  if ((changed & kPenWidthBits) && wideWidth) body.Put(kDrawStatePenWidthWord, values.penWidth);
  if (changed & kDrawStatePenColor) body.Put(kDrawStatePenColor, values.penColor);
  if ((changed & kMixBits) && mixBit == kDrawStatePenMix) body.Put(kDrawStatePenMix, values.mix);
  if ((changed & kPenWidthBits) && !wideWidth) body.Put(kDrawStatePenWidthByte, static_cast<BYTE>(values.penWidth));
  if (changed & kDrawStateLineStyle) body.Put(kDrawStateLineStyle, values.lineStyle);
  if (changed & kDrawStateBrushColor) body.Put(kDrawStateBrushColor, values.brushColor);
  if ((changed & kMixBits) && mixBit == kDrawStateFillMix) body.Put(kDrawStateFillMix, values.mix);
  if (changed & kDrawStateFillMode) body.Put(kDrawStateFillMode, values.fillMode);
  const DWORD size = body.Size();
  // The remembered state is updated only after this succeeds. If it fails, the fields still count
  // as changed and are written with the next path.
  if (!document.writer.RecordWrite(OpDrawState, size, body.Bytes())) return FALSE;
  if ((changed & kMixBits) && document.openPage != nullptr && RopUsesDestination(Rop2ToRop3(values.mix))) {
    document.openPage->flags |= kPageReadsDestination;
  }
  DrawStateValues& last = document.drawState;
  if (changed & kDrawStateEndCap) last.endCap = values.endCap;
  if (changed & kDrawStateJoin) last.join = values.join;
  if (changed & kDrawStateMiterLimit) last.miterLimit = values.miterLimit;
  if (changed & kPenWidthBits) last.penWidth = values.penWidth;
  if (changed & kDrawStatePenColor) last.penColor = values.penColor;
  if (changed & kMixBits) last.mix = values.mix;
  if (changed & kDrawStateLineStyle) last.lineStyle = values.lineStyle;
  if (changed & kDrawStateBrushColor) last.brushColor = values.brushColor;
  if (changed & kDrawStateFillMode) last.fillMode = values.fillMode;
  // The alternative width and mix bits are folded into the one bit that ChangedFields tests,
  // whichever form was written.
  WORD nowValid = changed & ~(kPenWidthBits | kMixBits);
  if (changed & kPenWidthBits) nowValid |= kDrawStatePenWidthWord;
  if (changed & kMixBits) nowValid |= kDrawStateFillMix;
  document.drawStateValid |= nowValid;
  return TRUE;
}

WORD PenWidth(const LINEATTRS& attributes, XFORMOBJ* transform) {
  double width = 0;
  if ((attributes.fl & LA_GEOMETRIC) != 0) {
    width = attributes.elWidth.e;
    XFORML xform = {};
    // A failed query returns a value above GX_GENERAL, and the width then stays unscaled. With
    // eM11 = 3 and eM21 = 4 the factor is 5, so a width of 2 becomes 10; a quarter turn has 0 and
    // 1 and keeps the width.
    if (transform != nullptr && XFORMOBJ_iGetXform(transform, &xform) <= GX_GENERAL) {
      // A mirrored or turned transform keeps the pen's size: the length of
      // the transformed unit vector, not the sum of its parts.
      width *= std::hypot(static_cast<double>(xform.eM11), static_cast<double>(xform.eM21));
    }
  } else {
    width = static_cast<double>(attributes.elWidth.l);
  }
  if (!(width >= 1)) return 1;  // also NaN
  // The limit is applied before the cast, which then only drops the fraction: 2.9 becomes 2.
  if (width >= kMaxPenWidth) return kMaxPenWidth;
  return static_cast<WORD>(width);
}

BYTE LineStyle(const LINEATTRS& attributes) {
  if (attributes.pstyle == nullptr || attributes.cstyle == 0) return 0;
  const bool geometric = (attributes.fl & LA_GEOMETRIC) != 0;
  LONG sum = 0;
  if (geometric) {
    for (ULONG i = 0; i < attributes.cstyle; ++i) {
      const FLOATL e = attributes.pstyle[i].e;
      // Lengths below 1 or from a million up, and NaN, add nothing to the sum; the same test is
      // repeated when the steps are laid out.
      if (e >= 1 && e < 1e6f) sum += static_cast<LONG>(e);
    }
    // Leaving here also keeps the division by sum below from dividing by zero.
    if (sum == 0) return 0;
  }
  int covered = 0;
  unsigned bits = 0;
  // A style repeats along the line, an odd one twice over so that dashes
  // and gaps alternate: a short style is laid out again until the eight
  // steps are covered (a dotted pen is 0x55, not one dot and then a line).
  const ULONG cycle = 2 * attributes.cstyle;
  int coveredBefore = 0;
  for (ULONG k = 0; covered < kStyleSteps; ++k) {
    if (k % cycle == 0) {
      // Elements of no length cover nothing: the rest stays drawn.
      if (k > 0 && covered == coveredBefore) break;
      coveredBefore = covered;
    }
    const ULONG i = k % attributes.cstyle;
    LONG steps = 0;
    if (geometric) {
      const FLOATL e = attributes.pstyle[i].e;
      const LONG whole = e >= 1 && e < 1e6f ? static_cast<LONG>(e) : 0;
      // A geometric element takes at least one step, so short dashes and gaps do not vanish.
      // Lengths 3 and 1 have the sum 4 and take 6 and 2 steps; the gap covers the last two, giving
      // 0x03.
      steps = std::max<LONG>(whole * kStyleSteps / sum, 1);
    } else {
      // A negative cosmetic length covers nothing, and one above eight fills the whole pattern.
      steps = std::clamp<LONG>(attributes.pstyle[i].l, 0, kStyleSteps);
    }
    for (LONG s = 0; s < steps && covered < kStyleSteps; ++s, ++covered) {
      // Parity is taken from k, not i: a style of one element is a dash on its first pass and a
      // gap on its second.
      if ((k & 1) != 0) bits |= 0x80u >> covered;
    }
  }
  return static_cast<BYTE>(bits);
}

namespace {

// A path with its drawing state: pen and fill fields in `mask`.
BOOL WritePathRecord(DriverPdev& pdev, PATHOBJ* path, BYTE opcode, CLIPOBJ* clip, WORD mask,
                     const DrawStateValues& state) {
  DocumentState& document = *pdev.document;
  // White on a page where nothing is drawn yet leaves it as it is, unless
  // the mix makes something else of white.
  const bool pageEmpty = document.writer.StreamOffset() == document.pageFirstRecord;
  const bool colored = (mask & (kDrawStatePenColor | kDrawStateBrushColor)) != 0;
  // Both colours must be white or absent, and any mix in use must be a plain copy. The return
  // comes before encoding, so the skipped path adds no state, clip or bounds.
  if (pageEmpty && colored && IsWhiteOrUnset(mask, kDrawStatePenColor, state.penColor) &&
      IsWhiteOrUnset(mask, kDrawStateBrushColor, state.brushColor) &&
      ((mask & kMixBits) == 0 || state.mix == kMixCopyPen)) {
    return TRUE;
  }
  PathSummary summary;
  if (!EncodePath(path, document.pathBody, &summary)) return FALSE;
  // A path with no pieces left ends here, before any state or clip is written for it.
  if (summary.subpaths == 0) return TRUE;
  // State and clip go into the stream ahead of the path that draws with them, and a failure in
  // either keeps the path out.
  if (!WritePenState(pdev, mask, state)) return FALSE;
  if (!SelectClip(pdev, clip, &summary.bounds)) return FALSE;
  if (!document.writer.RecordWrite(opcode, summary.size, document.pathBody.data())) return FALSE;
  StreamStatistics& statistics = document.writer.Statistics();
  statistics.largestPath = std::max(statistics.largestPath, summary.largestSubpath);
  AccumulateBounds(pdev, summary.bounds);
  return TRUE;
}

void SetPen(DriverPdev& pdev, BRUSHOBJ* brush, LINEATTRS* attributes, XFORMOBJ* transform, BYTE mix, WORD* mask,
            DrawStateValues* state) {
  // Without a brush neither colour nor mix enters the mask, so WritePenState leaves the values
  // last written alone.
  if (brush != nullptr) {
    *mask |= kDrawStatePenColor | kDrawStatePenMix;
    state->penColor = BrushToColor(pdev, brush);
    state->mix = mix;
  }
  if (attributes == nullptr) return;
  *mask |= kPenWidthBits | kDrawStateLineStyle;
  state->penWidth = PenWidth(*attributes, transform);
  state->lineStyle = LineStyle(*attributes);
  // Caps, joins and the miter limit are set for geometric lines only; a cosmetic line leaves those
  // fields out of the record.
  if ((attributes->fl & LA_GEOMETRIC) != 0) {
    *mask |= kDrawStateEndCap | kDrawStateJoin | kDrawStateMiterLimit;
    state->endCap = static_cast<BYTE>(attributes->iEndCap);
    state->join = static_cast<BYTE>(attributes->iJoin);
    state->miterLimit = attributes->eMiterLimit;
  }
}

}  // namespace

BOOL RecordPath(DriverPdev& pdev, PATHOBJ* path, BYTE opcode, CLIPOBJ* clip, XFORMOBJ* transform, BRUSHOBJ* penBrush,
                LINEATTRS* lineAttributes, MIX penMix, BRUSHOBJ* fillBrush, MIX fillMix, FLONG fillOptions) {
  if (path == nullptr) return TRUE;
  // This comes before the mix tests, so even a path drawn with kMixNop is captured.
  if (CapturingEscapePath(pdev)) {
    // An open path escape takes the path instead of drawing it.
    PathSummary summary;
    DocumentState& document = *pdev.document;
    if (!EncodePath(path, document.pathBody, &summary)) return FALSE;
    return CaptureEscapePath(pdev, document.pathBody, summary) ? TRUE : FALSE;
  }
  // The fill mode is wanted for strokes too; WritePenState drops it when it has not changed.
  WORD mask = kDrawStateFillMode;
  DrawStateValues state;
  state.fillMode = (fillOptions & FP_ALTERNATEMODE) != 0 ? 1 : 2;
  const bool strokes = opcode == OpStrokePathEx || opcode == OpStrokeFillPathEx;
  if (strokes) {
    // Only the low byte of the MIX, the foreground operation, is recorded.
    const BYTE mix = static_cast<BYTE>(penMix);
    if (mix == kMixNop) {
      // A pure stroke with this mix has nothing to draw. A stroke with fill goes on as a fill, and
      // no pen fields are set.
      if (opcode == OpStrokePathEx) return TRUE;
      opcode = OpFillPathEx;
    } else {
      SetPen(pdev, penBrush, lineAttributes, transform, mix, &mask, &state);
    }
  }
  // The opcode is tested afresh because the pen branch may have turned it into a fill. If both
  // mixes are kMixNop, the path therefore ends here unrecorded.
  if (opcode == OpFillPathEx || opcode == OpStrokeFillPathEx) {
    const BYTE mix = static_cast<BYTE>(fillMix);
    if (mix == kMixNop) {
      if (opcode == OpFillPathEx) return TRUE;
      opcode = OpStrokePathEx;
      mask &= static_cast<WORD>(~kDrawStateFillMix);
    } else if (fillBrush != nullptr) {
      mask |= kDrawStateBrushColor | kDrawStateFillMix;
      state.brushColor = BrushToColor(pdev, fillBrush);
      // The state holds one mix, so the fill's takes the place of the pen's when both are set.
      state.mix = mix;
    }
  }
  return WritePathRecord(pdev, path, opcode, clip, mask, state);
}

extern "C" {

BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* /*pptlBrushOrg*/,
                   LINEATTRS* plineattrs, MIX mix) {
  DriverPdev* pdev = ValidatePdev(pso, false, false);
  if (pdev == nullptr) return FALSE;
  return RunHook<BOOL>(pdev, FALSE, true, [&]() -> BOOL {
    // The fill arguments are placeholders: a stroke opcode does not enter the fill branch, and
    // options of 0 record fill mode 2.
    return RecordPath(*pdev, ppo, OpStrokePathEx, pco, pxo, pbo, plineattrs, mix, nullptr, 0, 0);
  });
}

BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* /*pptlBrushOrg*/, MIX mix,
                 FLONG flOptions) {
  DriverPdev* pdev = ValidatePdev(pso, false, false);
  if (pdev == nullptr) return FALSE;
  return RunHook<BOOL>(pdev, FALSE, true, [&]() -> BOOL {
    return RecordPath(*pdev, ppo, OpFillPathEx, pco, nullptr, nullptr, nullptr, 0, pbo, mix, flOptions);
  });
}

BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* /*pptlBrushOrg*/, MIX mixFill,
                          FLONG flOptions) {
  DriverPdev* pdev = ValidatePdev(pso, false, false);
  if (pdev == nullptr) return FALSE;
  return RunHook<BOOL>(pdev, FALSE, true, [&]() -> BOOL {
    // The engine passes one mix for the whole call, so it serves as both pen and fill mix.
    return RecordPath(*pdev, ppo, OpStrokeFillPathEx, pco, pxo, pboStroke, plineattrs, mixFill, pboFill, mixFill,
                      flOptions);
  });
}

}  // extern "C"

/*
 * Writes solid fills and clip records to the job stream and leaves out those that would change
 * nothing. WriteRectFill first drops fills without effect, then has SelectClip bring the clip up
 * to date, writes the brush colour if it changed, and writes the fill last, because a record is
 * drawn under the clip and state written before it. SelectClip ends in WriteClipReset or
 * WriteClipRecord, which compare with the last clip kept in the DocumentState. That memory changes
 * only after a successful write, so it matches what the stream holds.
 */
#include "driver/graphics/RectFill.h"

#include <algorithm>
#include <cstring>

#include "driver/graphics/DocumentLifecycle.h"
#include "driver/graphics/Escapes.h"
#include "driver/graphics/PathEncoder.h"
#include "driver/graphics/PathRecording.h"
#include "driver/graphics/RopHelpers.h"
#include "platform/base/error.h"

namespace {

constexpr BYTE kRopWhiteness = 0xFF;
constexpr BYTE kRopPatCopy = 0xF0;

bool SameRect(const SRect& a, const SRect& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The rectangles of a complex clip into the device's enumeration buffer;
// false when there are more than kMaxClipRects.
BOOL EnumClipRects(DriverPdev& pdev, CLIPOBJ* clip, DWORD* count) {
  constexpr DWORD kBatch = 64;
  struct {
    ULONG c;
    RECTL arcl[kBatch];
  } batch;
  // The device's buffer is reused for each clip, so its rectangles last only until the next
  // enumeration.
  auto* out = reinterpret_cast<SRect*>(pdev.clipEnumBuffer.get());
  *count = 0;
  if (clip == nullptr || clip->iDComplexity == DC_TRIVIAL) return TRUE;
  (void)CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, CD_ANY, 0);
  // The engine hands over the rectangles in batches of up to 64 and returns FALSE with the last
  // batch, which still has to be copied.
  BOOL more = TRUE;
  while (more) {
    more = CLIPOBJ_bEnum(clip, sizeof batch, reinterpret_cast<ULONG*>(&batch));
    for (ULONG i = 0; i < std::min<ULONG>(batch.c, kBatch); ++i) {
      // Tested before the store, so exactly kMaxClipRects rectangles still fit and one more gives
      // FALSE. WriteClipPath then falls back to the path.
      if (*count == kMaxClipRects) return FALSE;
      out[(*count)++] = RecordRect(batch.arcl[i]);
    }
  }
  return TRUE;
}

// A complex clip as its rectangles, or as its path when that is smaller.
BOOL WriteClipPath(DriverPdev& pdev, CLIPOBJ* clip) {
  PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
  if (path == nullptr) return FALSE;
  DocumentState& document = *pdev.document;
  PathSummary summary;
  // The encoding goes into the document's clipBody, so the engine's path can be deleted at once,
  // whether or not encoding worked.
  const bool encoded = EncodePath(path, document.clipBody, &summary);
  EngDeletePath(path);
  DWORD count = 0;
  // Rectangles win a tie: with 8 bytes each, 3 rectangles take 24 bytes and are chosen when the
  // path takes 24 or more. They also serve when the path could not be encoded.
  if (EnumClipRects(pdev, clip, &count) && count != 0 && (!encoded || summary.size >= count * sizeof(SRect))) {
    return WriteClipRecord(pdev, ClipKind::Rectangles, pdev.clipEnumBuffer.get(), count * sizeof(SRect));
  }
  if (!encoded) return FALSE;
  StreamStatistics& statistics = document.writer.Statistics();
  statistics.largestPath = std::max(statistics.largestPath, summary.largestSubpath);
  return WriteClipRecord(pdev, ClipKind::Path, document.clipBody.data(), summary.size);
}

// Whether filling twice gives what filling once gives: the result read
// back as the destination gives itself again for every pattern and source.
bool RepeatDrawsTheSame(BYTE rop3) {
  // Bit (pattern, source, destination) of the ROP3 is the result for those inputs. For 0xF0 the
  // result ignores the destination, so a second pass changes nothing. For 0x5A with pattern 1,
  // source 0 and destination 0, bit 4 gives 1, then bit 5 gives 0: the second fill undoes the
  // first, so the answer is false.
  for (int patternAndSource = 0; patternAndSource < 4; ++patternAndSource) {
    for (int destination = 0; destination < 2; ++destination) {
      const int once = (rop3 >> (patternAndSource * 2 + destination)) & 1;
      const int twice = (rop3 >> (patternAndSource * 2 + once)) & 1;
      if (once != twice) return false;
    }
  }
  return true;
}

}  // namespace

SRect RecordRect(const RECTL& rect) {
  // Clamping keeps a far coordinate at the edge of the range, 40000 becoming 32767, where a plain
  // cast would wrap it to a negative value.
  auto coordinate = [](LONG value) { return static_cast<SHORT>(std::clamp<LONG>(value, -32768, 32767)); };
  return {coordinate(std::min(rect.left, rect.right)), coordinate(std::min(rect.top, rect.bottom)),
          coordinate(std::max(rect.left, rect.right)), coordinate(std::max(rect.top, rect.bottom))};
}

BOOL WriteClipReset(DriverPdev& pdev) {
  DocumentState& document = *pdev.document;
  if (document.lastClipKind == ClipKind::WholePage) return TRUE;
  if (!document.writer.RecordWrite(OpClipReset, 0, nullptr)) return FALSE;
  // Set only once the record is written, so a failed reset is tried again by the next drawing.
  document.lastClipKind = ClipKind::WholePage;
  document.lastClip.clear();
  return TRUE;
}

BOOL WriteClipRecord(DriverPdev& pdev, ClipKind kind, const BYTE* data, DWORD size) {
  DocumentState& document = *pdev.document;
  if (kind == ClipKind::Rectangles && size == 0) return WriteClipReset(pdev);
  // Kind and size are compared first, so memcmp reads only as many bytes as both clips have.
  if (document.lastClipKind == kind && document.lastClip.size() == size &&
      std::memcmp(document.lastClip.data(), data, size) == 0) {
    return TRUE;
  }
  const BYTE opcode = kind == ClipKind::Path ? OpClipPathEx : OpClipRects;
  if (!document.writer.RecordWrite(opcode, size, data)) return FALSE;
  if (kind == ClipKind::Rectangles) {
    StreamStatistics& statistics = document.writer.Statistics();
    statistics.largestClipRects = std::max<DWORD>(statistics.largestClipRects, size / sizeof(SRect));
  }
  // The bytes are copied because `data` may point to the enumeration buffer, clipBody or a local
  // rectangle, all of which are reused.
  document.lastClipKind = kind;
  document.lastClip.assign(data, data + size);
  return TRUE;
}

BOOL SelectClip(DriverPdev& pdev, CLIPOBJ* clip, const SRect* bounds) {
  BOOL escaped = FALSE;
  // When this returns true the escape clip decides, and the engine's clip is not looked at.
  if (SelectEscapeClip(pdev, &escaped)) return escaped;
  if (clip == nullptr || clip->iDComplexity == DC_TRIVIAL) return WriteClipReset(pdev);
  if (clip->iDComplexity == DC_RECT) {
    const SRect rect = RecordRect(clip->rclBounds);
    // A rectangle that holds the whole drawing cuts nothing off, so it counts as no clip. With
    // unknown bounds this cannot be told and the rectangle is written.
    if (bounds != nullptr && rect.left <= bounds->left && rect.top <= bounds->top && rect.right >= bounds->right &&
        rect.bottom >= bounds->bottom) {
      return WriteClipReset(pdev);
    }
    return WriteClipRecord(pdev, ClipKind::Rectangles, reinterpret_cast<const BYTE*>(&rect), sizeof rect);
  }
  return WriteClipPath(pdev, clip);
}

BOOL WriteRectFill(DriverPdev& pdev, CLIPOBJ* clip, const RECTL& rect, DWORD color, ROP4 rop) {
  DocumentState& document = *pdev.document;
  const BYTE rop3 = static_cast<BYTE>(rop);
  const SRect area = RecordRect(rect);
  // Nothing has been recorded on the page while the stream still stands at its first record, so a
  // white fill would only paint white on blank paper.
  const bool pageEmpty = document.writer.StreamOffset() == document.pageFirstRecord;
  if (pageEmpty && (rop3 == kRopWhiteness || (rop3 == kRopPatCopy && color == kColorWhite))) return TRUE;
  if (document.lastFillValid && document.writer.Last().opcode == OpFillRect && document.lastFillRop == rop3 &&
      SameRect(document.lastFillRect, area) && (document.drawStateValid & kDrawStateBrushColor) != 0 &&
      document.drawState.brushColor == color && RepeatDrawsTheSame(rop3)) {
    return TRUE;
  }
  if (!SelectClip(pdev, clip, &area)) return FALSE;
  // Fills in a row mostly keep their colour: the state then has nothing to write.
  const bool colorWritten =
      (document.drawStateValid & kDrawStateBrushColor) != 0 && document.drawState.brushColor == color;
  if (rop != 0 && rop != 0xFF && !colorWritten) {
    DrawStateValues state;
    state.brushColor = color;
    if (!WritePenState(pdev, kDrawStateBrushColor, state)) return FALSE;
  }
  BYTE body[1 + sizeof(SRect)];
  body[0] = rop3;
  std::memcpy(body + 1, &area, sizeof area);
  if (!document.writer.RecordWrite(OpFillRect, sizeof body, body)) return FALSE;
  document.lastFillValid = true;
  document.lastFillRect = area;
  document.lastFillRop = rop3;
  AccumulateBounds(pdev, area);
  return TRUE;
}

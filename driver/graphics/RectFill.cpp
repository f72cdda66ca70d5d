#include "driver/graphics/RectFill.h"

#include <algorithm>
#include <cstring>

#include "driver/graphics/DocumentLifecycle.h"
#include "platform/base/error.h"

namespace {

constexpr DWORD kStockColors[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
constexpr BYTE kRopWhiteness = 0xFF;
constexpr BYTE kRopPatCopy = 0xF0;

SRect Normalised(const RECTL& rect) {
  return {static_cast<SHORT>(std::min(rect.left, rect.right)), static_cast<SHORT>(std::min(rect.top, rect.bottom)),
          static_cast<SHORT>(std::max(rect.left, rect.right)), static_cast<SHORT>(std::max(rect.top, rect.bottom))};
}

bool SameRect(const SRect& a, const SRect& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

DWORD SolidColor(DWORD rgb) {
  rgb &= 0xFFFFFF;
  for (DWORD i = 0; i < std::size(kStockColors); ++i) {
    if (kStockColors[i] == rgb) return kColorStock | i;
  }
  return kColorSolid | rgb;
}

BOOL WriteClipReset(DriverPdev& pdev) {
  DocumentState& document = *pdev.document;
  if (document.lastClipKind == ClipKind::WholePage) return TRUE;
  if (!document.writer.RecordWrite(OpClipReset, 0, nullptr)) return FALSE;
  document.lastClipKind = ClipKind::WholePage;
  document.lastClip.clear();
  return TRUE;
}

BOOL WriteClipRects(DriverPdev& pdev, const SRect* rects, DWORD count) {
  DocumentState& document = *pdev.document;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(rects);
  const size_t size = count * sizeof(SRect);
  if (document.lastClipKind == ClipKind::Rectangles && document.lastClip.size() == size &&
      std::memcmp(document.lastClip.data(), bytes, size) == 0) {
    return TRUE;
  }
  if (!document.writer.RecordWrite(OpClipRects, static_cast<DWORD>(size), bytes)) return FALSE;
  StreamStatistics& statistics = document.writer.Statistics();
  statistics.largestClipRects = std::max(statistics.largestClipRects, count);
  document.lastClipKind = ClipKind::Rectangles;
  document.lastClip.assign(bytes, bytes + size);
  return TRUE;
}

// The rectangles of a complex clip into the device's enumeration buffer.
BOOL EnumClipRects(DriverPdev& pdev, CLIPOBJ* clip, DWORD* count) {
  constexpr DWORD kBatch = 64;
  struct {
    ULONG c;
    RECTL arcl[kBatch];
  } batch;
  auto* out = reinterpret_cast<SRect*>(pdev.clipEnumBuffer.get());
  *count = 0;
  (void)CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, CD_ANY, 0);
  BOOL more = TRUE;
  while (more) {
    more = CLIPOBJ_bEnum(clip, sizeof batch, reinterpret_cast<ULONG*>(&batch));
    for (ULONG i = 0; i < std::min<ULONG>(batch.c, kBatch); ++i) {
      if (*count == kMaxClipRects) return FALSE;
      out[(*count)++] = Normalised(batch.arcl[i]);
    }
  }
  return TRUE;
}

BOOL WriteBrushColor(DriverPdev& pdev, DWORD color) {
  DocumentState& document = *pdev.document;
  if ((document.drawStateValid & kDrawStateBrushColor) != 0 && document.drawStateBrushColor == color) return TRUE;
  BYTE body[6];
  const WORD mask = kDrawStateBrushColor;
  std::memcpy(body, &mask, sizeof mask);
  std::memcpy(body + 2, &color, sizeof color);
  if (!document.writer.RecordWrite(OpDrawState, sizeof body, body)) return FALSE;
  document.drawStateValid |= kDrawStateBrushColor;
  document.drawStateBrushColor = color;
  return TRUE;
}

}  // namespace

DWORD BrushToColor(DriverPdev& /*pdev*/, BRUSHOBJ* brush) {
  if (brush == nullptr) return kColorNoBrush;
  if (brush->iSolidColor != 0xFFFFFFFF) return SolidColor(brush->iSolidColor);
  // Pattern and hatch brushes become brush records through their
  // realization, which this driver does not make yet: no brush.
  return kColorNoBrush;
}

BOOL SelectClip(DriverPdev& pdev, CLIPOBJ* clip, const SRect* bounds) {
  if (clip == nullptr || clip->iDComplexity == DC_TRIVIAL) return WriteClipReset(pdev);
  if (clip->iDComplexity == DC_RECT) {
    const SRect rect = Normalised(clip->rclBounds);
    if (bounds != nullptr && rect.left <= bounds->left && rect.top <= bounds->top && rect.right >= bounds->right &&
        rect.bottom >= bounds->bottom) {
      return WriteClipReset(pdev);
    }
    return WriteClipRects(pdev, &rect, 1);
  }
  DWORD count = 0;
  if (!EnumClipRects(pdev, clip, &count) || count == 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  return WriteClipRects(pdev, reinterpret_cast<const SRect*>(pdev.clipEnumBuffer.get()), count);
}

BOOL WriteRectFill(DriverPdev& pdev, CLIPOBJ* clip, const RECTL& rect, DWORD color, ROP4 rop) {
  DocumentState& document = *pdev.document;
  const BYTE rop3 = static_cast<BYTE>(rop);
  const SRect area = Normalised(rect);
  const bool pageEmpty = document.writer.StreamOffset() == document.pageFirstRecord;
  if (pageEmpty && (rop3 == kRopWhiteness || (rop3 == kRopPatCopy && color == kColorWhite))) return TRUE;
  if (document.lastFillValid && document.writer.Last().opcode == OpFillRect && document.lastFillRop == rop3 &&
      SameRect(document.lastFillRect, area) && (document.drawStateValid & kDrawStateBrushColor) != 0 &&
      document.drawStateBrushColor == color) {
    return TRUE;
  }
  if (!SelectClip(pdev, clip, &area)) return FALSE;
  if (rop != 0 && rop != 0xFF && !WriteBrushColor(pdev, color)) return FALSE;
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

extern "C" BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* /*psoMask*/, CLIPOBJ* pco, XLATEOBJ* /*pxlo*/,
                          RECTL* prclTrg, POINTL* /*pptlSrc*/, POINTL* /*pptlMask*/, BRUSHOBJ* pbo,
                          POINTL* /*pptlBrush*/, ROP4 rop4) {
  DriverPdev* pdev = ValidatePdev(psoTrg, false, false);
  if (pdev == nullptr) return FALSE;
  // Blits with a source are images, which this driver does not record yet:
  // the call fails, the rest of the document goes on.
  if (psoSrc != nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  return RunHook<BOOL>(pdev, FALSE, true, [&]() -> BOOL {
    if (prclTrg == nullptr) return TRUE;
    return WriteRectFill(*pdev, pco, *prclTrg, BrushToColor(*pdev, pbo), rop4);
  });
}

/*
 * Turns engine brushes into the colour references that drawing records carry. BrushToColor answers
 * solid brushes at once; for the others it asks the engine for the realized block, which
 * DrvRealizeBrush fills, and passes it to RealizedBrushId. That function writes the block's
 * OpBrush through the document's writer the first time the document uses it, and the stamp and id
 * kept in the block make later uses cheap. The record therefore stands in the stream before the
 * reference to it is returned.
 */
#include "driver/graphics/Brushes.h"

#include <cstring>
#include <iterator>

#include "driver/graphics/CapturedImage.h"
#include "platform/base/error.h"

namespace {

// The position in this table is the stock number written to the stream, so the order is part of
// the format: 0x808080 stands at index 2 and becomes 0x80000002.
constexpr DWORD kStockColors[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
constexpr ULONG kNotSolid = 0xFFFFFFFF;

BOOL NoMemory() {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return FALSE;
}

}  // namespace

// The top byte is cleared first, so that it can neither spoil the comparison nor reach the flag
// bits. 0x0000FF becomes 0x400000FF, while 0 matches the last table entry and becomes 0x80000004.
DWORD SolidColorReference(DWORD rgb) {
  rgb &= 0xFFFFFF;
  for (DWORD i = 0; i < std::size(kStockColors); ++i) {
    if (kStockColors[i] == rgb) return kColorStock | i;
  }
  return kColorSolid | rgb;
}

DWORD BrushToColor(DriverPdev& pdev, BRUSHOBJ* brush) {
  if (brush == nullptr) return kColorNoBrush;
  if (brush->iSolidColor != kNotSolid) return SolidColorReference(brush->iSolidColor);
  auto* realized = static_cast<RealizedBrush*>(BRUSHOBJ_pvGetRbrush(brush));
  // A brush that could not be realized is answered with the no-brush reference, the same value as
  // for a null brush.
  if (realized == nullptr) return kColorNoBrush;
  return RealizedBrushId(pdev, *realized);
}

DWORD RealizedBrushId(DriverPdev& pdev, RealizedBrush& brush) {
  if (brush.type == kRealizedSolid) return SolidColorReference(brush.color);
  DocumentState& document = *pdev.document;
  if (brush.documentStamp == document.serial) return brush.id;
  CRecordWriter& writer = document.writer;
  // Below kObjectOffsetLimit the id comes from the stream offset before the write, so it is made
  // anew for each document. Past the limit, a block that already has an id keeps it and takes no
  // new number from the counter.
  if (brush.id == 0 || writer.StreamOffset() < kObjectOffsetLimit) {
    brush.id = MakeObjectId(writer.StreamOffset(), g_brushIdCounter);
  }
  if (!WritePatternBrush(pdev, brush)) return kColorNoBrush;
  // Stamped only after the write succeeded; otherwise later uses would refer to a record that is
  // not in the stream.
  brush.documentStamp = document.serial;
  return brush.id;
}

BOOL WritePatternBrush(DriverPdev& pdev, const RealizedBrush& brush) {
  CRecordWriter& writer = pdev.Writer();
  // The head starts at `id`: the document stamp before it is bookkeeping in memory and stays out
  // of the record.
  const BYTE* head = reinterpret_cast<const BYTE*>(&brush.id);
  if (brush.type == kRealizedPattern && brush.bitsSize != 0) {
    // The cast relies on RealizedBrush being the first member of RealizedPattern, and on
    // kRealizedPattern being set only on blocks allocated with that larger size.
    const auto& pattern = reinterpret_cast<const RealizedPattern&>(brush);
    // Only the used part of the colour table is written. With 8 bytes of colours and 32 bytes of
    // bits this is 40 + 8 + 32 = 80, and the record declares 100 bytes. The sum must match the
    // writes that follow.
    const DWORD patternSize = sizeof pattern.header + brush.colorTableSize + brush.bitsSize;
    if (!writer.RecordBegin(OpBrush, kBrushRecordHead + patternSize, false) ||
        !writer.StreamWrite(head, kBrushRecordHead) || !writer.StreamWrite(&pattern.header, sizeof pattern.header) ||
        !writer.StreamWrite(pattern.colors, brush.colorTableSize) ||
        !writer.StreamWrite(pattern.Bits(), brush.bitsSize) || !writer.RecordFinish()) {
      return FALSE;
    }
  } else if (!writer.RecordWrite(OpBrush, kBrushRecordHead, head)) {
    return FALSE;
  }
  ++writer.Statistics().brushRecords;
  return TRUE;
}

namespace {

// A pattern brush: the pattern surface captured whole, without
// down-sampling, into a block of the engine's. A pattern in a format the
// capture does not know is realized as solid black.
BOOL RealizePattern(DriverPdev& pdev, BRUSHOBJ* brush, SURFOBJ* pattern, XLATEOBJ* xlate) {
  CapturedImage image;
  if (!CaptureBitmap(pdev, pattern, xlate, nullptr, 0, &image)) {
    if (GetLastError() != ERROR_NOT_SUPPORTED) return FALSE;
    auto* block = static_cast<RealizedBrush*>(BRUSHOBJ_pvAllocRbrush(brush, sizeof(RealizedBrush)));
    if (block == nullptr) return NoMemory();
    *block = RealizedBrush{};
    block->type = kRealizedSolid;
    return TRUE;
  }
  const DWORD bitsSize = ImageBytes(image.header);
  auto* block = static_cast<RealizedPattern*>(BRUSHOBJ_pvAllocRbrush(brush, sizeof(RealizedPattern) + bitsSize));
  if (block == nullptr) return NoMemory();
  // Clears only the fixed part, as the bits are copied in below. The zero stamp and id make
  // RealizedBrushId write the record on first use.
  std::memset(block, 0, sizeof(RealizedPattern));
  block->brush.type = kRealizedPattern;
  block->brush.colorTableSize = ColorTableEntries(image.header) * sizeof(RGBQUAD);
  block->brush.bitsSize = bitsSize;
  block->header = image.header;
  std::memcpy(block->colors, image.colors, block->brush.colorTableSize);
  std::memcpy(block->Bits(), image.bits, bitsSize);
  return TRUE;
}

}  // namespace

extern "C" BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* /*psoMask*/,
                                XLATEOBJ* pxlo, ULONG iHatch) {
  if (pbo == nullptr) return FALSE;
  RealizedBrush made = {};
  if (pbo->iSolidColor != kNotSolid) {
    made.type = kRealizedSolid;
    made.color = pbo->iSolidColor & 0xFFFFFF;
  } else if (iHatch < HS_DDI_MAX) {
    made.type = kRealizedHatch;
    // The translation's entry 1 gives the hatch lines' colour and entry 0 the background.
    made.color = XLATEOBJ_iXlate(pxlo, 1) & 0xFFFFFF;
    made.hatch = iHatch;
    made.background = XLATEOBJ_iXlate(pxlo, 0) & 0xFFFFFF;
  } else {
    DriverPdev* pdev = ValidatePdev(psoTarget, true, true);
    if (pdev == nullptr || psoPattern == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    return RunHook<BOOL>(pdev, FALSE, false, [&] { return RealizePattern(*pdev, pbo, psoPattern, pxlo); });
  }
  auto* block = static_cast<RealizedBrush*>(BRUSHOBJ_pvAllocRbrush(pbo, sizeof(RealizedBrush)));
  if (block == nullptr) return NoMemory();
  *block = made;
  return TRUE;
}

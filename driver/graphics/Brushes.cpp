#include "driver/graphics/Brushes.h"

#include <iterator>

#include "platform/base/error.h"

namespace {

constexpr DWORD kStockColors[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
constexpr ULONG kNotSolid = 0xFFFFFFFF;

}  // namespace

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
  if (realized == nullptr) return kColorNoBrush;
  return RealizedBrushId(pdev, *realized);
}

DWORD RealizedBrushId(DriverPdev& pdev, RealizedBrush& brush) {
  if (brush.type == kRealizedSolid) return SolidColorReference(brush.color);
  DocumentState& document = *pdev.document;
  if (brush.documentStamp == document.serial) return brush.id;
  CRecordWriter& writer = document.writer;
  if (brush.id == 0 || writer.StreamOffset() < kObjectOffsetLimit) {
    brush.id = MakeObjectId(writer.StreamOffset(), g_brushIdCounter);
  }
  if (!WritePatternBrush(pdev, brush)) return kColorNoBrush;
  brush.documentStamp = document.serial;
  return brush.id;
}

BOOL WritePatternBrush(DriverPdev& pdev, const RealizedBrush& brush) {
  CRecordWriter& writer = pdev.Writer();
  const BYTE* head = reinterpret_cast<const BYTE*>(&brush.id);
  if (brush.type == kRealizedPattern && brush.bitsSize != 0) {
    const DWORD patternSize = sizeof(BITMAPINFOHEADER) + brush.colorTableSize + brush.bitsSize;
    const BYTE* pattern = reinterpret_cast<const BYTE*>(&brush + 1);
    if (!writer.RecordBegin(OpBrush, kBrushRecordHead + patternSize, false) ||
        !writer.StreamWrite(head, kBrushRecordHead) || !writer.StreamWrite(pattern, patternSize) ||
        !writer.RecordFinish()) {
      return FALSE;
    }
  } else if (!writer.RecordWrite(OpBrush, kBrushRecordHead, head)) {
    return FALSE;
  }
  ++writer.Statistics().brushRecords;
  return TRUE;
}

extern "C" BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* /*psoTarget*/, SURFOBJ* /*psoPattern*/, SURFOBJ* /*psoMask*/,
                                XLATEOBJ* pxlo, ULONG iHatch) {
  if (pbo == nullptr) return FALSE;
  RealizedBrush made = {};
  if (pbo->iSolidColor != kNotSolid) {
    made.type = kRealizedSolid;
    made.color = pbo->iSolidColor & 0xFFFFFF;
  } else if (iHatch < HS_DDI_MAX) {
    made.type = kRealizedHatch;
    made.color = XLATEOBJ_iXlate(pxlo, 1) & 0xFFFFFF;
    made.hatch = iHatch;
    made.background = XLATEOBJ_iXlate(pxlo, 0) & 0xFFFFFF;
  } else {
    // Pattern bitmaps are recorded once bitmap capture exists; until then
    // the brush has no realization and draws as no brush.
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  auto* block = static_cast<RealizedBrush*>(BRUSHOBJ_pvAllocRbrush(pbo, sizeof(RealizedBrush)));
  if (block == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  *block = made;
  return TRUE;
}

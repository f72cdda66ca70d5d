// The engine's brush object: a solid colour (iSolidColor), or a hatch or
// pattern that the driver realizes on first use (BRUSHOBJ_pvGetRbrush
// calls its DrvRealizeBrush with the pattern as an engine bitmap and a
// colour translation; the block the driver fills comes from
// BRUSHOBJ_pvAllocRbrush and belongs to the brush).
//
// Hatches are 8 x 8 one-bit patterns, 1 where the line is (translated to
// the foreground colour), 0 elsewhere (the background). Colour patterns
// are 24-bit bottom-up bitmaps (blue in the low byte). A solid brush is
// realized too when the driver asks, as a 1 x 1 pattern of its colour.
#pragma once

#include <memory>
#include <vector>

#include "platform/ddi/internal/engine_xlate.h"
#include "platform/ddi/winddi.h"

namespace platform::ddi {

class EngineSurface;

class EngineBrush : public BRUSHOBJ {
 public:
  static std::unique_ptr<EngineBrush> Solid(COLORREF colour);
  static std::unique_ptr<EngineBrush> Hatch(ULONG hatch, COLORREF foreground, COLORREF background);
  // `pixels` top-down pixel values (0x00RRGGBB), width x height.
  static std::unique_ptr<EngineBrush> Pattern(LONG width, LONG height, const std::vector<DWORD>& pixels);
  // A two-colour pattern: `bits` top-down 0 or 1, taking colour0 or colour1.
  static std::unique_ptr<EngineBrush> MonoPattern(LONG width, LONG height, const std::vector<DWORD>& bits,
                                                  COLORREF colour0, COLORREF colour1);
  ~EngineBrush();
  EngineBrush(const EngineBrush&) = delete;
  EngineBrush& operator=(const EngineBrush&) = delete;

  // Who realizes it: the driver's entry point and its surface.
  void SetRealizer(PFN_DrvRealizeBrush realize, SURFOBJ* target) { realize_ = realize, target_ = target; }
  PVOID Realization();
  PVOID Allocate(ULONG bytes);
  COLORREF Colour() const { return colour_; }

 private:
  EngineBrush() : BRUSHOBJ{} {}
  // A pattern brush of `pixels` (top-down values, masked) in `format`,
  // without its translation yet.
  static std::unique_ptr<EngineBrush> FromPixels(LONG width, LONG height, const std::vector<DWORD>& pixels,
                                                 ULONG format, DWORD valueMask);
  bool MakePattern(LONG width, LONG height, ULONG format);

  COLORREF colour_ = 0;  // solid colour, or the foreground of a hatch
  ULONG hatch_ = HS_DDI_MAX;
  EngineSurface* pattern_ = nullptr;
  std::unique_ptr<EngineXlate> xlate_;
  std::unique_ptr<std::max_align_t[]> block_;
  PFN_DrvRealizeBrush realize_ = nullptr;
  SURFOBJ* target_ = nullptr;
  bool tried_ = false;
};

inline EngineBrush* BrushOf(BRUSHOBJ* pbo) { return static_cast<EngineBrush*>(pbo); }

}  // namespace platform::ddi

// Brush objects and their services.
#include "platform/ddi/internal/engine_brush.h"

#include "platform/base/error.h"
#include "platform/ddi/internal/engine_surface.h"

namespace platform::ddi {

namespace {

// The largest block a driver may ask a brush for.
constexpr ULONG kMaxRealization = 64 * 1024 * 1024;

// Whether pixel (x, y) of an 8 x 8 hatch is on its line.
bool HatchBit(ULONG hatch, LONG x, LONG y) {
  switch (hatch) {
    case 0:  // horizontal
      return y == 0;
    case 1:  // vertical
      return x == 0;
    case 2:  // forward diagonal, top-left down to the right
      return x == y;
    // Runs from (7, 0) to (0, 7), where the coordinates add up to 7.
    case 3:  // backward diagonal
      return x + y == 7;
    case 4:  // cross
      return x == 0 || y == 0;
    default:  // diagonal cross
      return x == y || x + y == 7;
  }
}

}  // namespace

// The pattern is a raw pointer that the brush must give up itself, through the surface's handle.
EngineBrush::~EngineBrush() {
  if (pattern_) ForgetSurface(pattern_->hsurf);
}

bool EngineBrush::MakePattern(LONG width, LONG height, ULONG format) {
  pattern_ = CreateBitmapSurface(SIZEL{width, height}, format, false, nullptr, 0);
  return pattern_ != nullptr;
}

std::unique_ptr<EngineBrush> EngineBrush::Solid(COLORREF colour) {
  std::unique_ptr<EngineBrush> brush(new EngineBrush());
  // Masking keeps a solid colour from equalling 0xFFFFFFFF, the value that marks a brush as not
  // solid: white is stored as 0xFFFFFF.
  brush->iSolidColor = colour & 0xFFFFFF;
  brush->colour_ = colour & 0xFFFFFF;
  return brush;
}

std::unique_ptr<EngineBrush> EngineBrush::Hatch(ULONG hatch, COLORREF foreground, COLORREF background) {
  std::unique_ptr<EngineBrush> brush(new EngineBrush());
  brush->iSolidColor = 0xFFFFFFFF;
  brush->colour_ = foreground & 0xFFFFFF;
  // An unknown hatch number falls back to 0, horizontal lines.
  brush->hatch_ = hatch < HS_DDI_MAX ? hatch : 0;
  if (!brush->MakePattern(8, 8, BMF_1BPP)) return nullptr;
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 8; ++x) brush->pattern_->Put(x, y, HatchBit(brush->hatch_, x, y) ? 1 : 0);
  // The order of the table follows the pattern's bits: 0 picks the background, 1 the foreground.
  brush->xlate_ = std::make_unique<EngineXlate>(EngineXlate::Table({background & 0xFFFFFF, foreground & 0xFFFFFF}));
  return brush;
}

std::unique_ptr<EngineBrush> EngineBrush::FromPixels(LONG width, LONG height, const std::vector<DWORD>& pixels,
                                                     ULONG format, DWORD valueMask) {
  // The sides are widened before multiplying, so a large pattern can't overflow LONG and slip past
  // the size check. Surplus pixels are ignored.
  if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::unique_ptr<EngineBrush> brush(new EngineBrush());
  brush->iSolidColor = 0xFFFFFFFF;
  if (!brush->MakePattern(width, height, format)) return nullptr;
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x) brush->pattern_->Put(x, y, pixels[static_cast<size_t>(y) * width + x] & valueMask);
  return brush;
}

std::unique_ptr<EngineBrush> EngineBrush::Pattern(LONG width, LONG height, const std::vector<DWORD>& pixels) {
  std::unique_ptr<EngineBrush> brush = FromPixels(width, height, pixels, BMF_24BPP, 0xFFFFFF);
  if (brush) brush->xlate_ = std::make_unique<EngineXlate>(EngineXlate::Direct(PAL_BGR));
  return brush;
}

std::unique_ptr<EngineBrush> EngineBrush::MonoPattern(LONG width, LONG height, const std::vector<DWORD>& bits,
                                                      COLORREF colour0, COLORREF colour1) {
  // The mask of 1 reduces each entry to its lowest bit, which then indexes the two-colour table.
  std::unique_ptr<EngineBrush> brush = FromPixels(width, height, bits, BMF_1BPP, 1);
  if (brush)
    brush->xlate_ = std::make_unique<EngineXlate>(EngineXlate::Table({colour0 & 0xFFFFFF, colour1 & 0xFFFFFF}));
  return brush;
}

PVOID EngineBrush::Realization() {
  // Realization is tried once per brush; later calls return the same block, or null if the first
  // try gave none.
  if (pvRbrush != nullptr || tried_) return pvRbrush;
  // Set before the driver is called, so a driver that asks for the realization from inside its own
  // callback doesn't recurse. The realizer must be set before the first request, since a request
  // without one uses up the try.
  tried_ = true;
  if (realize_ == nullptr) return nullptr;
  // A solid brush is realized as a one-pixel pattern of its colour.
  if (pattern_ == nullptr) {
    if (!MakePattern(1, 1, BMF_24BPP)) return nullptr;
    // A COLORREF has red in its low byte but the bitmap has blue there, so the two are swapped:
    // red 0x0000FF is stored as 0xFF0000.
    pattern_->Put(0, 0, ((colour_ & 0xFF) << 16) | (colour_ & 0xFF00) | ((colour_ >> 16) & 0xFF));
    xlate_ = std::make_unique<EngineXlate>(EngineXlate::Direct(PAL_BGR));
  }
  // The driver is expected to call BRUSHOBJ_pvAllocRbrush from here, which sets pvRbrush through
  // Allocate. If it reports failure, the block is dropped so that half-filled data isn't used
  // later.
  if (!realize_(this, target_, pattern_, nullptr, xlate_.get(), hatch_)) {
    block_.reset();
    pvRbrush = nullptr;
  }
  return pvRbrush;
}

PVOID EngineBrush::Allocate(ULONG bytes) {
  if (bytes == 0 || bytes > kMaxRealization) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Rounds up to whole units, which gives the block the strictest alignment: with 32-byte units,
  // 40 bytes take 2.
  const size_t units = (bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
  // The block starts zeroed, and replacing it frees the one before, so pointers from an earlier
  // call end here.
  block_.reset(new (std::nothrow) std::max_align_t[units]());
  if (!block_) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  pvRbrush = block_.get();
  return pvRbrush;
}

}  // namespace platform::ddi

PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
  return pbo ? platform::ddi::BrushOf(pbo)->Allocate(cj) : nullptr;
}

PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) { return pbo ? platform::ddi::BrushOf(pbo)->Realization() : nullptr; }

ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo) {
  if (pbo == nullptr) return 0xFFFFFFFF;
  // Brushes that aren't solid answer their stored colour: the foreground for a hatch, 0 for a
  // pattern.
  return pbo->iSolidColor != 0xFFFFFFFF ? pbo->iSolidColor : platform::ddi::BrushOf(pbo)->Colour();
}

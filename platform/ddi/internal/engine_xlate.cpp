// Colour translation objects and their services.
#include "platform/ddi/internal/engine_xlate.h"

#include <algorithm>
#include <atomic>
#include <bit>

namespace platform::ddi {

namespace {

// Each factory below takes the next value for iUniq, so separately built translations differ in
// it. A copy keeps its original's number, as it translates alike.
std::atomic<ULONG> xlateUniq{1};

// A channel of a 16-bit value widened to 8 bits.
ULONG Channel(ULONG value, FLONG mask) {
  // An empty mask has no lowest bit to shift down to and would leave a maximum of zero to divide
  // by.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const ULONG max = mask >> shift;
  // Scaling by the mask's own maximum makes a full field exactly 255. With mask 0x7C00 the shift
  // is 10 and the maximum 31, so 0x4000 gives 16 * 255 / 31 = 131.
  return ((value & mask) >> shift) * 255 / max;
}

}  // namespace

EngineXlate EngineXlate::Table(std::vector<ULONG> colours) {
  EngineXlate x;
  x.iUniq = xlateUniq++;
  x.flXlate = XO_TABLE;
  x.iSrcType = PAL_INDEXED;
  x.iDstType = PAL_RGB;
  x.table_ = std::move(colours);
  x.cEntries = static_cast<ULONG>(x.table_.size());
  // Points into this object's own vector, taken after the move; the copy constructor repoints it
  // for the same reason.
  x.pulXlate = x.table_.data();
  return x;
}

EngineXlate EngineXlate::Direct(USHORT sourceType) {
  EngineXlate x;
  x.iUniq = xlateUniq++;
  // Only a source with red in its low byte already has the device's layout; PAL_BGR still needs
  // its bytes swapped.
  x.flXlate = sourceType == PAL_RGB ? XO_TRIVIAL : 0;
  x.iSrcType = sourceType;
  x.iDstType = PAL_RGB;
  return x;
}

EngineXlate EngineXlate::BitFields(FLONG red, FLONG green, FLONG blue) {
  EngineXlate x;
  x.iUniq = xlateUniq++;
  x.iSrcType = PAL_BITFIELDS;
  x.iDstType = PAL_RGB;
  x.masks_[0] = red, x.masks_[1] = green, x.masks_[2] = blue;
  return x;
}

ULONG EngineXlate::Translate(ULONG value) const {
  switch (iSrcType) {
    case PAL_INDEXED:
      // An index past the table answers 0 instead of reading beyond it.
      return value < table_.size() ? table_[value] : 0;
    case PAL_BGR:
      // Swaps the outer bytes and drops the top one: 0x00112233 becomes 0x00332211.
      return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
    case PAL_BITFIELDS:
      return Channel(value, masks_[0]) | (Channel(value, masks_[1]) << 8) | (Channel(value, masks_[2]) << 16);
    default:
      return value & 0xFFFFFF;
  }
}

ULONG EngineXlate::Palette(ULONG which, ULONG count, ULONG* out) const {
  if (which == XO_DESTPALETTE) return 0;  // the device's is RGB, without entries
  if (iSrcType == PAL_INDEXED) {
    // A null `out` asks for the full size; otherwise at most `count` entries are written and their
    // number is returned.
    const ULONG n = out ? std::min<ULONG>(count, cEntries) : cEntries;
    for (ULONG i = 0; out && i < n; ++i) out[i] = table_[i];
    return n;
  }
  // Direct sources answer their three channel masks.
  FLONG masks[3] = {masks_[0], masks_[1], masks_[2]};
  // PAL_RGB and PAL_BGR objects leave masks_ at zero, so their masks are supplied here;
  // PAL_BITFIELDS keeps its own.
  if (iSrcType == PAL_RGB) masks[0] = 0xFF, masks[1] = 0xFF00, masks[2] = 0xFF0000;
  if (iSrcType == PAL_BGR) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  const ULONG n = out ? std::min<ULONG>(count, 3) : 3;
  for (ULONG i = 0; out && i < n; ++i) out[i] = masks[i];
  return n;
}

}  // namespace platform::ddi

ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
  // No translation object means identity: the colour comes back unchanged.
  return pxlo ? platform::ddi::XlateOf(pxlo)->Translate(iColor) : iColor;
}

ULONG* XLATEOBJ_piVector(XLATEOBJ* pxlo) { return pxlo && (pxlo->flXlate & XO_TABLE) ? pxlo->pulXlate : nullptr; }

ULONG XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal) {
  return pxlo ? platform::ddi::XlateOf(pxlo)->Palette(iPal, cPal, pPal) : 0;
}

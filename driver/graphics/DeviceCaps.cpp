/*
 * Turns a finished job DEVMODE into the two structures the engine learns the device from. Both
 * builders clear their output first and then read only the DEVMODE and constants, apart from
 * BuildGdiInfo, which also asks KernelRoad for the version and the rounding of the diagonal. The
 * paper size comes in dots and millimetres together, and the margins are taken off in each unit
 * separately. The palette in DEVINFO stays 0 here, so the caller has to set it before handing the
 * structure on.
 */
#include "driver/graphics/DeviceCaps.h"

#include <cmath>
#include <cstring>
#include <string>

#include "driver/graphics/DriverPdev.h"
#include "platform/base/codepage.h"
#include "platform/base/muldiv.h"
#include "support/system/paper/XdmPaper.h"

namespace {

constexpr ULONG kTechnologyRasterPrinter = 2;  // DT_RASPRINTER
constexpr ULONG kNumColors = 16384;
constexpr ULONG kPrimaryOrder = 4;
constexpr ULONG kHalftonePatternSize = 17;
constexpr ULONG kHalftoneOutputFormat = 6;
constexpr ULONG kDeviceFonts = 2;
constexpr LONG kDefaultFontPoints = 12;
constexpr BYTE kDefaultFontCharSet = 1;  // DEFAULT_CHARSET
constexpr LONG kNormalWeight = 400;
const char16_t kFallbackFace[] = u"Courier New";

// A margin of 250 (a quarter inch) gives 250 * 254 / 10000 = 6 mm, and at 600 dots per inch 250 *
// 600 / 1000 = 150 dots.
int MarginMm(SHORT margin) { return MulDiv(margin, 254, 10000); }
int MarginDots(SHORT margin, int resolution) { return MulDiv(margin, resolution, 1000); }

}  // namespace

void BuildGdiInfo(const XDM& xdm, GDIINFO* out) {
  *out = GDIINFO{};
  const XdmPrivate& p = xdm.priv;
  const int r = p.Resolution;
  SIZE dots = {}, mm = {};
  GetXdmPaperSize(xdm, &dots, &mm);
  out->ulVersion = KernelRoad() ? kKernelGdiInfoVersion : kGdiInfoVersion;
  out->ulTechnology = kTechnologyRasterPrinter;
  out->ulHorzSize = static_cast<ULONG>(mm.cx - MarginMm(p.MarginLeft) - MarginMm(p.MarginRight));
  out->ulVertSize = static_cast<ULONG>(mm.cy - MarginMm(p.MarginTop) - MarginMm(p.MarginBottom));
  // Each margin is rounded by itself, exactly as for ptlPhysOffset below, so offset, printable
  // width and right margin add up to the paper width in dots.
  out->ulHorzRes = static_cast<ULONG>(dots.cx - MarginDots(p.MarginLeft, r) - MarginDots(p.MarginRight, r));
  out->ulVertRes = static_cast<ULONG>(dots.cy - MarginDots(p.MarginTop, r) - MarginDots(p.MarginBottom, r));
  out->cBitsPixel = 24;
  out->cPlanes = 1;
  out->ulNumColors = kNumColors;
  out->ulLogPixelsX = out->ulLogPixelsY = static_cast<ULONG>(r);
  out->flTextCaps = kDriverTextCaps;
  out->ulAspectX = out->ulAspectY = static_cast<ULONG>(r);
  // The cast cuts the fraction off: at 600 dpi the root of 720000 is 848.5, giving 848.
  out->ulAspectXY = static_cast<ULONG>(std::sqrt(2.0 * r * r));
  // Into the print job the diagonal is rounded up: the smallest value whose
  // square is not below 2·r².
  if (KernelRoad()) {
    // Squares are compared in 64 bits so that high resolutions do not overflow. At 600 dpi, 848
    // squared is 719104, below 720000, so the loop steps once to 849.
    const uint64_t square = 2 * static_cast<uint64_t>(r) * static_cast<uint64_t>(r);
    while (static_cast<uint64_t>(out->ulAspectXY) * out->ulAspectXY < square) ++out->ulAspectXY;
  }
  out->xStyleStep = out->yStyleStep = out->denStyleStep = 1;
  out->ptlPhysOffset = {MarginDots(p.MarginLeft, r), MarginDots(p.MarginTop, r)};
  // The whole paper, unlike ulHorzRes and ulVertRes, which cover the printable area only.
  out->szlPhysSize = {dots.cx, dots.cy};
  out->ulPrimaryOrder = kPrimaryOrder;
  out->ulHTPatternSize = kHalftonePatternSize;
  out->ulHTOutputFormat = kHalftoneOutputFormat;
}

void BuildDevInfo(const XDM& xdm, DEVINFO* out) {
  *out = DEVINFO{};
  out->flGraphicsCaps = kDriverGraphicsCaps;
  LOGFONTW font = {};
  // A negative height asks for the character height without internal leading. Multiplying before
  // dividing keeps the precision: 12 * 600 / 72 gives -100.
  font.lfHeight = -(kDefaultFontPoints * xdm.priv.Resolution / 72);
  font.lfWeight = kNormalWeight;
  font.lfCharSet = kDefaultFontCharSet;
  // The length is bounded by the field, which may be full and have no terminator.
  const size_t length = strnlen(xdm.priv.DefaultFont, sizeof xdm.priv.DefaultFont);
  std::u16string face = platform::Utf16FromAnsi(std::string_view(xdm.priv.DefaultFont, length));
  if (face.empty()) face = kFallbackFace;
  // At most LF_FACESIZE - 1 characters are copied, so the last element keeps the zero from the
  // initialisation and ends the name.
  face.resize(std::min<size_t>(face.size(), LF_FACESIZE - 1));
  std::memcpy(font.lfFaceName, face.data(), face.size() * sizeof(WCHAR));
  out->lfDefaultFont = out->lfAnsiVarFont = out->lfAnsiFixFont = font;
  out->cFonts = kDeviceFonts;
  out->iDitherFormat = BMF_24BPP;
}

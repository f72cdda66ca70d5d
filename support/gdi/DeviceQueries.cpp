// Questions about device contexts and fonts.
#include "support/gdi/DeviceQueries.h"

#include <algorithm>
#include <cstring>

#include "platform/base/codepage.h"
#include "platform/base/muldiv.h"
#include "platform/base/tstring.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text_metrics.h"
#include "support/base/ProductInfo.h"
#include "support/gdi/OwnedGdi.h"

namespace {

// The widest span of character codes measured in one GetCharWidthW call.
constexpr int kWidthSpanLimit = 256;

// A null handle or a failed query gives 0, which passes neither the callers' test for more than
// one bit nor that for exactly one.
int BitsOfBitmap(HGDIOBJ bitmap) {
  BITMAP info{};
  if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return 0;
  return info.bmBitsPixel * info.bmPlanes;
}

// Returning 0 ends the enumeration, so the type stored through `found` is that of the first font
// reported.
int FirstFontType(const LOGFONT*, const TEXTMETRIC*, DWORD type, LPARAM found) {
  *reinterpret_cast<DWORD*>(found) = type;
  return 0;
}

}  // namespace

bool IsColorDC(HDC hdc) {
  // NUMCOLORS is -1 on devices deeper than 8 bits per pixel, so the depth has to be asked as well.
  if (GetDeviceCaps(hdc, BITSPIXEL) > 1 || GetDeviceCaps(hdc, NUMCOLORS) > 2) return true;
  const OwnedBitmap probe(CreateCompatibleBitmap(hdc, 1, 1));
  return probe && BitsOfBitmap(probe.get()) > 1;
}

bool IsMemoryDC(HGDIOBJ handle) { return GetObjectType(handle) == OBJ_MEMDC; }

bool IsMonoMemoryDC(HDC hdc) {
  if (!IsMemoryDC(hdc)) return false;
  return GetDeviceCaps(hdc, BITSPIXEL) == 1 || BitsOfBitmap(GetCurrentObject(hdc, OBJ_BITMAP)) == 1;
}

bool IsEscapeSupported(HDC hdc, int escape) {
  // The escape number asked about is itself the input data of QUERYESCSUPPORT, hence its address
  // and size are passed.
  const char* query = reinterpret_cast<const char*>(&escape);
  if (Escape(hdc, QUERYESCSUPPORT, sizeof escape, query, nullptr) > 0) return true;
  return ExtEscape(hdc, QUERYESCSUPPORT, sizeof escape, query, 0, nullptr) > 0;
}

bool HasPostScriptPassthrough(HDC hdc) { return hdc && IsEscapeSupported(hdc, POSTSCRIPT_PASSTHROUGH); }

bool HasClipToPathEscape(HDC hdc) { return IsEscapeSupported(hdc, CLIP_TO_PATH); }

// A failed GetFontLanguageInfo returns GCP_ERROR, which does not contain the GCP_DBCS bit, so
// failure reads as false.
bool IsDbcsFont(HDC hdc) { return ProductInfo.DbcsSystem && (GetFontLanguageInfo(hdc) & GCP_DBCS) != 0; }

HFONT CreateFontInPoints(HDC hdc, LPCTSTR face, int points) {
  LOGFONT font{};
  // The negative sign asks for a character height without internal leading, not a cell height. 12
  // points at 96 dots per inch give -(12 * 96 / 72) = -16.
  font.lfHeight = -MulDiv(points, GetDeviceCaps(hdc, LOGPIXELSY), 72);
  font.lfCharSet = DEFAULT_CHARSET;
  // _tcsncpy adds no terminator to a name it cuts; the last element stays zero from the
  // initialisation and ends it.
  if (face) _tcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&font);
}

DWORD GetFontTypeOfFace(LPCTSTR face) {
  LOGFONT font{};
  font.lfCharSet = DEFAULT_CHARSET;
  if (face) _tcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
  DWORD type = 0;
  const HDC screen = GetDC(nullptr);
  EnumFontFamiliesEx(screen, &font, FirstFontType, reinterpret_cast<LPARAM>(&type), 0);
  ReleaseDC(nullptr, screen);
  return type;
}

void GetTextCharWidths(HDC hdc, LPCSTR text, int length, int* widths, bool dbcs) {
  for (int i = 0; i < length; ++i) {
    // Where char is signed, a byte such as 0xE9 would be negative and turn into a huge code
    // without the cast.
    const BYTE c = static_cast<BYTE>(text[i]);
    widths[i] = 0;
    // A lead byte at the very end of the text has no partner and is measured below as a single
    // byte.
    if (dbcs && i + 1 < length && IsDBCSLeadByte(c)) {
      // The lead byte is the high half: 0x81 followed by 0x40 is measured as 0x8140.
      const UINT code = c * 256u + static_cast<BYTE>(text[i + 1]);
      if (!GetCharWidthA(hdc, code, code, &widths[i])) widths[i] = 0;
      // This steps onto the trail byte and clears its slot; the loop's own increment then moves
      // past it.
      widths[++i] = 0;
      continue;
    }
    if (!GetCharWidthA(hdc, c, c, &widths[i])) widths[i] = 0;
  }
}

void GetTextCharWidthsW(HDC hdc, LPCWSTR text, int count, int* widths) {
  // A run's characters mostly lie close together: one call for the span
  // from the lowest to the highest costs one font look-up instead of one
  // a character. A wide span, or a call that fails, goes a character at a
  // time.
  if (count > 1) {
    WCHAR low = text[0], high = text[0];
    for (int i = 1; i < count; ++i) low = std::min(low, text[i]), high = std::max(high, text[i]);
    int span[kWidthSpanLimit];
    // Both ends are included, so a difference of 255 fills all 256 entries of `span`. For "Az" low
    // is 65 and high 122: 58 widths are fetched, and that of 'z' is span[57].
    if (high - low < kWidthSpanLimit && GetCharWidthW(hdc, low, high, span)) {
      for (int i = 0; i < count; ++i) widths[i] = span[text[i] - low];
      return;
    }
  }
  for (int i = 0; i < count; ++i) {
    if (!GetCharWidthW(hdc, text[i], text[i], &widths[i])) widths[i] = 0;
  }
}

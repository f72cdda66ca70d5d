// Logical fonts: creating them, realizing them, the stock system font.
#include "platform/gdi/text/font_object.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/base/codepage.h"
#include "platform/base/error.h"

namespace platform {

// A height of 0 asks for the default size.
constexpr int kDefaultEmHeight = 16;

// The fast path needs no lock: the acquire load pairs with the release store below, so a thread
// that sees the flag also sees the finished face_, which is not assigned again. A null face is
// kept as well, so a failed realization is not tried a second time.
std::shared_ptr<FontFace> FontObject::Realize() {
  if (realized_.load(std::memory_order_acquire)) return face_;
  std::lock_guard<std::mutex> guard(lock_);
  if (!realized_.load(std::memory_order_relaxed)) {
    face_ = RealizeFontFace(logFont_);
    realized_.store(true, std::memory_order_release);
  }
  return face_;
}

// Leaves *out untouched when it returns false.
bool FontObject::Measured(TEXTMETRICW* out) {
  std::lock_guard<std::mutex> guard(lock_);
  if (measured_) *out = metrics_;
  return measured_;
}

void FontObject::SetMeasured(const TEXTMETRICW& metrics) {
  std::lock_guard<std::mutex> guard(lock_);
  metrics_ = metrics;
  measured_ = true;
}

int FontObject::EmHeight() {
  const long long height = logFont_.lfHeight;
  // The height is widened to long long first, so negating the lowest LONG cannot overflow. A
  // height of -20 is an em of 20.
  if (height < 0) return static_cast<int>(std::min<long long>(-height, kMaxFontEmHeight));
  if (height == 0) return kDefaultEmHeight;
  // A positive height is the cell height (ascent plus descent).
  auto face = Realize();
  // Cell height is turned into em height, rounded to nearest: 20 with 2048 units per em and a cell
  // of 2400 units gives (40960 + 1200) / 2400 = 17. With no usable face the height itself serves
  // as the em.
  const long long em = !face || face->CellHeight() <= 0
                           ? height
                           : (height * face->UnitsPerEm() + face->CellHeight() / 2) / face->CellHeight();
  return static_cast<int>(std::clamp<long long>(em, 1, kMaxFontEmHeight));
}

std::shared_ptr<FontObject> StockSystemFont(HGDIOBJ* handle) {
  static std::shared_ptr<FontObject> font;
  static HGDIOBJ stockHandle = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    LOGFONTW description = {};
    description.lfHeight = kDefaultEmHeight;
    description.lfWeight = FW_BOLD;
    description.lfCharSet = ANSI_CHARSET;
    const char16_t name[] = u"System";
    // The copied size includes the terminator.
    std::memcpy(description.lfFaceName, name, sizeof name);
    font = std::make_shared<FontObject>(description, true);
    stockHandle = InsertGdiObject(font);
  });
  *handle = stockHandle;
  return font;
}

UINT CodePageOfCharSet(BYTE charSet) {
  switch (charSet) {
    case ANSI_CHARSET:
      return 1252;
    case SYMBOL_CHARSET:
      // Zero is a marker to test for, not a page to convert with: GlyphOutline then passes the
      // character code on unconverted, and GetOutlineTextMetricsA falls back to CP_ACP.
      return 0;
    case SHIFTJIS_CHARSET:
      return 932;
    case HANGEUL_CHARSET:
      return 949;
    case JOHAB_CHARSET:
      return 1361;
    case GB2312_CHARSET:
      return 936;
    case CHINESEBIG5_CHARSET:
      return 950;
    case GREEK_CHARSET:
      return 1253;
    case TURKISH_CHARSET:
      return 1254;
    case VIETNAMESE_CHARSET:
      return 1258;
    case HEBREW_CHARSET:
      return 1255;
    case ARABIC_CHARSET:
      return 1256;
    case BALTIC_CHARSET:
      return 1257;
    case RUSSIAN_CHARSET:
      return 1251;
    case THAI_CHARSET:
      return 874;
    case EASTEUROPE_CHARSET:
      return 1250;
    case MAC_CHARSET:
      return 10000;
    case OEM_CHARSET:
      return GetOEMCP();
    default:
      return GetACP();
  }
}

}  // namespace platform

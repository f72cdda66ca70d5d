// Font descriptions and the geometry of font entries.
#include "reader/player/FontEntry.h"

#include <cmath>
#include <cstring>

#include "platform/gdi/font.h"
#include "reader/spool/RecordDescriptor.h"

namespace {

constexpr double kTolerance = 1e-6;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;
constexpr LONG kFixedOne = 0x10000;

// Truncates toward zero in 16.16 steps: 0.5 becomes 0x8000.
FIXED FixedOf(double value) { return FixedFromLong(static_cast<LONG>(value * kFixedOne)); }

}  // namespace

bool FontEntry::IsDbcs() const { return (languageFlags & GCP_DBCS) != 0; }

FontEntry MakeFontEntry(const FontDescription& description) {
  FontEntry entry{};
  entry.description = description;
  entry.escapement = EscapementMatrix(0);
  return entry;
}

FontDescription DecodeFontDescription(const BYTE* bytes, DWORD length) {
  FontDescription description{};
  std::memcpy(&description, bytes, length < kFontDescriptionSize ? length : kFontDescriptionSize);
  return description;
}

LONG EscapementFromTransform(float m11, float m12) {
  // The transform comes from the file: one that is not a number turns nothing.
  if (!std::isfinite(m11) || !std::isfinite(m12)) return 0;
  // Near the axes the answer is fixed rather than computed, so that truncating atan2 cannot turn
  // 900 into 899. A first row of two zeros ends here with 1800.
  if (std::fabs(m12) < kTolerance) return m11 > 0 ? 0 : 1800;
  if (std::fabs(m11) < kTolerance) return m12 >= 0 ? 2700 : 900;
  // eM11 0.8 and eM12 0.6 give atan2(-0.6, 0.8), about -36.87 degrees, hence -368 after truncation
  // and 3232 after the wrap.
  LONG escapement =
      static_cast<LONG>(std::atan2(-static_cast<double>(m12), static_cast<double>(m11)) * 360 * 10 / kTwoPi);
  if (escapement < 0) escapement += 3600;
  return escapement;
}

void ApplyFontTransform(FontDescription* description) {
  const float* m = description->transform;
  LOGFONTA& font = description->logFont;
  const LONG escapement = EscapementFromTransform(m[0], m[1]);
  // The negative sign asks GDI for a character height rather than a cell height.
  font.lfHeight = -Hypotenuse(description->heightVector.x, description->heightVector.y);
  if (std::fabs(static_cast<double>(m[0]) - m[3]) >= kTolerance ||
      std::fabs(static_cast<double>(m[1]) - m[2]) >= kTolerance) {
    font.lfWidth = Hypotenuse(description->widthVector.x, description->widthVector.y);
  }
  // In GDI's compatible graphics mode both angles should be the same.
  font.lfEscapement = font.lfOrientation = escapement;
}

MAT2 EscapementMatrix(LONG escapement) {
  MAT2 matrix{};
  const FIXED zero = FixedFromLong(0);
  matrix.eM11 = matrix.eM12 = matrix.eM21 = matrix.eM22 = zero;
  if (escapement == 0) {
    matrix.eM11 = matrix.eM22 = FixedFromLong(kFixedOne);
    return matrix;
  }
  const double angle = escapement / 10.0 * 2 * kPi / 360;
  const double s = std::sin(angle);
  const double c = std::cos(angle);
  // In doubles sin(pi) is not quite 0, so multiples of 90 degrees are told by the tolerance and
  // get whole entries: 1800 gives -1 on the diagonal, 900 gives eM12 1 and eM21 -1. Other angles
  // are truncated: 450 gives entries of 46340 / 65536.
  if (std::fabs(s) < kTolerance) {
    matrix.eM11 = matrix.eM22 = FixedFromLong(c > 0 ? kFixedOne : -kFixedOne);
  } else if (std::fabs(c) >= kTolerance) {
    matrix.eM11 = FixedOf(c);
    matrix.eM12 = FixedOf(s);
    matrix.eM21 = FixedOf(-s);
    matrix.eM22 = FixedOf(c);
  } else {
    const LONG sign = s > 0 ? kFixedOne : -kFixedOne;
    matrix.eM12 = FixedFromLong(sign);
    matrix.eM21 = FixedFromLong(-sign);
  }
  return matrix;
}

// GetGlyphOutline: one glyph of the selected font rendered by FreeType,
// packed as GDI hands glyph bitmaps out.
#include "platform/gdi/glyph_metrics.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/muldiv.h"
#include "platform/gdi/dc/device_context.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text/font_object.h"
#include "platform/gdi/transform.h"

namespace platform {
namespace {

double FixedValue(FIXED fixed) { return LongFromFixed(fixed) / 65536.0; }

// The highest grey level of a format; 1 for one-bit bitmaps, 0 for none.
int TopLevel(UINT format) {
  switch (format) {
    case GGO_BITMAP:
      return 1;
    case GGO_GRAY2_BITMAP:
      return 4;
    case GGO_GRAY4_BITMAP:
      return 16;
    case GGO_GRAY8_BITMAP:
      return 64;
    default:
      return 0;
  }
}

// What a DC's mapping and a caller's matrix make of glyphs: the device
// scale of each axis, the matrix's scale across and along the baseline,
// and its angle.
struct GlyphTransform {
  double scaleX, scaleY, across, along, angle, cosine, sine;
};

// The transform of a mapping and matrix; the last one worked out on this
// thread is kept, since a run of glyphs asks with the same ones.
struct LastTransform {
  bool known;
  double m11, m12, m21, m22;
  MAT2 matrix;
  GlyphTransform transform;
};
// Reached through a call, so that thread storage is found once a call.
[[gnu::noinline]] LastTransform& ThreadLastTransform() {
  __attribute__((tls_model("initial-exec"))) thread_local LastTransform last{
      false, 0, 0, 0, 0, MAT2{}, GlyphTransform{0, 0, 0, 0, 0, 1, 0}};
  return last;
}

const GlyphTransform& TransformOf(const MappingState& mapping, const MAT2& matrix) {
  LastTransform& last = ThreadLastTransform();
  const Matrix m = DeviceMatrix(mapping);
  if (last.known && m.m11 == last.m11 && m.m12 == last.m12 && m.m21 == last.m21 && m.m22 == last.m22 &&
      std::memcmp(&matrix, &last.matrix, sizeof matrix) == 0)
    return last.transform;
  // The em in device pixels under the DC's mapping, then the caller's matrix.
  const double a = FixedValue(matrix.eM11), b = FixedValue(matrix.eM12);
  const double c = FixedValue(matrix.eM21), d = FixedValue(matrix.eM22);
  const double angle = std::atan2(b, a);
  last = LastTransform{true,
                       m.m11,
                       m.m12,
                       m.m21,
                       m.m22,
                       matrix,
                       GlyphTransform{std::hypot(m.m11, m.m12), std::hypot(m.m21, m.m22), std::hypot(c, d),
                                      std::hypot(a, b), angle, std::cos(angle), std::sin(angle)}};
  return last.transform;
}

DWORD GlyphOutline(HDC hdc, UINT character, bool narrow, UINT format, GLYPHMETRICS* metrics, DWORD size, LPVOID buffer,
                   const MAT2* matrix) {
  std::shared_ptr<FontObject> font;
  const auto dc = LookupDc(hdc);
  if (!dc) return GDI_ERROR;
  const UINT kind = format & ~static_cast<UINT>(GGO_GLYPH_INDEX);
  const int topLevel = TopLevel(kind);
  if (matrix == nullptr || metrics == nullptr || (kind != GGO_METRICS && topLevel == 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return GDI_ERROR;
  }
  const auto face = SelectedFace(*dc, &font);
  if (!face) return GDI_ERROR;

  WORD glyph = static_cast<WORD>(character);
  if (!(format & GGO_GLYPH_INDEX)) {
    DWORD code = character;
    const UINT codePage = narrow ? CodePageOfCharSet(font->LogFont().lfCharSet) : 0;
    if (narrow && codePage != 0) {
      const char bytes[2] = {static_cast<char>(character >> 8), static_cast<char>(character & 0xFF)};
      const bool pair = character > 0xFF;
      WCHAR wide[2] = {0, 0};
      if (MultiByteToWideChar(codePage, 0, pair ? bytes : bytes + 1, pair ? 2 : 1, wide, 2) < 1) wide[0] = u'?';
      code = wide[0];
    }
    glyph = face->GlyphOf(code);
  }

  const GlyphTransform& transform = TransformOf(dc->state.mapping, *matrix);
  const double scaleX = transform.scaleX, scaleY = transform.scaleY;
  const double across = transform.across, along = transform.along;
  if (!(across > 0) || !(along > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return GDI_ERROR;
  }
  // A requested width scales the glyphs by its ratio to the average width
  // (the metrics read font tables: only then are they measured).
  const LONG requestedWidth = font->LogFont().lfWidth;
  double fontXScale = 1.0;
  if (requestedWidth != 0) {
    TEXTMETRICW textMetrics;
    MeasureTextMetrics(*font, *face, &textMetrics);
    if (textMetrics.tmAveCharWidth > 0)
      fontXScale = std::fabs(static_cast<double>(requestedWidth)) / textMetrics.tmAveCharWidth;
  }
  const int em = font->EmHeight();
  const double emPixels = em * scaleY * across;
  const double xScale = fontXScale * (scaleX / scaleY) * along / across;
  const double angle = transform.angle;

  const std::shared_ptr<const FontFace::GlyphImage> rendered =
      face->RenderedGlyph(glyph, emPixels, xScale, angle, topLevel > 1);
  if (!rendered) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return GDI_ERROR;
  }
  const FontFace::GlyphImage& image = *rendered;
  const int unitsPerEm = face->UnitsPerEm() > 0 ? face->UnitsPerEm() : 1;
  const double advance = MulDiv(face->Advance(glyph), em, unitsPerEm) * fontXScale * scaleX * along;
  metrics->gmCellIncX = static_cast<SHORT>(std::lround(advance * transform.cosine));
  metrics->gmCellIncY = static_cast<SHORT>(std::lround(advance * transform.sine));
  if (!image.ink || image.width <= 0 || image.height <= 0) {
    metrics->gmBlackBoxX = metrics->gmBlackBoxY = 1;
    metrics->gmptGlyphOrigin = POINT{0, 0};
    return 0;
  }
  metrics->gmBlackBoxX = static_cast<UINT>(image.width);
  metrics->gmBlackBoxY = static_cast<UINT>(image.height);
  metrics->gmptGlyphOrigin = POINT{image.left, image.top};
  if (kind == GGO_METRICS) return 0;
  const DWORD needed = GlyphRowBytes(image.width, topLevel) * static_cast<DWORD>(image.height);
  if (buffer == nullptr || size == 0) return needed;
  if (size < needed) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return GDI_ERROR;
  }
  if (topLevel == 1 && image.bits.size() == needed)
    std::memcpy(buffer, image.bits.data(), needed);
  else
    PackGlyphRows(image.coverage.data(), image.width, image.height, topLevel, static_cast<BYTE*>(buffer));
  return needed;
}

}  // namespace

DWORD GlyphRowBytes(int width, int topLevel) {
  const DWORD bits = static_cast<DWORD>(width) * (topLevel == 1 ? 1u : 8u);
  return (bits + 31) / 32 * 4;
}

void PackGlyphRows(const BYTE* coverage, int width, int height, int topLevel, BYTE* out) {
  const DWORD stride = GlyphRowBytes(width, topLevel);
  std::memset(out, 0, stride * static_cast<DWORD>(height));
  for (int y = 0; y < height; ++y) {
    const BYTE* source = coverage + static_cast<size_t>(y) * static_cast<size_t>(width);
    BYTE* row = out + static_cast<size_t>(y) * stride;
    if (topLevel == 1) {
      PackCoverageBits(source, width, row);
      continue;
    }
    for (int x = 0; x < width; ++x) row[x] = static_cast<BYTE>((source[x] * topLevel + 127) / 255);
  }
}

void PackCoverageBits(const BYTE* coverage, int width, BYTE* out) {
  int x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // The high bits of eight coverage bytes moved to one byte by a single
    // multiply: byte k's bit lands on bit 63 - k, no two products meet.
    for (; x + 8 <= width; x += 8) {
      uint64_t eight;
      std::memcpy(&eight, coverage + x, sizeof eight);
      eight = (eight >> 7) & 0x0101010101010101ull;
      out[x >> 3] = static_cast<BYTE>((eight * 0x8040201008040201ull) >> 56);
    }
  }
  for (; x < width; x += 8) {
    BYTE bits = 0;
    const int end = std::min(width - x, 8);
    for (int i = 0; i < end; ++i) bits = static_cast<BYTE>(bits | ((coverage[x + i] >= 128 ? 0x80 : 0) >> i));
    out[x >> 3] = bits;
  }
}

}  // namespace platform

DWORD GetGlyphOutlineW(HDC hdc, UINT character, UINT format, GLYPHMETRICS* metrics, DWORD size, LPVOID buffer,
                       const MAT2* matrix) {
  return platform::GlyphOutline(hdc, character, false, format, metrics, size, buffer, matrix);
}

DWORD GetGlyphOutlineA(HDC hdc, UINT character, UINT format, GLYPHMETRICS* metrics, DWORD size, LPVOID buffer,
                       const MAT2* matrix) {
  return platform::GlyphOutline(hdc, character, true, format, metrics, size, buffer, matrix);
}

/*
 * Converts a font description between its own fields, a LOGFONTA, a GDI font and an archive
 * record. ToLogFont carries the size over in points, and CreateFont then replaces that height by
 * the device height from GetHeight before it asks GDI for the font. FromLogFont goes the other way
 * and turns pixel heights back into points. Serialize walks the integer fields through one ordered
 * table for both storing and loading, so that table's order is part of the record format.
 */
#include "support/gdi/CLogFont.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/base/codepage.h"
#include "platform/base/muldiv.h"
#include "platform/gdi/charset.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "support/base/ArchiveStrings.h"
#include "support/base/ProductInfo.h"

// The schema number 9 is separate from the version that owners pass to Serialize, which alone
// selects the form to load.
IMPLEMENT_SERIAL(CLogFont, VERSIONABLE_SCHEMA | 9)

namespace {

constexpr int kBoldWeight = 700;
constexpr int kNormalWeight = 400;
constexpr int kPointsPerInch = 72;

// The integers after the face, in their stored order.
int* Integers(CLogFont* font, int index) {
  int* const fields[] = {&font->size,      &font->bold,       &font->underline, &font->italic,
                         &font->strikeOut, &font->escapement, &font->charset};
  return fields[index];
}
constexpr int kIntegerCount = 7;

constexpr int kFullTurn = 3600;  // tenths of a degree

// What a field stores: its low 16 bits, read back as 0 to 65535. A turn
// clockwise (a negative escapement) is stored as the same angle counted
// the other way, so that it comes back as a turn GDI draws alike.
WORD Stored16(const CLogFont& font, const int* field) {
  if (field == &font.escapement && font.escapement < 0)
    return static_cast<WORD>(kFullTurn - 1 - (-(font.escapement + 1) % kFullTurn));
  return static_cast<WORD>(*field);
}

// The screen DC is fetched, and released again, only when the caller gave none. The fallback of 72
// makes one pixel one point and keeps the divisor in FromLogFont above 0.
int PixelsPerInchY(HDC dc) {
  const HDC screen = dc ? nullptr : GetDC(nullptr);
  const int pixels = GetDeviceCaps(dc ? dc : screen, LOGPIXELSY);
  if (screen) ReleaseDC(nullptr, screen);
  return pixels > 0 ? pixels : kPointsPerInch;
}

}  // namespace

CLogFont::CLogFont() : face(ProductInfo.DefaultFontFace) {}

CLogFont::CLogFont(const CLogFont& other) = default;

CLogFont& CLogFont::operator=(const CLogFont& other) = default;

CLogFont::~CLogFont() = default;

// The minus sign asks GDI for a character height, not a cell height: 12 points at 96 pixels per
// inch give -16.
int CLogFont::GetHeight(HDC dc) const { return -MulDiv(size, GetDeviceCaps(dc, LOGPIXELSY), kPointsPerInch); }

void CLogFont::ToLogFont(LOGFONTA* logFont) const {
  std::memset(logFont, 0, sizeof(*logFont));
#ifdef UNICODE
  const std::string name = platform::AnsiFromUtf16(face.GetString());
#else
  const std::string name = face.GetString();
#endif
  // Cut where a whole character still fits before the terminator.
  size_t length = 0;
  // At most 31 bytes are kept; a double-byte character starting at offset 30 is dropped whole,
  // leaving 30.
  while (length < name.size()) {
    const size_t step = IsDBCSLeadByte(static_cast<BYTE>(name[length])) ? 2 : 1;
    if (length + step > LF_FACESIZE - 1) break;
    length += step;
  }
  // A name ending in a lone lead byte lets length pass its end by one, hence the min. The memset
  // above supplies the terminator.
  std::memcpy(logFont->lfFaceName, name.data(), std::min(length, name.size()));
  logFont->lfHeight = size;
  logFont->lfEscapement = escapement;
  logFont->lfOrientation = escapement;
  logFont->lfWeight = bold ? kBoldWeight : kNormalWeight;
  logFont->lfItalic = static_cast<BYTE>(italic);
  logFont->lfUnderline = static_cast<BYTE>(underline);
  logFont->lfStrikeOut = static_cast<BYTE>(strikeOut);
  logFont->lfCharSet = static_cast<BYTE>(charset);
  logFont->lfQuality = PROOF_QUALITY;
}

void CLogFont::FromLogFont(const LOGFONTA& logFont, HDC dc) {
  // The face may fill all LF_FACESIZE bytes without a terminator, so the scan is bounded.
  const size_t length = strnlen(logFont.lfFaceName, LF_FACESIZE);
#ifdef UNICODE
  const std::u16string name = platform::Utf16FromAnsi(std::string_view(logFont.lfFaceName, length));
  face = CString(name.data(), static_cast<int>(name.size()));
#else
  face = CString(logFont.lfFaceName, static_cast<int>(length));
#endif
  size = logFont.lfHeight;
  if (logFont.lfHeight < 0) size = MulDiv(-logFont.lfHeight, kPointsPerInch, PixelsPerInchY(dc));
  // Weights between 400 and 700 also become bold, and ToLogFont writes them back as 700.
  bold = logFont.lfWeight > kNormalWeight ? 1 : 0;
  underline = logFont.lfUnderline;
  italic = logFont.lfItalic;
  strikeOut = logFont.lfStrikeOut;
  charset = logFont.lfCharSet;
  escapement = logFont.lfEscapement;
}

BOOL CLogFont::CreateFont(HDC dc, HFONT* font) const {
  LOGFONTA logFont;
  ToLogFont(&logFont);
  // Must follow ToLogFont, which sets the height to the size in points.
  logFont.lfHeight = GetHeight(dc);
  *font = CreateFontIndirectA(&logFont);
  return *font != nullptr;
}

void CLogFont::Serialize(CArchive& archive, int version) {
  if (archive.IsStoring()) {
    WriteArchiveString(archive, face);
    for (int i = 0; i < kIntegerCount; ++i) archive << Stored16(*this, Integers(this, i));
    return;
  }
  const int form = version & 0xFFFF;
  if (form == 2 || form == 3) {
    archive >> face;
  } else if (form == 4) {
    face = ReadArchiveStringDbcs(archive);
  } else {
    face = ReadArchiveString(archive);
  }
  // Form 2 has no charset, so the field keeps the value it had before loading.
  const int count = form == 2 ? kIntegerCount - 1 : kIntegerCount;
  for (int i = 0; i < count; ++i) {
    WORD value = 0;
    archive >> value;
    *Integers(this, i) = value;
  }
  // These forms hold the angle in whole degrees: 90 becomes 900.
  if (form >= 2 && form <= 5) escapement *= 10;
}

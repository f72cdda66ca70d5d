// CLogFont: the storable font description of the settings records (stamps,
// headers and footers): a face name and seven small integers from which a
// GDI font is made for any device.
//
// Stored form (little-endian, nothing between the items): a 16-bit count n
// and the face's n bytes (ArchiveStrings.h), then size, bold, underline,
// italic, strike-out, escapement and charset, 16 bits each. Owners embed
// one in their own records and pass their record version to Serialize, so
// that records of every earlier version load:
//
//   version 2    face in the class library's string form; six integers
//                (the charset keeps its value); escapement x 10
//   version 3    face in the string form; seven integers; escapement x 10
//   version 4    face by ReadArchiveStringDbcs; seven; escapement x 10
//   version 5    face by ReadArchiveString; seven; escapement x 10
//   any other    face by ReadArchiveString; seven
//
// The integers are stored as their low 16 bits and read back as 0 to
// 65535; a negative escapement (-900 for text turned a quarter clockwise)
// is stored as the same angle counted the other way (2700). A record that ends early or whose lengths run past its end
// throws CArchiveException out of Serialize; the fields read before it keep
// their new values. One thread at a time.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/charset.h"
#include "platform/gdi/logfont.h"
#include "platform/mfc/carchive.h"
#include "platform/mfc/cobject.h"
#include "platform/mfc/cstring.h"

class CLogFont : public CObject {
  DECLARE_SERIAL(CLogFont)

 public:
  // The product's default face (ProductInfo.DefaultFontFace), 12 points,
  // normal, DEFAULT_CHARSET.
  CLogFont();
  CLogFont(const CLogFont& other);
  CLogFont& operator=(const CLogFont& other);
  ~CLogFont() override;

  // The LOGFONT height for `dc`: -MulDiv(size, LOGPIXELSY, 72).
  [[nodiscard]] int GetHeight(HDC dc) const;
  // The description as a LOGFONT: lfHeight = size in points (CreateFont
  // replaces it), weight 700 or 400, PROOF_QUALITY, escapement and
  // orientation alike; the face cut to LF_FACESIZE - 1 bytes.
  void ToLogFont(LOGFONTA* logFont) const;
  // Takes a LOGFONT: bold when lfWeight is above 400. A positive lfHeight
  // is taken as points (as ToLogFont writes it); a negative one is a
  // character height in pixels of `dc` (the screen when null), as font
  // dialogs and GetObject give it, and is converted to points.
  void FromLogFont(const LOGFONTA& logFont, HDC dc = nullptr);
  // A new font for `dc` into *font (the caller deletes it); FALSE when it
  // cannot be made.
  [[nodiscard]] BOOL CreateFont(HDC dc, HFONT* font) const;
  using CObject::Serialize;
  // Storing writes the current form whatever the version; loading reads
  // the form of `version` (low 16 bits). May throw CArchiveException.
  void Serialize(CArchive& archive, int version);

  CString face;
  int size = 12;
  int bold = 0;
  int underline = 0;
  int italic = 0;
  int strikeOut = 0;
  int escapement = 0;  // tenths of a degree
  int charset = DEFAULT_CHARSET;
};

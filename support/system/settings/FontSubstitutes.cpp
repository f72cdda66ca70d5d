// Font substitutes of win.ini.
#include "support/system/settings/FontSubstitutes.h"

#include "platform/base/format.h"
#include "platform/base/tstring.h"
#include "support/base/text/BoundedText.h"
#include "support/base/text/TextConversions.h"
#include "support/system/settings/CProfileIni.h"

namespace {

const TCHAR kSection[] = TEXT("FontSubstitutes");

}  // namespace

// `face` is both the name looked up and the place for the result; it stays unchanged when there is
// no entry.
bool SubstituteFaceName(LPTSTR face) {
  CProfileIni ini;
  LPCTSTR substitute = ini.GetString(kSection, face, nullptr);
  if (!substitute) return false;
  CopyStringBounded(face, LF_FACESIZE, substitute);
  return true;
}

bool ApplyFontSubstitutes(LOGFONT& font) {
  // The record's face name need not be terminated.
  TCHAR raw[LF_FACESIZE + 1] = {};
  // At most LF_FACESIZE characters are copied, so the extra zeroed element of `raw` remains as the
  // terminator.
  _tcsncpy(raw, font.lfFaceName, LF_FACESIZE);
  TCHAR face[LF_FACESIZE];
  CopyStringBounded(face, LF_FACESIZE, raw);
  if (SubstituteFaceName(face)) {
    CopyStringBounded(font.lfFaceName, LF_FACESIZE, face);
    return true;
  }
  // The 8 extra characters hold the comma, up to three digits of the character set and the NUL.
  TCHAR key[LF_FACESIZE + 8];
  wsprintf(key, TEXT("%s,%d"), face, font.lfCharSet);
  CProfileIni ini;
  LPCTSTR value = ini.GetString(kSection, key, nullptr);
  if (!value) return false;
  TCHAR text[CProfileIni::kValueSize];
  CopyStringBounded(text, CProfileIni::kValueSize, value);
  LPTSTR comma = _tcschr(text, TEXT(','));
  // A charset of -1 means that lfCharSet stays as it is.
  int charset = -1;
  if (comma) {
    *comma = 0;
    if (!ParseInt(comma + 1, &charset) || charset < 0 || charset > 255) charset = -1;
  }
  // For "Arial" with charset 238 the key is "Arial,238". A value "Helv,0" sets both fields, while
  // "Helv,300" replaces only the name.
  CopyStringBounded(font.lfFaceName, LF_FACESIZE, text);
  if (charset >= 0) font.lfCharSet = static_cast<BYTE>(charset);
  return true;
}

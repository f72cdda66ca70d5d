// The installed TrueType families: enumeration, look-up and walk.
#include "viewer/CInstalledFontList.h"

#include <cstring>

#include "platform/base/tstring.h"
#include "support/CScreenDC.h"
#include "support/StringArrays.h"

namespace {

constexpr char kTempFontSuffix[] = ".tmp";
constexpr size_t kTempFontSuffixLength = sizeof kTempFontSuffix - 1;

// A font a job installed for its own pages: a name of more than the suffix
// that ends in it.
bool IsTemporaryFontName(LPCSTR face) {
  // The length test comes first because the suffix is compared from the end: a shorter name would
  // put the pointer before its start.
  const size_t length = std::strlen(face);
  return length > kTempFontSuffixLength && _tcsicmp(face + length - kTempFontSuffixLength, kTempFontSuffix) == 0;
}

}  // namespace

// Returning 1 keeps the enumeration going, also for skipped fonts. The same family comes up under
// several character sets, hence the look-up before it is added.
int CInstalledFontList::AddFamily(const LOGFONTA* font, const TEXTMETRICA*, DWORD fontType, LPARAM list) {
  if (!(fontType & TRUETYPE_FONTTYPE)) return 1;
  auto* self = reinterpret_cast<CInstalledFontList*>(list);
  // One byte longer than the field and zeroed, so the name is terminated even if it fills
  // lfFaceName.
  char face[LF_FACESIZE + 1] = {};
  std::memcpy(face, font->lfFaceName, LF_FACESIZE);
  if (face[0] != 0 && !FindInStringArray(self->names_, face)) {
    self->names_.Add(face);
    ++self->count_;
  }
  return 1;
}

int CInstalledFontList::Load() {
  // A count of -1 records a failed enumeration, which is not tried again; a positive count means
  // that the list is already filled.
  if (count_ < 0) return 0;
  if (count_ > 0) return count_;
  CScreenDC screen;
  LOGFONTA font = {};
  for (int charSet = 0; charSet <= 255; ++charSet) {
    font.lfCharSet = static_cast<BYTE>(charSet);
    if (EnumFontFamiliesExA(screen.GetSafeHdc(), &font, AddFamily, reinterpret_cast<LPARAM>(this), 0) == 0) {
      count_ = -1;
      names_.RemoveAll();
      return 0;
    }
  }
  SortStringArrayNoCase(&names_, -1);
  return count_;
}

BOOL CInstalledFontList::IsInstalled(LPCSTR face) {
  if (IsTemporaryFontName(face)) return FALSE;
  // When no list could be built, a font counts as installed; only a filled list can report one as
  // missing.
  if (Load() <= 0) return TRUE;
  return FindInStringArray(names_, face) != 0;
}

int CInstalledFontList::GetCount() { return Load(); }

LPCSTR CInstalledFontList::GetAt(int index) const {
  if (count_ <= 0 || index < 0 || index >= count_) return nullptr;
  return names_[index];
}

LPCSTR CInstalledFontList::GetFirst() {
  if (Load() <= 0) return nullptr;
  cursor_ = 0;
  return GetNext();
}

LPCSTR CInstalledFontList::GetNext() {
  // At the end the cursor stays put, so further calls keep returning null until GetFirst resets
  // it.
  LPCSTR name = GetAt(cursor_);
  if (name) ++cursor_;
  return name;
}

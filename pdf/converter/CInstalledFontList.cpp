// The installed TrueType families: enumeration, look-up and walk.
#include "pdf/converter/CInstalledFontList.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/base/tstring.h"
#include "support/base/StringArrays.h"
#include "support/gdi/CScreenDC.h"

namespace {

constexpr char kTempFontSuffix[] = ".tmp";
constexpr size_t kTempFontSuffixLength = sizeof kTempFontSuffix - 1;

// A font a job installed for its own pages: a name of more than the suffix
// that ends in it.
bool IsTemporaryFontName(LPCSTR face) {
  const size_t length = std::strlen(face);
  return length > kTempFontSuffixLength && _tcsicmp(face + length - kTempFontSuffixLength, kTempFontSuffix) == 0;
}

}  // namespace

int CInstalledFontList::AddFamily(const LOGFONTA* font, const TEXTMETRICA*, DWORD fontType, LPARAM found) {
  if (!(fontType & TRUETYPE_FONTTYPE) || font->lfFaceName[0] == 0) return 1;
  char face[LF_FACESIZE + 1] = {};
  std::memcpy(face, font->lfFaceName, LF_FACESIZE);
  try {
    reinterpret_cast<std::vector<FoundFamily>*>(found)->push_back({font->lfCharSet, face});
  } catch (const std::bad_alloc&) {
    return 0;  // ends the enumeration, which then fails
  }
  return 1;
}

int CInstalledFontList::Load() {
  if (count_ < 0) return 0;
  if (count_ > 0) return count_;
  // One walk over every character set: the enumeration lists each family
  // once per set it supports. Each pass over the fonts costs far more than
  // the families it gives, and a set-by-set walk (all 256) makes one for
  // every set a font supports. Taken set by set in ascending order, the
  // families come as the set-by-set walk gives them, so the spelling kept
  // of a family is the same.
  CScreenDC screen;
  LOGFONTA font = {};
  font.lfCharSet = DEFAULT_CHARSET;
  std::vector<FoundFamily> found;
  if (EnumFontFamiliesExA(screen.GetSafeHdc(), &font, AddFamily, reinterpret_cast<LPARAM>(&found), 0) == 0) {
    count_ = -1;
    names_.RemoveAll();
    return 0;
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const FoundFamily& a, const FoundFamily& b) { return a.charSet < b.charSet; });
  for (const FoundFamily& family : found) {
    if (FindInStringArray(names_, family.face.c_str())) continue;
    names_.Add(family.face.c_str());
    ++count_;
  }
  SortStringArrayNoCase(&names_, -1);
  return count_;
}

BOOL CInstalledFontList::IsInstalled(LPCSTR face) {
  if (IsTemporaryFontName(face)) return FALSE;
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
  LPCSTR name = GetAt(cursor_);
  if (name) ++cursor_;
  return name;
}

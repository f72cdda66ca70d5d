// Looking up temporary fonts.
#include "reader/spool/TempFontList.h"

#include <cstring>

#include "support/base/text/BoundedText.h"
#include "support/system/files/TempFontList.h"

namespace {

constexpr size_t kFaceChars = 31;

// An id other than 0 decides alone, and `name` and `which` are then ignored.
bool Matches(const TempFontEntry& font, DWORD id, LPCSTR name, int which) {
  if (font.ownName[0] == 0 || font.uniqueName[0] == 0) return false;
  if (id != 0) return font.id == id;
  if ((which != kTempFontOwnName && which != kTempFontUniqueName) || name == nullptr) return false;
  if (name[0] == '@') ++name;
  // The length test turns away a longer unique name that agrees only in its first 31 characters. A
  // 40-character `name` still matches a 31-character unique name equal to its start.
  return std::strncmp(font.uniqueName, name, kFaceChars) == 0 && std::strlen(font.uniqueName) <= kFaceChars;
}

}  // namespace

int LookupTempFont(HGLOBAL list, DWORD id, LPCSTR name, int which, LPSTR out, int outSize) {
  TempFontListWalker walker(list);
  TempFontEntry font;
  while (walker.Next(&font)) {
    if (!Matches(font, id, name, which)) continue;
    if (out) CopyStringBounded(out, outSize, which == kTempFontOwnName ? font.ownName : font.uniqueName);
    return 1;
  }
  return 0;
}

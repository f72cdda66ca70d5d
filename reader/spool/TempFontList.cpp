// Looking up temporary fonts.
#include "reader/spool/TempFontList.h"

#include <cstring>

#include "platform/base/memory.h"
#include "reader/SpanReader.h"
#include "support/text/BoundedText.h"

namespace {

constexpr size_t kFaceChars = 31;

struct TempFont {
  DWORD id;
  LPCSTR own;
  LPCSTR unique;
};

// A string that ends inside the block.
bool ReadString(LeSpanReader& in, LPCSTR* text) {
  const BYTE* at = in.Take(0);
  const void* end = at ? std::memchr(at, 0, in.Remaining()) : nullptr;
  if (end == nullptr) return false;
  *text = reinterpret_cast<LPCSTR>(at);
  in.Skip(static_cast<size_t>(static_cast<const BYTE*>(end) - at) + 1);
  return true;
}

bool ReadEntry(LeSpanReader& in, TempFont* out) {
  LPCSTR paths[2];
  out->id = in.U32();
  return in.Ok() && ReadString(in, &out->own) && ReadString(in, &out->unique) && ReadString(in, &paths[0]) &&
         ReadString(in, &paths[1]);
}

bool Matches(const TempFont& font, DWORD id, LPCSTR name, int which) {
  if (font.own[0] == 0 || font.unique[0] == 0) return false;
  if (id != 0) return font.id == id;
  if ((which != kTempFontOwnName && which != kTempFontUniqueName) || name == nullptr) return false;
  if (name[0] == '@') ++name;
  return std::strncmp(font.unique, name, kFaceChars) == 0 && std::strlen(font.unique) <= kFaceChars;
}

}  // namespace

int LookupTempFont(HGLOBAL list, DWORD id, LPCSTR name, int which, LPSTR out, int outSize) {
  if (list == nullptr) return 0;
  const BYTE* data = static_cast<const BYTE*>(GlobalLock(list));
  if (data == nullptr) return 0;
  LeSpanReader in(data, GlobalSize(list));
  const DWORD count = in.U32();
  int found = 0;
  TempFont font{};
  for (DWORD i = 0; i < count && in.Ok() && ReadEntry(in, &font); ++i) {
    if (!Matches(font, id, name, which)) continue;
    if (out) CopyStringBounded(out, outSize, which == kTempFontOwnName ? font.own : font.unique);
    found = 1;
    break;
  }
  GlobalUnlock(list);
  return found;
}

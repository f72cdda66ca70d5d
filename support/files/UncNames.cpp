// UNC names: "\\server\rest".
#include "support/files/UncNames.h"

#include "platform/base/codepage.h"

namespace {

template <typename Char>
bool IsUncPathT(const Char* text) {
  return text && text[0] == '\\' && text[1] == '\\';
}

// CharNext steps over a double-byte character whole, and never past the
// terminator, so a short text cannot be overrun.
template <typename Char>
const Char* SkipUncServerT(const Char* name) {
  if (!name) return nullptr;
  const Char* p = name;
  for (int i = 0; i < 2 && *p; ++i) p = CharNext(p);
  while (*p && *p != '\\') p = CharNext(p);
  return *p ? p + 1 : p;
}

}  // namespace

bool IsUncPath(LPCSTR text) { return IsUncPathT(text); }
bool IsUncPath(LPCWSTR text) { return IsUncPathT(text); }
LPCSTR SkipUncServer(LPCSTR name) { return SkipUncServerT(name); }
LPCWSTR SkipUncServer(LPCWSTR name) { return SkipUncServerT(name); }

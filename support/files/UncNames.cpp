// UNC names: "\\server\rest".
#include "support/files/UncNames.h"

#include <cstring>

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

bool GetUncServerName(LPCTSTR name, LPTSTR out, int size, bool keepBackslashes) {
  if (out && size != 0) out[0] = 0;
  if (!IsUncPath(name) || !out || size == 0) return false;
  LPCTSTR rest = SkipUncServer(name);
  // The '\\' that ends the server part must be there.
  if (rest == name + 2 || rest[-1] != '\\') return false;
  LPCTSTR start = keepBackslashes ? name : name + 2;
  size_t length = static_cast<size_t>(rest - 1 - start);
  if (size >= 0 && length + 1 > static_cast<size_t>(size)) return false;
  std::memcpy(out, start, length * sizeof(TCHAR));
  out[length] = 0;
  return true;
}

bool SplitUncName(LPCTSTR name, LPTSTR server, int size, LPCTSTR* rest) {
  if (rest) *rest = nullptr;
  if (!GetUncServerName(name, server, size, false)) return false;
  LPCTSTR after = SkipUncServer(name);
  if (rest) *rest = after;
  return *after != 0;
}

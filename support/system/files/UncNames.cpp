// UNC names: "\\server\rest".
#include "support/system/files/UncNames.h"

#include "platform/base/codepage.h"

namespace {

// Tests and splits network names, with one template per operation serving both the 8-bit and the
// wide overloads. A split first copies the server part, which proves that a backslash ends it, and
// only then looks for the rest behind that backslash.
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
  // Steps over two characters without checking that they are backslashes; a shorter text stops at
  // its terminator.
  for (int i = 0; i < 2 && *p; ++i) p = CharNext(p);
  while (*p && *p != '\\') p = CharNext(p);
  return *p ? p + 1 : p;
}

template <typename Char>
bool IsCommaUncNameT(const Char* text) {
  return text && text[0] == Char(',') && text[1] == Char(',');
}

template <typename Char>
bool GetUncServerNameT(const Char* name, Char* out, int size, bool keepBackslashes) {
  if (out && size > 0) out[0] = 0;
  if (!IsUncPathT(name) || !out || size <= 0) return false;
  const Char* end = name + 2;
  while (*end && *end != Char('\\')) end = CharNext(end);
  if (*end != Char('\\')) return false;
  const Char* start = keepBackslashes ? name : name + 2;
  const ptrdiff_t length = end - start;
  // For "\\srv\p" the end is at offset 5: the length is 3 without the backslashes and 5 with them,
  // so out needs room for 4 or 6 characters.
  if (length >= size) return false;
  for (ptrdiff_t i = 0; i < length; ++i) out[i] = start[i];
  out[length] = 0;
  return true;
}

template <typename Char>
bool SplitUncNameT(const Char* name, Char* server, int size, const Char** rest) {
  // Cleared first, so that a name without a server part leaves null here.
  if (rest) *rest = nullptr;
  if (!GetUncServerNameT(name, server, size, false)) return false;
  const Char* after = SkipUncServerT(name);
  if (rest) *rest = after;
  // "\\srv\" returns false with the server filled in and *rest at the terminator.
  return after && *after;
}

}  // namespace

bool IsUncPath(LPCSTR text) { return IsUncPathT(text); }
bool IsUncPath(LPCWSTR text) { return IsUncPathT(text); }
LPCSTR SkipUncServer(LPCSTR name) { return SkipUncServerT(name); }
LPCWSTR SkipUncServer(LPCWSTR name) { return SkipUncServerT(name); }

bool IsCommaUncName(LPCSTR text) { return IsCommaUncNameT(text); }
bool IsCommaUncName(LPCWSTR text) { return IsCommaUncNameT(text); }
bool GetUncServerName(LPCSTR n, LPSTR o, int s, bool k) { return GetUncServerNameT(n, o, s, k); }
bool GetUncServerName(LPCWSTR n, LPWSTR o, int s, bool k) { return GetUncServerNameT(n, o, s, k); }
bool SplitUncName(LPCSTR n, LPSTR s, int z, LPCSTR* r) { return SplitUncNameT(n, s, z, r); }
bool SplitUncName(LPCWSTR n, LPWSTR s, int z, LPCWSTR* r) { return SplitUncNameT(n, s, z, r); }

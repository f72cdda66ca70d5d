// Looking up the TempFontList of a spool file: the global-memory block that
// lists the temporary fonts the file installed (a DWORD count, then per font
// a DWORD font id and four NUL-terminated 8-bit strings: own face name,
// unique face name, font-resource path, TrueType path). The list is read
// only as far as the block reaches; an entry cut off by its end is none.
#pragma once

#include "platform/base/types.h"

// Which name LookupTempFont hands out.
constexpr int kTempFontOwnName = 1;
constexpr int kTempFontUniqueName = 2;

// Finds an entry: with `id` not 0, the entry of that font id; with `id` 0,
// the entry whose unique face name equals `name` (a leading '@' of `name`
// is ignored, and of the rest at most 31 characters are compared), and only
// when `which` is 1 or 2. Entries with an empty own or unique name never
// match. On a match `out` (may be null; `outSize` bytes) receives the own
// face name (`which` 1) or the unique face name (`which` 2), cut to fit,
// and the result is 1; otherwise 0. A null list finds nothing.
[[nodiscard]] int LookupTempFont(HGLOBAL list, DWORD id, LPCSTR name, int which, LPSTR out, int outSize);

// Looking up the TempFontList of a spool file: the list of the temporary
// fonts the file installed (support/files/TempFontList.h, which reads it no
// further than the block reaches).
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

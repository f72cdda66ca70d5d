// Removing the temporary fonts that a spool file installed.
//
// A TempFontList is a movable global-memory block: a DWORD count, then per
// font a DWORD font id and four NUL-terminated 8-bit strings (in the ANSI
// code page, in both builds): the font's own face name, its unique face
// name, the path of its font-resource file and the path of its TrueType
// file. The reader builds it; whoever holds it last removes the fonts.
#pragma once

#include "platform/base/types.h"

// Removes each listed font resource (RemoveFontResource) and deletes its
// files (quietly); every step is attempted even when an earlier one failed.
// An entry counts as removed when each step it needed succeeded; one whose
// two paths are empty needs none. The block belongs to this function from
// the call on and is freed; the listing is read only as far as the block
// reaches, and a path too long for a path buffer is a failed step (never
// cut into another path). Returns the number of entries removed; 0 for a
// null block.
int RemoveTemporaryFonts(HGLOBAL fontList);

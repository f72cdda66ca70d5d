// Removing the temporary fonts that a spool file installed.
//
// The list is a TempFontList (TempFontList.h). The reader builds it;
// whoever holds it last removes the fonts.
#pragma once

#include "platform/base/types.h"

// Removes each listed font resource (RemoveFontResource) and deletes its
// files (quietly); every step is attempted even when an earlier one failed.
// Only files a reader makes are deleted: "~VQ*.tmp" files of the temporary
// folder or of the user's Fonts folder; any other path is a failed step
// (the list may come from another process).
// An entry counts as removed when each step it needed succeeded; one whose
// two paths are empty needs none. The block belongs to this function from
// the call on and is freed; the listing is read only as far as the block
// reaches, and a path too long for a path buffer is a failed step (never
// cut into another path). Returns the number of entries removed; 0 for a
// null block.
int RemoveTemporaryFonts(HGLOBAL fontList);

// The binding to Adobe Type Manager, the outside font manager of Type 1
// fonts: whether the font selected into a device context is one of its
// fonts, so that the PDF writer writes it as a Type 1 font.
//
// The binding is made at run time: on the NT family the library "ATMLIB",
// loaded by its full path in the system folder (never by a name searched
// for), with its entry points "ATMProperlyLoaded", "ATMFontSelected" and
// "ATMFinish" (it binds when "ATMProperlyLoaded" exists and says yes).
// Windows 95, 98 and Me reach the manager through the system's 16-bit thunk
// services, which this platform does not have: there the binding finds no
// manager. Without a manager every font is TrueType and nothing else
// changes; nothing is reported.
//
// Process-wide state without a lock: InitATMClient and FreeATMClient run on
// the main thread at start-up and shutdown, ATMFontSelected on the
// conversion thread between them.
#pragma once

#include "platform/base/types.h"

// 1 when the manager is there and running (a second call after success
// returns 1 at once); 0 otherwise, with the binding released.
int InitATMClient();
// Non-zero when the DC's selected font is one of the manager's fonts; 0
// without a binding.
int ATMFontSelected(HDC hdc);
// Calls the manager's finish entry, forgets the entry points, frees the
// library and marks the binding as not made; the status is the finish
// entry's result (0 without one). Callers do not use it.
int FreeATMClient();

// The entry points of a binding. Tests bind a fake manager through
// SetATMLibraryForTesting; null restores the search for "ATMLIB".
struct AtmEntryPoints {
  int (*properlyLoaded)();
  int (*fontSelected)(HDC hdc);
  int (*finish)();
};
void SetATMLibraryForTesting(const AtmEntryPoints* fake);

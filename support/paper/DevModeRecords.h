// Checks of DEVMODE records of the build (DEVMODEA, 156 bytes, in the 8-bit
// build; DEVMODEW, 220 bytes, in the UTF-16 build) and the private bytes
// that follow them. Re-entrant; no state.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/devmode.h"

// True when the record is not null, is readable for the public size of the
// build, its dmSize equals that size, and it is readable for dmSize +
// dmDriverExtra bytes (IsBadReadPtr). Readability is a property of the
// process's pages, not of the caller's buffer: a record handed over from
// outside is checked against the bytes that really hold it with
// GetPrivateDevModeLayoutInBytes (XdmLayouts.h) instead.
[[nodiscard]] bool IsValidDevMode(const DEVMODE* devMode);

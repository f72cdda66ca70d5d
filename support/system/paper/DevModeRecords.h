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

// Both valid (IsValidDevMode), with equal dmSize and dmDriverExtra and the
// same dmSize + dmDriverExtra bytes. Differing private sizes are unequal
// even when the public parts are the same.
[[nodiscard]] bool EqualDevModes(const DEVMODE* a, const DEVMODE* b);

// A new record of the other form (220 + dmDriverExtra bytes, dmSize 220;
// or 156 + dmDriverExtra bytes, dmSize 156): the device and form names
// converted through the ANSI code page (cut to 31 characters, terminated,
// zero-filled), the fields from dmSpecVersion to dmCollate and from
// dmLogPixels to dmPanningHeight and the private bytes copied. The record
// may come from an application: `size` is the bytes that really hold it,
// and a record that is shorter than its public size, whose dmSize is not
// that size, or whose private bytes do not fit in `size` gives null. The
// caller frees the block with FreeMem (HeapMemory.h).
[[nodiscard]] DEVMODEW* DevModeAToW(const DEVMODEA* devMode, size_t size);
[[nodiscard]] DEVMODEA* DevModeWToA(const DEVMODEW* devMode, size_t size);

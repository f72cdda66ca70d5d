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

// Both valid (IsValidDevMode), the same dmSize and dmDriverExtra, and the
// same dmSize + dmDriverExtra bytes.
[[nodiscard]] bool EqualDevModes(const DEVMODE* a, const DEVMODE* b);

// A UTF-16 copy of an 8-bit DEVMODE (or the other way round) in a new
// AllocMem block of 220 (156) + dmDriverExtra bytes: the names converted
// with the ANSI code page (cut to 31 characters, never in half a
// double-byte character), dmSize set, every other field and the private
// part copied unchanged. Null for a DEVMODE that is not whole (checked as
// IsValidDevMode checks one of the build) or when the block cannot be had.
[[nodiscard]] DEVMODEW* DevModeAToW(const DEVMODEA* devMode);
[[nodiscard]] DEVMODEA* DevModeWToA(const DEVMODEW* devMode);

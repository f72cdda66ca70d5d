// Pictures of surfaces as PNG files, so that a person can look at what a
// DC or a bitmap holds (tests write theirs to the build folder).
#pragma once

#include "platform/base/types.h"

// Writes the bitmap's pixels, or those of the surface the DC draws on, to
// a PNG file at a host path (8-bit RGB; a 1-bit surface in its two
// colours). FALSE with ERROR_INVALID_HANDLE for a bad handle, or the
// error of the failed write.
BOOL WriteBitmapPng(HBITMAP bitmap, const char* hostPath);
BOOL WriteDcPng(HDC hdc, const char* hostPath);

// GetJpegInfo: the size and depth of the JPEG stream at a file's current
// position, from its header, through the IJG JPEG library (JpegGlue.h).
// Re-entrant; the file is used by the calling thread alone meanwhile.
#pragma once

#include "platform/base/types.h"

// Reads the header of the stream at the file's position (at most `limit`
// bytes; 0: up to the file's size) and restores the position. size[0] is
// the width, size[1] the height in pixels; *bits 8 for a grey image, 24
// for a colour (RGB or YCbCr) one, 0 for any other colour space (CMYK).
// 1, or 0 when the bytes are no JPEG stream or the file cannot be read or
// positioned.
[[nodiscard]] int GetJpegInfo(HANDLE file, DWORD limit, int size[2], WORD* bits);

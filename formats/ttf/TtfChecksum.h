// The TrueType table checksum.
#pragma once

#include "platform/base/types.h"

// The sum modulo 2^32 of the big-endian 32-bit words of the data; a last
// partial word is filled with zero bytes on its right.
DWORD CalcTableChecksum(const BYTE* data, DWORD length);

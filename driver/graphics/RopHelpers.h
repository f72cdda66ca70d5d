// What a raster operation reads: the ROP3 in the low byte of a ROP4 (or a
// ROP3 itself) is a truth table over pattern, source and destination bits.
#pragma once

#include "platform/base/types.h"

// The ROP3 depends on the pattern: its high and low nibbles differ.
[[nodiscard]] bool RopUsesPattern(DWORD rop);
// The ROP3 depends on the source: bits 7-6 differ from 5-4, or 3-2 from 1-0.
[[nodiscard]] bool RopUsesSource(DWORD rop);
// The ROP3 depends on the destination: its odd bits differ from its even bits.
[[nodiscard]] bool RopUsesDestination(DWORD rop);
// The ROP3 of a ROP2 (R2_BLACK 1 .. R2_WHITE 16, taken from the low byte of
// a mix); values outside 1-16 are taken modulo 16 as the engine does.
[[nodiscard]] BYTE Rop2ToRop3(DWORD mix);

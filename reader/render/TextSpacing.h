// The respacing of a text run to the width its spool file recorded: the
// difference between the recorded and the natural width is given to the
// run's spaces first, at most `cap` device units each, and what is left to
// every character, spread evenly (the remainder one unit at a time, over
// the run rather than at its start). Pure functions on the caller's width
// array; a count or space count of 0 changes nothing.
#pragma once

#include "platform/base/types.h"

// Adds diff to the widths of the ' ' characters of `text` (`spaces` of
// them): each gets diff / spaces, at most `cap` when growing; the remainder
// is spread unless the cap cut the share. With `doubleByte` a lead byte of
// the system's ANSI code page skips its pair. A width that would fall
// below 0 becomes 1.
void DistributeToSpaces(LPCSTR text, int count, int* widths, int diff, int spaces, int cap, BOOL doubleByte);
// The same for 16-bit characters (UTF-16 values or glyph indices), whose
// space is `space`.
void DistributeToWideSpaces(const WORD* text, int count, int* widths, int diff, int spaces, int cap, WORD space);
// Adds diff to all `count` widths: the sum of what is added is diff.
void DistributeToAll(int* widths, int count, int diff);

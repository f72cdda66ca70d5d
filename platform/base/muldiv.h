// MulDiv: number * numerator / denominator with a 64-bit intermediate.
#pragma once

#include "platform/base/types.h"

// Rounds half away from zero, as Windows does. Returns -1 when the
// denominator is 0 or the result does not fit in 32 bits.
int MulDiv(int number, int numerator, int denominator);

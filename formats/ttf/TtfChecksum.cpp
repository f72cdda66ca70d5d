// The TrueType table checksum.
#include "formats/ttf/TtfChecksum.h"

#include "formats/ttf/TtfByteOrder.h"

// Adds the data up as big-endian words: bytes 00 01 00 02 03 give 0x00010002 + 0x03000000 =
// 0x03010002, and empty data gives 0.
DWORD CalcTableChecksum(const BYTE* data, DWORD length) {
  DWORD sum = 0;
  DWORD i = 0;
  for (; length - i >= 4; i += 4) sum += SwappedDword(data + i);
  if (i < length) {
    BYTE last[4] = {0, 0, 0, 0};
    for (DWORD k = 0; i + k < length; ++k) last[k] = data[i + k];
    sum += SwappedDword(last);
  }
  return sum;
}

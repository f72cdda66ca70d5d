// Byte order of TrueType data: the in-place swaps.
#include "formats/ttf/TtfByteOrder.h"

// Values are reversed by exchanging single bytes through a temporary, and the array forms step
// through tightly packed values, 2 or 4 bytes apart, doing nothing for a count of 0.
void SwapWordInPlace(void* value) {
  BYTE* b = static_cast<BYTE*>(value);
  const BYTE t = b[0];
  b[0] = b[1];
  b[1] = t;
}

void SwapDwordInPlace(void* value) {
  BYTE* b = static_cast<BYTE*>(value);
  BYTE t = b[0];
  b[0] = b[3];
  b[3] = t;
  t = b[1];
  b[1] = b[2];
  b[2] = t;
}

void SwapWordsInPlace(void* values, size_t count) {
  BYTE* b = static_cast<BYTE*>(values);
  for (size_t i = 0; i < count; ++i) SwapWordInPlace(b + 2 * i);
}

void SwapDwordsInPlace(void* values, size_t count) {
  BYTE* b = static_cast<BYTE*>(values);
  for (size_t i = 0; i < count; ++i) SwapDwordInPlace(b + 4 * i);
}

// The null and size tests come first because TagEquals reads four bytes.
BOOL IsTrueTypeCollection(const void* data, size_t size) {
  return data != nullptr && size >= 4 && TagEquals(data, "ttcf");
}

// Byte order of TrueType data: in-place swaps, big-endian reads and writes,
// and loads and stores of native values at any alignment.
//
// Font bytes have no alignment guarantee (a table inside a collection, a
// block read from a device context), so every multi-byte value is moved with
// memcpy, never through a cast pointer. None of these functions checks
// bounds: callers pass addresses inside what they validated.
#pragma once

#include <cstddef>
#include <cstring>

#include "platform/base/types.h"
#include "support/base/ByteOrder.h"

// Exchanges the two bytes of a 16-bit value / reverses the four bytes of a
// 32-bit value; the same operation serves both directions.
void SwapWordInPlace(void* value);
void SwapDwordInPlace(void* value);
void SwapWordsInPlace(void* values, size_t count);
void SwapDwordsInPlace(void* values, size_t count);

// The value of a big-endian 16-bit word, without changing it.
inline WORD SwappedWord(const void* p) { return LoadBigEndian16(static_cast<const BYTE*>(p)); }
inline DWORD SwappedDword(const void* p) { return LoadBigEndian32(static_cast<const BYTE*>(p)); }
inline void WriteBigWord(void* p, WORD v) {
  BYTE* b = static_cast<BYTE*>(p);
  b[0] = static_cast<BYTE>(v >> 8);
  b[1] = static_cast<BYTE>(v);
}
inline void WriteBigDword(void* p, DWORD v) {
  BYTE* b = static_cast<BYTE*>(p);
  b[0] = static_cast<BYTE>(v >> 24);
  b[1] = static_cast<BYTE>(v >> 16);
  b[2] = static_cast<BYTE>(v >> 8);
  b[3] = static_cast<BYTE>(v);
}

// Native-order values at any alignment.
inline WORD LoadWord(const void* p) {
  WORD v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline DWORD LoadDword(const void* p) {
  DWORD v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void StoreWord(void* p, WORD v) { std::memcpy(p, &v, sizeof v); }
inline void StoreDword(void* p, DWORD v) { std::memcpy(p, &v, sizeof v); }

// A 32-bit native value read from an address of any alignment.
inline DWORD ReadDwordUnaligned(const void* p) { return LoadDword(p); }

// The four bytes at `p` equal the tag's four characters ("cmap", "OS/2").
[[nodiscard]] inline bool TagEquals(const void* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// The data starts with the collection tag "ttcf"; false for fewer than four bytes.
[[nodiscard]] BOOL IsTrueTypeCollection(const void* data, size_t size);

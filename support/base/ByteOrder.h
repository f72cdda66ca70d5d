// 16- and 32-bit values in a fixed byte order, whatever the order of the
// host: little-endian for the system's own files and records, big-endian
// for TrueType data.
#pragma once

#include "platform/base/types.h"

inline void StoreLittleEndian16(BYTE* out, WORD value) {
  out[0] = static_cast<BYTE>(value);
  out[1] = static_cast<BYTE>(value >> 8);
}

inline void StoreLittleEndian32(BYTE* out, DWORD value) {
  StoreLittleEndian16(out, static_cast<WORD>(value));
  StoreLittleEndian16(out + 2, static_cast<WORD>(value >> 16));
}

inline WORD LoadLittleEndian16(const BYTE* in) { return static_cast<WORD>(in[0] | (in[1] << 8)); }

inline DWORD LoadLittleEndian32(const BYTE* in) {
  return LoadLittleEndian16(in) | (static_cast<DWORD>(LoadLittleEndian16(in + 2)) << 16);
}

inline WORD LoadBigEndian16(const BYTE* in) { return static_cast<WORD>((in[0] << 8) | in[1]); }

inline DWORD LoadBigEndian32(const BYTE* in) {
  return (static_cast<DWORD>(LoadBigEndian16(in)) << 16) | LoadBigEndian16(in + 2);
}

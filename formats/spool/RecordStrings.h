// CRecordStrings: walks the zero-terminated strings (and WORD ids) of a
// record body, 8-bit or UTF-16LE, never past the body's end.
//
// A string that runs to the end of the body without its terminator ends
// there. UTF-16 units are read byte by byte (a body need not be aligned);
// a lone last byte of a UTF-16 body is dropped. Strings are handed out as
// ANSI, cut to the caller's buffer (never in half a double-byte character).
#pragma once

#include <string>

#include "platform/base/types.h"

class CRecordStrings {
 public:
  CRecordStrings(const BYTE* body, DWORD length, bool unicode);

  [[nodiscard]] bool AtEnd() const { return position_ >= length_; }
  DWORD Position() const { return position_; }
  // The next WORD (little-endian); false when fewer than 2 bytes remain.
  [[nodiscard]] bool NextWord(WORD* value);
  // The next string, converted to ANSI into `out` of `size` bytes; false,
  // `out` empty, when the body has ended.
  [[nodiscard]] bool NextString(LPSTR out, int size);
  // The next string's bytes as stored, terminator excluded.
  [[nodiscard]] bool NextRaw(std::string* out);

 private:
  const BYTE* body_;
  DWORD length_;
  DWORD position_ = 0;
  bool unicode_;
};

// The bounded reader of spool-file bytes: little-endian values from a span,
// each read checked against what remains, with a sticky error.
//
// A read past the end returns 0 (or null) and marks the reader failed;
// later reads keep failing, so a parser can read a whole record and check
// Ok() once. Take(n) is the frame: it checks n bytes once and hands back
// their address, so that a caller can walk them without further checks.
// The reader never owns the bytes. One parse, one reader; not thread-safe.
#pragma once

#include <cstddef>

#include "platform/base/types.h"
#include "reader/SpoolFormat.h"

class LeSpanReader {
 public:
  LeSpanReader(const BYTE* data, size_t size) : data_(data), size_(data ? size : 0) {}

  bool Ok() const { return ok_; }
  size_t Pos() const { return pos_; }
  size_t Size() const { return size_; }
  size_t Remaining() const { return ok_ ? size_ - pos_ : 0; }
  // Whether `bytes` more can be read from the current position.
  bool Has(size_t bytes) const { return ok_ && size_ - pos_ >= bytes; }

  void Skip(size_t bytes);
  BYTE U8();
  WORD U16();
  SHORT S16() { return static_cast<SHORT>(U16()); }
  DWORD U32();
  SRect ReadSRect();
  SPoint ReadSPoint();
  // The address of the next `bytes` bytes, which the reader then passes;
  // null (and the reader failed) when fewer remain. Take(0) gives the
  // current address.
  const BYTE* Take(size_t bytes);

  void Fail() { ok_ = false; }

 private:
  const BYTE* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

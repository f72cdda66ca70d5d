// The bounded reader of font bytes: reads big-endian values from a span,
// each read checked against what remains, with a sticky error.
//
// A read past the end returns 0 and marks the reader failed; later reads
// keep failing, so a walk can read a whole structure and check Ok() once.
// The reader never owns the bytes. Not thread-safe; one walk, one reader.
#pragma once

#include <cstddef>

#include "platform/base/types.h"

class ByteSpanReader {
 public:
  ByteSpanReader(const BYTE* data, size_t size) : data_(data), size_(data ? size : 0) {}

  bool Ok() const { return ok_; }
  size_t Pos() const { return pos_; }
  size_t Size() const { return size_; }
  size_t Remaining() const { return ok_ ? size_ - pos_ : 0; }
  const BYTE* Data() const { return data_; }

  // Whether `bytes` more can be read from the current position.
  bool Has(size_t bytes) const { return ok_ && size_ - pos_ >= bytes; }
  // Whether `bytes` lie inside the span from `offset`.
  bool Fits(size_t offset, size_t bytes) const { return offset <= size_ && size_ - offset >= bytes; }

  void Seek(size_t offset);
  void Skip(size_t bytes);
  BYTE U8();
  WORD U16();
  SHORT S16() { return static_cast<SHORT>(U16()); }
  DWORD U32();

  // Reads at an offset without moving; a read outside fails the reader.
  WORD U16At(size_t offset);
  DWORD U32At(size_t offset);

  // The reader of `size` bytes from `offset`; a failed, empty reader (and
  // this one failed) when they do not lie inside the span.
  ByteSpanReader Sub(size_t offset, size_t size);

  void Fail() { ok_ = false; }

 private:
  const BYTE* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// The bounded readers of outside bytes: one span, each read checked against
// what remains, and a sticky error.
//
// A read past the end returns 0 (or null) and marks the reader failed; later
// reads keep failing, so a parser can read a whole structure and check Ok()
// once. Take(n) is the frame: it checks n bytes once and hands back their
// address, so that a caller can walk them without further checks. A reader
// never owns its bytes. One parse, one reader; not thread-safe.
//
// SpanReader holds what does not depend on byte order; BeSpanReader reads
// the big-endian values of fonts, LeSpanReader the little-endian values of
// spool and collection files.
#pragma once

#include <cstddef>

#include "platform/base/types.h"

class SpanReader {
 public:
  SpanReader(const BYTE* data, size_t size) : data_(data), size_(data ? size : 0) {}

  [[nodiscard]] bool Ok() const { return ok_; }
  size_t Pos() const { return pos_; }
  size_t Size() const { return size_; }
  size_t Remaining() const { return ok_ ? size_ - pos_ : 0; }
  const BYTE* Data() const { return data_; }

  // Whether `bytes` more can be read from the current position.
  [[nodiscard]] bool Has(size_t bytes) const { return ok_ && size_ - pos_ >= bytes; }
  // Whether `bytes` lie inside the span from `offset`.
  [[nodiscard]] bool Fits(size_t offset, size_t bytes) const { return offset <= size_ && size_ - offset >= bytes; }

  void Seek(size_t offset);
  void Skip(size_t bytes) { Take(bytes); }
  BYTE U8();
  // The address of the next `bytes` bytes, which the reader then passes;
  // null (and the reader failed) when fewer remain. Take(0) gives the
  // current address.
  const BYTE* Take(size_t bytes);

  void Fail() { ok_ = false; }

 protected:
  // The address of `bytes` bytes at `offset`, without moving; null (and the
  // reader failed) when they do not lie inside the span.
  const BYTE* At(size_t offset, size_t bytes);

 private:
  const BYTE* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

class BeSpanReader : public SpanReader {
 public:
  using SpanReader::SpanReader;

  WORD U16();
  SHORT S16() { return static_cast<SHORT>(U16()); }
  DWORD U32();
  // Reads at an offset without moving; a read outside fails the reader.
  WORD U16At(size_t offset);
  DWORD U32At(size_t offset);
  // The reader of `size` bytes from `offset`; a failed, empty reader (and
  // this one failed) when they do not lie inside the span.
  BeSpanReader Sub(size_t offset, size_t size);
};

class LeSpanReader : public SpanReader {
 public:
  using SpanReader::SpanReader;

  WORD U16();
  SHORT S16() { return static_cast<SHORT>(U16()); }
  DWORD U32();
};

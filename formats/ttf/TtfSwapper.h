// The walker that turns a TrueType structure between big-endian and native
// order in place, field by field, with every field checked against the
// table's bounds.
//
// A converter walks a structure once through a swapper. Each field is read
// in the order it has now and then turned, so the same walk serves both
// directions, and every count or offset that steers the walk is read as a
// number before it changes. A dry run (apply = false) turns nothing and only
// checks that the walk stays inside the table; a converter is run dry first
// and applied only when the dry run succeeded, so that a damaged table is
// refused whole instead of being left half converted.
//
// Structures that share bytes (encoding records that point at one cmap
// subtable, name records that share a string or a prefix of one) are turned
// once: the swapper remembers the bytes it turned, reads an already turned
// field in its new order and leaves it alone. A field that overlaps a turned
// one only in part fails the walk.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/base/types.h"

class TtfSwapper {
 public:
  TtfSwapper(BYTE* data, size_t size, bool toNative, bool apply);

  [[nodiscard]] bool Ok() const { return ok_; }
  size_t Size() const { return size_; }
  [[nodiscard]] bool ToNative() const { return toNative_; }
  // Whether `bytes` lie inside the table from `offset`.
  [[nodiscard]] bool Fits(size_t offset, size_t bytes) const { return offset <= size_ && size_ - offset >= bytes; }

  // The field's value as a number; the field is turned when applying.
  // Outside the table: 0, and the walk has failed.
  WORD Word(size_t offset);
  DWORD Dword(size_t offset);
  // Turns `count` consecutive fields.
  void Words(size_t offset, size_t count);
  void Dwords(size_t offset, size_t count);

  void Fail() { ok_ = false; }

 private:
  // Checks the field, turns it when it is new; tells whether its bytes are
  // in the new order now.
  [[nodiscard]] bool Claim(size_t offset, size_t bytes, bool* turned);

  BYTE* data_;
  size_t size_;
  bool toNative_;
  bool apply_;
  bool ok_ = true;
  std::vector<bool> done_;
};

// Runs `walk` dry over the table and, when that succeeds and `apply` is
// set, for real. `context` is handed to the walk unchanged.
[[nodiscard]] bool RunConverter(void (*walk)(TtfSwapper&, const void*), BYTE* data, size_t size, bool toNative,
                                bool apply, const void* context = nullptr);

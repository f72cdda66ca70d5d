// One entry of a font's table directory: the table's tag, checksum and
// bytes, the byte order they are in, and whether the entry owns them.
//
// Owned data is a block from `new BYTE[]` (AllocTableBlock) that the entry
// deletes; other data points into bytes that someone else keeps alive (the
// font's file buffer, a collection, the caller of CTtf::AttachData).
#pragma once

#include <cstddef>
#include <memory>

#include "platform/base/types.h"

// Blocks that a table entry may own; null when memory is short.
[[nodiscard]] BYTE* AllocTableBlock(size_t size);
void FreeTableBlock(BYTE* block);

// A table block held by its owner alone.
struct TableBlockDeleter {
  void operator()(BYTE* block) const { FreeTableBlock(block); }
};
using TableBlock = std::unique_ptr<BYTE[], TableBlockDeleter>;

class CTtfTable {
 public:
  CTtfTable() = default;
  ~CTtfTable() { Free(); }
  CTtfTable(const CTtfTable&) = delete;
  CTtfTable& operator=(const CTtfTable&) = delete;

  // Deletes owned data; data null, length 0, owned 0. The tag stays.
  void Free();

  // Takes tag, checkSum, length, native, owned and shadowed of `source`. Owned data
  // is duplicated ("could not copy CTtfTable data" when memory is short:
  // the entry is then left without data and the result is 0); other data is
  // re-pointed to the same offset from `newBase` as it had from `sourceBase`.
  [[nodiscard]] BOOL CopyFrom(const CTtfTable& source, const BYTE* sourceBase, BYTE* newBase);

  // The tag equals these four characters.
  [[nodiscard]] bool HasTag(const char* tag4) const;

  char tag[4] = {0, 0, 0, 0};
  DWORD checkSum = 0;
  BYTE* data = nullptr;
  DWORD length = 0;
  int native = 0;
  int owned = 0;
  // A later entry of a tag that an earlier entry of the directory has: not
  // the font's table (the first one is, for every reader of fonts), so it is
  // never parsed or turned, only kept.
  bool shadowed = false;
};

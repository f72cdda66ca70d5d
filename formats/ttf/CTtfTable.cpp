// One entry of a font's table directory.
#include "formats/ttf/CTtfTable.h"

#include <cstring>
#include <new>

#include "formats/ttf/TtfErrors.h"

// Table bytes are allocated and freed here as plain BYTE arrays; an entry either owns such a block
// or points into someone else's buffer, and Free and CopyFrom tell the two apart by the owned flag
// alone.
BYTE* AllocTableBlock(size_t size) { return new (std::nothrow) BYTE[size == 0 ? 1 : size]; }

void FreeTableBlock(BYTE* block) { delete[] block; }

void CTtfTable::Free() {
  if (owned) FreeTableBlock(data);
  data = nullptr;
  length = 0;
  owned = 0;
}

BOOL CTtfTable::CopyFrom(const CTtfTable& source, const BYTE* sourceBase, BYTE* newBase) {
  Free();
  std::memcpy(tag, source.tag, sizeof tag);
  checkSum = source.checkSum;
  native = source.native;
  shadowed = source.shadowed;
  if (source.data == nullptr) return TRUE;
  if (source.owned) {
    BYTE* copy = AllocTableBlock(source.length);
    if (copy == nullptr) {
      ReportTtfError("could not copy CTtfTable data");
      return FALSE;
    }
    std::memcpy(copy, source.data, source.length);
    data = copy;
    owned = 1;
  } else {
    // A table 100 bytes into sourceBase lands 100 bytes into newBase, so both buffers must share
    // one layout.
    data = newBase + (source.data - sourceBase);
  }
  length = source.length;
  return TRUE;
}

bool CTtfTable::HasTag(const char* tag4) const { return std::memcmp(tag, tag4, 4) == 0; }

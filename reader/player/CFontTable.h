// CFontTable: the fonts of a spool file, as its OpFont records define them
// (FontEntry.h), in the order they were stored.
//
// The table holds at most `limit` entries (the TOC's count) and never grows
// past it; entries stay until Free. Memory for the entries is reserved once,
// up to the limit or what the file could hold. An entry's address stays
// valid while no entry is added beyond the reserved room: hold indexes, not
// pointers, across an Add. One thread.
#pragma once

#include <vector>

#include "platform/base/types.h"
#include "reader/player/FontEntry.h"

class CFontTable {
 public:
  enum class AddResult { Added, Duplicate, Full, NoMemory };

  // Empties the table and makes room for `limit` entries, reserving memory
  // for at most `reserve` of them at once. False when that fails.
  [[nodiscard]] bool Allocate(DWORD limit, DWORD reserve);
  void Free();

  // Appends a new entry of the description unless one with its id is there
  // (Duplicate) or the table is full (Full).
  AddResult Add(const FontDescription& description);
  // The entry with an equal id and its index (may be null; -1 when none);
  // null when none.
  FontEntry* Find(DWORD id, int* index);
  const FontEntry* Find(DWORD id, int* index) const;

  int Count() const { return static_cast<int>(entries_.size()); }
  DWORD Limit() const { return limit_; }
  FontEntry& At(int index) { return entries_[static_cast<size_t>(index)]; }
  const FontEntry& At(int index) const { return entries_[static_cast<size_t>(index)]; }

 private:
  std::vector<FontEntry> entries_;
  DWORD limit_ = 0;
};

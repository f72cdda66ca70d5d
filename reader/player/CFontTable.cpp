// The font table.
#include "reader/player/CFontTable.h"

#include <new>

bool CFontTable::Allocate(DWORD limit, DWORD reserve) {
  // Free also zeroes the limit, so if the reservation below fails, Add reports Full until a later
  // Allocate succeeds.
  Free();
  try {
    // A large declared limit costs no more memory up front than `reserve` entries.
    entries_.reserve(reserve < limit ? reserve : limit);
  } catch (const std::bad_alloc&) {
    return false;
  }
  limit_ = limit;
  return true;
}

void CFontTable::Free() {
  // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
  std::vector<FontEntry>().swap(entries_);
  limit_ = 0;
}

CFontTable::AddResult CFontTable::Add(const FontDescription& description) {
  // Checked before the limit, so a repeated id in a full table reports Duplicate.
  if (Find(description.id, nullptr)) return AddResult::Duplicate;
  if (entries_.size() >= limit_) return AddResult::Full;
  try {
    entries_.push_back(MakeFontEntry(description));
  } catch (const std::bad_alloc&) {
    return AddResult::NoMemory;
  }
  return AddResult::Added;
}

FontEntry* CFontTable::Find(DWORD id, int* index) {
  return const_cast<FontEntry*>(static_cast<const CFontTable*>(this)->Find(id, index));
}

const FontEntry* CFontTable::Find(DWORD id, int* index) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].Id() == id) {
      if (index) *index = static_cast<int>(i);
      return &entries_[i];
    }
  }
  if (index) *index = -1;
  return nullptr;
}

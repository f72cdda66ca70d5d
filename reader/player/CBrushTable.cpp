// The brush table.
#include "reader/player/CBrushTable.h"

#include <new>

#include "formats/SpanReader.h"

namespace {

// Five 4-byte fields, 5 x 4 = 20; pattern bytes start at this offset.
constexpr DWORD kBrushHeadSize = 20;

}  // namespace

bool CBrushTable::Allocate(DWORD limit, DWORD reserve) {
  Free();
  try {
    entries_.reserve(reserve < limit ? reserve : limit);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Set only after the reserve succeeds: on failure the limit stays 0 from Free, so Add answers
  // Full.
  limit_ = limit;
  return true;
}

void CBrushTable::Free() {
  // The swap gives the memory back; clear() would keep the capacity.
  std::vector<BrushEntry>().swap(entries_);
  limit_ = 0;
}

CBrushTable::AddResult CBrushTable::Add(const BYTE* body, DWORD length) {
  // What the body lacks of the head reads as zero.
  BYTE head[kBrushHeadSize] = {};
  for (DWORD i = 0; i < kBrushHeadSize && i < length; ++i) head[i] = body[i];
  LeSpanReader in(head, sizeof head);
  BrushEntry entry{};
  entry.id = in.U32();
  // Tested before the limit, so a repeated id in a full table gives Duplicate, and the first
  // definition stays.
  if (Find(entry.id, nullptr)) return AddResult::Duplicate;
  if (entries_.size() >= limit_) return AddResult::Full;
  entry.style = in.U32();
  entry.colour = in.U32();
  entry.hatch = in.U32();
  entry.background = in.U32();
  try {
    // A 24-byte body leaves 4 pattern bytes. If this copy or the append throws, the table is
    // unchanged.
    if (length > kBrushHeadSize) entry.pattern.assign(body + kBrushHeadSize, body + length);
    entries_.push_back(std::move(entry));
  } catch (const std::bad_alloc&) {
    return AddResult::NoMemory;
  }
  return AddResult::Added;
}

// The pointer leads into entries_: Free, or an Add that outgrows the reserved memory, invalidates
// it.
const BrushEntry* CBrushTable::Find(DWORD id, int* index) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].id == id) {
      if (index) *index = static_cast<int>(i);
      return &entries_[i];
    }
  }
  if (index) *index = -1;
  return nullptr;
}

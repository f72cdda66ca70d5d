// CBrushTable: the brushes of a spool file, as its OpBrush records define
// them, in the order they were played.
//
// OpBrush body: DWORD id, DWORD style (LOGBRUSH: 0 solid, 1 null,
// 2 hatched, 3 pattern, 5 DIB pattern), COLORREF colour, DWORD hatch,
// COLORREF background (of hatched brushes), then, when the body is longer
// than 20 bytes, the pattern (style 5: a packed DIB; style 3: a BITMAP and
// its bits). A body shorter than 20 bytes gives zero for what it lacks.
//
// The table holds at most `limit` entries (the TOC's count: writers count
// every brush they write) and never grows past it; entries stay until Free.
// Memory for the entries is reserved once, up to the limit or what the file
// could hold, so that adding does not allocate per record. One thread.
#pragma once

#include <vector>

#include "platform/base/types.h"

// LOGBRUSH styles.
constexpr DWORD kBrushSolid = 0;
constexpr DWORD kBrushNull = 1;
constexpr DWORD kBrushHatched = 2;
constexpr DWORD kBrushPattern = 3;
constexpr DWORD kBrushDibPattern = 5;

struct BrushEntry {
  DWORD id;
  DWORD style;
  COLORREF colour;
  DWORD hatch;
  COLORREF background;
  std::vector<BYTE> pattern;  // the bytes after the first 20; empty when none
};

class CBrushTable {
 public:
  enum class AddResult { Added, Duplicate, Full, NoMemory };

  // Empties the table and makes room for `limit` entries, reserving memory
  // for at most `reserve` of them at once. False when that fails.
  [[nodiscard]] bool Allocate(DWORD limit, DWORD reserve);
  void Free();

  // Appends the brush of an OpBrush body unless one with its id is there
  // (Duplicate) or the table is full (Full).
  AddResult Add(const BYTE* body, DWORD length);
  // The entry with an equal id (the whole DWORD), and its index (may be
  // null; -1 when none); null when none.
  const BrushEntry* Find(DWORD id, int* index) const;

  int Count() const { return static_cast<int>(entries_.size()); }
  DWORD Limit() const { return limit_; }
  const BrushEntry& At(int index) const { return entries_[static_cast<size_t>(index)]; }

 private:
  std::vector<BrushEntry> entries_;
  DWORD limit_ = 0;
};

// The TempFontList: the movable global-memory block that lists the
// temporary fonts a spool file installed. A DWORD count, then per font a
// DWORD font id and four NUL-terminated 8-bit strings (in the ANSI code
// page, in both builds): the font's own face name, its unique face name,
// the path of its font-resource file and the path of its TrueType file.
// The reader builds it (AppendTempFont); whoever holds it last removes the
// fonts (RemoveTemporaryFonts). This is the one reader of its layout: it
// reads no further than the block reaches, and an entry cut off by the
// block's end, or past the count, is none.
#pragma once

#include "platform/base/types.h"

struct TempFontEntry {
  DWORD id;
  LPCSTR ownName;
  LPCSTR uniqueName;
  LPCSTR resourceFile;
  LPCSTR trueTypeFile;
};

// The block's first size and its growth step.
constexpr DWORD kTempFontListFirstSize = 8196;
constexpr DWORD kTempFontListGrowth = 8192;

// Walks the entries of a list in order, holding it locked for its life
// (a null list has none). The strings point into the block.
class TempFontListWalker {
 public:
  explicit TempFontListWalker(HGLOBAL list);
  ~TempFontListWalker();
  TempFontListWalker(const TempFontListWalker&) = delete;
  TempFontListWalker& operator=(const TempFontListWalker&) = delete;

  // The next entry; false at the end.
  [[nodiscard]] bool Next(TempFontEntry* entry);
  // The entries read so far, and the offset behind the last of them.
  DWORD Read() const { return read_; }
  size_t End() const { return end_; }

 private:
  [[nodiscard]] bool ReadString(LPCSTR* text);

  HGLOBAL list_;
  const BYTE* data_ = nullptr;
  size_t size_ = 0;
  size_t position_ = 0;
  DWORD remaining_ = 0;
  DWORD read_ = 0;
  size_t end_ = sizeof(DWORD);
};

// Appends an entry, making the list (kTempFontListFirstSize bytes, count 0)
// when *list is null and growing it by steps of kTempFontListGrowth; the
// handle may change. False when memory cannot be had: the list is then as
// it was. A null string is written empty.
[[nodiscard]] bool AppendTempFont(HGLOBAL* list, const TempFontEntry& entry);

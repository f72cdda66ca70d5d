// Reading and growing the TempFontList block.
#include "support/system/files/TempFontList.h"

#include <cstring>

#include "platform/base/memory.h"
#include "support/base/ByteOrder.h"
#include "support/system/OwnedHandles.h"

// The block starts with a 32-bit little-endian count, and the entries follow. The count has to be
// kept because GlobalSize covers unused space too: eight zero bytes there would read as an entry
// with id 0 and four empty strings.
TempFontListWalker::TempFontListWalker(HGLOBAL list) : list_(list) {
  if (list_ == nullptr) return;
  data_ = static_cast<const BYTE*>(GlobalLock(list_));
  if (data_ == nullptr) return;
  size_ = GlobalSize(list_);
  if (size_ < sizeof(DWORD)) return;
  remaining_ = LoadLittleEndian32(data_);
  position_ = sizeof(DWORD);
}

// The strings handed out by Next point into the locked block, so they must not be used after the
// walker is gone.
TempFontListWalker::~TempFontListWalker() {
  if (data_) GlobalUnlock(list_);
}

bool TempFontListWalker::ReadString(LPCSTR* text) {
  // The search stops at the end of the block, so a string without its terminator is refused.
  const void* end = std::memchr(data_ + position_, 0, size_ - position_);
  if (end == nullptr) return false;
  *text = reinterpret_cast<LPCSTR>(data_ + position_);
  position_ = static_cast<size_t>(static_cast<const BYTE*>(end) - data_) + 1;
  return true;
}

bool TempFontListWalker::Next(TempFontEntry* entry) {
  if (remaining_ == 0 || data_ == nullptr || size_ - position_ < sizeof(DWORD)) return false;
  entry->id = LoadLittleEndian32(data_ + position_);
  position_ += sizeof(DWORD);
  if (!ReadString(&entry->ownName) || !ReadString(&entry->uniqueName) || !ReadString(&entry->resourceFile) ||
      !ReadString(&entry->trueTypeFile)) {
    // The position is now inside a broken entry, so the walk ends for good; read_ and end_ still
    // describe the last complete one.
    remaining_ = 0;
    return false;
  }
  --remaining_;
  ++read_;
  end_ = position_;
  return true;
}

bool AppendTempFont(HGLOBAL* list, const TempFontEntry& entry) {
  LPCSTR strings[4] = {entry.ownName, entry.uniqueName, entry.resourceFile, entry.trueTypeFile};
  size_t needed = sizeof(DWORD);
  for (LPCSTR text : strings) needed += (text ? std::strlen(text) : 0) + 1;
  // A list made here is dropped again when it cannot grow for the entry.
  OwnedGlobal made;
  if (*list == nullptr) {
    made.reset(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kTempFontListFirstSize));
    if (!made) return false;
    *list = made.get();
  }
  // The next entry goes behind the last complete one.
  size_t at = sizeof(DWORD);
  DWORD count = 0;
  if (!made) {
    // The walker's scope ends before the block is resized, so its lock is released by then.
    TempFontListWalker walker(*list);
    TempFontEntry last;
    while (walker.Next(&last)) {
    }
    at = walker.End();
    count = walker.Read();
  }
  const size_t size = GlobalSize(*list);
  if (size - at < needed) {
    // Rounds up to whole steps: one byte short gives one step, kTempFontListGrowth + 1 bytes short
    // gives two.
    const size_t steps = (needed - (size - at) + kTempFontListGrowth - 1) / kTempFontListGrowth;
    HGLOBAL grown = GlobalReAlloc(*list, size + steps * kTempFontListGrowth, GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (grown == nullptr) {
      // The new block is freed on return, so the caller must not keep its handle. An older list
      // stays valid when GlobalReAlloc fails.
      if (made) *list = nullptr;
      return false;
    }
    *list = grown;
  }
  (void)made.release();  // the caller's list from here on (GlobalReAlloc has replaced it or kept it)
  BYTE* data = static_cast<BYTE*>(GlobalLock(*list));
  if (data == nullptr) return false;
  StoreLittleEndian32(data + at, entry.id);
  at += sizeof(DWORD);
  for (LPCSTR text : strings) {
    const size_t length = text ? std::strlen(text) : 0;
    if (length) std::memcpy(data + at, text, length);
    data[at + length] = 0;
    at += length + 1;
  }
  // Counts the entries found by the walk, not the old header: if that said 3 and the third was
  // broken, the new entry replaces it and 3 is stored.
  StoreLittleEndian32(data, count + 1);
  GlobalUnlock(*list);
  return true;
}

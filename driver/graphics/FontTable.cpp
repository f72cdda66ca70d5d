/*
 * Keeps one entry per font id in a chain of fixed-size nodes. AddFontEntry appends entries, and
 * FindFontEntry looks them up and fetches the font's file the first time it is needed.
 * ClearFontFiles makes the next lookup ask the engine again, while ResetFontRecords zeroes only
 * the record ids; neither removes an entry.
 */
#include "driver/graphics/FontTable.h"

#include <cstring>
#include <new>

#include "platform/base/error.h"

namespace {

constexpr char kCollectionTag[4] = {'t', 't', 'c', 'f'};

template <class Visit>
void ForEachEntry(FontTableNode& table, Visit visit) {
  for (FontTableNode* node = &table; node != nullptr; node = node->next.get()) {
    for (DWORD i = 0; i < node->count; ++i) visit(node->entries[i]);
  }
}

}  // namespace

FontTableEntry* FindFontEntry(FontTableNode& table, FONTOBJ* font) {
  FontTableEntry* found = nullptr;
  ForEachEntry(table, [&](FontTableEntry& entry) {
    if (found == nullptr && entry.fontId == font->iUniq) found = &entry;
  });
  // File data already held is returned as it is, without another call to the engine.
  if (found == nullptr || found->file != nullptr) return found;
  ULONG size = 0;
  const auto* file = static_cast<const BYTE*>(FONTOBJ_pvTrueTypeFontFile(font, &size));
  if (file != nullptr && size != 0) {
    found->file = file;
    found->fileSize = size;
    // The size test comes first so that memcmp does not read past a file shorter than the tag.
    found->collection = size >= sizeof kCollectionTag && std::memcmp(file, kCollectionTag, sizeof kCollectionTag) == 0;
  }
  return found;
}

bool AddFontEntry(FontTableNode& table, FONTOBJ* font) {
  bool known = false;
  ForEachEntry(table, [&](FontTableEntry& entry) { known = known || entry.fontId == font->iUniq; });
  if (known) return true;
  // Only the last node can have room, because a node is appended only when the one before it is
  // full.
  FontTableNode* last = &table;
  while (last->next) last = last->next.get();
  if (last->count == kFontTableNodeEntries) {
    last->next.reset(new (std::nothrow) FontTableNode);
    if (!last->next) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
    last = last->next.get();
  }
  FontTableEntry& entry = last->entries[last->count++];
  entry = FontTableEntry{};
  entry.fontId = font->iUniq;
  return true;
}

void ClearFontFiles(FontTableNode& table) {
  ForEachEntry(table, [](FontTableEntry& entry) {
    entry.file = nullptr;
    entry.fileSize = 0;
  });
}

void ResetFontRecords(FontTableNode& table) {
  ForEachEntry(table, [](FontTableEntry& entry) { entry.recordId = 0; });
}

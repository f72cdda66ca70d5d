// The device's table of the fonts its documents drew with: which fonts'
// TrueType files went into the current document (OpEmbeddedFont), and the
// file the engine handed over for the text call being recorded.
//
// The table is a chain of nodes of kFontTableNodeEntries entries; the first
// node is made with the device, later ones when a node fills. Entries live
// as long as the device; their record ids are reset for each document.
// One thread at a time (the device's).
#pragma once

#include <memory>

#include "platform/base/types.h"
#include "platform/ddi/winddi.h"

constexpr DWORD kFontTableNodeEntries = 100;

struct FontTableEntry {
  ULONG fontId = 0;            // the engine's unique id of the font (FONTOBJ iUniq)
  DWORD recordId = 0;          // its OpEmbeddedFont in the current document; 0: not written
  DWORD collection = 0;        // the file is a collection ("ttcf")
  const BYTE* file = nullptr;  // the TrueType file as the engine gave it for this call
  DWORD fileSize = 0;
};

struct FontTableNode {
  std::unique_ptr<FontTableNode> next;
  DWORD count = 0;
  FontTableEntry entries[kFontTableNodeEntries];
};

// The entry of `font`'s unique id, or null. An entry without file data gets
// the engine's TrueType file (none for a font without one).
[[nodiscard]] FontTableEntry* FindFontEntry(FontTableNode& table, FONTOBJ* font);
// Makes sure `font` has an entry; false when a new node cannot be
// allocated (last error ERROR_NOT_ENOUGH_MEMORY).
[[nodiscard]] bool AddFontEntry(FontTableNode& table, FONTOBJ* font);
// Forgets the file data of every entry (it is the engine's for one call).
void ClearFontFiles(FontTableNode& table);
// Every entry's font is to be embedded again (a new document).
void ResetFontRecords(FontTableNode& table);

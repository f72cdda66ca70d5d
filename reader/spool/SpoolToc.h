// The table of contents: the native TOC block from an OpToc body, checked
// whole, and the conversion of the older TOC forms into it.
//
// A native TOC block is a TocHeader followed by pageCount TocPageEntry
// records, in file order (SpoolFormat.h). What LoadToc accepts and rejects:
// - format version 5 and later: a first WORD of 5 is the native form, whose
//   body must hold 52 + 28 x page count bytes (more is kept: the block is
//   the whole body); 2, 3 and 4 are the older forms below; any other value
//   is Unsupported;
// - format version below 5: the form without a format word;
// - an older form must hold its header and page count x its entry size; its
//   OpStartDoc record (opcode 2, at least a WORD resolution) and the
//   OpStartPage record of every page that is not blank (opcode 5, at least
//   19 bytes) are read from the file: a record that cannot be read is
//   ReadFailed, one of another opcode or too short is WrongRecord.
// Converted fields that the older form lacks are 0 (format 2: the flags;
// the form without a format word: also the largest record); entries with
// offset 0 (blank pages) take their paper from their neighbours
// (FillBlankPageEntry).
//
// Blocks come from malloc and are freed with FreeToc.
#pragma once

#include "formats/spool/SpoolFormat.h"
#include "platform/base/types.h"

class CRecordStream;

enum class TocStatus { Ok, Malformed, Unsupported, WrongRecord, ReadFailed, NoMemory };

// 52 + 28 x pageCount; 0 when that does not fit 32 bits.
DWORD GetTocSize(DWORD pageCount);

inline TocPageEntry* TocEntries(TocHeader* toc) { return reinterpret_cast<TocPageEntry*>(toc + 1); }
inline const TocPageEntry* TocEntries(const TocHeader* toc) { return reinterpret_cast<const TocPageEntry*>(toc + 1); }

// Makes the native TOC of an OpToc body of a file of the stream's format
// version. The older forms read records through the stream, whose position
// is the same afterwards. The body may lie in the stream's own buffer.
// On Ok, *toc is the new block and *size its size in bytes.
[[nodiscard]] TocStatus LoadToc(const BYTE* body, DWORD length, CRecordStream& stream, TocHeader** toc, DWORD* size);

void FreeToc(TocHeader* toc);

// Gives the blank entry at `index` the paper id, orientation, paper size and
// page rectangle of the nearest entry that is not deleted: searched
// backwards from index - 1, then forwards from index + 1. False when every
// other entry is deleted (the entry is left as it is).
[[nodiscard]] bool FillBlankPageEntry(TocHeader* toc, DWORD index);

// The table of contents: loading, checking and converting.
#include "reader/spool/SpoolToc.h"

#include <cstdlib>
#include <cstring>

#include "formats/SpanReader.h"
#include "formats/spool/SpoolGeometry.h"
#include "reader/spool/CRecordStream.h"
#include "support/base/MallocPtr.h"

namespace {

// Turns the body of a TOC record into one heap block in the native layout, a header followed by
// its page entries. A native body is checked and copied as it is. An older one is converted from a
// table of field offsets, and what it lacks is fetched through the record stream: the resolution
// from the start-document record and the paper from each page's start record. Those reads move the
// stream and reuse its buffer, so the conversion works on a copy of the body and the position is
// restored afterwards. The block belongs to the caller, who releases it with FreeToc.
constexpr DWORD kTocHeaderSize = sizeof(TocHeader);
constexpr DWORD kTocEntrySize = sizeof(TocPageEntry);
constexpr DWORD kOldStartPageBody = 19;

// Where an older form keeps what the native header holds. Its DWORD run
// maps onto the native DWORDs from `firstNative` on (0 flags, 1 largest
// record, 2 brushes ... 6 largest clip list).
struct OldTocForm {
  DWORD headerSize;
  DWORD entrySize;
  DWORD dwordsAt;
  int firstNative;
  int dwordCount;
  DWORD rectsAt;
  int rectCount;  // 1: one rectangle for both orientations
  DWORD startDocAt;
  DWORD pageCountAt;
  bool entryFlags;
};

// The converter reads the rectangles straight after the DWORDs and the page count straight after
// the start-document offset. Each form therefore has to keep rectsAt at dwordsAt + 4 x dwordCount
// (here 2 + 24 = 26) and pageCountAt at startDocAt + 4.
constexpr OldTocForm kFormat2 = {58, 20, 2, 1, 6, 26, 2, 50, 54, false};
constexpr OldTocForm kFormat3 = {62, 20, 2, 0, 7, 30, 2, 54, 58, false};
constexpr OldTocForm kFormat4 = {62, 21, 2, 0, 7, 30, 2, 54, 58, true};
// This form has no leading format word and starts at native DWORD 2, so flags and largestRecord
// keep the 0 of the zeroed block.
constexpr OldTocForm kNoFormat = {44, 20, 0, 2, 5, 20, 1, 36, 40, false};

void SetNativeDword(TocHeader* toc, int index, DWORD value) {
  switch (index) {
    case 0:
      toc->flags = value;
      break;
    case 1:
      toc->largestRecord = value;
      break;
    case 2:
      toc->brushCount = value;
      break;
    case 3:
      toc->fontCount = value;
      break;
    case 4:
      toc->embeddedFontCount = value;
      break;
    case 5:
      toc->largestSubpath = value;
      break;
    // Index 6 ends up here; firstNative + dwordCount must not exceed 7 in any form, or a later
    // value would overwrite this field.
    default:
      toc->largestClipList = value;
      break;
  }
}

TocStatus LoadNativeToc(const BYTE* body, DWORD length, TocHeader** toc, DWORD* size) {
  LeSpanReader in(body, length);
  // The page count is read as the last DWORD of the native header.
  in.Skip(kTocHeaderSize - 4);
  const DWORD pageCount = in.U32();
  // Ok is tested first, so the subtraction cannot wrap on a body shorter than the header. Dividing
  // the rest, instead of multiplying the count, keeps a huge page count from overflowing.
  if (!in.Ok() || (length - kTocHeaderSize) / kTocEntrySize < pageCount) return TocStatus::Malformed;
  auto* block = static_cast<TocHeader*>(std::malloc(length));
  if (block == nullptr) return TocStatus::NoMemory;
  std::memcpy(block, body, length);
  *toc = block;
  *size = length;
  // The size is that of the whole body, so bytes after the last entry are kept and counted.
  return TocStatus::Ok;
}

// Only a lack of memory keeps its own status; every other failure to read a record becomes
// ReadFailed.
TocStatus ReadStatus(RecordStatus status) {
  return status == RecordStatus::NoMemory ? TocStatus::NoMemory : TocStatus::ReadFailed;
}

TocStatus ReadResolution(CRecordStream& stream, DWORD offset, TocHeader* toc) {
  SpoolRecord record;
  const RecordStatus status = stream.ReadRecordAt(offset, &record);
  if (status != RecordStatus::Ok) return ReadStatus(status);
  LeSpanReader in(record.body, record.length);
  const WORD resolution = in.U16();
  // Ok is false when the body is too short for the WORD, so the resolution is stored only when it
  // was really read.
  if (record.header.opcode != OpStartDoc || !in.Ok()) return TocStatus::WrongRecord;
  toc->resolution = resolution;
  return TocStatus::Ok;
}

// The paper of a converted entry, from the body of its page's OpStartPage.
TocStatus ReadPageDescription(CRecordStream& stream, TocPageEntry* entry) {
  SpoolRecord record;
  const RecordStatus status = stream.ReadRecordAt(entry->offset, &record);
  if (status != RecordStatus::Ok) return ReadStatus(status);
  // The 19 bytes are the paper id (2), the orientation (1) and two rectangles of 8 bytes each, the
  // paper and the page rectangle.
  if (record.header.opcode != OpStartPage || record.length < kOldStartPageBody) return TocStatus::WrongRecord;
  LeSpanReader in(record.body, record.length);
  entry->paperId = in.U16();
  entry->orientation = in.U8();
  const SRect paper = ReadSRect(in);
  entry->paperWidth = static_cast<SHORT>(paper.right - paper.left);
  entry->paperLength = static_cast<SHORT>(paper.bottom - paper.top);
  entry->pageRect = ReadSRect(in);
  return TocStatus::Ok;
}

void ConvertOldHeader(const OldTocForm& form, LeSpanReader& in, TocHeader* toc) {
  toc->format = kNativeTocFormat;
  in.Skip(form.dwordsAt);
  // For format 2, firstNative is 1, so its six DWORDs fill largestRecord to largestClipList and
  // flags stays 0.
  for (int i = 0; i < form.dwordCount; ++i) SetNativeDword(toc, form.firstNative + i, in.U32());
  toc->portraitContent = ReadSRect(in);
  toc->landscapeContent = form.rectCount == 2 ? ReadSRect(in) : toc->portraitContent;
}

// Converts the checked copy of an older TOC body.
TocStatus ConvertOldToc(const OldTocForm& form, const BYTE* body, DWORD length, CRecordStream& stream, TocHeader** toc,
                        DWORD* size) {
  LeSpanReader head(body, length);
  head.Skip(form.startDocAt);
  const DWORD startDoc = head.U32();
  const DWORD pageCount = head.U32();
  // This check keeps every entry read in the loop below inside the body: format 4 with 125 bytes
  // has room for (125 - 62) / 21 = 3 pages.
  if (!head.Ok() || length < form.headerSize || (length - form.headerSize) / form.entrySize < pageCount) {
    return TocStatus::Malformed;
  }
  const DWORD blockSize = GetTocSize(pageCount);
  // Zeroed memory gives a defined value to every field that the older form does not have. The
  // owner frees the block on each early return.
  MallocPtr<TocHeader> owned(static_cast<TocHeader*>(std::calloc(1, blockSize)));
  TocHeader* block = owned.get();
  if (block == nullptr) return TocStatus::NoMemory;
  LeSpanReader fields(body, form.headerSize);
  ConvertOldHeader(form, fields, block);
  block->pageCount = pageCount;
  TocStatus status = ReadResolution(stream, startDoc, block);
  bool blankPages = false;
  TocPageEntry* entries = TocEntries(block);
  // The first page that fails ends the loop, and the whole conversion fails with its status.
  for (DWORD i = 0; status == TocStatus::Ok && i < pageCount; ++i) {
    LeSpanReader in(body + form.headerSize + static_cast<size_t>(i) * form.entrySize, form.entrySize);
    entries[i].offset = in.U32();
    entries[i].contentRect = ReadSRect(in);
    // Offset, rectangle and these 8 bytes make 20, so in format 4 the flags byte is the 21st and
    // last of the entry.
    in.Skip(8);
    if (form.entryFlags) entries[i].flags = in.U8();
    // An offset of 0 means there is no page record to read. Such pages wait for a second pass,
    // because their paper may come from a later entry that is not filled in yet.
    if (entries[i].offset == 0) {
      blankPages = true;
    } else {
      status = ReadPageDescription(stream, &entries[i]);
    }
  }
  if (status != TocStatus::Ok) return status;
  for (DWORD i = 0; blankPages && i < pageCount; ++i) {
    // A blank page without a page beside it keeps the paper it has.
    if (entries[i].offset == 0) (void)FillBlankPageEntry(block, i);
  }
  *toc = owned.release();
  *size = blockSize;
  return TocStatus::Ok;
}

}  // namespace

DWORD GetTocSize(DWORD pageCount) {
  // 0 stands for a size that does not fit in a DWORD; a real size is never 0, as it includes the
  // header.
  if (pageCount > (0xFFFFFFFF - kTocHeaderSize) / kTocEntrySize) return 0;
  return kTocHeaderSize + kTocEntrySize * pageCount;
}

TocStatus LoadToc(const BYTE* body, DWORD length, CRecordStream& stream, TocHeader** toc, DWORD* size) {
  *toc = nullptr;
  *size = 0;
  const OldTocForm* form = &kNoFormat;
  if (TocHasFormatWord(stream.GetFormatVersion())) {
    LeSpanReader in(body, length);
    const WORD format = in.U16();
    if (!in.Ok()) return TocStatus::Malformed;
    switch (format) {
      case kNativeTocFormat:
        // This path does not read from the stream, so the body can be used where it lies, without
        // the copy made below.
        return LoadNativeToc(body, length, toc, size);
      case 2:
        form = &kFormat2;
        break;
      case 3:
        form = &kFormat3;
        break;
      case 4:
        form = &kFormat4;
        break;
      default:
        return TocStatus::Unsupported;
    }
  }
  // Reading the page records reuses the stream's buffer, where the body may
  // lie; the conversion works on a copy, and the stream goes back to where
  // it was.
  const MallocPtr<BYTE> copy(static_cast<BYTE*>(std::malloc(length ? length : 1)));
  // An empty body still asks for 1 byte, so null can only mean that memory ran out.
  if (!copy) return TocStatus::NoMemory;
  std::memcpy(copy.get(), body, length);
  const DWORD position = stream.GetPosition();
  const TocStatus status = ConvertOldToc(*form, copy.get(), length, stream, toc, size);
  // This also runs after a failed conversion. The saved position was already within the file, so
  // setting it again cannot fail.
  stream.SetPosition(position);
  return status;
}

// Both ways of loading take the block from the C heap (malloc or calloc), so it has to go back
// through free, not delete.
void FreeToc(TocHeader* toc) { std::free(toc); }

// Looks for the nearest entry not marked deleted, first towards the start and then towards the
// end. Without one it returns false and leaves the entry unchanged.
bool FillBlankPageEntry(TocHeader* toc, DWORD index) {
  TocPageEntry* entries = TocEntries(toc);
  const TocPageEntry* source = nullptr;
  // Testing before the decrement suits the unsigned index: from 3 it visits 2, 1 and 0, and from 0
  // it visits nothing.
  for (DWORD i = index; source == nullptr && i-- > 0;) {
    if (!(entries[i].flags & kPageDeleted)) source = &entries[i];
  }
  for (DWORD i = index + 1; source == nullptr && i < toc->pageCount; ++i) {
    if (!(entries[i].flags & kPageDeleted)) source = &entries[i];
  }
  if (source == nullptr) return false;
  TocPageEntry& entry = entries[index];
  // Only the paper fields are copied; the entry keeps its own offset, content rectangle and flags.
  entry.paperId = source->paperId;
  entry.orientation = source->orientation;
  entry.paperWidth = source->paperWidth;
  entry.paperLength = source->paperLength;
  entry.pageRect = source->pageRect;
  return true;
}

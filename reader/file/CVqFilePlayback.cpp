// CVqFile: the playback loop, its callbacks, and the operations of the
// player interface that move the document state (document start and end,
// trailer end, the record filter, face names, the TOC attach).
#include "reader/file/CVqFile.h"

#include <algorithm>
#include <cstdio>

#include "formats/spool/RecordStrings.h"
#include "platform/kernel/files.h"
#include "reader/spool/CompressedRecords.h"
#include "reader/spool/SpoolToc.h"
#include "support/base/ByteOrder.h"

namespace {

// The longest face name an OpEmbFaceNames pair carries over.
constexpr int kFaceNameSize = 128;

bool IsObjectRecord(BYTE opcode) {
  return opcode == OpBrush || opcode == OpEmbeddedFontOld || opcode == OpFont || opcode == OpEmbeddedFont;
}

}  // namespace

int CVqFile::SetCallback(int index, VqCallbackProc function, DWORD user) {
  if (index != 0 && index != 1) return 0;
  callbacks_[index] = function;
  callbackUsers_[index] = user;
  return 1;
}

void CVqFile::ClearCallback(int index) {
  if (index != 0 && index != 1) return;
  callbacks_[index] = nullptr;
  callbackUsers_[index] = 0;
}

int CVqFile::ReportUnplayable(const RecordDescriptor* record) {
  char text[48];
  std::snprintf(text, sizeof text, "opcode %d at offset %08lx", record->opcode,
                static_cast<unsigned long>(record->headerOffset));
  ReportError(kErrorPlaying, path_, text);
  return 0;
}

// Positions the file for `mode`; *endOffset is where a trailer of format 10
// and below may end (0: no such end). -1: nothing to play, success.
int CVqFile::StartPlaying(int mode, int page, DWORD* endOffset) {
  *endOffset = 0;
  switch (mode) {
    case PlayModePrologue:
      if (documentState_ > OutsideDocument) return -1;
      pageCounter_ = -1;
      return Seek(4, FILE_BEGIN);
    case PlayModeObjects:
      if (objectsLoaded_) return -1;
      if (documentState_ == OutsideDocument && !PlayRecords(PlayModePrologue, 0)) return 0;
      objectsLoaded_ = 1;
      pageCounter_ = -1;
      return Seek(4, FILE_BEGIN);
    case PlayModePage:
      if (toc_ == nullptr || page < 0 || static_cast<DWORD>(page) >= toc_->pageCount) {
        ReportError(kErrorPosition, path_, "illegal page number");
        return 0;
      }
      if (TocEntries(toc_)[page].offset == 0) return -1;
      pageCounter_ = page;
      position_ = TocEntries(toc_)[page].offset;
      pointerKnown_ = false;
      return StorePosition() ? 1 : 0;
    case PlayModeAll:
      pageCounter_ = -1;
      return Seek(4, FILE_BEGIN);
    case PlayModeTrailer: {
      DWORD last = 0;
      BYTE offset[4];
      if (!Seek(-4, FILE_END) || !Tell(&last, 0) || !Read(offset, 4)) return 0;
      const DWORD trailer = LoadLittleEndian32(offset);
      if (trailer == kFailedWritingMarker || trailer < 4 || trailer > last) {
        ReportError(kErrorFormat, path_, "the document trailer is damaged");
        return 0;
      }
      if (formatVersion_ <= 10) *endOffset = last;
      position_ = trailer;
      return StorePosition() ? 1 : 0;
    }
    default:
      return 0;
  }
}

int CVqFile::PlayPageStart(int mode, RecordDescriptor* record) {
  if (mode != PlayModePage) ++pageCounter_;
  if (record->opcode == OpStartPageEx) return OnStartPageEx(record->data, record->consumed);
  const BYTE zeros[3] = {0, 0, 0};
  return StartPage(zeros);
}

bool CVqFile::TakesXorReduction(const RecordDescriptor* record) const {
  if (!xorReduction_) return false;
  if (IsImageRecord(record) || IsClipRecord(record) || IsPathOrShapeRecord(record) || IsFillRectRecord(record))
    return true;
  const DWORD at = record->headerOffset;
  // While a sequence is open, every record from the end of its first XOR
  // drawing on, so that the mask range decides about each of its records
  // and a sequence whose closing record was not played is still closed.
  if (!xor_.second.IsEmpty() && at >= xor_.first.End()) return true;
  return at == xor_.first.End() || at == xor_.mask.End() || at == xor_.second.Start() || at == xor_.second.End();
}

int CVqFile::ReportBadRecord(const RecordDescriptor* record, LPCSTR what) {
  char text[160];
  std::snprintf(text, sizeof text, "the record at offset %08lx (opcode %d) %s",
                static_cast<unsigned long>(record->headerOffset), record->opcode, what);
  ReportError(kErrorFormat, path_, text);
  return 0;
}

CVqFile::RecordHandler CVqFile::HandlerOf(BYTE opcode) {
  switch (opcode) {
    case OpBrush:
      return &CVqFile::HandleBrush;
    case OpEmbeddedFontOld:
      return &CVqFile::HandleEmbeddedFontOld;
    case OpFont:
      return &CVqFile::HandleFont;
    case OpClipReset:
      return &CVqFile::HandleClipReset;
    case OpClipPath:
      return &CVqFile::HandleClipPath;
    case OpClipRects:
      return &CVqFile::HandleClipRects;
    case OpDrawStateShort:
    case OpDrawState:
      return &CVqFile::HandleDrawState;
    case OpFillRect:
      return &CVqFile::HandleFillRect;
    case OpStrokePath:
    case OpFillPath:
    case OpStrokeFillPath:
      return &CVqFile::HandlePath;
    case OpDib:
      return &CVqFile::HandleDib;
    case OpTextState:
      return &CVqFile::HandleTextState;
    case OpText:
      return &CVqFile::HandleText;
    case OpShape:
      return &CVqFile::HandleShape;
    case OpDeviceBitmap:
      return &CVqFile::HandleDeviceBitmap;
    case OpEmbeddedFont:
      return &CVqFile::HandleEmbeddedFont;
    case OpTextEx:
      return &CVqFile::HandleTextEx;
    case OpJpeg:
      return &CVqFile::HandleJpeg;
    case OpClipPathEx:
      return &CVqFile::HandleClipPathEx;
    case OpStrokePathEx:
    case OpFillPathEx:
    case OpStrokeFillPathEx:
      return &CVqFile::HandlePathEx;
    case OpEmbFaceNames:
      return &CVqFile::HandleEmbFaceNames;
    case OpSaveClip:
      return &CVqFile::HandleSaveClip;
    case OpRestoreClip:
      return &CVqFile::HandleRestoreClip;
    case OpVersion:
      return &CVqFile::HandleDocumentRecord;
    default:
      // 4, 32, 37, 46 and above, and the page records: nothing to play.
      return IsDocumentRecord(opcode) ? &CVqFile::HandleDocumentRecord : &CVqFile::HandleNothing;
  }
}

// Plays one record; *done ends playback with *result.
int CVqFile::PlayRecord(int mode, RecordDescriptor* record, int* result, bool* done) {
  const BYTE op = record->opcode;
  if (op == OpEndData || op == OpEndDoc) {
    *result = mode == PlayModeObjects ? 1 : EndOfData();
    *done = true;
    return 1;
  }
  if (mode == PlayModeObjects) {
    if (op == OpStartPage || op == OpStartPageEx) ++pageCounter_;
    if (IsObjectRecord(op) || op == OpEmbFaceNames) return (this->*HandlerOf(op))(record);
    return 1;
  }
  // The objects are in the tables already.
  if (objectsLoaded_ && (IsObjectRecord(op) || op == OpEmbFaceNames)) return 1;
  if (TakesXorReduction(record)) {
    const int reduced = ReduceXorSequence(record);
    if (reduced <= 0) return reduced == 0 ? 1 : 0;
  }
  switch (op) {
    case OpStartPage:
    case OpStartPageEx:
      return PlayPageStart(mode, record);
    case OpStartDoc: {
      const int started = StartDoc();
      if (mode == PlayModePrologue) {
        *result = started;
        *done = true;
      }
      return started;
    }
    case OpEndPage: {
      const int ended = EndPage();
      if (mode == PlayModePage) {
        *result = ended;
        *done = true;
      }
      return ended;
    }
    case OpTrailerEnd:
      *result = EndTrailer(record->data);
      *done = true;
      return 1;
    default:
      return (this->*HandlerOf(op))(record);
  }
}

int CVqFile::PlayRecords(int mode, int page) {
  if (!file_) return 1;
  DWORD endOffset = 0;
  const int start = StartPlaying(mode, page, &endOffset);
  if (start <= 0) return start < 0 ? 1 : 0;
  record_ = RecordDescriptor{};
  DropLookedAhead();
  int result = 0;
  try {
    for (;;) {
      DWORD at = 0;
      if (endOffset != 0 && (!Tell(&at, 0) || at == endOffset)) {
        if (at == endOffset) result = 1;
        break;
      }
      if (!ReadRecordForPlaying(&record_)) break;
      // Only OpTrailerEnd holds the last DWORD: another record there is the
      // bare trailer offset read as records.
      if (mode == PlayModeTrailer && record_.opcode != OpTrailerEnd &&
          fileSize_ - (record_.bodyOffset + record_.storedLength) < 4) {
        ReportError(kErrorFormat, path_, "the document trailer has no end record");
        break;
      }
      const RecordHook hook = reinterpret_cast<RecordHook>(callbacks_[0]);
      int verdict = HookPlay;
      if (hook) {
        // The hook may move the pointer through the handle.
        if (!StorePosition()) break;
        verdict = hook(this, &record_, callbackUsers_[0]);
        if (!LoadPosition()) break;
      } else {
        verdict = FilterRecord(&record_);
      }
      if (verdict == HookStop) break;
      if (verdict == HookReread) continue;
      if (verdict != HookSkip) {
        bool done = false;
        const int played = PlayRecord(mode, &record_, &result, &done);
        if (done || !played) break;
      }
      if (!SkipRecordRest(&record_)) break;
    }
  } catch (...) {
    ReportUnplayable(&record_);
  }
  // Playback does not resume where it stopped: an XOR sequence it left open
  // gives back the clip saves it made now, not when the next page starts.
  ResetXorState();
  DropLookedAhead();
  return result;
}

int CVqFile::PlayObjectRecord(RecordDescriptor* record) {
  return IsObjectRecord(record->opcode) ? (this->*HandlerOf(record->opcode))(record) : 0;
}

int CVqFile::HandleNothing(RecordDescriptor*) { return 1; }

int CVqFile::HandleEmbFaceNames(RecordDescriptor* record) { return OnEmbFaceNames(record->data); }

// Document-level records in the stream: played from format 9 on, where the
// trailer is made of them; earlier trailers are read by the trailer walker.
int CVqFile::HandleDocumentRecord(RecordDescriptor* record) {
  return UsesBackLinkedTrailer(formatVersion_) ? 1 : PlayDocumentRecord(record);
}

// --- Operations ------------------------------------------------------------------

int CVqFile::AttachToc(TocHeader* toc, int size) {
  FreeToc(toc_);
  toc_ = toc;
  tocSize_ = static_cast<DWORD>(size);
  // The buffer is made for the largest record at once, but a file cannot
  // ask for more than any record can inflate to, nor for more than its own
  // bytes can inflate to: an 800-byte file claiming a gigabyte would have
  // one made (and cleared) on every open. A record that needs more grows it.
  const DWORD claimed = std::min(DWORD{toc->largestRecord}, kMaxInflatedRecord);  // (a copy: the field is packed)
  const DWORD largest = std::min(claimed, MaxInflatedSize(fileSize_));
  if (!ReserveRecordBuffer(largest + kRecordSpare)) return 0;
  if (!AllocateObjectTables()) return 0;
  // A subpath holds at most a WORD count of points, whatever the TOC says.
  const DWORD subpath = toc->largestSubpath < 0xFFFF ? toc->largestSubpath : 0xFFFF;
  if (subpath != 0 && !ReservePoints(static_cast<int>(subpath) + 2)) return 0;
  int rewritten = 0;
  return UpdateDeletedState(1, &rewritten);
}

int CVqFile::StartDoc() {
  // A file may open without a TOC (its trailer lost it), but its document
  // cannot be played: there is neither a resolution nor a page.
  if (toc_ == nullptr) {
    ReportError(kErrorFormat, path_, "the file has no table of contents");
    return 0;
  }
  documentResolution_ = toc_->resolution;
  documentState_ = InDocument;
  return 1;
}

int CVqFile::EndOfData() {
  documentState_ = OutsideDocument;
  return 1;
}

int CVqFile::EndTrailer(const BYTE*) { return 1; }

int CVqFile::FilterRecord(RecordDescriptor*) { return HookPlay; }

int CVqFile::ClipToPage() { return 1; }

int CVqFile::AddEmbFaceName(LPCSTR, LPCSTR) { return 1; }

int CVqFile::OnEmbFaceNames(const void* body) {
  if (faceNameOffset_ == 0) faceNameOffset_ = record_.headerOffset;
  // The pairs of the current record's body, not past its end.
  const DWORD length = body == record_.data ? record_.consumed : 0;
  CRecordStrings strings(static_cast<const BYTE*>(body), length, unicode_ != FALSE);
  char unique[kFaceNameSize];
  char own[kFaceNameSize];
  while (strings.NextString(unique, sizeof unique) && unique[0] != 0) {
    // A pair cut short by the body's end gets an empty own name.
    (void)strings.NextString(own, sizeof own);
    if (!AddEmbFaceName(unique, own)) return 0;
  }
  return 1;
}

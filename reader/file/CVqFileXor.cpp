// CVqFile: the XOR reduction (XOR-mask-XOR sequences played once, clipped)
// and the clip saves of the player interface.
//
// A sequence is found by reading ahead from its first XOR drawing: the
// first XOR range, the mask range after it and a second XOR range of the
// same length, which must hold the same bytes as the first. While it is
// open, the first drawing is not played, the mask's geometry is collected
// as a clip (CVqClip) and applied between two SaveClips, the second
// drawing is played with a raster operation that does not invert, and the
// record after it restores both saves and replays the last clip record
// when the saves hid it.
#include "reader/file/CVqFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "formats/spool/ImageRecords.h"
#include "formats/spool/PageRecords.h"
#include "support/base/ByteOrder.h"
#include "support/gdi/BitmapTools.h"

namespace {

// ROP3 indexes of the records' raster-operation byte.
constexpr BYTE kRopSrcAnd = 0x88;
constexpr BYTE kRopSrcPaint = 0xEE;
constexpr BYTE kRopPatCopy = 0xF0;

// Kinds of sequence.
constexpr int kKindNone = 0;
constexpr int kKindSrcInvert = 1;      // SRCINVERT images
constexpr int kKindXorPath = 2;        // paths filled with R2_XORPEN
constexpr int kKindPatInvert = 3;      // PATINVERT fills
constexpr int kKindRecolouredDib = 4;  // PATINVERT fills over a recoloured mono image (or no mask area)

constexpr DWORD kMonoPaletteSize = 8;
// The byte comparison reads both ranges in pieces of this size.
constexpr DWORD kCompareChunk = 65536;

bool IsImageOrText(const RecordDescriptor* record) {
  return IsImageRecord(record) || record->opcode == OpText || record->opcode == OpTextEx;
}
bool IsDrawStateOpcode(BYTE op) { return op == OpDrawState || op == OpDrawStateShort; }

// A record that ends the page: the look-ahead goes no further.
bool EndsPage(BYTE op) {
  return op == OpEndPage || op == OpStartPage || op == OpStartPageEx || op == OpEndData || op == OpEndDoc;
}

bool IsWhite(const BYTE* entry) { return entry[0] == 0xFF && entry[1] == 0xFF && entry[2] == 0xFF; }

}  // namespace

// A record met by the look-ahead, as a descriptor whose body holds only
// its first bytes, and only for the records whose class depends on them.
struct CVqFile::XorScan {
  static constexpr DWORD kHeadSize = 32;  // more than any drawing-state body
  RecordDescriptor record{};
  DWORD end = 0;
  BYTE head[kHeadSize + kRecordSpare] = {};

  // The fill ROP2 of a drawing-state record; -1 when it has none (or is
  // damaged: the playback loop reports it when it gets there).
  int FillRop2() const {
    if (!IsDrawStateOpcode(record.opcode)) return -1;
    const bool wide = record.opcode == OpDrawState;
    const DWORD maskSize = wide ? 2 : 1;
    if (record.consumed < maskSize) return -1;
    const WORD mask = wide ? LoadLittleEndian16(head) : head[0];
    DrawState state;
    if (!DecodeDrawState(mask, head + maskSize, record.consumed - maskSize, &state)) return -1;
    return (state.mask & kStateFillRop2) ? state.fillRop2 : -1;
  }
};

// --- Clip saves ---------------------------------------------------------------------

int CVqFile::RestoreClip() { return 1; }
int CVqFile::SaveClip() { return 1; }
int CVqFile::OnRestoreClip() { return RestoreClip(); }
int CVqFile::OnSaveClip() { return SaveClip(); }
// The bodies are empty; bytes a writer put there anyway mean nothing.
int CVqFile::HandleSaveClip(RecordDescriptor*) { return OnSaveClip(); }
int CVqFile::HandleRestoreClip(RecordDescriptor*) { return OnRestoreClip(); }

int CVqFile::ApplyClip(const CVqClip& clip) {
  switch (clip.Kind()) {
    case CVqClip::kPath: {
      VqPath path;
      return clip.GetPath(&path) ? ClipToPath(&path) : 0;
    }
    case CVqClip::kRects: {
      std::vector<SRect> rects(static_cast<size_t>(clip.RectCount()));
      clip.GetRects(rects.data());
      return ClipToRects(rects.data(), static_cast<int>(rects.size()));
    }
    case CVqClip::kPathEx: {
      VqPathEx path;
      return clip.GetPathEx(&path) ? ClipToPathEx(&path) : 0;
    }
    default:
      return ClipToPage();
  }
}

// --- State ----------------------------------------------------------------------------

int CVqFile::UnwindXorSaves() {
  int result = 1;
  while (xor_.savesOpen > 0) {
    --xor_.savesOpen;
    if (!RestoreClip()) result = 0;
  }
  return result;
}

void CVqFile::ResetXorState() {
  // A back end allows few nested saves: none may outlive the sequence. A
  // reset returns nothing, so a restore that fails cannot be passed on.
  (void)UnwindXorSaves();
  xor_.first.Clear();
  xor_.mask.Clear();
  xor_.second.Clear();
  xor_.noReduction.Clear();
  xor_.kind = kKindNone;
  xor_.colour = 0;
  xor_.clip.Reset();
  xor_.clipApplied = false;
  xor_.secondStarted = false;
}

// --- Playing a sequence -------------------------------------------------------------

int CVqFile::ReduceXorSequence(RecordDescriptor* record) {
  const DWORD at = record->headerOffset;
  if (xor_.noReduction.Contains(at)) return 1;
  if (xor_.kind != kKindNone) {
    if (xor_.first.Contains(at)) return IsClipRecord(record) ? 1 : 0;
    if (at < xor_.first.Start() || at < xor_.mask.Start()) return 1;
    if (xor_.mask.Contains(at)) return XorInMask(record);
    if (at < xor_.second.End()) {
      // At the mask's end, or later when a hook skipped that record.
      if (!xor_.clipApplied && !ApplyXorClip()) return -1;
      return at < xor_.second.Start() ? 1 : XorInSecond(record);
    }
    // The record after the second range, or a later one when a hook
    // skipped that.
    const int closed = CloseXorSequence(record);
    if (closed <= 0) return closed;
  }
  return DetectXorSequence(record);
}

int CVqFile::XorInMask(RecordDescriptor* record) {
  if (record->headerOffset == xor_.mask.Start()) xor_.clip.Reset();
  const BYTE op = record->opcode;
  const BYTE* body = record->data;
  const DWORD length = record->consumed;
  // A body that does not hold its geometry is left to its handler, which
  // reports it.
  switch (op) {
    case OpFillRect: {
      BYTE rop = 0;
      SRect rect;
      if (!DecodeFillRect(body, length, &rop, &rect)) return 1;
      return xor_.clip.AddRects(&rect, 1) ? 0 : -1;
    }
    case OpStrokePath:
    case OpFillPath:
    case OpStrokeFillPath: {
      VqPath path;
      if (!DecodeVqPath(body, length, &path)) return 1;
      return xor_.clip.AddPath(&path) ? 0 : -1;
    }
    case OpStrokePathEx:
    case OpFillPathEx:
    case OpStrokeFillPathEx: {
      VqPathEx path;
      if (!DecodeVqPathEx(body, length, &path)) return 1;
      return xor_.clip.AddPathEx(&path) ? 0 : -1;
    }
    case OpShape: {
      ShapeRecord shape;
      if (!DecodeShape(body, length, &shape)) return 1;
      return xor_.clip.AddClip(body, length) ? 0 : -1;
    }
    default:
      break;
  }
  if (IsImageRecord(record)) {
    // In kinds 1 and 2 the image is the mask, drawn no more.
    if (xor_.kind == kKindSrcInvert || xor_.kind == kKindXorPath) return 0;
    if (op == OpDib) RecolourMaskDib(record);
    return 1;
  }
  // Clips, states, text and everything else inside the mask are played:
  // only the geometry becomes the clip.
  return 1;
}

void CVqFile::RecolourMaskDib(RecordDescriptor* record) {
  // A record that does not decode is left to its handler, which reports it.
  DibRecord dib;
  if (DecodeDib(record->data, record->consumed, record->remaining != 0, &dib) != ImageStatus::Ok) return;
  if (dib.header.biSize != kBitmapInfoHeaderSize || dib.header.biBitCount != 1 || dib.paletteBytes < kMonoPaletteSize)
    return;
  BYTE* palette = dib.dib + kBitmapInfoHeaderSize;
  // The bitmap's bits must be there before anything of it changes.
  if (IsWhite(palette) && !InvertMonoDib(dib.dib, dib.dibLength)) return;
  if (dib.placement.rop3 != kRopSrcAnd) return;
  // A COLORREF is 0x00BBGGRR, a palette entry blue, green, red, reserved.
  const COLORREF colour = xor_.colour;
  palette[0] = GetBValue(colour);
  palette[1] = GetGValue(colour);
  palette[2] = GetRValue(colour);
  palette[3] = 0;
  if (colour == 0xFFFFFF && IsWhite(palette + 4)) std::memset(palette + 4, 0, 3);
  xor_.kind = kKindRecolouredDib;
}

int CVqFile::ApplyXorClip() {
  xor_.clipApplied = true;
  // PATINVERT fills around a mask that left no area to clip to (an image
  // other than a mono DIB, text) cancel each other: the second fill is not
  // played, so that it does not paint over what the mask drew.
  if (xor_.kind == kKindPatInvert && xor_.clip.Kind() == CVqClip::kNone) xor_.kind = kKindRecolouredDib;
  if (!SaveClip()) return 0;
  ++xor_.savesOpen;
  if (!ApplyClip(xor_.clip)) return 0;
  if (!SaveClip()) return 0;
  ++xor_.savesOpen;
  return 1;
}

int CVqFile::XorInSecond(RecordDescriptor* record) {
  if (!xor_.secondStarted) {
    xor_.secondStarted = true;
    if (xor_.kind == kKindXorPath) {
      DrawState change{};
      change.mask = kStateFillRop2;
      change.fillRop2 = kRop2CopyPen;
      if (!SetDrawState(&change)) return -1;
    }
  }
  switch (xor_.kind) {
    case kKindSrcInvert:
      if (IsSrcInvertImage(record)) record->data[0] = kRopSrcPaint;
      return 1;
    case kKindPatInvert:
      if (IsPatInvertFill(record)) record->data[0] = kRopPatCopy;
      return 1;
    case kKindRecolouredDib:
      return IsPatInvertFill(record) ? 0 : 1;
    default:
      return 1;
  }
}

// The record at or after the end of the second range: 1 when it may go on
// to the detection, 0 when it is to be read again (after a clip replay),
// -1 on failure.
int CVqFile::CloseXorSequence(RecordDescriptor* record) {
  const int kind = xor_.kind;
  const DWORD maskEnd = xor_.mask.End();
  if (!UnwindXorSaves()) return -1;
  if (kind == kKindXorPath) {
    DrawState change{};
    change.mask = kStateFillRop2;
    change.fillRop2 = kRop2XorPen;
    if (!SetDrawState(&change)) return -1;
  }
  const DWORD last = lastClipOffset_;
  ResetXorState();
  if (last != 0 && last < maskEnd) return 1;
  // The restores took away the clip records played inside the saves.
  if (last == 0) {
    if (!ClipToPage()) return -1;
  } else {
    position_ = last;
    RecordDescriptor clip{};
    if (!ReadRecordHeader(&clip, ReadWholeRecord)) return -1;
    if (IsClipRecord(&clip) && !PlayClipRecord(&clip)) return -1;
  }
  position_ = record->headerOffset;
  record->remaining = 0;
  return 0;
}

// --- Finding a sequence ---------------------------------------------------------------

int CVqFile::DetectXorSequence(RecordDescriptor* record) {
  if (xor_.kind != kKindNone) return 1;
  int kind = kKindNone;
  COLORREF colour = 0;
  if (IsSrcInvertImage(record)) {
    kind = kKindSrcInvert;
  } else if (IsPathOrShapeRecord(record) && drawState_.fillRop2 == kRop2XorPen) {
    kind = kKindXorPath;
  } else if (IsPatInvertFill(record)) {
    kind = kKindPatInvert;
    if (!GetBrushColor(drawState_.fillBrush, &colour)) colour = 0;
  } else {
    return 1;
  }
  ReadState saved;
  SaveReadState(&saved);
  int result = FindXorSequence(kind, record);
  if (!RestoreReadState(saved)) result = -1;
  if (result == 0) {
    xor_.kind = kind;
    xor_.colour = colour;
    xor_.clip.Reset();
    xor_.clipApplied = false;
    xor_.secondStarted = false;
  } else {
    xor_.first.Clear();
    xor_.mask.Clear();
    xor_.second.Clear();
  }
  return result;
}

// 0 when the record starts a sequence (its ranges are set), 1 when not,
// -1 when a read failed. Every look-ahead that finds none leaves a
// no-reduction range over what it read, so that the records it passed are
// not looked ahead from again.
int CVqFile::FindXorSequence(int kind, const RecordDescriptor* record) {
  xor_.first.Set(record->headerOffset, record->bodyOffset + record->storedLength);
  xor_.mask.Clear();
  xor_.second.Clear();
  XorScan scan;
  position_ = xor_.first.End();
  int found = LookAheadFirstRange(kind, &scan);
  if (found <= 0) return found < 0 ? -1 : 1;
  found = LookAheadMaskRange(kind, &scan);
  if (found <= 0) return found < 0 ? -1 : 1;
  const int same = CompareXorRanges();
  if (same < 0) return -1;
  if (same == 0) {
    xor_.noReduction.Set(xor_.first.Start(), xor_.second.Start());
    return 1;
  }
  return 0;
}

// Reads the record at the position: its header, and the start of its body
// when its class depends on it; leaves the position at its end. 0 after a
// reported read failure.
int CVqFile::ReadLookAheadRecord(XorScan* scan) {
  RecordHeader header;
  if (!ReadHeaderBytes(&header)) return 0;
  RecordDescriptor& found = scan->record;
  found = RecordDescriptor{};
  found.opcode = header.opcode;
  found.headerOffset = header.headerOffset;
  found.bodyOffset = header.bodyOffset;
  found.storedLength = header.length;
  found.codec = header.codec;
  found.data = scan->head;
  scan->end = header.bodyOffset + header.length;
  if (IsImageRecord(&found) || IsFillRectRecord(&found) || IsDrawStateOpcode(found.opcode)) {
    if (header.codec == kCodecStored) {
      const DWORD count = std::min<DWORD>(header.length, XorScan::kHeadSize);
      if (count > 0 && !ReadAhead(scan->head, count)) return 0;
      found.consumed = count;
    } else {
      position_ = header.headerOffset;
      RecordDescriptor whole{};
      if (!ReadRecordHeader(&whole, ReadWholeRecord)) return 0;
      found.consumed = std::min<DWORD>(whole.consumed, XorScan::kHeadSize);
      if (found.consumed > 0) std::memcpy(scan->head, whole.data, found.consumed);
    }
  }
  position_ = scan->end;
  return 1;
}

// The next record of the page: 1, or 0 when the page (or the file) ends
// first, which leaves the no-reduction range over what was read; -1 on a
// read failure.
int CVqFile::NextLookAheadRecord(XorScan* scan) {
  if (position_ >= fileSize_) {
    xor_.noReduction.Set(xor_.first.Start(), fileSize_);
    return 0;
  }
  if (!ReadLookAheadRecord(scan)) return -1;
  if (EndsPage(scan->record.opcode)) {
    xor_.noReduction.Set(xor_.first.Start(), scan->end);
    return 0;
  }
  return 1;
}

// 1 when the first XOR drawing ends and its mask is found (the mask range
// set, except in kind 2, where the next step sets it); 0 when no sequence
// can follow; -1 on a read failure.
int CVqFile::LookAheadFirstRange(int kind, XorScan* scan) {
  const RecordDescriptor* found = &scan->record;
  for (;;) {
    const int next = NextLookAheadRecord(scan);
    if (next <= 0) return next;
    if (kind == kKindSrcInvert) {
      if (IsSrcInvertImage(found)) {
        xor_.first.SetEnd(scan->end);
      } else if (IsImageRecord(found) || IsPathOrShapeRecord(found)) {
        xor_.mask.Set(found->headerOffset, scan->end);
        return 1;
      }
    } else if (kind == kKindXorPath) {
      if (IsPathOrShapeRecord(found)) {
        xor_.first.SetEnd(scan->end);
      } else if (IsDrawStateOpcode(found->opcode)) {
        const int rop2 = scan->FillRop2();
        if (rop2 >= 0 && rop2 != kRop2XorPen) return 1;
      } else if (IsImageOrText(found)) {
        xor_.noReduction.Set(xor_.first.Start(), scan->end);
        return 0;
      }
    } else if (!IsDrawStateOpcode(found->opcode)) {
      if (IsPatInvertFill(found)) {
        xor_.first.SetEnd(scan->end);
      } else {
        xor_.mask.Set(xor_.first.End(), scan->end);
        return 1;
      }
    }
  }
}

// 1 when the second XOR range is found (it starts at a record of the
// first range's class and has the first range's length); 0 when no
// sequence can follow; -1 on a read failure.
int CVqFile::LookAheadMaskRange(int kind, XorScan* scan) {
  const RecordDescriptor* found = &scan->record;
  bool xorPenAgain = false;  // kind 2: the fill ROP2 went back to R2_XORPEN
  for (;;) {
    const int next = NextLookAheadRecord(scan);
    if (next <= 0) return next;
    bool second = false;
    bool fails = false;
    if (kind == kKindXorPath && xorPenAgain) {
      second = IsPathOrShapeRecord(found);
      fails = IsImageOrText(found) || scan->FillRop2() >= 0;
    } else {
      const bool patInvert = IsPatInvertFill(found);
      const bool inMask =
          kind == kKindPatInvert ? !patInvert : IsPathOrShapeRecord(found) || (IsFillRectRecord(found) && !patInvert);
      if (inMask) {
        if (xor_.mask.IsEmpty()) xor_.mask.SetStart(found->headerOffset);
        xor_.mask.SetEnd(scan->end);
        continue;
      }
      if (kind == kKindSrcInvert) second = IsSrcInvertImage(found);
      if (kind == kKindPatInvert) second = patInvert;
      if (kind == kKindXorPath) {
        xorPenAgain = scan->FillRop2() == kRop2XorPen;
        fails = IsImageOrText(found);
      }
    }
    if (fails) {
      xor_.noReduction.Set(xor_.first.Start(), scan->end);
      return 0;
    }
    if (!second) continue;
    xor_.second.SetSpan(found->headerOffset, xor_.first.Length());
    // Two XOR drawings with no mask between them cancel: drawn as recorded.
    if (xor_.mask.IsEmpty()) {
      xor_.noReduction.Set(xor_.first.Start(), found->headerOffset);
      return 0;
    }
    return 1;
  }
}

// 1 when the second range holds the first range's bytes, 0 when it does
// not or runs past the end of the file, -1 on a read failure.
int CVqFile::CompareXorRanges() {
  const DWORD length = xor_.first.Length();
  const DWORD start = xor_.second.Start();
  if (start > fileSize_ || fileSize_ - start < length) return 0;
  const DWORD chunk = std::min(length, kCompareChunk);
  std::vector<BYTE> first(chunk);
  std::vector<BYTE> second(chunk);
  for (DWORD done = 0; done < length;) {
    const DWORD count = std::min(chunk, length - done);
    position_ = xor_.first.Start() + done;
    if (!ReadAhead(first.data(), count)) return -1;
    position_ = start + done;
    if (!ReadAhead(second.data(), count)) return -1;
    if (std::memcmp(first.data(), second.data(), count) != 0) return 0;
    done += count;
  }
  return 1;
}

// CVqFile: the drawing state, the brush table, object references and their
// loading on demand, the object pre-pass and the sizing of the tables.
#include "reader/file/CVqFile.h"

#include <cstdio>

#include "formats/spool/SpoolFormat.h"
#include "reader/spool/CompressedRecords.h"

namespace {

// A record is at least a 2-byte header: a file cannot hold more objects
// than half its size, whatever its TOC claims.
DWORD TableReserve(DWORD count, DWORD fileSize) {
  // The reservation is bounded, not the count: a 1000-byte file reserves at most 501 entries, so a
  // TOC claiming 70000 gets 501, while one claiming 20 gets 20. Callers still pass the full count
  // to Allocate as its first argument.
  const DWORD most = fileSize / 2 + 1;
  return count < most ? count : most;
}

}  // namespace

// --- Tables ------------------------------------------------------------------------

int CVqFile::AllocateObjectTables() {
  // New tables may report once more that they are full.
  tableFullReported_ = false;
  // The same counts (the TOC read again): the objects stay.
  if (brushes_.Limit() != toc_->brushCount &&
      !brushes_.Allocate(toc_->brushCount, TableReserve(toc_->brushCount, fileSize_))) {
    ReportError(kErrorAllocation, "could not allocate brushes", nullptr);
    return 0;
  }
  if (fonts_.Limit() != toc_->fontCount &&
      !fonts_.Allocate(toc_->fontCount, TableReserve(toc_->fontCount, fileSize_))) {
    ReportError(kErrorAllocation, "could not allocate fonts", nullptr);
    return 0;
  }
  return 1;
}

int CVqFile::ReportTableFull(LPCSTR what) {
  // Returns 1 even after reporting, so a surplus object is dropped and playback goes on. The flag
  // limits this to one message until the tables are set up again or the object pre-pass starts.
  if (tableFullReported_) return 1;
  tableFullReported_ = true;
  char text[128];
  std::snprintf(text, sizeof text, "the file holds more %s than its table of contents counts; the rest are ignored",
                what);
  ReportError(kErrorFormat, path_, text);
  return 1;
}

// Always returns 0, so a caller can pass it on as its own failure. The offset and opcode come from
// record_, the record being played, not from an object loaded on its behalf.
int CVqFile::ReportMissingObject(DWORD reference, LPCSTR what) {
  char text[160];
  std::snprintf(
      text, sizeof text, "the record at offset %08lx (opcode %d) names %s %08lx, which the file does not define",
      static_cast<unsigned long>(record_.headerOffset), record_.opcode, what, static_cast<unsigned long>(reference));
  ReportError(kErrorFormat, path_, text);
  return 0;
}

int CVqFile::ParseObjects() {
  if (objectsLoaded_ || !file_) return 1;  // no file: nothing to load
  if (toc_ == nullptr) return 0;
  // Every counted object is already in the tables, or the TOC counts none, so the pass over the
  // file is skipped.
  if (static_cast<DWORD>(brushes_.Count()) == toc_->brushCount &&
      static_cast<DWORD>(fonts_.Count()) == toc_->fontCount) {
    objectsLoaded_ = 1;
    return 1;
  }
  // The pass starts at the beginning of the file and meets every object record again, so a partly
  // filled table is allocated anew first.
  if (brushes_.Count() != 0 && !brushes_.Allocate(toc_->brushCount, TableReserve(toc_->brushCount, fileSize_))) {
    ReportError(kErrorAllocation, "could not allocate brushes", nullptr);
    return 0;
  }
  if (fonts_.Count() != 0) {
    // The index refers to the table about to be replaced, so it is dropped before the allocation,
    // which may fail.
    currentFontIndex_ = -1;
    if (!fonts_.Allocate(toc_->fontCount, TableReserve(toc_->fontCount, fileSize_))) {
      ReportError(kErrorAllocation, "could not allocate fonts", nullptr);
      return 0;
    }
  }
  tableFullReported_ = false;
  // ReadRecordLeavingPointer does not read the body of an embedded font marked here. The marks go
  // so that the pass reads those bodies.
  embeddedFonts_.RemoveAll();
  return PlayRecords(PlayModeObjects, 0);
}

// --- Brushes and the drawing state ---------------------------------------------------

int CVqFile::HandleBrush(RecordDescriptor* record) { return OnBrush(record->data, record->consumed); }

// A duplicate is a success, because a brush loaded on demand can turn up again in the stream. A
// full table does not stop playback either; a failed allocation does.
int CVqFile::OnBrush(const BYTE* body, DWORD length) {
  switch (brushes_.Add(body, length)) {
    case CBrushTable::AddResult::Added:
    case CBrushTable::AddResult::Duplicate:
      return 1;
    case CBrushTable::AddResult::Full:
      return ReportTableFull("brushes");
    default:
      ReportError(kErrorAllocation, "could not allocate a brush pattern", nullptr);
      return 0;
  }
}

// Looks only at what is already loaded, so an object reference has to go through LoadBrushRef
// first. On failure the colour is left at 0, unless the stock lookup sets another.
int CVqFile::GetBrushColor(DWORD reference, COLORREF* colour) const {
  *colour = 0;
  if (IsStockReference(reference)) return StockBrushColour(reference & kStockIndexMask, colour) ? 1 : 0;
  if (IsDirectColourReference(reference)) {
    *colour = reference & kDirectColourMask;
    return 1;
  }
  const BrushEntry* brush = brushes_.Find(reference, nullptr);
  // A brush with a pattern has no single colour to give.
  if (brush == nullptr || brush->style != kBrushSolid) return 0;
  *colour = brush->colour & kDirectColourMask;
  return 1;
}

int CVqFile::HandleDrawState(RecordDescriptor* record) {
  const BYTE* body = record->data;
  const DWORD length = record->consumed;
  // The short record has a one-byte mask, OpDrawState a two-byte one with the low byte first: the
  // bytes 34 12 give 0x1234.
  const DWORD maskSize = record->opcode == OpDrawState ? 2 : 1;
  if (length < maskSize) return ReportBadRecord(record, "is too short");
  const WORD mask = maskSize == 2 ? static_cast<WORD>(body[0] | (body[1] << 8)) : body[0];
  DrawState change;
  if (!DecodeDrawState(mask, body + maskSize, length - maskSize, &change))
    return ReportBadRecord(record, "is too short for its fields");
  return SetDrawState(&change);
}

void CVqFile::ResetDrawState() {
  drawState_ = PageDefaultDrawState();
  textState_ = PageDefaultTextState();
  currentFontIndex_ = -1;
  lastClipOffset_ = 0;
  ResetXorState();
}

// Copies the fields flagged in the change; the others keep their values from earlier records. The
// state's own mask collects the flags: 0x01 followed by 0x04 leaves 0x05.
int CVqFile::SetDrawState(const DrawState* change) {
  const WORD mask = change->mask;
  DrawState& state = drawState_;
  state.mask = static_cast<WORD>(state.mask | mask);
  if (mask & kStateEndCap) state.endCap = change->endCap;
  if (mask & kStateLineJoin) state.lineJoin = change->lineJoin;
  if (mask & kStateMiterLimit) state.miterLimit = change->miterLimit;
  if (mask & kStatePenWidth) state.penWidth = change->penWidth;
  if (mask & kStatePenBrush) state.penBrush = change->penBrush;
  if (mask & kStateRop2) state.rop2 = change->rop2;
  // Comes after kStatePenWidth on purpose: when both flags are set, the byte decides. A byte of 3
  // sets penWidthByte and penWidth to 3.
  if (mask & kStatePenWidthByte) {
    state.penWidthByte = change->penWidthByte;
    state.penWidth = change->penWidthByte;
  }
  if (mask & kStateLineStyle) state.lineStyle = change->lineStyle;
  if (mask & kStateFillBrush) state.fillBrush = change->fillBrush;
  if (mask & kStateFillRop2) state.fillRop2 = change->fillRop2;
  if (mask & kStateFillMode) state.fillMode = change->fillMode;
  // A reference that names no brush ends the page here: what it would draw
  // with is not known.
  for (const DWORD flag : {kStatePenBrush, kStateFillBrush}) {
    if (!(mask & flag)) continue;
    const DWORD reference = flag == kStatePenBrush ? state.penBrush : state.fillBrush;
    if (!LoadBrushRef(reference)) return ReportMissingObject(reference, "brush");
    // LoadBrushRef also returns 1 when it has nothing to load, so that alone does not prove the
    // brush exists. Stock indexes 0 to 5 pass and 6 is refused; an object reference must be in the
    // table.
    const bool defined = IsStockReference(reference)          ? (reference & kStockIndexMask) <= 5
                         : IsDirectColourReference(reference) ? true
                                                              : brushes_.Find(reference, nullptr) != nullptr;
    if (!defined) return ReportMissingObject(reference, "brush");
  }
  return 1;
}

// --- Objects on demand -------------------------------------------------------------

int CVqFile::LoadBrushRef(DWORD reference) {
  // Nothing to load after the pre-pass, for a stock or colour reference, or for an id that is not
  // a file offset.
  if (objectsLoaded_ || !IsObjectReference(reference) || !(reference & kObjectIdIsOffset)) return 1;
  if (brushes_.Find(reference, nullptr)) return 1;
  return LoadObjectAt(reference & kStockIndexMask);
}

// A result of 1 means that no load failed, not that the font exists; the caller still has to look
// it up.
int CVqFile::LoadFontRef(DWORD reference) {
  if (objectsLoaded_ || !IsObjectReference(reference) || !(reference & kObjectIdIsOffset)) return 1;
  if (fonts_.Find(reference, nullptr)) return 1;
  return LoadObjectAt(reference & kStockIndexMask);
}

// Moves the record buffer into the state, so a nested read allocates its own and the outer
// record's data pointer stays valid. Each save needs a ReturnToReadState, which takes the buffer
// back.
void CVqFile::SaveReadState(ReadState* state) {
  state->position = position_;
  state->buffer = buffer_;
  state->block = bufferBlock_;
  state->capacity = bufferCapacity_;
  state->lastRecordEnd = lastRecordEnd_;
  buffer_ = nullptr;
  bufferBlock_ = nullptr;
  bufferCapacity_ = 0;
}

int CVqFile::RestoreReadState(const ReadState& state) {
  ReturnToReadState(state);
  return StorePosition() ? 1 : 0;
}

void CVqFile::ReturnToReadState(const ReadState& state) {
  // Frees the nested read's buffer. After the assignments below, this would free the saved one
  // instead.
  FreeRecordBuffer();
  buffer_ = state.buffer;
  bufferBlock_ = state.block;
  bufferCapacity_ = state.capacity;
  lastRecordEnd_ = state.lastRecordEnd;
  position_ = state.position;
}

int CVqFile::LoadObjectAt(DWORD offset) {
  // The depth limit stops objects whose loading asks for further objects without end.
  if (!file_ || objectLoadDepth_ >= kMaxObjectLoadDepth) return 0;
  ReadState saved;
  SaveReadState(&saved);
  const DWORD claimed = toc_ ? toc_->largestRecord : 0;  // a copy: the TOC's fields are packed
  const DWORD largest = claimed < kMaxInflatedRecord ? claimed : kMaxInflatedRecord;
  if (formatVersion_ <= 9 && toc_ && !ReserveRecordBuffer(largest + kRecordSpare)) {
    (void)RestoreReadState(saved);  // failing already; a failed seek was reported
    return 0;
  }
  ++objectLoadDepth_;
  // A local descriptor, so record_ still describes the record that needed the object.
  RecordDescriptor object{};
  position_ = offset;
  // PlayObjectRecord returns 0 for any other kind of record, so an offset that leads elsewhere in
  // the file fails here.
  int result = ReadRecordHeader(&object, ReadWholeRecord) ? PlayObjectRecord(&object) : 0;
  --objectLoadDepth_;
  // A loaded object still counts as failed when the file pointer cannot be put back, as the
  // interrupted record may read on from there.
  if (!RestoreReadState(saved)) result = 0;
  return result;
}

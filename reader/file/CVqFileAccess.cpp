// CVqFile: the low-level file access: seeking, telling, reading through the
// read-ahead buffer, writing, and keeping the handle's file pointer with the
// object's position.
#include "reader/file/CVqFile.h"

#include <cstring>
#include <new>

#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "support/base/ByteOrder.h"

// Keeps two offsets for one file handle: position_, where the object's next read or write belongs,
// and pointer_, where the handle stands, which counts only while pointerKnown_ is set. Small reads
// are served from a read-ahead window, so position_ can move without touching the handle, and
// StorePosition brings the two together before a transfer. Writing and cutting discard the window
// first, because its bytes could no longer match the file.
bool CVqFile::LoadPosition() {
  const DWORD at = SetFilePointer(file_.get(), 0, nullptr, FILE_CURRENT);
  if (at == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
    ReportError(kErrorPosition, path_, GetLastErrorText());
    return false;
  }
  position_ = pointer_ = at;
  pointerKnown_ = true;
  return true;
}

bool CVqFile::StorePosition() {
  if (pointerKnown_ && pointer_ == position_) return true;
  // With a high half supplied, the low half is taken as unsigned, so an offset of 0x80000000 or
  // more is not read as a negative distance.
  LONG high = 0;
  if (SetFilePointer(file_.get(), static_cast<LONG>(position_), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
      GetLastError() != NO_ERROR) {
    pointerKnown_ = false;
    ReportError(kErrorPosition, path_, GetLastErrorText());
    return false;
  }
  pointer_ = position_;
  pointerKnown_ = true;
  return true;
}

void CVqFile::DropReadAhead() { aheadStart_ = aheadLength_ = 0; }

int CVqFile::ReportReadFailure(bool endOfFile) {
  // Reading at the end of a file succeeds with a short count and sets no error, so one is set here
  // for the report to describe.
  if (endOfFile) SetLastError(ERROR_HANDLE_EOF);
  ReportError(kErrorRead, path_, GetLastErrorText());
  return 0;
}

bool CVqFile::ReadDirect(void* buffer, DWORD count) {
  if (!StorePosition()) return false;
  DWORD got = 0;
  const BOOL ok = ReadFile(file_.get(), buffer, count, &got, nullptr);
  pointerKnown_ = ok != FALSE;
  // A short read still moves the handle by got bytes, while position_ stays put until the whole
  // count has arrived.
  pointer_ = position_ + got;
  if (!ok) return ReportReadFailure(false);
  if (got != count) return ReportReadFailure(true);
  position_ += count;
  return true;
}

bool CVqFile::FillAhead() {
  if (!readAhead_) readAhead_.reset(new (std::nothrow) BYTE[kReadAheadSize]);
  if (!readAhead_) {
    ReportBufferFailure(kReadAheadSize);
    return false;
  }
  if (!StorePosition()) return false;
  DWORD got = 0;
  const BOOL ok = ReadFile(file_.get(), readAhead_.get(), kReadAheadSize, &got, nullptr);
  pointerKnown_ = ok != FALSE;
  pointer_ = position_ + got;
  // The read has already overwritten the buffer, so the old window must go even if this fill
  // fails.
  DropReadAhead();
  if (!ok) return ReportReadFailure(false);
  if (got == 0) return ReportReadFailure(true);
  aheadStart_ = position_;
  aheadLength_ = got;
  return true;
}

bool CVqFile::PeekAhead(const BYTE** bytes, DWORD* available) {
  // Comparing the difference avoids overflow in aheadStart_ + aheadLength_, and an empty window
  // never matches.
  const bool cached = position_ >= aheadStart_ && position_ - aheadStart_ < aheadLength_;
  if (!cached && !FillAhead()) return false;
  // With a window of 300 bytes starting at 1000 and position_ at 1200, the offset is 200 and 100
  // bytes are available.
  const DWORD offset = position_ - aheadStart_;
  *bytes = readAhead_.get() + offset;
  *available = aheadLength_ - offset;
  return true;
}

bool CVqFile::ReadAhead(void* buffer, DWORD count) {
  BYTE* out = static_cast<BYTE*>(buffer);
  while (count > 0) {
    const bool cached = position_ >= aheadStart_ && position_ - aheadStart_ < aheadLength_;
    // A long read goes straight into its buffer.
    if (!cached && count >= kReadAheadSize) return ReadDirect(out, count);
    const BYTE* bytes = nullptr;
    DWORD available = 0;
    if (!PeekAhead(&bytes, &available)) return false;
    const DWORD piece = count < available ? count : available;
    std::memcpy(out, bytes, piece);
    out += piece;
    // Progress is kept piece by piece, so a later failure leaves position_ after the bytes already
    // copied.
    position_ += piece;
    count -= piece;
  }
  return true;
}

int CVqFile::Seek(LONG distance, DWORD method) {
  // FILE_CURRENT counts from the handle's pointer, not from position_, so the two must agree
  // before a relative seek.
  const DWORD at = SetFilePointer(file_.get(), distance, nullptr, method);
  if (at == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
    pointerKnown_ = false;
    ReportError(kErrorPosition, path_, GetLastErrorText());
    return 0;
  }
  position_ = pointer_ = at;
  pointerKnown_ = true;
  return 1;
}

int CVqFile::Tell(DWORD* position, DWORD subtract) {
  if (!file_) {
    SetLastError(ERROR_INVALID_HANDLE);
    ReportError(kErrorPosition, path_, GetLastErrorText());
    return 0;
  }
  *position = position_ - subtract;
  return 1;
}

// Filling the window leaves the handle beyond the bytes delivered; StorePosition moves it back to
// position_.
int CVqFile::Read(void* buffer, DWORD count) { return ReadAhead(buffer, count) && StorePosition() ? 1 : 0; }

bool CVqFile::WriteAt(DWORD offset, const void* data, DWORD count) {
  DropReadAhead();
  DropLookedAhead();
  position_ = offset;
  if (!StorePosition()) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(file_.get(), data, count, &written, nullptr);
  pointer_ = position_ + written;
  if (!ok || written != count) {
    // After a failed or partial write the pointer is treated as unknown, which forces the next
    // StorePosition to seek.
    pointerKnown_ = false;
    ReportError(kErrorWrite, path_, GetLastErrorText());
    return false;
  }
  position_ += count;
  if (position_ > fileSize_) fileSize_ = position_;
  return true;
}

int CVqFile::Write(const void* buffer, DWORD count) { return WriteAt(position_, buffer, count) ? 1 : 0; }

int CVqFile::WriteByte(DWORD value) {
  const BYTE byte = static_cast<BYTE>(value);
  return Write(&byte, 1);
}

int CVqFile::WriteWord(DWORD value) {
  BYTE bytes[2];
  // The byte order is fixed whatever the host: 0x1234 is written as 34 12.
  StoreLittleEndian16(bytes, static_cast<WORD>(value));
  return Write(bytes, sizeof bytes);
}

int CVqFile::WriteDword(DWORD value) {
  BYTE bytes[4];
  StoreLittleEndian32(bytes, value);
  return Write(bytes, sizeof bytes);
}

bool CVqFile::Flush() {
  if (FlushFileBuffers(file_.get())) return true;
  ReportError(kErrorWrite, path_, GetLastErrorText());
  return false;
}

bool CVqFile::CutAt(DWORD offset) {
  DropReadAhead();
  DropLookedAhead();
  position_ = offset;
  // SetEndOfFile cuts at the handle's pointer, so the offset has to reach the handle first.
  if (!StorePosition()) return false;
  if (!SetEndOfFile(file_.get())) {
    ReportError(kErrorWrite, path_, GetLastErrorText());
    return false;
  }
  fileSize_ = offset;
  return true;
}

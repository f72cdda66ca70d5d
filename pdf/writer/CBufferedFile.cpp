// The write buffer of the PDF writer's files.
#include "pdf/writer/CBufferedFile.h"

#include <cstdarg>
#include <cstring>
#include <new>

#include "platform/base/format.h"

// A failed flush was reported by the file; a destructor has no caller to
// tell.
CBufferedFile::~CBufferedFile() { (void)Close(); }

bool CBufferedFile::Create(LPCTSTR name) {
  // The file open before is given up (a failed flush was reported).
  (void)Close();
  DropHeld();
  if (!buffer_) buffer_.reset(new (std::nothrow) BYTE[kBufferSize]);
  used_ = 0;
  position_ = 0;
  end_ = 0;
  // Without the buffer every write goes straight to the file.
  return file_.Create(name);
}

bool CBufferedFile::Close() {
  DropHeld();
  if (!file_.IsOpen()) return true;
  const bool flushed = Flush();
  file_.Close();
  used_ = 0;
  position_ = 0;
  return flushed;
}

bool CBufferedFile::CloseAndDelete(bool quiet) {
  DropHeld();
  used_ = 0;
  position_ = 0;
  end_ = 0;
  return file_.CloseAndDelete(quiet);
}

HANDLE CBufferedFile::GetFlushedHandle() { return !holding_ && Flush() ? file_.GetHandle() : nullptr; }

bool CBufferedFile::Flush() {
  if (holding_) return false;
  if (used_ == 0) return true;
  const DWORD count = used_;
  used_ = 0;
  if (!file_.Write(buffer_.get(), count)) {
    // Already failed: the position is taken again as well as it can be.
    (void)Resync();
    return false;
  }
  AdvanceAfterWrite(count);
  return true;
}

void CBufferedFile::AdvanceAfterWrite(DWORD count) {
  position_ += count;
  if (position_ > end_) end_ = position_;
}

const BYTE* CBufferedFile::GetBuffered(DWORD position, DWORD count) const {
  if (!buffer_ || position < position_ || position - position_ > used_ || count > used_ - (position - position_))
    return nullptr;
  return buffer_.get() + (position - position_);
}

void CBufferedFile::DropBuffered(DWORD position) {
  if (GetBuffered(position, 0)) used_ = position - position_;
}

// After a failure the file position is whatever the system left it at.
bool CBufferedFile::Resync() {
  used_ = 0;
  DWORD position = 0;
  if (!file_.Tell(&position)) return false;
  position_ = position;
  return true;
}

bool CBufferedFile::Write(const void* data, DWORD count) {
  if (count == 0) return true;
  if (buffer_ && count <= kBufferSize - used_) {
    std::memcpy(buffer_.get() + used_, data, count);
    used_ += count;
    return true;
  }
  if (holding_) {
    Hold();
    const BYTE* bytes = static_cast<const BYTE*>(data);
    held_.insert(held_.end(), bytes, bytes + count);
    position_ += count;
    return true;
  }
  if (!Flush()) return false;
  if (buffer_ && count < kBufferSize) {
    std::memcpy(buffer_.get(), data, count);
    used_ = count;
    return true;
  }
  if (!file_.Write(data, count)) {
    // Already failed: the position is taken again as well as it can be.
    (void)Resync();
    return false;
  }
  AdvanceAfterWrite(count);
  return true;
}

bool CBufferedFile::WriteString(LPCSTR text, int length) {
  if (!text) return true;
  const size_t count = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
  return Write(text, static_cast<DWORD>(count));
}

bool CBufferedFile::Printf(LPCSTR format, ...) {
  va_list arguments;
  va_start(arguments, format);
  char local[512];
  int length = platform::FormatV(local, sizeof local, format, arguments, true);
  bool written = false;
  if (length >= 0 && length < static_cast<int>(sizeof local)) {
    written = Write(local, static_cast<DWORD>(length));
  } else if (length >= 0 && length <= File::kMaxPrintfText) {
    std::unique_ptr<char[]> large(new (std::nothrow) char[static_cast<size_t>(length) + 1]);
    if (large) {
      platform::FormatV(large.get(), static_cast<size_t>(length) + 1, format, arguments, true);
      written = Write(large.get(), static_cast<DWORD>(length));
    }
  }
  va_end(arguments);
  return written;
}

bool CBufferedFile::BeginHold() {
  if (holding_ || !buffer_ || !Flush()) return false;
  holding_ = true;
  holdStart_ = position_;
  return true;
}

void CBufferedFile::Hold() {
  held_.insert(held_.end(), buffer_.get(), buffer_.get() + used_);
  position_ += used_;
  used_ = 0;
}

void CBufferedFile::EndHold(std::vector<BYTE>* held) {
  held->clear();
  if (!holding_) return;
  Hold();
  held->swap(held_);
  holding_ = false;
  position_ = holdStart_;
}

void CBufferedFile::DropHeld() {
  if (!holding_) return;
  holding_ = false;
  used_ = 0;
  position_ = holdStart_;
  held_.clear();
}

bool CBufferedFile::Tell(DWORD* position) {
  *position = GetPosition();
  return file_.IsOpen();
}

bool CBufferedFile::Seek(LONG offset, DWORD origin) {
  if (!Flush()) return false;
  if (!file_.Seek(offset, origin)) {
    // Already failed: the position is taken again as well as it can be.
    (void)Resync();
    return false;
  }
  return Resync();
}

bool CBufferedFile::Read(void* buffer, DWORD count) {
  if (!Flush()) return false;
  const bool read = file_.Read(buffer, count);
  return Resync() && read;
}

bool CBufferedFile::GetSize(DWORD* size) { return Flush() && file_.GetSize(size); }

bool CBufferedFile::SetEnd() {
  if (holding_) return false;
  // Nothing behind the position: the buffered bytes may stay where they are.
  if (GetPosition() >= end_) return true;
  if (!Flush()) return false;
  if (position_ >= end_) return true;
  if (!file_.SetEnd()) return false;
  end_ = position_;
  return true;
}

bool CBufferedFile::Truncate() {
  if (holding_) return false;
  used_ = 0;
  const bool cut = file_.Truncate();
  if (cut) end_ = 0;
  return Resync() && cut;
}

// After a write straight to the file, successful or not.
bool CBufferedFile::ResyncAfterWrite(bool written) {
  const bool synced = Resync();
  if (position_ > end_) end_ = position_;
  return synced && written;
}

bool CBufferedFile::CopyFromHandle(HANDLE handle, DWORD offset, DWORD length) {
  return Flush() && ResyncAfterWrite(file_.CopyFromHandle(handle, offset, length, nullptr));
}

bool CBufferedFile::WriteAscii85(const void* data, DWORD count, int lineLength) {
  return Flush() && ResyncAfterWrite(file_.WriteAscii85(data, count, lineLength));
}

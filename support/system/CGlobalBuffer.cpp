// CGlobalBuffer: a growable, locked block of global memory.
#include "support/system/CGlobalBuffer.h"

#include <cstring>

#include "platform/base/memory.h"
#include "platform/base/tstring.h"
#include "support/base/ByteOrder.h"
#include "support/system/ErrorReporter.h"

// A copy that fails is reported by Alloc and leaves this buffer empty.
CGlobalBuffer::CGlobalBuffer(const CGlobalBuffer& other) { (void)CopyFrom(other); }

CGlobalBuffer::~CGlobalBuffer() { Free(); }

// Only resets the fields: the block must already be freed, or handed on as in Detach, or it is
// lost.
void CGlobalBuffer::Clear() {
  handle_ = nullptr;
  data_ = nullptr;
  size_ = 0;
  growStep_ = 0;
  flags_ = 0;
  position_ = 0;
}

bool CGlobalBuffer::CopyFrom(const CGlobalBuffer& other) {
  // A copy onto itself must stop here, as Free would destroy its source.
  if (&other == this) return data_ != nullptr;
  Free();
  if (!other.data_) return false;
  if (Alloc(other.size_, other.flags_, other.growStep_) != 1) return false;
  std::memcpy(data_, other.data_, other.size_);
  position_ = other.position_;
  return true;
}

bool CGlobalBuffer::Lock() {
  data_ = static_cast<BYTE*>(GlobalLock(handle_));
  if (data_) return true;
  ShowInternalError(TEXT("GlobalLock failed"));
  return false;
}

// On a buffer that already holds a block, `flags` and `growStep` are ignored and the result is
// that of EnsureSize, so it can be 2 as well.
int CGlobalBuffer::Alloc(DWORD size, UINT flags, DWORD growStep) {
  if (handle_) return EnsureSize(size);
  handle_ = GlobalAlloc(flags, size);
  if (!handle_) {
    ShowInternalError(TEXT("GlobalAlloc failed"));
    return 0;
  }
  if (!Lock()) {
    GlobalFree(handle_);
    handle_ = nullptr;
    return 0;
  }
  size_ = size;
  flags_ = flags;
  growStep_ = growStep;
  position_ = 0;
  return 1;
}

// Takes over the block: even when locking fails, the handle is kept for Free to release. The grow
// step is 0 afterwards, so the block grows by just what is needed.
bool CGlobalBuffer::Attach(HGLOBAL block) {
  Free();
  handle_ = block;
  size_ = static_cast<DWORD>(GlobalSize(block));
  flags_ = GlobalFlags(block);
  return Lock();
}

HGLOBAL CGlobalBuffer::Detach() {
  HGLOBAL block = handle_;
  if (data_) GlobalUnlock(handle_);
  Clear();
  return block;
}

void CGlobalBuffer::Free() {
  if (handle_) {
    if (data_) GlobalUnlock(handle_);
    GlobalFree(handle_);
  }
  Clear();
}

// Returns 1 when the block is large enough, 2 when it grew, after which pointers into it may be
// stale, and 0 on failure. With 100 bytes and a grow step of 64, a total of 110 grows it to 164; a
// total of 200 exceeds the step and grows it to 200.
int CGlobalBuffer::EnsureSize(DWORD total) {
  if (!data_) return 0;
  if (total <= size_) return 1;
  const DWORD shortfall = total - size_;
  const DWORD bytes = shortfall > growStep_ ? shortfall : growStep_;
  return Grow(bytes) ? 2 : 0;
}

int CGlobalBuffer::Reserve(DWORD count) {
  DWORD total = 0;
  if (__builtin_add_overflow(position_, count, &total)) {
    ShowInternalError(TEXT("CGlobalBuffer too large"));
    return 0;
  }
  return EnsureSize(total);
}

// The address may lie anywhere in the block, its end included: 90 bytes in, a count of 20 needs a
// total of 110. After a result of 2 the caller must work the address out again.
int CGlobalBuffer::EnsureRoomAt(const void* address, DWORD count) {
  const BYTE* at = static_cast<const BYTE*>(address);
  if (!data_ || at < data_ || at > data_ + size_) return 0;
  DWORD total = 0;
  if (__builtin_add_overflow(static_cast<DWORD>(at - data_), count, &total)) {
    ShowInternalError(TEXT("CGlobalBuffer too large"));
    return 0;
  }
  return EnsureSize(total);
}

bool CGlobalBuffer::Grow(DWORD bytes) {
  if (!handle_ || !data_) return false;
  DWORD newSize = 0;
  if (__builtin_add_overflow(size_, bytes, &newSize)) {
    ShowInternalError(TEXT("CGlobalBuffer too large"));
    return false;
  }
  // Unlocked so that the block can move. If GlobalReAlloc fails, the old block still belongs to
  // this object but data_ stays null, so EnsureSize returns 0 from then on.
  GlobalUnlock(handle_);
  data_ = nullptr;
  HGLOBAL grown = GlobalReAlloc(handle_, newSize, 0);
  if (!grown) {
    ShowInternalError(TEXT("GlobalReAlloc failed"));
    return false;
  }
  // A fixed block moves with its handle.
  handle_ = grown;
  size_ = newSize;
  return Lock();
}

bool CGlobalBuffer::SetPos(DWORD position) {
  if (position > size_) return false;
  position_ = position;
  return true;
}

// `data` must not point into this buffer, since growing can move the block before the copy.
// Writing starts at position_, so after a SetPos backwards it overwrites.
bool CGlobalBuffer::Append(const void* data, DWORD count) {
  if (Reserve(count) == 0) return false;
  if (count) std::memcpy(data_ + position_, data, count);
  position_ += count;
  return true;
}

bool CGlobalBuffer::AppendByte(BYTE value) { return Append(&value, 1); }

bool CGlobalBuffer::AppendWord(WORD value) {
  BYTE bytes[2];
  StoreLittleEndian16(bytes, value);
  return Append(bytes, 2);
}

bool CGlobalBuffer::AppendDword(DWORD value) {
  BYTE bytes[4];
  StoreLittleEndian32(bytes, value);
  return Append(bytes, 4);
}

bool CGlobalBuffer::AppendString(LPCSTR text, bool withTerminator) {
  return Append(text, static_cast<DWORD>(_tcslen(text) + (withTerminator ? 1 : 0)));
}

bool CGlobalBuffer::AppendString(LPCWSTR text, bool withTerminator) {
  // The count is in bytes: two characters and the terminator make 6.
  return Append(text, static_cast<DWORD>((_tcslen(text) + (withTerminator ? 1 : 0)) * sizeof(WCHAR)));
}

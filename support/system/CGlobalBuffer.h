// CGlobalBuffer: a growable block of global memory, kept locked, with a
// write position; the system's general byte buffer (spool records,
// clipboard text, registry data, the list of temporary fonts).
//
// Ownership: the buffer owns its block and frees it in Free and the
// destructor; Detach hands the block (unlocked) to the caller, who then owns
// it; Attach takes a block over. After any call that may grow the block
// (Alloc on a held block, EnsureSize, Reserve, EnsureRoomAt, Grow and the
// Appends) the block may have moved: re-read GetData or GetPosPtr.
//
// Failures are reported through the error reporter ("GlobalAlloc failed",
// "GlobalLock failed", "GlobalReAlloc failed", "CGlobalBuffer too large")
// and return 0 or false. A failed grow keeps the old block and its bytes
// but leaves it unlocked: GetData is null from then on, every later grow or
// append fails, and the block is released by Free or the destructor.
//
// Sizes and positions are 32-bit byte counts. One thread at a time; a block
// goes to another thread or process through Detach.
#pragma once

#include "platform/base/types.h"

class CGlobalBuffer {
 public:
  CGlobalBuffer() = default;
  // A copy of the other's block (same size, flags, grow step and position),
  // or an empty buffer when it holds none or the copy fails (reported).
  CGlobalBuffer(const CGlobalBuffer& other);
  CGlobalBuffer& operator=(const CGlobalBuffer&) = delete;
  ~CGlobalBuffer();

  // Forgets the held block without unlocking or freeing it (for a block
  // whose ownership went elsewhere by other means); all fields become 0.
  void Clear();
  // Frees the held block, then copies the other's as the copy constructor
  // does. False when the other holds no readable block or the copy fails.
  [[nodiscard]] bool CopyFrom(const CGlobalBuffer& other);

  // Without a block: allocates `size` bytes with the GlobalAlloc `flags`,
  // locks them, position 0; returns 1, or 0 on failure. With a block: only
  // EnsureSize(size); the flags and the grow step stay as they were.
  [[nodiscard]] int Alloc(DWORD size, UINT flags, DWORD growStep);
  // Frees the held block and takes over `block` (which the buffer owns from
  // now on, even when locking it fails): size from GlobalSize, flags from
  // GlobalFlags, grow step 0, position 0. False when it cannot be locked.
  [[nodiscard]] bool Attach(HGLOBAL block);
  // Unlocks the block and gives it to the caller; the buffer becomes empty.
  [[nodiscard]] HGLOBAL Detach();
  // Unlocks and frees the block; all fields become 0.
  void Free();

  // 1 when `total` bytes fit already; else grows by at least the grow step
  // (exactly the shortfall with step 0) and returns 2; 0 on failure.
  [[nodiscard]] int EnsureSize(DWORD total);
  // EnsureSize(position + count).
  [[nodiscard]] int Reserve(DWORD count);
  // EnsureSize for `count` bytes from `address`, which lies in the block.
  [[nodiscard]] int EnsureRoomAt(const void* address, DWORD count);
  // Unlocks, reallocates `bytes` larger and locks again.
  [[nodiscard]] bool Grow(DWORD bytes);

  // Accepts 0..size.
  [[nodiscard]] bool SetPos(DWORD position);
  // Copy `count` bytes to the position (making room first) and advance it.
  [[nodiscard]] bool Append(const void* data, DWORD count);
  // Little-endian.
  [[nodiscard]] bool AppendByte(BYTE value);
  [[nodiscard]] bool AppendWord(WORD value);
  [[nodiscard]] bool AppendDword(DWORD value);
  // The text's units as bytes, with its terminator when asked.
  [[nodiscard]] bool AppendString(LPCSTR text, bool withTerminator);
  [[nodiscard]] bool AppendString(LPCWSTR text, bool withTerminator);

  BYTE* GetData() const { return data_; }
  BYTE* GetPosPtr() const { return data_ ? data_ + position_ : nullptr; }
  HGLOBAL GetHandle() const { return handle_; }
  DWORD GetSize() const { return size_; }
  DWORD GetPos() const { return position_; }

 private:
  [[nodiscard]] bool Lock();

  HGLOBAL handle_ = nullptr;
  BYTE* data_ = nullptr;
  DWORD size_ = 0;
  DWORD growStep_ = 0;
  UINT flags_ = 0;
  DWORD position_ = 0;
};

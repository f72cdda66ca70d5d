// CBufferedFile: a File with a write buffer in front of it, through which
// the PDF writer writes its output and temporary files; many small
// operator texts become a few large writes.
//
// The object owns its File and its buffer. Buffered bytes reach the file
// before any read, seek, copy or close and before a cut that shortens the
// file; Tell and GetPosition count them.
// Failures are reported by File (messages kStrFileCreateFailed,
// kStrFileWriteFailed, kStrFileSeekFailed, kStrFileReadFailed with the path)
// and returned as false; after a failed write of the buffer the bytes held in
// it are dropped. The object knows the file's size, so that cutting the file
// where it already ends costs nothing. Positions are 32-bit. One thread at a
// time.
//
// Holding: between BeginHold and EndHold nothing reaches the file; what is
// written is kept in memory, at the positions it would have had, and
// EndHold gives it back to be written after what must come in front of it.
// Only writes (Write, WriteString, Printf) and GetPosition may be used
// while holding; the other calls fail.
#pragma once

#include <memory>
#include <vector>

#include "platform/base/types.h"
#include "support/system/files/File.h"

class CBufferedFile {
 public:
  static constexpr DWORD kBufferSize = 64 * 1024;

  CBufferedFile() = default;
  ~CBufferedFile();
  CBufferedFile(const CBufferedFile&) = delete;
  CBufferedFile& operator=(const CBufferedFile&) = delete;

  // Creates or truncates the file; a null or empty name creates a new
  // temporary file. Closes what the object held first.
  [[nodiscard]] bool Create(LPCTSTR name);
  // Writes what is buffered, then closes; false when that write failed.
  [[nodiscard]] bool Close();
  // Drops what is buffered, closes and deletes the file (File::CloseAndDelete).
  [[nodiscard]] bool CloseAndDelete(bool quiet);
  bool IsOpen() const { return file_.IsOpen(); }
  LPCTSTR GetPath() const { return file_.GetPath(); }
  // The handle with every buffered byte written to it, positioned where
  // the next byte goes; null when the buffer cannot be written.
  [[nodiscard]] HANDLE GetFlushedHandle();

  [[nodiscard]] bool Flush();
  [[nodiscard]] bool Write(const void* data, DWORD count);
  // `length` bytes of the text, or up to its NUL for a negative length.
  [[nodiscard]] bool WriteString(LPCSTR text, int length = -1);
  // The printf-style text (floating-point conversions included) without its
  // NUL. False, writing nothing, for a text over File::kMaxPrintfText bytes.
  [[nodiscard]] bool Printf(LPCSTR format, ...);
  // The position of the next byte, buffered bytes counted.
  DWORD GetPosition() const { return position_ + used_; }
  [[nodiscard]] bool Tell(DWORD* position);
  // FILE_BEGIN, FILE_CURRENT or FILE_END, as File::Seek.
  [[nodiscard]] bool Seek(LONG offset, DWORD origin);
  [[nodiscard]] bool Read(void* buffer, DWORD count);
  [[nodiscard]] bool GetSize(DWORD* size);
  // Cuts the file at the current position / to 0 bytes.
  [[nodiscard]] bool SetEnd();
  [[nodiscard]] bool Truncate();
  // Writes `length` bytes of `handle` from `offset` (see File::CopyFromHandle).
  [[nodiscard]] bool CopyFromHandle(HANDLE handle, DWORD offset, DWORD length);
  // ASCII base-85 as File::WriteAscii85.
  [[nodiscard]] bool WriteAscii85(const void* data, DWORD count, int lineLength);

  // The `count` bytes from file position `position` while they are all
  // still in the buffer (not yet written to the file), else null. Valid
  // until the next call that writes, reads, seeks or closes.
  const BYTE* GetBuffered(DWORD position, DWORD count) const;
  // Forgets the buffered bytes from `position` on, which must be buffered
  // (GetBuffered); the file position moves back there.
  void DropBuffered(DWORD position);
  // After `count` bytes were written through GetFlushedHandle's handle at
  // the current position: counts them.
  void AdvanceAfterWrite(DWORD count);

  // Writes what is buffered, then holds what comes after; false when that
  // write failed or the object has no buffer (nothing is held then).
  [[nodiscard]] bool BeginHold();
  bool IsHolding() const { return holding_; }
  // Ends holding: *held receives what was written since BeginHold, and the
  // position goes back to where holding began. Dropped by Create, Close
  // and CloseAndDelete.
  void EndHold(std::vector<BYTE>* held);

 private:
  [[nodiscard]] bool Resync();
  [[nodiscard]] bool ResyncAfterWrite(bool written);
  // Moves the buffered bytes into `held_`.
  void Hold();
  // Drops what is held.
  void DropHeld();

  File file_;
  std::unique_ptr<BYTE[]> buffer_;
  DWORD used_ = 0;
  // The file position of the first buffered byte.
  DWORD position_ = 0;
  // The size of the file as written so far (buffered bytes not counted).
  DWORD end_ = 0;
  // While holding: the position where holding began (the file's), and
  // what was written since, but the buffered bytes.
  bool holding_ = false;
  DWORD holdStart_ = 0;
  std::vector<BYTE> held_;
};

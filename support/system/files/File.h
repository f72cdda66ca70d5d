// File: one open file handle with the path it was opened by; every spool,
// job, PDF and temporary file of the system is read and written through it.
//
// The object owns its handle and closes it in Close, CloseAndDelete, and
// the destructor (Detach gives it up). It does not buffer: each Read and
// Write is one system call. Positions and sizes are 32-bit.
//
// Every failure is reported where it happens, through the error reporter,
// with the kept path and the system's error text (messages
// kStrFileCreateFailed, kStrFileWriteFailed, kStrFileOpenFailed,
// kStrFileSeekFailed for seek, tell and size, kStrFileReadFailed), and
// returned as false. A read or write that moves fewer bytes than asked is a
// failure: Read never leaves part of a buffer stale and calls it data. A
// failed open leaves the object closed with no kept path, so that
// CloseAndDelete can never delete a file the object no longer stands for.
//
// File contents are bytes in both character builds; only paths are TCHAR.
// One thread at a time.
#pragma once

#include <memory>

#include <cstdarg>

#include "platform/base/types.h"
#include "resources/StringId.h"
#include "support/system/OwnedHandles.h"

class IProgressWindow;

class File {
 public:
  // Mode flags of Open and NewFile: kCreate creates or truncates (and wins
  // over kAppend); kAppend opens for reading and writing at the end,
  // creating the file when it is missing; neither opens read-only.
  static constexpr DWORD kAppend = 0x0001;
  static constexpr DWORD kCreate = 0x1000;
  static constexpr int kMaxSavedPositions = 4;
  // The longest text Printf writes, in bytes.
  static constexpr int kMaxPrintfText = 204800;

  File() = default;
  // With a non-empty name, opens it at once (check IsOpen).
  File(LPCTSTR name, DWORD flags);
  virtual ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Each closes what the object holds first.
  [[nodiscard]] bool Open(LPCTSTR name, DWORD flags);
  // Existing file, read-only, shared for reading.
  [[nodiscard]] bool OpenRead(LPCTSTR name);
  // Read and write, shared for reading, created when missing, positioned at
  // the end. A null name opens a new temporary file.
  [[nodiscard]] bool OpenAppend(LPCTSTR name);
  // OpenAppend of the kept path.
  [[nodiscard]] bool Reopen();
  // Created or truncated, read and write, shared for reading. A null or
  // empty name creates a new temporary file.
  [[nodiscard]] bool Create(LPCTSTR name);
  void Close();
  // Closes, then deletes the kept path (ForceDeleteFile with `quiet`); true
  // when there is no kept path. A clean-up: its result may be left unread,
  // as a file that stays is a temporary file like any other.
  [[nodiscard]] bool CloseAndDelete(bool quiet);
  [[nodiscard]] bool IsOpen() const;
  // The kept path: the name of the last successful open, else empty.
  LPCTSTR GetPath() const { return path_; }
  HANDLE GetHandle() const { return handle_.get(); }
  // Takes over an open handle (closing the held one) / gives the handle up
  // without closing it.
  void Attach(HANDLE handle);
  [[nodiscard]] HANDLE Detach();

  // FILE_BEGIN, FILE_CURRENT or FILE_END.
  [[nodiscard]] bool Seek(LONG offset, DWORD origin);
  [[nodiscard]] bool Tell(DWORD* position);
  [[nodiscard]] bool GetSize(DWORD* size);
  // A stack of kMaxSavedPositions positions: PushPos saves the current one,
  // PopPos seeks back to the last saved one and drops it. Pushing onto a
  // full stack or popping an empty one is refused (reported).
  [[nodiscard]] bool PushPos();
  [[nodiscard]] bool PopPos();
  // Cuts the file to 0 bytes / at the current position.
  [[nodiscard]] bool Truncate();
  [[nodiscard]] bool SetEnd();
  // Writes one zero byte when the position is odd.
  [[nodiscard]] bool PadToEven();

  // Exactly `count` bytes; nothing for 0.
  [[nodiscard]] bool Write(const void* data, DWORD count);
  // Little-endian.
  [[nodiscard]] bool WriteByte(BYTE value);
  [[nodiscard]] bool WriteWord(WORD value);
  [[nodiscard]] bool WriteDword(DWORD value);
  // `length` bytes of the text, or for a negative length the text without
  // its NUL.
  [[nodiscard]] bool WriteString(LPCSTR text, int length);
  // The printf-style text (the C library's conversions, floating point
  // included; see platform::FormatV) without its NUL. False, writing
  // nothing, when it is longer than kMaxPrintfText bytes or its buffer
  // cannot be allocated.
  [[nodiscard]] bool Printf(LPCSTR format, ...);

  // Exactly `count` bytes; nothing for 0. Reaching the end of the file first
  // is a failure (reported with the end-of-file text).
  [[nodiscard]] bool Read(void* buffer, DWORD count);
  // Reads up to and including a NUL into `buffer` of `size` bytes; false
  // when the size is used up first or a read fails.
  [[nodiscard]] bool ReadSz(LPSTR buffer, DWORD size);
  // Reads a counted string as MFC archives store it (a length of 1, 3 or 7
  // bytes, with the marker 0xFF 0xFE 0xFF for UTF-16 text, which is
  // converted to the ANSI code page) into `buffer` of `size` bytes, cut to
  // fit and terminated. The whole string is consumed even when cut, so the
  // next read starts behind it. False when a read fails.
  [[nodiscard]] bool ReadCountedString(LPSTR buffer, DWORD size);

  // Appends the whole contents of another file.
  [[nodiscard]] bool AppendFile(LPCTSTR path);
  // Appends `length` bytes (cut to what the file holds) of the open file
  // `handle` from `offset`. A source that ends early, a failed read, seek or
  // write stops the copy with false. With a progress window, its bar counts
  // the chunks (of 32767 bytes) and is stepped and pumped before each; a
  // pump that returns 0 (cancelled, or WM_QUIT) stops the copy with false.
  [[nodiscard]] bool CopyFromHandle(HANDLE handle, DWORD offset, DWORD length, IProgressWindow* progress);
  // Writes the ASCII base-85 encoding of PDF's ASCII85Decode filter (no
  // start marker, the end marker "~>\r\n"), with "\r\n" before a group once
  // `lineLength` characters (0: no limit) have been written on a line.
  [[nodiscard]] bool WriteAscii85(const void* data, DWORD count, int lineLength);

 private:
  [[nodiscard]] bool OpenHandle(LPCTSTR name, DWORD access, DWORD disposition, StringId failureId);
  [[nodiscard]] bool VPrintf(LPCSTR format, va_list arguments);
  [[nodiscard]] bool ReadLength(bool afterWideMarker, BYTE first, DWORD* length, bool* wide);
  [[nodiscard]] bool Skip(DWORD count);
  void ReportFailure(StringId id);

  OwnedFileHandle handle_;
  TCHAR path_[MAX_PATH] = {};
  DWORD positions_[kMaxSavedPositions] = {};
  WORD depth_ = 0;
};

// A new File opened with File::Open, owned by the caller, or null: "new
// File failed" when the object cannot be allocated; when opening fails
// (reported by File) the object is deleted.
[[nodiscard]] std::unique_ptr<File> NewFile(LPCTSTR name, DWORD flags);

// file.Write(data, count).
[[nodiscard]] bool WriteBlockTo(const void* data, DWORD count, File& file);

// The number of bytes File::WriteAscii85 writes for the same input. With
// `stop`, returns as soon as the running count exceeds `count` (before the
// end marker), so that a caller can tell cheaply that encoding does not pay.
DWORD Ascii85EncodedLength(const void* data, DWORD count, int lineLength, bool stop);

// The end-of-document record of the dispatcher protocol: what a sender
// tells the dispatcher when a job's spool file is complete.
//
// A record is 276 bytes: a 16-byte head and the spool file's full path, an
// 8-bit NUL-terminated text of at most 260 bytes with its NUL at byte 16.
// Only GetSize() bytes are sent. A path that does not fit is cut (never in
// half of a double-byte character); the W setter converts with the ANSI
// code page, in both character builds.
//
// Records belong to the sender, which fills the head, sends the record and
// frees it. No locks; one thread uses a record at a time.
#pragma once

#include "platform/base/types.h"

#pragma pack(push, 1)
struct VqEndDoc {
  static constexpr WORD kVersion = 2;
  static constexpr WORD kDriverVersion = 320;
  static constexpr int kFileNameSize = 260;

  // A new zero-filled record with Version and DriverVersion set; null after
  // the internal-error box "could not allocate VqEndDoc".
  [[nodiscard]] static VqEndDoc* Allocate();
  // Frees a record of Allocate; null is ignored.
  static void Free(VqEndDoc* record);

  void SetFileName(LPCSTR path);
  void SetFileNameW(LPCWSTR path);
  LPCSTR GetFileName() const { return FileName; }
  // 16 plus the path with its NUL.
  DWORD GetSize() const;

  WORD Version;
  WORD DriverVersion;
  DWORD JobId;
  DWORD ReadWrite;
  DWORD DeleteFile;
  char FileName[kFileNameSize];
};
#pragma pack(pop)

static_assert(sizeof(VqEndDoc) == 276, "the record's size is part of the protocol");

// The start-of-document record of the dispatcher protocol: what a sender
// tells the dispatcher when a job begins.
//
// A record is 792 bytes: a 16-byte head and three NUL-terminated 8-bit
// strings packed one behind the other (the document name, at most 256 bytes
// with its NUL, then the printer name and the handler library's name, at
// most 260 bytes each). Only GetSize() bytes are sent. The setters must run
// in that order, since each string starts right after the previous one's
// NUL; a text that does not fit is cut (never in half of a double-byte
// character). The W setters convert with the ANSI code page into the same
// places and bounds, in both character builds.
//
// Records belong to the sender, which fills the head, sends the record and
// frees it. No locks; one thread uses a record at a time.
#pragma once

#include "platform/base/types.h"

#pragma pack(push, 1)
struct VqStartDoc {
  static constexpr WORD kVersion = 2;
  static constexpr WORD kDriverVersion = 320;
  static constexpr int kDocNameSize = 256;
  static constexpr int kNameSize = 260;

  // A new zero-filled record with Version and DriverVersion set; null after
  // the internal-error box "could not allocate VqStartDoc".
  [[nodiscard]] static VqStartDoc* Allocate();
  // Frees a record of Allocate; null is ignored.
  static void Free(VqStartDoc* record);

  void SetDocName(LPCSTR name);
  void SetDocNameW(LPCWSTR name);
  void SetPrinterName(LPCSTR name);
  void SetPrinterNameW(LPCWSTR name);
  void SetHandlerName(LPCSTR name);
  void SetHandlerNameW(LPCWSTR name);
  LPCSTR GetDocName() const { return Names; }
  LPCSTR GetPrinterName() const;
  LPCSTR GetHandlerName() const;
  // Bytes from the start up to and including the NUL of HandlerName.
  DWORD GetSize() const;

  WORD Version;
  WORD DriverVersion;
  DWORD JobId;
  WORD JobType;
  WORD ProductCode;
  DWORD ShowDlg;
  char Names[kDocNameSize + 2 * kNameSize];
};
#pragma pack(pop)

static_assert(sizeof(VqStartDoc) == 792, "the record's size is part of the protocol");

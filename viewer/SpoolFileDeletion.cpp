/*
 * Decides from a file's first four bytes, not its name, whether it may be deleted.
 */
#include "viewer/SpoolFileDeletion.h"

#include "formats/spool/SpoolFormat.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "support/base/ByteOrder.h"
#include "support/system/OwnedHandles.h"
#include "support/system/files/FileOperations.h"

bool IsSpoolFile(LPCSTR path) {
  if (!path || !path[0]) return false;
  // Sharing read, write and delete lets the check open a file that another process still holds
  // open.
  const OwnedFileHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  BYTE head[4];
  DWORD read = 0;
  // A file shorter than four bytes yields a short read and so does not count as a spool file.
  const bool spool = ReadFile(file.get(), head, sizeof head, &read, nullptr) && read == sizeof head &&
                     LoadLittleEndian32(head) == kSpoolSignature;
  return spool;
}

// The check's handle is closed when IsSpoolFile returns, so it does not hold up the deletion.
bool DeleteSpoolFile(LPCSTR path) { return IsSpoolFile(path) && ForceDeleteFile(path, true); }

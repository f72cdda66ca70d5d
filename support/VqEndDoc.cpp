// The end-of-document record.
#include "support/VqEndDoc.h"

#include <cstdlib>
#include <cstring>

#include "platform/base/codepage.h"
#include "support/ErrorReporter.h"
#include "support/text/BoundedText.h"

// The zeroed memory makes FileName an empty text until it is set. It comes from calloc, so release
// it with Free, not delete.
VqEndDoc* VqEndDoc::Allocate() {
  auto* record = static_cast<VqEndDoc*>(std::calloc(1, sizeof(VqEndDoc)));
  if (!record) {
    ShowInternalError(TEXT("could not allocate VqEndDoc"));
    return nullptr;
  }
  record->Version = kVersion;
  record->DriverVersion = kDriverVersion;
  return record;
}

void VqEndDoc::Free(VqEndDoc* record) { std::free(record); }

void VqEndDoc::SetFileName(LPCSTR path) { CopyStringBounded(FileName, kFileNameSize, path ? path : ""); }
void VqEndDoc::SetFileNameW(LPCWSTR path) { ConvertWideToAnsi(FileName, kFileNameSize, path ? path : u"", CP_ACP); }

// Counts only the used part of FileName with its NUL: "a.ps" adds 5 bytes to the offset. Ask again
// after changing the name.
DWORD VqEndDoc::GetSize() const { return static_cast<DWORD>(offsetof(VqEndDoc, FileName) + std::strlen(FileName) + 1); }

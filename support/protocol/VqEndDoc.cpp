// The end-of-document record.
#include "support/protocol/VqEndDoc.h"

#include <cstdlib>
#include <cstring>

#include "platform/base/codepage.h"
#include "support/base/text/BoundedText.h"
#include "support/protocol/VqRecordAllocation.h"

// Creates, fills and measures the record; GetSize scans the stored path, so the path must be set
// before the size is taken.
VqEndDoc* VqEndDoc::Allocate() { return AllocateVqRecord<VqEndDoc>(TEXT("could not allocate VqEndDoc")); }

void VqEndDoc::Free(VqEndDoc* record) { std::free(record); }

void VqEndDoc::SetFileName(LPCSTR path) { CopyStringBounded(FileName, kFileNameSize, path ? path : ""); }
void VqEndDoc::SetFileNameW(LPCWSTR path) { ConvertWideToAnsi(FileName, kFileNameSize, path ? path : u"", CP_ACP); }

// An 8-character path gives 16 + 8 + 1 = 25; a record without a path gives 17.
DWORD VqEndDoc::GetSize() const { return static_cast<DWORD>(offsetof(VqEndDoc, FileName) + std::strlen(FileName) + 1); }

// The start-of-document record.
#include "support/protocol/VqStartDoc.h"

#include <cstdlib>
#include <cstring>

#include "platform/base/codepage.h"
#include "support/base/text/BoundedText.h"
#include "support/protocol/VqRecordAllocation.h"

namespace {

// Where the string after the one at `at` starts.
size_t After(const char* names, size_t at) { return at + std::strlen(names + at) + 1; }

}  // namespace

VqStartDoc* VqStartDoc::Allocate() { return AllocateVqRecord<VqStartDoc>(TEXT("could not allocate VqStartDoc")); }

void VqStartDoc::Free(VqStartDoc* record) { std::free(record); }

// Null is stored as an empty string, which still takes one byte, so the printer name then starts
// at Names + 1.
void VqStartDoc::SetDocName(LPCSTR name) { CopyStringBounded(Names, kDocNameSize, name ? name : ""); }
void VqStartDoc::SetDocNameW(LPCWSTR name) { ConvertWideToAnsi(Names, kDocNameSize, name ? name : u"", CP_ACP); }

// The position is found by scanning for the document name's NUL; setting a document name of
// another length afterwards would move it and lose this string.
void VqStartDoc::SetPrinterName(LPCSTR name) {
  CopyStringBounded(Names + After(Names, 0), kNameSize, name ? name : "");
}
void VqStartDoc::SetPrinterNameW(LPCWSTR name) {
  ConvertWideToAnsi(Names + After(Names, 0), kNameSize, name ? name : u"", CP_ACP);
}

// With both earlier names at full length this starts at 256 + 260 = 516, and its 260 bytes end
// exactly at the array's 776.
void VqStartDoc::SetHandlerName(LPCSTR name) {
  CopyStringBounded(Names + After(Names, After(Names, 0)), kNameSize, name ? name : "");
}
void VqStartDoc::SetHandlerNameW(LPCWSTR name) {
  ConvertWideToAnsi(Names + After(Names, After(Names, 0)), kNameSize, name ? name : u"", CP_ACP);
}

LPCSTR VqStartDoc::GetPrinterName() const { return Names + After(Names, 0); }
LPCSTR VqStartDoc::GetHandlerName() const { return Names + After(Names, After(Names, 0)); }

// The names "Doc", "Prn" and "a.dll" take 4 + 4 + 6 = 14 bytes, so the size is 16 + 14 = 30.
DWORD VqStartDoc::GetSize() const {
  return static_cast<DWORD>(offsetof(VqStartDoc, Names) + After(Names, After(Names, After(Names, 0))));
}

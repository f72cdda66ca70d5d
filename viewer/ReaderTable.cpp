// ReaderTable: loading, binding and sharing the reader library.
#include "viewer/ReaderTable.h"

#include <new>

#include "platform/base/error.h"
#include "platform/base/tstring.h"
#include "resources/vqxr132_ids.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/PathText.h"
#include "support/system/CDll.h"
#include "support/system/ErrorReporter.h"
#include "support/system/files/DriverPaths.h"
#include "support/system/files/UserFolders.h"

namespace {

#define VQ_COUNT_ENTRY(name) +1
static_assert(0 VQ_READER_TABLE_ENTRIES(VQ_COUNT_ENTRY) == kReaderTableEntryCount);
#undef VQ_COUNT_ENTRY
// The CDll pointer, then the entries, with nothing between them.
static_assert(sizeof(ReaderTable) == (1 + kReaderTableEntryCount) * sizeof(void*));

ReaderTable* table = nullptr;

constexpr TCHAR kDataFileExtension[] = TEXT(".vq");
constexpr size_t kDataFileExtensionLength = 3;

// Loads the library from the driver folder: its CDll, or null (reported).
std::unique_ptr<CDll> LoadReaderLibrary() {
  LPCTSTR name = kNtFileNames.ReaderLibrary;
  TCHAR path[MAX_PATH] = {};
  if (!GetDriverPath(name, path)) {
    // A bare name would be searched beside the calling module instead.
    SetLastError(ERROR_PATH_NOT_FOUND);
    ShowMessageById(kStrLibraryLoadFailed, {name, GetLastErrorText()});
    return nullptr;
  }
  std::unique_ptr<CDll> dll(new (std::nothrow) CDll(path));
  if (!dll) {
    ShowInternalError(TEXT("new CDll failed"));
    return nullptr;
  }
  if (!dll->GetHandle()) return nullptr;
  return dll;
}

// A table bound to a loaded library, or null (reported).
std::unique_ptr<ReaderTable> CreateTable() {
  std::unique_ptr<CDll> library = LoadReaderLibrary();
  if (!library) return nullptr;
  std::unique_ptr<ReaderTable> created(new (std::nothrow) ReaderTable);
  if (!created) {
    ShowInternalError(TEXT("new ReaderTable failed"));
    return nullptr;
  }
  created->dll = std::move(library);
  const CDll* dll = created->dll.get();
  auto bind = [dll](auto& entry, const char* name) {
    entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dll->GetProcAddress(name));
  };
#define VQ_BIND_ENTRY(name) bind(created->name, #name);
  VQ_READER_TABLE_ENTRIES(VQ_BIND_ENTRY)
#undef VQ_BIND_ENTRY
  return created;
}

void DeleteTable() {
  delete table;  // frees the library with it
  table = nullptr;
}

}  // namespace

bool ReaderTable::IsLoaded() const { return dll && dll->GetHandle(); }

const ReaderTable* GetReaderTable() { return table; }

LONG AcquireReaderLibrary() {
  if (table) return table->dll->UseCount().Increment();
  table = CreateTable().release();
  return table ? table->dll->UseCount().Get() : 0;
}

void ReleaseReaderLibrary() {
  if (!table) return;
  if (table->dll->UseCount().Decrement() > 0) return;
  DeleteTable();
}

CString GetDataFilePath(LPCTSTR name) {
  // Without a data folder or a name there is no such file; a relative path
  // would be resolved against whatever the current folder is then.
  if (!name || !*name) return CString();
  TCHAR path[MAX_PATH] = {};
  if (!GetDataDir(path) || !*JoinPath(path, name, path)) return CString();
  const size_t length = _tcslen(path);
  const bool hasExtension = _tcslen(name) >= kDataFileExtensionLength + 1 &&
                            _tcsicmp(path + length - kDataFileExtensionLength, kDataFileExtension) == 0;
  if (!hasExtension) {
    if (length + kDataFileExtensionLength >= MAX_PATH) return CString();
    CString withExtension(path);
    withExtension += kDataFileExtension;
    return withExtension;
  }
  return CString(path);
}

namespace vq {

void VqScalePage(HVQFILE handle, int page, const RECT* target, int fitMode, RECT* placement, RECT* device) {
  if (placement) *placement = RECT{};
  if (device) *device = RECT{};
  const ReaderTable* current = GetReaderTable();
  if (current && current->VqScalePage) current->VqScalePage(handle, page, target, fitMode, placement, device);
}

}  // namespace vq

// GDI objects and their handle table; selecting, deleting, describing.
#include "platform/gdi/objects.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/font_object.h"
#include "platform/kernel/handles.h"

namespace platform {
namespace {

// Maps HGDIOBJ values to shared objects in one process-wide table guarded by a mutex, and builds
// the public select, delete and describe calls on it. Calls that take an object handle look it up,
// check its kind and only then cast or act. The lookup hands back a shared reference, which keeps
// the object alive after the lock is released. A DC holds its own reference to its font, so
// closing the font's handle does not destroy a font still selected.
constexpr uintptr_t kFirstHandle = 0x10000;
constexpr size_t kMaxObjects = 1 << 20;

struct Table {
  std::mutex lock;
  std::unordered_map<uintptr_t, std::shared_ptr<GdiObject>> objects;
  uintptr_t next = kFirstHandle;
};

// Allocated once and never freed, so code that runs during process exit can still look up or
// remove handles.
Table& Objects() {
  static Table* table = new Table();
  return *table;
}

}  // namespace

HGDIOBJ InsertGdiObject(std::shared_ptr<GdiObject> object) {
  Table& table = Objects();
  std::lock_guard<std::mutex> guard(table.lock);
  // The limit is tested first, so the search below is sure to meet a free value. Handles run
  // 0x10000, 0x10004 and so on; a counter that wraps round is stepped up to 0x10000 again.
  if (table.objects.size() >= kMaxObjects) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Handle values are not reused soon, so a stale handle rarely names a new object.
  while (table.objects.count(table.next) != 0 || table.next < kFirstHandle) table.next += 4;
  const uintptr_t value = table.next;
  table.next += 4;
  table.objects.emplace(value, std::move(object));
  return reinterpret_cast<HGDIOBJ>(value);
}

std::shared_ptr<GdiObject> LookupGdiObject(HGDIOBJ handle) {
  Table& table = Objects();
  std::lock_guard<std::mutex> guard(table.lock);
  auto found = table.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (found == table.objects.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return found->second;
}

bool RemoveGdiObject(HGDIOBJ handle) {
  std::shared_ptr<GdiObject> doomed;  // destroyed outside the lock
  Table& table = Objects();
  std::lock_guard<std::mutex> guard(table.lock);
  auto found = table.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (found == table.objects.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // Locals are destroyed in reverse order, so the guard unlocks before `doomed` lets go. A
  // destructor that came back to the table with the lock held would deadlock.
  doomed = std::move(found->second);
  table.objects.erase(found);
  return true;
}

size_t GdiObjectCount() {
  Table& table = Objects();
  std::lock_guard<std::mutex> guard(table.lock);
  return table.objects.size();
}

}  // namespace platform

using platform::GdiKind;

DWORD GetGuiResources(HANDLE process, DWORD flags) {
  if (process != GetCurrentProcess() || flags != GR_GDIOBJECTS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return static_cast<DWORD>(platform::GdiObjectCount());
}

DWORD GetObjectType(HGDIOBJ object) {
  auto found = platform::LookupGdiObject(object);
  if (!found) return 0;
  switch (found->Kind()) {
    case GdiKind::ScreenDc:
    case GdiKind::PrinterDc:
      return OBJ_DC;
    case GdiKind::MemoryDc:
      return OBJ_MEMDC;
    case GdiKind::Font:
      return OBJ_FONT;
  }
  return 0;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  auto dc = platform::LookupDc(hdc);
  auto found = platform::LookupGdiObject(object);
  if (!dc || !found || found->Kind() != GdiKind::Font) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HGDIOBJ previous = dc->fontHandle;
  // GetCurrentObject reports fontHandle, so it has to change together with the font itself.
  dc->font = std::static_pointer_cast<platform::FontObject>(found);
  dc->fontHandle = object;
  return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
  auto found = platform::LookupGdiObject(object);
  // The kind is checked before anything is removed, so a DC handle is refused and stays open.
  if (!found || found->Kind() != GdiKind::Font) return platform::Fail(ERROR_INVALID_HANDLE);
  if (found->Stock()) return TRUE;
  return platform::RemoveGdiObject(object) ? TRUE : FALSE;
}

int GetObjectW(HGDIOBJ object, int size, LPVOID buffer) {
  auto found = platform::LookupGdiObject(object);
  if (!found || found->Kind() != GdiKind::Font) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const LOGFONTW& font = std::static_pointer_cast<platform::FontObject>(found)->LogFont();
  if (buffer == nullptr) return sizeof font;
  // A short buffer gets a truncated record and a negative size counts as 0: 28 gives the numeric
  // fields alone, 200 copies all 92 bytes.
  const int count = size < static_cast<int>(sizeof font) ? (size < 0 ? 0 : size) : static_cast<int>(sizeof font);
  std::memcpy(buffer, &font, count);
  return count;
}

int GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
  LOGFONTW wide;
  // Asks for the whole wide record, so 0 here means a refused handle, whatever size the caller
  // gave.
  if (GetObjectW(object, sizeof wide, &wide) == 0) return 0;
  LOGFONTA narrow;
  std::memcpy(&narrow, &wide, offsetof(LOGFONTA, lfFaceName));
  std::memset(narrow.lfFaceName, 0, sizeof narrow.lfFaceName);
  // A name too long for the face is cut after its last whole character; the
  // cleared buffer keeps it terminated.
  (void)WideCharToMultiByte(CP_ACP, 0, wide.lfFaceName, -1, narrow.lfFaceName, LF_FACESIZE - 1, nullptr, nullptr);
  if (buffer == nullptr) return sizeof narrow;
  const int count = size < static_cast<int>(sizeof narrow) ? (size < 0 ? 0 : size) : static_cast<int>(sizeof narrow);
  std::memcpy(buffer, &narrow, count);
  return count;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT kind) {
  auto dc = platform::LookupDc(hdc);
  if (!dc || kind != OBJ_FONT) return nullptr;
  return dc->fontHandle;
}

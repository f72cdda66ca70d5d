// GDI objects and their handle table; selecting, deleting, describing.
#include "platform/gdi/objects.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/gdi/dc/device_context.h"
#include "platform/gdi/objects/gdi_objects.h"
#include "platform/gdi/regions.h"
#include "platform/gdi/text/font_object.h"
#include "platform/kernel/handles.h"

namespace platform {
namespace {

// Handles start at 65536 and grow by 4, so the first ones are 0x10000, 0x10004 and 0x10008. Null
// and small integers therefore never match an entry in the table.
constexpr uintptr_t kFirstHandle = 0x10000;
constexpr size_t kMaxObjects = 1 << 20;
std::atomic<size_t> quota{kMaxObjects};

// The map owns a reference to each object by handle value. Both the map and `next` are touched
// only with `lock` held; `removals` is atomic because LookupGdiObject reads it before taking the
// lock.
struct Table {
  std::mutex lock;
  std::unordered_map<uintptr_t, std::shared_ptr<GdiObject>> objects;
  uintptr_t next = kFirstHandle;
  // Counts removals: a handle found before the last removal may name
  // nothing now, or another object.
  std::atomic<uint64_t> removals{0};
};

// The handles this thread found last (drawing calls ask for the same few
// DCs over and over), valid while no object was removed since; the
// oldest gives way to a new one.
struct LastFound {
  // The slots form a ring with `next` as the write position: four misses fill slots 0 to 3 and a
  // fifth overwrites slot 0. A handle value of 0 marks an empty slot.
  static constexpr int kKept = 4;
  uint64_t removals = 0;
  uintptr_t handles[kKept] = {};
  // Weak references, so that a thread's cache does not keep an object alive after its handle is
  // removed.
  std::weak_ptr<GdiObject> objects[kKept];
  int next = 0;
};

// Initial-exec storage: the library is loaded with the program (the
// kernel's handle cache asks the same), so this thread's copy is found
// from the thread pointer instead of through a call to the loader.
[[gnu::noinline]] LastFound& ThreadLastFound() {
  __attribute__((tls_model("initial-exec"))) thread_local LastFound last;
  return last;
}

// The table is allocated once and never deleted, so objects released during static destruction can
// still reach it.
Table& Objects() {
  static Table* table = new Table();
  return *table;
}

}  // namespace

// Takes over the caller's reference and returns the new handle, or null when the table already
// holds the quota. The size check and the insertion share one lock, so concurrent inserts cannot
// pass the limit together.
HGDIOBJ InsertGdiObject(std::shared_ptr<GdiObject> object) {
  Table& table = Objects();
  std::lock_guard<std::mutex> guard(table.lock);
  if (table.objects.size() >= quota.load(std::memory_order_relaxed)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Handle values are not reused soon, so a stale handle rarely names a new object.
  while (table.objects.count(table.next) != 0 || table.next < kFirstHandle) table.next += 4;
  // The loop above has skipped values still in use and, should the counter wrap round to a small
  // number, has stepped it back up to kFirstHandle.
  const uintptr_t value = table.next;
  table.next += 4;
  table.objects.emplace(value, std::move(object));
  return reinterpret_cast<HGDIOBJ>(value);
}

// Tries this thread's cache without locking, then the table under its lock, and remembers what it
// found there. The returned reference keeps the object alive even if another thread removes the
// handle meanwhile. Failure sets ERROR_INVALID_HANDLE.
std::shared_ptr<GdiObject> LookupGdiObject(HGDIOBJ handle) {
  Table& table = Objects();
  const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  LastFound& last = ThreadLastFound();
  // Null is kept out because it would match the empty slots. The acquire load pairs with the
  // release increment in RemoveGdiObject; an unequal count means the cached pairs can no longer be
  // relied on.
  if (value != 0 && last.removals == table.removals.load(std::memory_order_acquire)) {
    for (int i = 0; i < LastFound::kKept; ++i)
      if (last.handles[i] == value) {
        // An expired reference is not an error here: the search goes on and ends at the table.
        if (std::shared_ptr<GdiObject> object = last.objects[i].lock()) return object;
      }
  }
  std::lock_guard<std::mutex> guard(table.lock);
  auto found = table.objects.find(value);
  if (found == table.objects.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Relaxed order is enough, since the count changes only under the lock held here.
  const uint64_t removals = table.removals.load(std::memory_order_relaxed);
  if (last.removals != removals) {
    // One removal empties the whole cache, as the count does not tell which handle went. The new
    // count must be stored too, or the next lookup would miss again.
    last = LastFound();
    last.removals = removals;
  }
  last.handles[last.next] = value;
  last.objects[last.next] = found->second;
  last.next = (last.next + 1) % LastFound::kKept;
  return found->second;
}

bool RemoveGdiObject(HGDIOBJ handle) {
  // Declared before the guard, so it is destroyed after the guard has unlocked. An object's
  // destructor may then use the table without deadlocking.
  std::shared_ptr<GdiObject> doomed;  // destroyed outside the lock
  Table& table = Objects();
  std::lock_guard<std::mutex> guard(table.lock);
  auto found = table.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (found == table.objects.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  doomed = std::move(found->second);
  table.objects.erase(found);
  // Raised after the erase and still under the lock, so a lookup that caches an entry also records
  // the count that belongs to it.
  table.removals.fetch_add(1, std::memory_order_release);
  return true;
}

// Zero restores the default of 1048576. Lowering the quota below the current count removes
// nothing; inserts just fail until enough objects are gone.
void SetGdiObjectQuota(size_t most) { quota.store(most == 0 ? kMaxObjects : most, std::memory_order_relaxed); }

size_t GdiObjectCount() {
  Table& table = Objects();
  std::lock_guard<std::mutex> guard(table.lock);
  return table.objects.size();
}

}  // namespace platform

using platform::GdiKind;

DWORD GetGuiResources(HANDLE process, DWORD flags) {
  // Only the calling process and the GDI object count are supported; other requests fail with 0.
  if (process != GetCurrentProcess() || flags != GR_GDIOBJECTS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return static_cast<DWORD>(platform::GdiObjectCount());
}

namespace {

int Kind(GdiKind kind) {
  switch (kind) {
    case GdiKind::ScreenDc:
    case GdiKind::PrinterDc:
      return OBJ_DC;
    case GdiKind::MemoryDc:
      return OBJ_MEMDC;
    case GdiKind::Font:
      return OBJ_FONT;
    case GdiKind::Bitmap:
      return OBJ_BITMAP;
    case GdiKind::Pen:
      return OBJ_PEN;
    case GdiKind::ExtPen:
      return OBJ_EXTPEN;
    case GdiKind::Brush:
      return OBJ_BRUSH;
    case GdiKind::Region:
      return OBJ_REGION;
    case GdiKind::Palette:
      return OBJ_PAL;
  }
  return 0;
}

// Returns the handle selected before, or null with the DC unchanged if the bitmap is refused.
HGDIOBJ SelectBitmap(platform::DeviceContext& dc, HGDIOBJ handle, std::shared_ptr<platform::BitmapObject> bitmap) {
  // A bitmap lives in one memory DC at a time; the stock one in any.
  if (!dc.memory || (bitmap->selectedInto && bitmap->selectedInto != &dc && !bitmap->Stock())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HGDIOBJ previous = dc.state.bitmapHandle;
  // The old bitmap is released before the new one is claimed. When the same bitmap is selected
  // again, its mark goes to null and then back to this DC; in the other order it would end up
  // unmarked and could be deleted while selected.
  if (dc.state.bitmap && dc.state.bitmap->selectedInto == &dc) dc.state.bitmap->selectedInto = nullptr;
  if (!bitmap->Stock()) bitmap->selectedInto = &dc;
  dc.state.bitmap = std::move(bitmap);
  dc.state.bitmapHandle = handle;
  return previous;
}

// Copies `value` into the caller's buffer as GetObject does.
template <typename T>
int CopyOut(const T& value, int size, LPVOID buffer) {
  // A null buffer asks for the size needed, whatever `size` says.
  if (buffer == nullptr) return sizeof value;
  // Clamps the count to 0 up to the size of the value: for a two-byte WORD, a size of -1 copies 0
  // bytes, 1 copies 1 and 100 copies 2.
  const int count = size < static_cast<int>(sizeof value) ? (size < 0 ? 0 : size) : static_cast<int>(sizeof value);
  std::memcpy(buffer, &value, count);
  return count;
}

}  // namespace

DWORD GetObjectType(HGDIOBJ object) {
  auto found = platform::LookupGdiObject(object);
  if (!found) return 0;
  return static_cast<DWORD>(Kind(found->Kind()));
}

// Stores both the object and its handle in the DC: the reference keeps the object usable after
// DeleteObject, and the handle is what the next selection returns.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  auto dc = platform::LookupDc(hdc);
  auto found = platform::LookupGdiObject(object);
  if (!dc || !found) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  platform::DcState& state = dc->state;
  HGDIOBJ previous = nullptr;
  switch (found->Kind()) {
    case GdiKind::Font:
      previous = state.fontHandle;
      state.font = std::static_pointer_cast<platform::FontObject>(found);
      state.fontHandle = object;
      return previous;
    case GdiKind::Pen:
    case GdiKind::ExtPen:
      previous = state.penHandle;
      state.pen = std::static_pointer_cast<platform::PenObject>(found);
      state.penHandle = object;
      return previous;
    case GdiKind::Brush:
      previous = state.brushHandle;
      state.brush = std::static_pointer_cast<platform::BrushObject>(found);
      state.brushHandle = object;
      return previous;
    case GdiKind::Bitmap:
      return SelectBitmap(*dc, object, std::static_pointer_cast<platform::BitmapObject>(found));
    case GdiKind::Region:
      // A region has no previous handle to return; the result is the region kind from
      // SelectClipRgn, cast to a handle.
      return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(hdc, static_cast<HRGN>(object))));
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
  }
}

BOOL DeleteObject(HGDIOBJ object) {
  auto found = platform::LookupGdiObject(object);
  if (!found || found->Kind() == GdiKind::ScreenDc || found->Kind() == GdiKind::MemoryDc ||
      found->Kind() == GdiKind::PrinterDc)
    return platform::Fail(ERROR_INVALID_HANDLE);
  // Stock objects report success but keep their handle, so they remain usable by everyone.
  if (found->Stock()) return TRUE;
  // A bitmap selected into a DC stays; other objects live on in the DCs
  // that hold them, their handles gone at once.
  if (found->Kind() == GdiKind::Bitmap && std::static_pointer_cast<platform::BitmapObject>(found)->selectedInto)
    return FALSE;
  // Can still fail if another thread removed the handle after the lookup above.
  return platform::RemoveGdiObject(object) ? TRUE : FALSE;
}

int GetObjectW(HGDIOBJ object, int size, LPVOID buffer) {
  auto found = platform::LookupGdiObject(object);
  if (!found) return 0;
  switch (found->Kind()) {
    case GdiKind::Font:
      return CopyOut(std::static_pointer_cast<platform::FontObject>(found)->LogFont(), size, buffer);
    case GdiKind::Bitmap: {
      auto bitmap = std::static_pointer_cast<platform::BitmapObject>(found);
      const platform::Surface& s = *bitmap->surface;
      // The pixel pointer is given only for a DIB section. Other bitmaps also get their row size
      // recomputed below: 5 pixels of 24 bits are 120 bits, and (120 + 15) / 16 * 2 gives 16
      // bytes.
      BITMAP description{0,
                         s.Width(),
                         s.Height(),
                         static_cast<LONG>(s.Stride()),
                         1,
                         static_cast<WORD>(s.BitsPerPixel()),
                         bitmap->dibSection ? const_cast<BYTE*>(s.Bits()) : nullptr};
      // A device-dependent bitmap reports WORD-aligned rows.
      if (!bitmap->dibSection)
        description.bmWidthBytes =
            static_cast<LONG>((static_cast<LONGLONG>(s.Width()) * s.BitsPerPixel() + 15) / 16 * 2);
      return CopyOut(description, size, buffer);
    }
    case GdiKind::Pen: {
      auto pen = std::static_pointer_cast<platform::PenObject>(found);
      LOGPEN logPen{pen->style, POINT{static_cast<LONG>(pen->width), 0}, pen->colour};
      return CopyOut(logPen, size, buffer);
    }
    case GdiKind::ExtPen: {
      auto pen = std::static_pointer_cast<platform::PenObject>(found);
      EXTLOGPEN logPen{pen->style,
                       pen->width,
                       pen->brush.lbStyle,
                       pen->brush.lbColor,
                       pen->brush.lbHatch,
                       static_cast<DWORD>(pen->userStyle.size()),
                       {pen->userStyle.empty() ? 0 : pen->userStyle[0]}};
      return CopyOut(logPen, size, buffer);
    }
    case GdiKind::Brush:
      return CopyOut(std::static_pointer_cast<platform::BrushObject>(found)->style, size, buffer);
    case GdiKind::Palette: {
      // A palette answers with its number of entries as a WORD, not with the entries.
      const WORD count = static_cast<WORD>(std::static_pointer_cast<platform::PaletteObject>(found)->entries.size());
      return CopyOut(count, size, buffer);
    }
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
  }
}

int GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
  // Only fonts contain text, so other kinds, and handles that name nothing, take the wide path
  // unchanged.
  if (GetObjectType(object) != OBJ_FONT) return GetObjectW(object, size, buffer);
  LOGFONTW wide;
  if (GetObjectW(object, sizeof wide, &wide) == 0) return 0;
  LOGFONTA narrow;
  // The members before the face name are the same in both structures and can be copied as one
  // block.
  std::memcpy(&narrow, &wide, offsetof(LOGFONTA, lfFaceName));
  std::memset(narrow.lfFaceName, 0, sizeof narrow.lfFaceName);
  // A name too long for the face is cut after its last whole character; the
  // cleared buffer keeps it terminated.
  (void)WideCharToMultiByte(CP_ACP, 0, wide.lfFaceName, -1, narrow.lfFaceName, LF_FACESIZE - 1, nullptr, nullptr);
  return CopyOut(narrow, size, buffer);
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT kind) {
  auto dc = platform::LookupDc(hdc);
  if (!dc) return nullptr;
  switch (kind) {
    case OBJ_FONT:
      return dc->state.fontHandle;
    case OBJ_PEN:
    // Both pen kinds share the DC's single pen slot, so either query returns whichever pen is
    // selected.
    case OBJ_EXTPEN:
      return dc->state.penHandle;
    case OBJ_BRUSH:
      return dc->state.brushHandle;
    case OBJ_BITMAP:
      return dc->state.bitmapHandle;
    case OBJ_PAL:
      return dc->state.paletteHandle;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

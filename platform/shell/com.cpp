/*
 * Defines the interface identifiers and implements the small COM runtime: a per-thread
 * initialisation count, creation of shell links, and the task allocator as an IMalloc object.
 * CoInitializeEx raises the count that CoCreateInstance checks, and CoUninitialize lowers it.
 * SHGetMalloc needs no initialisation and gives every caller the same TaskMalloc, which passes its
 * work to CoTaskMemAlloc and CoTaskMemFree.
 */
#include "platform/shell/com.h"

#include <cstdlib>

#include "platform/shell/item_list.h"
#include "platform/shell/shell_link.h"

// The identifiers are the published ones.
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IMalloc = {0x00000002, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IPersist = {0x0000010C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IShellLinkA = {0x000214EE, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IShellLinkW = {0x000214F9, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IShellFolder = {0x000214E6, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IEnumIDList = {0x000214F2, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const CLSID CLSID_ShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace {

// Calls of CoInitialize(Ex) on this thread not yet matched by CoUninitialize; 0 makes
// CoCreateInstance refuse.
thread_local int tInitialised = 0;

// The task allocator behind IMalloc; blocks carry no size of their own, so
// GetSize cannot answer and Realloc is refused.
class TaskMalloc final : public IMalloc {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(iid == IID_IUnknown) && !(iid == IID_IMalloc)) return E_NOINTERFACE;
    *object = static_cast<IMalloc*>(this);
    return S_OK;
  }
  // The single object is never deleted, so nothing is counted and both calls return a fixed 1.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  void* Alloc(SIZE_T size) override { return CoTaskMemAlloc(size); }
  // Null is the refusal; the old block is left as it was and still belongs to the caller.
  void* Realloc(void*, SIZE_T) override { return nullptr; }
  void Free(void* block) override { CoTaskMemFree(block); }
  SIZE_T GetSize(void*) override { return static_cast<SIZE_T>(-1); }
  // -1 says that the allocator cannot tell whether the block is its own.
  int DidAlloc(void*) override { return -1; }
  void HeapMinimize() override {}
};

}  // namespace

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

HRESULT CoInitializeEx(LPVOID, DWORD) { return tInitialised++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  // An unmatched call leaves the count at 0; a negative count would pass the check in
  // CoCreateInstance.
  if (tInitialised > 0) --tInitialised;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (tInitialised == 0) return CO_E_NOTINITIALIZED;
  if (outer) return CLASS_E_NOAGGREGATION;
  if (!(clsid == CLSID_ShellLink) || !(context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER))) {
    return REGDB_E_CLASSNOTREG;
  }
  IUnknown* link = platform::NewShellLink();
  if (!link) return E_OUTOFMEMORY;
  // QueryInterface takes the caller's reference, and Release then gives up the one from creation.
  // When the interface is lacking, that Release is the last one and deletes the object.
  const HRESULT result = link->QueryInterface(iid, object);
  link->Release();
  return result;
}

HRESULT SHGetMalloc(LPMALLOC* malloc) {
  if (!malloc) return E_INVALIDARG;
  static TaskMalloc* allocator = new TaskMalloc;
  *malloc = allocator;
  return S_OK;
}

// The small part of COM the shell's objects are used through: interface
// identifiers, IUnknown, per-thread initialisation, CoCreateInstance for
// the classes this machine serves, and the shell's task allocator IMalloc.
//
// There is no registry of classes and no marshalling: every object lives in
// the process that created it and is used directly (in-process servers
// only). An object counts its references and deletes itself at the last
// Release; Release returns the count left. Each object is used by one
// thread at a time. CoCreateInstance needs CoInitialize(Ex) on the calling
// thread first (CO_E_NOTINITIALIZED otherwise), as on Windows.
#pragma once

#include <cstring>

#include "platform/base/types.h"

typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFIID;
typedef const GUID& REFCLSID;
inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

#define S_OK static_cast<HRESULT>(0)
#define S_FALSE static_cast<HRESULT>(1)
#define E_NOTIMPL static_cast<HRESULT>(0x80004001u)
#define E_NOINTERFACE static_cast<HRESULT>(0x80004002u)
#define E_POINTER static_cast<HRESULT>(0x80004003u)
#define E_FAIL static_cast<HRESULT>(0x80004005u)
#define E_OUTOFMEMORY static_cast<HRESULT>(0x8007000Eu)
#define E_INVALIDARG static_cast<HRESULT>(0x80070057u)
#define CLASS_E_NOAGGREGATION static_cast<HRESULT>(0x80040110u)
#define CLASS_E_CLASSNOTAVAILABLE static_cast<HRESULT>(0x80040111u)
#define REGDB_E_CLASSNOTREG static_cast<HRESULT>(0x80040154u)
#define CO_E_NOTINITIALIZED static_cast<HRESULT>(0x800401F0u)
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
// A Win32 error code as an HRESULT.
constexpr HRESULT HRESULT_FROM_WIN32(DWORD error) {
  return error == 0 ? S_OK : static_cast<HRESULT>((error & 0xFFFFu) | 0x80070000u);
}

#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define COINIT_APARTMENTTHREADED 0x2
#define COINIT_MULTITHREADED 0x0

extern const IID IID_IUnknown;
extern const IID IID_IMalloc;
extern const IID IID_IPersist;
extern const IID IID_IPersistFile;
extern const IID IID_IShellLinkA;
extern const IID IID_IShellLinkW;
extern const IID IID_IShellFolder;
extern const IID IID_IEnumIDList;
extern const CLSID CLSID_ShellLink;

struct IUnknown {
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

struct IMalloc : IUnknown {
  virtual void* Alloc(SIZE_T size) = 0;
  virtual void* Realloc(void* block, SIZE_T size) = 0;
  virtual void Free(void* block) = 0;
  virtual SIZE_T GetSize(void* block) = 0;
  virtual int DidAlloc(void* block) = 0;
  virtual void HeapMinimize() = 0;

 protected:
  ~IMalloc() = default;
};
typedef IMalloc* LPMALLOC;

// S_OK for the first call on the thread, S_FALSE for each further one;
// every successful call is matched by CoUninitialize.
HRESULT CoInitialize(LPVOID reserved);
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
void CoUninitialize();

// Serves CLSID_ShellLink (IShellLinkA, IShellLinkW, IPersistFile, IUnknown)
// in an in-process context. Any other class gives REGDB_E_CLASSNOTREG, an
// outer object CLASS_E_NOAGGREGATION, an interface the class lacks
// E_NOINTERFACE; *object is null on failure.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);

// The shell's allocator: the task allocator of platform/shell/item_list.h
// (CoTaskMemAlloc / CoTaskMemFree) behind IMalloc; one object for the
// process, whose Release never deletes it.
HRESULT SHGetMalloc(LPMALLOC* malloc);

namespace platform {

// A COM object's reference count, for the classes of this machine: the
// object deletes itself when the count drops to 0.
class ComObjectBase {
 public:
  virtual ~ComObjectBase() = default;

 protected:
  ULONG AddRefOnce() { return ++references_; }
  ULONG ReleaseOnce() {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 private:
  ULONG references_ = 1;
};

}  // namespace platform

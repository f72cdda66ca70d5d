// Shell folders: the special folders of the machine (by CSIDL), the desktop
// folder and the Printers folder as IShellFolder objects, and the STRRET
// records their display names come back in.
//
// Special folders. The file-system ones lie where Windows puts them for the
// machine profile's user: on the NT family below the user's profile folder
// (USERPROFILE) and the "All Users" folder beside it; on Windows 9x below
// the Windows folder (with "My Documents" on the system drive). Asking for a
// folder also records it, as the shell does, in the "Shell Folders" key of
// Explorer (HKEY_CURRENT_USER for the user's folders, HKEY_LOCAL_MACHINE
// for the "Common" ones), where programs read them. CSIDL_FLAG_CREATE (or
// the create argument) creates the folder with every missing parent.
//
// Item lists. A file-system folder's list is that of
// platform::MakeItemList; the Printers folder's is one item of its own, and
// a printer's absolute list is that item followed by the printer's item
// (its name), each item with its 16-bit size first, ended by a 16-bit 0.
//
// The desktop folder binds only to the Printers folder's list. The Printers
// folder lists the printers of the spooler (local ones and the user's
// connections), in the spooler's order, as non-folder items; their display
// name is the printer's name, given as STRRET_WSTR allocated with the task
// allocator. Objects are used by one thread at a time.
#pragma once

#include "platform/base/types.h"
#include "platform/shell/com.h"
#include "platform/shell/item_list.h"

#define CSIDL_DESKTOP 0x0000
#define CSIDL_PROGRAMS 0x0002
#define CSIDL_PRINTERS 0x0004
#define CSIDL_PERSONAL 0x0005
#define CSIDL_STARTUP 0x0007
#define CSIDL_SENDTO 0x0009
#define CSIDL_STARTMENU 0x000B
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_COMMON_STARTMENU 0x0016
#define CSIDL_COMMON_PROGRAMS 0x0017
#define CSIDL_COMMON_STARTUP 0x0018
#define CSIDL_COMMON_DESKTOPDIRECTORY 0x0019
#define CSIDL_APPDATA 0x001A
#define CSIDL_FLAG_CREATE 0x8000
#define SHGFP_TYPE_CURRENT 0

// IShellFolder::EnumObjects flags.
#define SHCONTF_FOLDERS 0x0020
#define SHCONTF_NONFOLDERS 0x0040
#define SHCONTF_INCLUDEHIDDEN 0x0080
// IShellFolder::GetDisplayNameOf flags.
#define SHGDN_NORMAL 0x0000
#define SHGDN_INFOLDER 0x0001
#define SHGDN_FORPARSING 0x8000
#define SHGDN_INCLUDE_NONFILESYS 0x2000

#define STRRET_WSTR 0x0000
#define STRRET_OFFSET 0x0001
#define STRRET_CSTR 0x0002

struct STRRET {
  UINT uType;
  union {
    LPWSTR pOleStr;       // STRRET_WSTR: of the task allocator, freed by the receiver
    UINT uOffset;         // STRRET_OFFSET: an 8-bit text at this offset in the item
    char cStr[MAX_PATH];  // STRRET_CSTR
  };
};

struct IEnumIDList : IUnknown {
  // Up to `count` item lists of the task allocator (the caller frees each);
  // S_FALSE when fewer were left. `fetched` may be null only for count 1.
  virtual HRESULT Next(ULONG count, LPITEMIDLIST* items, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumIDList** copy) = 0;

 protected:
  ~IEnumIDList() = default;
};

struct IBindCtx;

struct IShellFolder : IUnknown {
  virtual HRESULT ParseDisplayName(HWND window, IBindCtx* context, LPWSTR name, ULONG* eaten, LPITEMIDLIST* list,
                                   ULONG* attributes) = 0;
  virtual HRESULT EnumObjects(HWND window, DWORD flags, IEnumIDList** items) = 0;
  virtual HRESULT BindToObject(LPCITEMIDLIST list, IBindCtx* context, REFIID iid, void** object) = 0;
  virtual HRESULT BindToStorage(LPCITEMIDLIST list, IBindCtx* context, REFIID iid, void** object) = 0;
  virtual HRESULT CompareIDs(LPARAM how, LPCITEMIDLIST first, LPCITEMIDLIST second) = 0;
  virtual HRESULT CreateViewObject(HWND owner, REFIID iid, void** object) = 0;
  virtual HRESULT GetAttributesOf(UINT count, LPCITEMIDLIST* items, ULONG* attributes) = 0;
  virtual HRESULT GetUIObjectOf(HWND owner, UINT count, LPCITEMIDLIST* items, REFIID iid, UINT* reserved,
                                void** object) = 0;
  // The item's name: E_INVALIDARG for an item that is not one of the
  // folder's (checked as a whole before it is read).
  virtual HRESULT GetDisplayNameOf(LPCITEMIDLIST item, DWORD flags, STRRET* name) = 0;
  virtual HRESULT SetNameOf(HWND owner, LPCITEMIDLIST item, LPCWSTR name, DWORD flags, LPITEMIDLIST* newItem) = 0;

 protected:
  ~IShellFolder() = default;
};

HRESULT SHGetDesktopFolder(IShellFolder** folder);

// A new item list of the task allocator for the folder (CSIDL_PRINTERS or a
// file-system folder above); E_INVALIDARG for a CSIDL this machine does
// not know, E_FAIL when the folder has no path.
HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, LPITEMIDLIST* list);
// The path (MAX_PATH characters) of a file-system special folder; S_OK, or
// E_INVALIDARG for an unknown or non-file-system CSIDL, or the Win32 error
// of a creation asked for with CSIDL_FLAG_CREATE (path empty).
HRESULT SHGetFolderPathA(HWND owner, int csidl, HANDLE token, DWORD flags, LPSTR path);
HRESULT SHGetFolderPathW(HWND owner, int csidl, HANDLE token, DWORD flags, LPWSTR path);
BOOL SHGetSpecialFolderPathA(HWND owner, LPSTR path, int csidl, BOOL create);
BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int csidl, BOOL create);
inline HRESULT SHGetFolderPath(HWND o, int c, HANDLE t, DWORD f, LPSTR p) { return SHGetFolderPathA(o, c, t, f, p); }
inline HRESULT SHGetFolderPath(HWND o, int c, HANDLE t, DWORD f, LPWSTR p) { return SHGetFolderPathW(o, c, t, f, p); }
inline BOOL SHGetSpecialFolderPath(HWND o, LPSTR p, int c, BOOL f) { return SHGetSpecialFolderPathA(o, p, c, f); }
inline BOOL SHGetSpecialFolderPath(HWND o, LPWSTR p, int c, BOOL f) { return SHGetSpecialFolderPathW(o, p, c, f); }

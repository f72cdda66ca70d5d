// Shell links: the shell link object (CLSID_ShellLink) with IShellLinkA,
// IShellLinkW and IPersistFile, and the link files it saves and loads.
//
// A link names its target by a path or by an item list (SetIDList; a
// printer of the Printers folder has no path), and keeps arguments, a
// working folder, a description, an icon file with its index, a show
// command and a hot key. Texts are kept as UTF-16; the A interface converts
// through the machine's ANSI code page.
//
// The link file is of this machine's own format, little-endian:
//   "VQXLINK1" (8 bytes), flags DWORD (bit 0: an item list follows the
//   texts), show command DWORD, icon index LONG, hot key WORD; then five
//   texts, each a WORD count of UTF-16 units and the units (no terminator):
//   target path, arguments, working folder, description, icon file; then,
//   with bit 0, a WORD size and the item list's bytes (its terminator
//   included).
// Load checks the file as a whole before anything of it is taken: a file
// larger than kMaxLinkFileSize, a wrong signature, unknown flags, a text
// longer than its limit (MAX_PATH - 1 units, the description
// kMaxLinkDescription - 1), an item list whose items do not add up to its
// size exactly or that lacks its terminator, or bytes left over make Load
// fail with E_FAIL and leave the object as it was.
// Save writes a temporary file beside the link and renames it over the
// link, so that a reader finds the old link or the new, never a part.
#pragma once

#include "platform/base/types.h"
#include "platform/kernel/files.h"
#include "platform/shell/com.h"
#include "platform/shell/item_list.h"

constexpr DWORD kMaxLinkFileSize = 16384;
constexpr int kMaxLinkDescription = 1024;  // INFOTIPSIZE

// IShellLink::GetPath flags.
#define SLGP_SHORTPATH 0x1
#define SLGP_UNCPRIORITY 0x2
#define SLGP_RAWPATH 0x4
// IShellLink::Resolve flags.
#define SLR_NO_UI 0x1
#define SLR_UPDATE 0x4

#define STGM_READ 0x00000000
#define STGM_WRITE 0x00000001
#define STGM_READWRITE 0x00000002

struct IPersist : IUnknown {
  virtual HRESULT GetClassID(CLSID* clsid) = 0;

 protected:
  ~IPersist() = default;
};

struct IPersistFile : IPersist {
  // S_OK when changed since the last Save or Load, else S_FALSE.
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT Load(LPCOLESTR file, DWORD mode) = 0;
  // A null file saves to the current file; `remember` makes `file` the
  // current one.
  virtual HRESULT Save(LPCOLESTR file, BOOL remember) = 0;
  virtual HRESULT SaveCompleted(LPCOLESTR file) = 0;
  // The current file, a copy of the task allocator (the caller frees it).
  virtual HRESULT GetCurFile(LPOLESTR* file) = 0;

 protected:
  ~IPersistFile() = default;
};

// Getters fill `size` units (terminator included; the text is cut to fit)
// and succeed with an empty text when the field is unset. GetPath gives
// S_FALSE with an empty path when the target has no file-system path (an
// item list of another kind); `data`, when given, is zeroed and receives
// the file name. GetIDList gives a new list (the caller frees it with
// CoTaskMemFree): the one set, else one made from the path; S_FALSE and
// null without a target. Setters replace the field (SetPath also drops an
// item list, SetIDList sets the path to the list's file-system path or
// none); a text too long for the file format gives E_INVALIDARG.
#define VQX_SHELL_LINK_INTERFACE(S, STR, CSTR, FIND)                          \
  struct IShellLink##S : IUnknown {                                           \
    virtual HRESULT GetPath(STR file, int size, FIND* data, DWORD flags) = 0; \
    virtual HRESULT GetIDList(LPITEMIDLIST* list) = 0;                        \
    virtual HRESULT SetIDList(LPCITEMIDLIST list) = 0;                        \
    virtual HRESULT GetDescription(STR text, int size) = 0;                   \
    virtual HRESULT SetDescription(CSTR text) = 0;                            \
    virtual HRESULT GetWorkingDirectory(STR folder, int size) = 0;            \
    virtual HRESULT SetWorkingDirectory(CSTR folder) = 0;                     \
    virtual HRESULT GetArguments(STR arguments, int size) = 0;                \
    virtual HRESULT SetArguments(CSTR arguments) = 0;                         \
    virtual HRESULT GetHotkey(WORD* hotkey) = 0;                              \
    virtual HRESULT SetHotkey(WORD hotkey) = 0;                               \
    virtual HRESULT GetShowCmd(int* show) = 0;                                \
    virtual HRESULT SetShowCmd(int show) = 0;                                 \
    virtual HRESULT GetIconLocation(STR file, int size, int* index) = 0;      \
    virtual HRESULT SetIconLocation(CSTR file, int index) = 0;                \
    virtual HRESULT SetRelativePath(CSTR path, DWORD reserved) = 0;           \
    virtual HRESULT Resolve(HWND window, DWORD flags) = 0;                    \
    virtual HRESULT SetPath(CSTR file) = 0;                                   \
                                                                              \
   protected:                                                                 \
    ~IShellLink##S() = default;                                               \
  };
VQX_SHELL_LINK_INTERFACE(A, LPSTR, LPCSTR, WIN32_FIND_DATAA)
VQX_SHELL_LINK_INTERFACE(W, LPWSTR, LPCWSTR, WIN32_FIND_DATAW)
#undef VQX_SHELL_LINK_INTERFACE

#ifdef UNICODE
typedef IShellLinkW IShellLink;
#define IID_IShellLink IID_IShellLinkW
#else
typedef IShellLinkA IShellLink;
#define IID_IShellLink IID_IShellLinkA
#endif

namespace platform {
// A new shell link object with one reference (as IUnknown), or null when
// out of memory; CoCreateInstance hands these out.
[[nodiscard]] IUnknown* NewShellLink();
}  // namespace platform

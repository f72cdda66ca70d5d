/*
 * Finds the user's and the common special folders, and serves the small shell namespace that leads
 * to the printers. The path functions all go through SpecialFolderPath, which looks the folder up
 * in kFolders, builds its path, creates it on request and records it in the registry. For
 * printers, a caller binds the list from SHGetSpecialFolderLocation to the object from
 * SHGetDesktopFolder, enumerates the folder it gets, and asks that folder for each item's name.
 * The lists passed between these steps are blocks of the task allocator, told apart by their kind
 * byte.
 */
#include "platform/shell/shell_folders.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/machine.h"
#include "platform/kernel/environment.h"
#include "platform/kernel/files.h"
#include "platform/registry/registry.h"
#include "platform/spooler/winspool.h"

namespace {

// The first byte of an item's data says what it names (1 and 2 are the
// file-system and other items of item_list.cpp).
constexpr BYTE kSpecialFolderItem = 3;
// The kinds must differ from those of item_list.cpp, since SHGetPathFromIDListW is also given
// these lists and must find no path in them.
constexpr BYTE kPrinterItem = 4;
// A printer's name in an item: at most this many UTF-16 units.
constexpr size_t kMaxPrinterName = 259;
// The spooler's list is read in one buffer of at most this size.
constexpr DWORD kMaxPrinterList = 1u << 20;

// The same key path is used under HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE; RecordFolder picks the
// root.
constexpr const char16_t* kShellFoldersKey = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

struct SpecialFolder {
  int csidl;
  const char16_t* valueName;  // in the Shell Folders key
  bool common;                // of all users (HKEY_LOCAL_MACHINE)
  const char16_t* below;      // below the user's (or all users') folder
};

// The Printers folder has no path and so no row here; SHGetSpecialFolderLocation handles it before
// the table is searched, and the path functions answer E_INVALIDARG for it.
const SpecialFolder kFolders[] = {
    {CSIDL_PROGRAMS, u"Programs", false, u"Start Menu\\Programs"},
    {CSIDL_PERSONAL, u"Personal", false, u"My Documents"},
    {CSIDL_STARTUP, u"Startup", false, u"Start Menu\\Programs\\Startup"},
    {CSIDL_SENDTO, u"SendTo", false, u"SendTo"},
    {CSIDL_STARTMENU, u"Start Menu", false, u"Start Menu"},
    {CSIDL_DESKTOPDIRECTORY, u"Desktop", false, u"Desktop"},
    {CSIDL_APPDATA, u"AppData", false, u"Application Data"},
    {CSIDL_COMMON_STARTMENU, u"Common Start Menu", true, u"Start Menu"},
    {CSIDL_COMMON_PROGRAMS, u"Common Programs", true, u"Start Menu\\Programs"},
    {CSIDL_COMMON_STARTUP, u"Common Startup", true, u"Start Menu\\Programs\\Startup"},
    {CSIDL_COMMON_DESKTOPDIRECTORY, u"Common Desktop", true, u"Desktop"},
};

const SpecialFolder* FindFolder(int csidl) {
  for (const SpecialFolder& folder : kFolders) {
    if (folder.csidl == csidl) return &folder;
  }
  return nullptr;
}

std::u16string Variable(const char16_t* name) {
  WCHAR value[MAX_PATH];
  // On success the length leaves out the terminator; when the buffer is too small it is the size
  // needed. A length of MAX_PATH or more therefore means that nothing usable was copied, and the
  // variable counts as unset.
  const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::u16string(value, length) : std::u16string();
}

// Where the folder lies for the profile's user: NT keeps the user's folders
// in the profile folder and the common ones in "All Users" beside it;
// Windows 9x keeps both in the Windows folder, "My Documents" on the drive.
std::u16string FolderPath(const SpecialFolder& folder) {
  const std::u16string windows = platform::Utf16FromUtf8(platform::Machine().windowsDirectory);
  std::u16string base = windows;
  // On NT, with USERPROFILE "C:\Profiles\User", the desktop is "C:\Profiles\User\Desktop" and the
  // common one "C:\Profiles\All Users\Desktop". On 9x, `common` plays no part: with "C:\WINDOWS"
  // both start menus are "C:\WINDOWS\Start Menu".
  if (platform::Machine().IsNt()) {
    base = Variable(u"USERPROFILE");
    if (base.empty()) return {};
    if (folder.common) base = base.substr(0, base.find_last_of(u'\\')) + u"\\All Users";
  } else if (folder.csidl == CSIDL_PERSONAL) {
    // Keeps the drive alone, "C:" of "C:\WINDOWS", which gives "C:\My Documents".
    base = windows.substr(0, 2);
  }
  return base + u"\\" + folder.below;
}

// The shell keeps the folders it handed out in the Shell Folders key; the
// value is written only when it changed.
void RecordFolder(const SpecialFolder& folder, const std::u16string& path) {
  HKEY key = nullptr;
  // Recording is best effort: when the key cannot be opened or written, the caller still gets its
  // path.
  if (RegCreateKeyExW(folder.common ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, kShellFoldersKey, 0, nullptr, 0,
                      KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  WCHAR stored[MAX_PATH] = {};
  // The buffer is zeroed and its last character is withheld from the query, so the text ends even
  // if the stored value has no terminator.
  DWORD type = 0, size = sizeof stored - sizeof(WCHAR);
  if (RegQueryValueExW(key, folder.valueName, nullptr, &type, reinterpret_cast<BYTE*>(stored), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ || path != stored) {
    (void)RegSetValueExW(key, folder.valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                         static_cast<DWORD>((path.size() + 1) * sizeof(WCHAR)));
  }
  RegCloseKey(key);
}

DWORD CreateFolderTree(const std::u16string& path) {
  // The search starts at 3, past "C:\", and creates each parent in turn: for "C:\WINDOWS\SendTo"
  // it creates "C:\WINDOWS". Failures here are ignored because a parent usually exists already; a
  // parent that is really missing makes the last call fail.
  for (size_t at = path.find(u'\\', 3); at != std::u16string::npos; at = path.find(u'\\', at + 1)) {
    (void)CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
  }
  if (CreateDirectoryW(path.c_str(), nullptr)) return ERROR_SUCCESS;
  const DWORD error = GetLastError();
  return error == ERROR_ALREADY_EXISTS ? ERROR_SUCCESS : error;
}

// Shared by all the path functions. `*path` is set only on success and is then shorter than
// MAX_PATH, which the callers rely on when they copy it into a fixed buffer.
HRESULT SpecialFolderPath(int csidl, std::u16string* path) {
  path->clear();
  // The create flag travels in the same number as the folder, so it is taken off before the
  // lookup.
  const SpecialFolder* folder = FindFolder(csidl & ~CSIDL_FLAG_CREATE);
  if (!folder) return E_INVALIDARG;
  std::u16string found = FolderPath(*folder);
  if (found.empty() || found.size() >= MAX_PATH) return E_FAIL;
  if (csidl & CSIDL_FLAG_CREATE) {
    const DWORD error = CreateFolderTree(found);
    if (error != ERROR_SUCCESS) return HRESULT_FROM_WIN32(error);
  }
  // Comes after the creation, so a folder that could not be made is not recorded.
  RecordFolder(*folder, found);
  *path = std::move(found);
  return S_OK;
}

// Reads the low byte first, as NewList writes it, and byte by byte, since an item may start at an
// odd address.
USHORT ReadSize(const BYTE* bytes) { return static_cast<USHORT>(bytes[0] | bytes[1] << 8); }

// An item list of one item and the terminator, of the task allocator.
LPITEMIDLIST NewList(BYTE kind, const void* data, size_t size) {
  // The item's size counts its 3 header bytes but not the 2 zero bytes after it, and must fit in
  // 16 bits. The longest printer name gives 3 + 260 * 2 = 523, stored as 0x0B, 0x02.
  const size_t item = 3 + size;
  BYTE* bytes = static_cast<BYTE*>(CoTaskMemAlloc(item + 2));
  if (!bytes) return nullptr;
  bytes[0] = static_cast<BYTE>(item & 0xFF);
  bytes[1] = static_cast<BYTE>(item >> 8);
  bytes[2] = kind;
  if (size) std::memcpy(bytes + 3, data, size);
  bytes[item] = bytes[item + 1] = 0;
  return reinterpret_cast<LPITEMIDLIST>(bytes);
}

LPITEMIDLIST NewPrintersFolderList() {
  const BYTE csidl[2] = {CSIDL_PRINTERS, 0};
  return NewList(kSpecialFolderItem, csidl, sizeof csidl);
}

bool IsPrintersFolderList(LPCITEMIDLIST list) {
  if (!list) return false;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(list);
  // The size is compared first, so the bytes after it are read only from an item long enough to
  // hold them. The zero size at offset 5 rules out a longer list, such as a printer below the
  // folder.
  return ReadSize(bytes) == 5 && bytes[2] == kSpecialFolderItem && bytes[3] == CSIDL_PRINTERS && bytes[4] == 0 &&
         ReadSize(bytes + 5) == 0;
}

// The name in a printer's relative list, checked as a whole: one printer
// item with a terminated name inside it, then the terminator.
bool PrinterNameOf(LPCITEMIDLIST item, std::u16string* name) {
  if (!item) return false;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(item);
  const USHORT size = ReadSize(bytes);
  // The smallest size allowed is the header and one UTF-16 unit, and the data must be whole units.
  // "Lab" has 4 units with its terminator, so its size is 3 + 8 = 11 and the closing zero stands
  // at offset 11.
  if (size < 5 || (size - 3) % 2 != 0 || bytes[2] != kPrinterItem || ReadSize(bytes + size) != 0) return false;
  const size_t units = (size - 3) / 2;
  std::u16string text(units, u'\0');
  std::memcpy(text.data(), bytes + 3, units * 2);
  if (text.back() != 0) return false;
  text.pop_back();
  // With the terminator taken off, an empty name or one with a NUL inside is refused; the text
  // would otherwise end early when read as a C string.
  if (text.empty() || text.find(u'\0') != std::u16string::npos) return false;
  *name = std::move(text);
  return true;
}

// The text is a new task-allocator block that the caller frees with CoTaskMemFree. It is null when
// memory runs out.
HRESULT WideName(const std::u16string& text, STRRET* name) {
  if (!name) return E_POINTER;
  name->uType = STRRET_WSTR;
  name->pOleStr = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
  if (!name->pOleStr) return E_OUTOFMEMORY;
  std::memcpy(name->pOleStr, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  return S_OK;
}

std::vector<std::u16string> PrinterNames() {
  const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  // The first call, with no buffer, only asks for the size; the second fills the buffer. If the
  // second fails, for instance because the list has grown in between, the result is an empty list.
  DWORD needed = 0, returned = 0;
  (void)EnumPrintersW(flags, nullptr, 4, nullptr, 0, &needed, &returned);
  if (needed == 0 || needed > kMaxPrinterList) return {};
  std::vector<BYTE> buffer(needed);
  if (!EnumPrintersW(flags, nullptr, 4, buffer.data(), needed, &needed, &returned)) return {};
  std::vector<std::u16string> names;
  const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
  for (DWORD i = 0; i < returned; ++i) {
    if (info[i].pPrinterName) {
      // The names point into `buffer`, which goes away on return, so each one is copied. Names
      // that are too long are left out and not cut, since a cut name would no longer be that
      // printer's.
      std::u16string name = info[i].pPrinterName;
      if (!name.empty() && name.size() <= kMaxPrinterName) names.push_back(std::move(name));
    }
  }
  return names;
}

// The items of the Printers folder, as the spooler listed them when the
// enumeration began.
class PrinterEnum final : public IEnumIDList, public platform::ComObjectBase {
 public:
  explicit PrinterEnum(std::vector<std::u16string> names) : names_(std::move(names)) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // The pointer handed out must be that of the IEnumIDList part, as the object has a second
    // base; hence the cast before it becomes a void pointer.
    if (!(iid == IID_IUnknown) && !(iid == IID_IEnumIDList)) return E_NOINTERFACE;
    *object = static_cast<IEnumIDList*>(this);
    AddRefOnce();
    return S_OK;
  }
  ULONG AddRef() override { return AddRefOnce(); }
  ULONG Release() override { return ReleaseOnce(); }
  HRESULT Next(ULONG count, LPITEMIDLIST* items, ULONG* fetched) override {
    // `fetched` may be null only when one item is asked for, because the result code alone then
    // tells whether it was given.
    if (!items || (!fetched && count != 1)) return E_POINTER;
    ULONG given = 0;
    for (; given < count && next_ < names_.size(); ++given, ++next_) {
      const std::u16string& name = names_[next_];
      items[given] = NewList(kPrinterItem, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
      // On failure the items already made in this call are freed, so the caller owns none of them.
      if (!items[given]) {
        while (given > 0) CoTaskMemFree(items[--given]);
        if (fetched) *fetched = 0;
        return E_OUTOFMEMORY;
      }
    }
    if (fetched) *fetched = given;
    // S_FALSE means that fewer items came than were asked for: with three names and a count of 2,
    // the calls give 2 with S_OK, 1 with S_FALSE, then 0 with S_FALSE.
    return given == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    const size_t left = names_.size() - next_;
    // The step is limited to what is left, so next_ never passes the end and the subtraction above
    // cannot wrap. With five names and next_ at 3, Skip(4) moves to 5 and returns S_FALSE.
    next_ += std::min<size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    next_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumIDList** copy) override {
    if (!copy) return E_POINTER;
    // The copy has its own names, position and reference count, and goes on from the place this
    // one has reached.
    auto* clone = new (std::nothrow) PrinterEnum(names_);
    if (!clone) return E_OUTOFMEMORY;
    clone->next_ = next_;
    *copy = clone;
    return S_OK;
  }

 private:
  std::vector<std::u16string> names_;
  size_t next_ = 0;
};

// What both folders answer alike.
class FolderBase : public IShellFolder, public platform::ComObjectBase {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(iid == IID_IUnknown) && !(iid == IID_IShellFolder)) return E_NOINTERFACE;
    *object = static_cast<IShellFolder*>(this);
    AddRefOnce();
    return S_OK;
  }
  ULONG AddRef() override { return AddRefOnce(); }
  ULONG Release() override { return ReleaseOnce(); }
  // These calls are refused without touching the out parameters. Enumeration, binding and display
  // names differ between the two folders and are left to the derived classes.
  HRESULT ParseDisplayName(HWND, IBindCtx*, LPWSTR, ULONG*, LPITEMIDLIST*, ULONG*) override { return E_NOTIMPL; }
  HRESULT BindToStorage(LPCITEMIDLIST, IBindCtx*, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT CompareIDs(LPARAM, LPCITEMIDLIST, LPCITEMIDLIST) override { return E_NOTIMPL; }
  HRESULT CreateViewObject(HWND, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT GetAttributesOf(UINT, LPCITEMIDLIST*, ULONG*) override { return E_NOTIMPL; }
  HRESULT GetUIObjectOf(HWND, UINT, LPCITEMIDLIST*, REFIID, UINT*, void**) override { return E_NOTIMPL; }
  HRESULT SetNameOf(HWND, LPCITEMIDLIST, LPCWSTR, DWORD, LPITEMIDLIST*) override { return E_NOTIMPL; }
};

class PrintersFolder final : public FolderBase {
 public:
  // Printers count as non-folders: without SHCONTF_NONFOLDERS the caller gets an empty
  // enumeration, not an error. The spooler is asked here, once, and not in Next.
  HRESULT EnumObjects(HWND, DWORD flags, IEnumIDList** items) override {
    if (!items) return E_POINTER;
    *items =
        new (std::nothrow) PrinterEnum(flags & SHCONTF_NONFOLDERS ? PrinterNames() : std::vector<std::u16string>());
    return *items ? S_OK : E_OUTOFMEMORY;
  }
  // Nothing lies below a printer, so there is no folder to bind to; `*object` is still cleared for
  // callers that test it.
  HRESULT BindToObject(LPCITEMIDLIST, IBindCtx*, REFIID, void** object) override {
    if (object) *object = nullptr;
    return E_NOTIMPL;
  }
  // Takes an item as PrinterEnum gives it, relative to this folder. The flags are ignored: every
  // form of the name is the printer's name.
  HRESULT GetDisplayNameOf(LPCITEMIDLIST item, DWORD, STRRET* name) override {
    std::u16string printer;
    if (!PrinterNameOf(item, &printer)) return E_INVALIDARG;
    return WideName(printer, name);
  }
};

class DesktopFolder final : public FolderBase {
 public:
  // The enumeration is always empty; the Printers folder is reached only through its list from
  // SHGetSpecialFolderLocation.
  HRESULT EnumObjects(HWND, DWORD, IEnumIDList** items) override {
    if (!items) return E_POINTER;
    *items = new (std::nothrow) PrinterEnum({});
    return *items ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT BindToObject(LPCITEMIDLIST list, IBindCtx*, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!IsPrintersFolderList(list)) return E_INVALIDARG;
    auto* folder = new (std::nothrow) PrintersFolder;
    if (!folder) return E_OUTOFMEMORY;
    // QueryInterface adds the caller's reference and Release drops the one from creation, so a
    // refused interface also deletes the folder.
    const HRESULT result = folder->QueryInterface(iid, object);
    folder->Release();
    return result;
  }
  HRESULT GetDisplayNameOf(LPCITEMIDLIST item, DWORD, STRRET* name) override {
    // The Printers list is tested first because it has no file-system path. Any other list without
    // a path, a printer item among them, gives E_INVALIDARG.
    if (IsPrintersFolderList(item)) return WideName(u"Printers", name);
    WCHAR path[MAX_PATH];
    if (!SHGetPathFromIDListW(item, path)) return E_INVALIDARG;
    return WideName(path, name);
  }
};

}  // namespace

// Each call makes a new object whose first reference belongs to the caller, who ends it with
// Release.
HRESULT SHGetDesktopFolder(IShellFolder** folder) {
  if (!folder) return E_INVALIDARG;
  *folder = new (std::nothrow) DesktopFolder;
  return *folder ? S_OK : E_OUTOFMEMORY;
}

HRESULT SHGetSpecialFolderLocation(HWND, int csidl, LPITEMIDLIST* list) {
  if (!list) return E_INVALIDARG;
  *list = nullptr;
  // Compared with the flag still in place: CSIDL_PRINTERS together with CSIDL_FLAG_CREATE goes on
  // to the table and fails with E_INVALIDARG.
  if (csidl == CSIDL_PRINTERS) {
    *list = NewPrintersFolderList();
    return *list ? S_OK : E_OUTOFMEMORY;
  }
  std::u16string path;
  const HRESULT result = SpecialFolderPath(csidl, &path);
  if (FAILED(result)) return result;
  *list = platform::MakeItemList(platform::Utf8FromUtf16(path));
  // The path is already known to be short enough, so a null list means that memory ran out.
  return *list ? S_OK : E_OUTOFMEMORY;
}

// `path` must have room for MAX_PATH characters and is left empty on failure. The window, the
// token and the flags are ignored: the folders are those of the profile's user.
HRESULT SHGetFolderPathW(HWND, int csidl, HANDLE, DWORD, LPWSTR path) {
  if (!path) return E_INVALIDARG;
  path[0] = 0;
  std::u16string found;
  const HRESULT result = SpecialFolderPath(csidl, &found);
  if (SUCCEEDED(result)) std::memcpy(path, found.c_str(), (found.size() + 1) * sizeof(WCHAR));
  return result;
}

HRESULT SHGetFolderPathA(HWND owner, int csidl, HANDLE token, DWORD flags, LPSTR path) {
  if (!path) return E_INVALIDARG;
  path[0] = 0;
  WCHAR wide[MAX_PATH];
  HRESULT result = SHGetFolderPathW(owner, csidl, token, flags, wide);
  if (FAILED(result)) return result;
  const std::string ansi = platform::AnsiFromUtf16(wide);
  // In a multibyte code page the text can take more bytes than it had UTF-16 units, so the length
  // is checked again. The folder has been recorded, and created if asked, by then.
  if (ansi.size() >= MAX_PATH) return E_FAIL;
  std::memcpy(path, ansi.c_str(), ansi.size() + 1);
  return S_OK;
}

// Any nonzero `create` becomes CSIDL_FLAG_CREATE, and the cause of a failure is reduced to FALSE.
BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int csidl, BOOL create) {
  return SUCCEEDED(SHGetFolderPathW(owner, csidl | (create ? CSIDL_FLAG_CREATE : 0), nullptr, 0, path));
}

BOOL SHGetSpecialFolderPathA(HWND owner, LPSTR path, int csidl, BOOL create) {
  return SUCCEEDED(SHGetFolderPathA(owner, csidl | (create ? CSIDL_FLAG_CREATE : 0), nullptr, 0, path));
}

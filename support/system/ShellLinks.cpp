/*
 * Creates shell link files and reads them back, with special handling for links to printers. A
 * plain link is filled in field by field and saved through the link object's IPersistFile. The
 * printer functions share one set of shell objects, which must be ready before use and bound to
 * the Printers folder before names are read. A printer is identified by an item list: the folder's
 * own list followed by the printer's item. Creating a link joins the two parts; reading one checks
 * for the folder's part and takes the name from the rest.
 */
#include "support/system/ShellLinks.h"

#include <cstring>

#include "platform/base/codepage.h"
#include "platform/shell/shell_link.h"
#include "support/base/text/BoundedText.h"

namespace {

// The shell objects a printer link needs, released in reverse order.
class PrinterLinkObjects {
 public:
  // The calls run in order and stop at the first failure; what was not obtained stays null, which
  // the destructor tests. link_ must exist before it can be asked for its IPersistFile.
  PrinterLinkObjects() {
    if (FAILED(SHGetMalloc(&malloc_)) || FAILED(SHGetDesktopFolder(&desktop_)) ||
        FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLink,
                                reinterpret_cast<void**>(&link_))) ||
        FAILED(link_->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file_))) ||
        FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_PRINTERS, &printers_))) {
      return;
    }
    ready_ = true;
  }
  ~PrinterLinkObjects() {
    if (folder_) folder_->Release();
    // printers_ is obtained after malloc_, so a set printers_ implies a usable malloc_.
    if (printers_) malloc_->Free(printers_);
    if (file_) file_->Release();
    if (link_) link_->Release();
    if (desktop_) desktop_->Release();
  }
  // A copy would release the same pointers a second time.
  PrinterLinkObjects(const PrinterLinkObjects&) = delete;
  PrinterLinkObjects& operator=(const PrinterLinkObjects&) = delete;

  bool Ready() const { return ready_; }
  // Needs Ready(), since it uses desktop_ and printers_. Call it once per object: a second call
  // would overwrite folder_ without releasing it.
  bool BindPrinters() {
    return SUCCEEDED(desktop_->BindToObject(printers_, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder_)));
  }

  IMalloc* malloc_ = nullptr;
  IShellFolder* desktop_ = nullptr;
  IShellLink* link_ = nullptr;
  IPersistFile* file_ = nullptr;
  LPITEMIDLIST printers_ = nullptr;
  IShellFolder* folder_ = nullptr;

 private:
  bool ready_ = false;
};

#ifdef UNICODE
LPCWSTR WidePath(LPCTSTR path, WCHAR*) { return path; }
#else
// `buffer` must hold MAX_PATH characters and outlive the use of the result, which points into it.
LPCWSTR WidePath(LPCSTR path, WCHAR* buffer) {
  ConvertAnsiToWide(buffer, MAX_PATH, path, CP_ACP);
  return buffer;
}
#endif

// The display name of an item of `folder` into `out`.
void DisplayNameOf(IMalloc* malloc, IShellFolder* folder, LPCITEMIDLIST item, LPTSTR out, int size) {
  // Leaves an empty text when the folder gives no name, so that callers can compare or return
  // `out` without a further check.
  out[0] = 0;
  STRRET name{};
  if (SUCCEEDED(folder->GetDisplayNameOf(item, SHGDN_INCLUDE_NONFILESYS, &name))) {
    StrRetToText(malloc, item, &name, out, size);
  }
}

}  // namespace

int CreateShellLink(LPCTSTR target, LPCTSTR linkFile, LPCTSTR description, LPCTSTR workingFolder, int showCommand,
                    LPCTSTR arguments, LPCTSTR iconFile, int iconIndex) {
  IShellLink* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLink,
                              reinterpret_cast<void**>(&link)))) {
    return 0;
  }
  IPersistFile* file = nullptr;
  if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    link->Release();
    return 0;
  }
  // A field the object refuses (too long for its file) fails the link.
  bool ok = SUCCEEDED(link->SetPath(target));
  if (ok && description) ok = SUCCEEDED(link->SetDescription(description));
  if (ok && workingFolder) ok = SUCCEEDED(link->SetWorkingDirectory(workingFolder));
  if (ok && arguments) ok = SUCCEEDED(link->SetArguments(arguments));
  if (ok) ok = SUCCEEDED(link->SetShowCmd(showCommand));
  if (ok && iconFile) ok = SUCCEEDED(link->SetIconLocation(iconFile, iconIndex));
  WCHAR wide[MAX_PATH];
  if (ok) ok = SUCCEEDED(file->Save(WidePath(linkFile, wide), TRUE));
  // Windows 9x shows a new link's own icon only once the shell's system
  // image lists are refreshed from the icon file. This platform's shell
  // keeps no image lists and draws no link icons: nothing to refresh.
  file->Release();
  link->Release();
  return ok ? 1 : 0;
}

// Looks through the Printers folder for the name, then points the link object at the item found.
// No file is saved unless a name matches.
int CreatePrinterShortcut(LPCTSTR printer, LPCTSTR linkFile) {
  PrinterLinkObjects shell;
  if (!shell.Ready() || !shell.BindPrinters()) return 0;
  IEnumIDList* items = nullptr;
  if (FAILED(shell.folder_->EnumObjects(nullptr, SHCONTF_NONFOLDERS, &items))) return 0;
  int saved = 0;
  LPITEMIDLIST item = nullptr;
  // Next gives S_FALSE at the end of the list, which SUCCEEDED would accept; hence the comparison
  // with S_OK.
  while (items->Next(1, &item, nullptr) == S_OK) {
    TCHAR name[MAX_PATH];
    DisplayNameOf(shell.malloc_, shell.folder_, item, name, MAX_PATH);
    const bool found = lstrcmp(name, printer) == 0;
    if (found) {
      // The enumerated item is relative to the Printers folder, while a link needs a list that
      // starts at the desktop, so the folder's own list goes in front.
      LPITEMIDLIST absolute = ConcatIdLists(shell.malloc_, shell.printers_, item);
      WCHAR wide[MAX_PATH];
      saved = absolute && SUCCEEDED(shell.link_->SetIDList(absolute)) &&
                      SUCCEEDED(shell.file_->Save(WidePath(linkFile, wide), TRUE))
                  ? 1
                  : 0;
      if (absolute) shell.malloc_->Free(absolute);
    }
    // Freed for a match too, hence before the break.
    shell.malloc_->Free(item);
    if (found) break;
  }
  items->Release();
  return saved;
}

int GetPrinterOfLink(LPCTSTR linkFile, LPTSTR printer, int size) {
  if (printer && size > 0) printer[0] = 0;
  PrinterLinkObjects shell;
  if (!shell.Ready()) return 0;
  WCHAR wide[MAX_PATH];
  if (FAILED(shell.file_->Load(WidePath(linkFile, wide), STGM_READ))) return 0;
  LPITEMIDLIST list = nullptr;
  // A link without an item list gives S_FALSE, which counts as failure here.
  if (shell.link_->GetIDList(&list) != S_OK) return 0;
  int result = 0;
  // The result depends on the prefix alone: when the name cannot be read, the function still
  // returns 1 and `printer` stays empty.
  if (IsIdListPrefix(list, shell.printers_)) {
    result = 1;
    if (printer && size > 0) {
      if (shell.BindPrinters()) {
        // Skips the folder's items: if they take 20 bytes, the printer's item starts at byte 20.
        // The pointer lies inside `list`, which must not be freed before the name is read.
        const LPCITEMIDLIST relative =
            reinterpret_cast<LPCITEMIDLIST>(reinterpret_cast<const BYTE*>(list) + GetIdListSize(shell.printers_));
        DisplayNameOf(shell.malloc_, shell.folder_, relative, printer, size);
      }
    }
  }
  shell.malloc_->Free(list);
  return result;
}

void StrRetToText(IMalloc* malloc, LPCITEMIDLIST item, STRRET* name, LPTSTR out, int size) {
  if (size <= 0) size = kDefaultStrRetSize;
  out[0] = 0;
  switch (name->uType) {
    case STRRET_WSTR:
      if (!name->pOleStr) break;
#ifdef UNICODE
      CopyStringBounded(out, size, name->pOleStr);
#else
      ConvertWideToAnsi(out, size, name->pOleStr, CP_ACP);
#endif
      // The text belongs to the receiver of the STRRET. Clearing the pointer keeps a second call
      // with the same record from freeing it again.
      malloc->Free(name->pOleStr);
      name->pOleStr = nullptr;
      break;
    case STRRET_OFFSET: {
      // The text lies inside the item: it may not run past the item's end.
      const BYTE* bytes = reinterpret_cast<const BYTE*>(item);
      // The item's leading size, low byte first: bytes 20 and 0 give 20. A null item has size 0,
      // so the next test refuses any offset.
      const UINT itemSize = item ? static_cast<UINT>(bytes[0] | bytes[1] << 8) : 0;
      if (name->uOffset >= itemSize) break;
      const char* text = reinterpret_cast<const char*>(bytes + name->uOffset);
      // With an item of 20 bytes and an offset of 14, at most 6 bytes are searched; a length of 6
      // means no terminator inside the item, and the text stays empty.
      const size_t length = strnlen(text, itemSize - name->uOffset);
      if (length == itemSize - name->uOffset) break;
      CopyAnsiToText(out, size, text);
      break;
    }
    case STRRET_CSTR: {
      char text[MAX_PATH];
      std::memcpy(text, name->cStr, sizeof text);
      text[MAX_PATH - 1] = 0;
      CopyAnsiToText(out, size, text);
      break;
    }
    default:
      break;
  }
}

UINT GetIdListSize(LPCITEMIDLIST list) {
  if (!list) return 0;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(list);
  UINT size = 0;
  // Each item's size field leads to the next item: items of 10 and 6 bytes move `size` from 0 to
  // 10 to 16, where the 0 terminator ends the walk with 16.
  for (USHORT cb; (cb = static_cast<USHORT>(bytes[size] | bytes[size + 1] << 8)) != 0;) size += cb;
  return size;
}

LPITEMIDLIST ConcatIdLists(IMalloc* malloc, LPCITEMIDLIST first, LPCITEMIDLIST second) {
  const UINT firstSize = GetIdListSize(first), secondSize = GetIdListSize(second);
  // The sizes leave out the terminators, so 2 bytes are added for the new one: 20 and 14 bytes
  // need 36. The caller frees the block with the same `malloc`.
  BYTE* bytes = static_cast<BYTE*>(malloc->Alloc(firstSize + secondSize + 2));
  if (!bytes) return nullptr;
  if (firstSize) std::memcpy(bytes, first, firstSize);
  if (secondSize) std::memcpy(bytes + firstSize, second, secondSize);
  bytes[firstSize + secondSize] = bytes[firstSize + secondSize + 1] = 0;
  return reinterpret_cast<LPITEMIDLIST>(bytes);
}

// The size fields are among the compared bytes, so for well-formed lists a match ends on an item
// boundary of `list`.
bool IsIdListPrefix(LPCITEMIDLIST list, LPCITEMIDLIST prefix) {
  const UINT listSize = GetIdListSize(list), prefixSize = GetIdListSize(prefix);
  return listSize >= prefixSize && std::memcmp(list, prefix, prefixSize) == 0;
}

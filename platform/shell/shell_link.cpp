/*
 * Implements the shell link object around one LinkData record. A ShellLink holds that record, the
 * current file name and a dirty flag, and embeds an ANSI and a wide face whose getters and setters
 * all work on the same record, so text set through one interface is read back through the other.
 * Load runs the file's bytes through ReadWholeFile and Parse, and Save runs the record through
 * Serialise and WriteWholeFile. Parse and Serialise must keep the same field order, and the
 * setters apply the same text limits as Parse so that a saved link can be loaded again.
 */
#include "platform/shell/shell_link.h"

#include <cstring>
#include <new>
#include <string>

#include "platform/base/codepage.h"
#include "platform/base/error.h"

namespace {

// Built from single characters, so there is no terminator and sizeof gives exactly the 8 bytes
// that stand in the file.
constexpr char kSignature[8] = {'V', 'Q', 'X', 'L', 'I', 'N', 'K', '1'};
constexpr DWORD kHasItemList = 0x1;
// Counts the terminator too, and fits the WORD that carries the list's size in the file.
constexpr size_t kMaxItemList = 4096;

// What a link file stores, and nothing else. When itemList is not empty it decides the target;
// path then only holds what PathOfList made of it, possibly nothing.
struct LinkData {
  std::u16string path, arguments, folder, description, iconFile;
  std::string itemList;  // the bytes with the terminator; empty for none
  DWORD show = 1;        // SW_SHOWNORMAL
  LONG iconIndex = 0;
  WORD hotkey = 0;
};

// The size of a well-formed item list (terminator included), else 0.
size_t ItemListSize(const BYTE* bytes, size_t available) {
  // Each item's size includes its own two size bytes. For 05 00 41 42 43 00 00 with 7 available,
  // the first item moves `at` to 5, the zero size is found there and the result is 7.
  size_t at = 0;
  while (available - at >= 2) {
    const USHORT cb = static_cast<USHORT>(bytes[at] | bytes[at + 1] << 8);
    if (cb == 0) return at + 2;
    // A size of 1 could not even cover its own size field. Refusing sizes beyond the rest keeps
    // `at` within `available`, so the unsigned subtraction in the loop condition cannot wrap.
    if (cb < 2 || cb > available - at) return 0;
    at += cb;
  }
  return 0;
}

// Reads the bytes of a link file; every read checks what is left and a
// failed one stays failed.
class LinkReader {
 public:
  // Keeps a reference, not a copy: the string must outlive the reader.
  LinkReader(const std::string& bytes) : bytes_(bytes) {}
  bool Take(void* out, size_t size) {
    // The assignment inside the negation marks the reader as failed and returns false in one step.
    // at_ moves only past bytes that were there, so the subtraction cannot wrap.
    if (failed_ || bytes_.size() - at_ < size) return !(failed_ = true);
    std::memcpy(out, bytes_.data() + at_, size);
    at_ += size;
    return true;
  }
  DWORD Dword() {
    // Zeroed first because a failed Take leaves the buffer alone; the caller then gets 0 and
    // learns of the failure from Failed().
    BYTE b[4] = {};
    Take(b, 4);
    // The top byte is widened before its shift, since as an int it could run into the sign bit.
    // The bytes 78 56 34 12 give 0x12345678.
    return static_cast<DWORD>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<DWORD>(b[3]) << 24);
  }
  WORD Word() {
    BYTE b[2] = {};
    Take(b, 2);
    return static_cast<WORD>(b[0] | b[1] << 8);
  }
  std::u16string Text(size_t limit) {
    const WORD count = Word();
    // The limit counts a terminator that the file does not store, so a limit of 260 admits at most
    // 259 units. An excessive count fails before any unit is read.
    if (count >= limit) failed_ = true;
    std::u16string text;
    for (WORD i = 0; i < count && !failed_; ++i) text.push_back(static_cast<char16_t>(Word()));
    return failed_ ? std::u16string() : text;
  }
  std::string Bytes(size_t size) {
    // Allocates before checking what is left, so the caller bounds `size` first. After a failed
    // read the result is all zeros and must not be used.
    std::string out(size, '\0');
    Take(out.data(), size);
    return out;
  }
  bool Failed() const { return failed_; }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  const std::string& bytes_;
  size_t at_ = 0;
  bool failed_ = false;
};

bool Parse(const std::string& bytes, LinkData* link) {
  LinkReader reader(bytes);
  char signature[sizeof kSignature];
  if (!reader.Take(signature, sizeof signature) || std::memcmp(signature, kSignature, sizeof signature) != 0) {
    return false;
  }
  // Fields are collected in a local record and moved to *link only after the last check, so a file
  // refused halfway cannot leave a mixture of old and new values.
  LinkData parsed;
  // From here on the reads are not checked one by one: failure sticks in the reader, and Failed()
  // is asked before the record is accepted.
  const DWORD flags = reader.Dword();
  parsed.show = reader.Dword();
  parsed.iconIndex = static_cast<LONG>(reader.Dword());
  parsed.hotkey = reader.Word();
  parsed.path = reader.Text(MAX_PATH);
  parsed.arguments = reader.Text(MAX_PATH);
  parsed.folder = reader.Text(MAX_PATH);
  parsed.description = reader.Text(kMaxLinkDescription);
  parsed.iconFile = reader.Text(MAX_PATH);
  if ((flags & ~kHasItemList) != 0) return false;
  if (flags & kHasItemList) {
    const WORD size = reader.Word();
    if (size > kMaxItemList) return false;
    parsed.itemList = reader.Bytes(size);
    // Comparing with the stored size also refuses bytes behind an early terminator: for 00 00 01
    // 00 the walk returns 2, not 4.
    if (reader.Failed() ||
        ItemListSize(reinterpret_cast<const BYTE*>(parsed.itemList.data()), parsed.itemList.size()) != size) {
      return false;
    }
  }
  if (reader.Failed() || !reader.AtEnd()) return false;
  *link = std::move(parsed);
  return true;
}

void PutWord(std::string* out, WORD value) {
  out->push_back(static_cast<char>(value & 0xFF));
  out->push_back(static_cast<char>(value >> 8));
}

void PutDword(std::string* out, DWORD value) {
  PutWord(out, static_cast<WORD>(value & 0xFFFF));
  PutWord(out, static_cast<WORD>(value >> 16));
}

// Writes the fields in the order Parse reads them. With MAX_PATH at 260 the largest result is 22
// bytes of header, 4 × 520 for the short texts, 2048 for the description and 4098 for the item
// list: 8248 bytes, well below kMaxLinkFileSize.
std::string Serialise(const LinkData& link) {
  std::string out(kSignature, sizeof kSignature);
  PutDword(&out, link.itemList.empty() ? 0 : kHasItemList);
  PutDword(&out, link.show);
  // A negative index survives the unsigned form: -3 is stored as 0xFFFFFFFD and Parse casts it
  // back to -3.
  PutDword(&out, static_cast<DWORD>(link.iconIndex));
  PutWord(&out, link.hotkey);
  for (const std::u16string* text : {&link.path, &link.arguments, &link.folder, &link.description, &link.iconFile}) {
    // The narrowing loses nothing, as SetText and Parse hold every text below its limit.
    PutWord(&out, static_cast<WORD>(text->size()));
    for (char16_t unit : *text) PutWord(&out, unit);
  }
  if (!link.itemList.empty()) {
    PutWord(&out, static_cast<WORD>(link.itemList.size()));
    out += link.itemList;
  }
  return out;
}

bool ReadWholeFile(LPCWSTR file, std::string* bytes) {
  const HANDLE handle = CreateFileW(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  const DWORD size = GetFileSize(handle, &high);
  // The size is checked before the buffer is allocated, so a huge file costs no memory. An empty
  // file passes here and is refused by Parse for its missing signature.
  bool ok = size != INVALID_FILE_SIZE && high == 0 && size <= kMaxLinkFileSize;
  if (ok) {
    bytes->assign(size, '\0');
    DWORD read = 0;
    ok = size == 0 || (ReadFile(handle, bytes->data(), size, &read, nullptr) && read == size);
  }
  CloseHandle(handle);
  return ok;
}

bool WriteWholeFile(const std::u16string& file, const std::string& bytes) {
  // Lying in the same folder, the temporary file is on the same volume as the link, so the final
  // move is a rename and not a copy.
  const std::u16string temporary = file + u".vqxtmp";
  const HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
  // Closed before the move, because the handle was opened without sharing. A failed close counts
  // as a failed write, and the old link stays.
  const bool closed = CloseHandle(handle);
  if (ok && closed && MoveFileExW(temporary.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  // Saved before the clean-up, since DeleteFileW may overwrite the error that Save is to report.
  const DWORD error = GetLastError();
  (void)DeleteFileW(temporary.c_str());
  SetLastError(error);
  return false;
}

// The file-system path of an item list's first item, or none.
std::u16string PathOfList(const std::string& list) {
  if (list.empty()) return {};
  // SHGetPathFromIDListW takes no size and expects room for MAX_PATH characters.
  WCHAR path[MAX_PATH];
  if (!SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(list.data()), path)) return {};
  return path;
}

// Null becomes an empty text, so passing null to a setter such as SetDescription clears the field.
std::u16string Wide(LPCSTR text) { return text ? platform::Utf16FromAnsi(text) : std::u16string(); }
std::u16string Wide(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

HRESULT CopyOut(const std::u16string& text, LPWSTR out, int size) {
  if (!out || size <= 0) return E_INVALIDARG;
  // One unit is kept for the terminator: "report" with size 4 comes out as "rep".
  const size_t units = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(out, text.data(), units * sizeof(WCHAR));
  out[units] = 0;
  return S_OK;
}

HRESULT CopyOut(const std::u16string& text, LPSTR out, int size) {
  if (!out || size <= 0) return E_INVALIDARG;
  const std::string ansi = platform::AnsiFromUtf16(text);
  // Cut where the code page's characters allow, never inside one.
  size_t bytes = std::min(ansi.size(), static_cast<size_t>(size - 1));
  // A prefix that changes on the way to UTF-16 and back was cut inside a character, so it is
  // shortened by a byte and tried again. Text that fits whole skips the loop.
  while (bytes > 0 && bytes < ansi.size() &&
         platform::AnsiFromUtf16(platform::Utf16FromAnsi(ansi.substr(0, bytes))) != ansi.substr(0, bytes)) {
    --bytes;
  }
  std::memcpy(out, ansi.data(), bytes);
  out[bytes] = 0;
  return S_OK;
}

void FillFindData(const std::u16string& path, WIN32_FIND_DATAW* data) {
  // Only the name is filled in; attributes, sizes and times stay zero, as the file itself is never
  // looked up. "C:\docs\a.txt" gives "a.txt", and a path without a separator is taken whole.
  std::memset(data, 0, sizeof *data);
  const size_t slash = path.find_last_of(u"\\/");
  (void)CopyOut(slash == std::u16string::npos ? path : path.substr(slash + 1), data->cFileName, MAX_PATH);
}

void FillFindData(const std::u16string& path, WIN32_FIND_DATAA* data) {
  std::memset(data, 0, sizeof *data);
  const size_t slash = path.find_last_of(u"\\/");
  (void)CopyOut(slash == std::u16string::npos ? path : path.substr(slash + 1), data->cFileName, MAX_PATH);
}

class ShellLink;

// One of the two IShellLink faces of the object, forwarding to it.
template <class Face, class Str, class CStr, class Find>
class LinkFace final : public Face {
 public:
  explicit LinkFace(ShellLink* owner) : owner_(owner) {}
  // Reference counting and interface queries go to the owner, so both faces share one count and
  // one identity. The bodies that use the owner come after ShellLink, which must be complete by
  // then.
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetPath(Str file, int size, Find* data, DWORD) override;
  HRESULT GetIDList(LPITEMIDLIST* list) override;
  HRESULT SetIDList(LPCITEMIDLIST list) override;
  HRESULT GetDescription(Str text, int size) override;
  HRESULT SetDescription(CStr text) override;
  HRESULT GetWorkingDirectory(Str folder, int size) override;
  HRESULT SetWorkingDirectory(CStr folder) override;
  HRESULT GetArguments(Str arguments, int size) override;
  HRESULT SetArguments(CStr arguments) override;
  HRESULT GetHotkey(WORD* hotkey) override;
  HRESULT SetHotkey(WORD hotkey) override;
  HRESULT GetShowCmd(int* show) override;
  HRESULT SetShowCmd(int show) override;
  HRESULT GetIconLocation(Str file, int size, int* index) override;
  HRESULT SetIconLocation(CStr file, int index) override;
  HRESULT SetRelativePath(CStr, DWORD) override { return S_OK; }
  HRESULT Resolve(HWND, DWORD) override { return S_OK; }
  HRESULT SetPath(CStr file) override;

 private:
  // Not counted: the face is a member of its owner, and a reference from it would keep the object
  // alive for ever.
  ShellLink* owner_;
};

class ShellLink final : public IPersistFile, public platform::ComObjectBase {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // COM compares objects by their IUnknown pointer, so this query must give the same address
    // whichever interface it is made through. The ANSI face serves as that address, in Identity()
    // too.
    if (iid == IID_IUnknown || iid == IID_IShellLinkA) {
      *object = static_cast<IShellLinkA*>(&faceA_);
    } else if (iid == IID_IShellLinkW) {
      *object = static_cast<IShellLinkW*>(&faceW_);
    } else if (iid == IID_IPersistFile || iid == IID_IPersist) {
      *object = static_cast<IPersistFile*>(this);
    } else {
      return E_NOINTERFACE;
    }
    // Reached only when an interface was handed out, so a refused query leaves the count
    // unchanged.
    AddRefOnce();
    return S_OK;
  }
  ULONG AddRef() override { return AddRefOnce(); }
  ULONG Release() override { return ReleaseOnce(); }

  HRESULT GetClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_ShellLink;
    return S_OK;
  }
  HRESULT IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
  HRESULT Load(LPCOLESTR file, DWORD) override {
    if (!file) return E_INVALIDARG;
    std::string bytes;
    // HRESULT_FROM_WIN32 turns error 0 into S_OK, so a failure that left no error code needs a
    // substitute to be reported as a failure.
    if (!ReadWholeFile(file, &bytes)) return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_READ_FAULT);
    // A refused file changes neither data_ nor the current file name nor the dirty flag.
    if (!Parse(bytes, &data_)) return E_FAIL;
    current_ = file;
    dirty_ = false;
    return S_OK;
  }
  HRESULT Save(LPCOLESTR file, BOOL remember) override {
    const std::u16string target = file ? std::u16string(file) : current_;
    if (target.empty()) return E_INVALIDARG;
    if (!WriteWholeFile(target, Serialise(data_))) {
      return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_WRITE_FAULT);
    }
    // Saving to a named file without `remember` writes a copy only: the current file stays, and
    // unsaved changes still count as unsaved.
    if (remember || !file) {
      current_ = target;
      dirty_ = false;
    }
    return S_OK;
  }
  HRESULT SaveCompleted(LPCOLESTR) override { return S_OK; }
  HRESULT GetCurFile(LPOLESTR* file) override {
    if (!file) return E_POINTER;
    *file = static_cast<LPOLESTR>(CoTaskMemAlloc((current_.size() + 1) * sizeof(OLECHAR)));
    if (!*file) return E_OUTOFMEMORY;
    std::memcpy(*file, current_.c_str(), (current_.size() + 1) * sizeof(OLECHAR));
    return current_.empty() ? S_FALSE : S_OK;
  }

  IUnknown* Identity() { return static_cast<IShellLinkA*>(&faceA_); }
  // Gives direct access to the record; a setter that writes through it must call Changed() itself,
  // or IsDirty will not notice.
  LinkData& Data() { return data_; }
  void Changed() { dirty_ = true; }

 private:
  LinkData data_;
  std::u16string current_;
  bool dirty_ = false;
  // The faces only store `this` while the object is being constructed and do not call it.
  LinkFace<IShellLinkA, LPSTR, LPCSTR, WIN32_FIND_DATAA> faceA_{this};
  LinkFace<IShellLinkW, LPWSTR, LPCWSTR, WIN32_FIND_DATAW> faceW_{this};
};

template <class F, class S, class C, class D>
HRESULT LinkFace<F, S, C, D>::QueryInterface(REFIID iid, void** object) {
  return owner_->QueryInterface(iid, object);
}
template <class F, class S, class C, class D>
ULONG LinkFace<F, S, C, D>::AddRef() {
  return owner_->AddRef();
}
template <class F, class S, class C, class D>
ULONG LinkFace<F, S, C, D>::Release() {
  return owner_->Release();
}

template <class F, class S, class C, class D>
HRESULT LinkFace<F, S, C, D>::GetPath(S file, int size, D* data, DWORD) {
  const LinkData& link = owner_->Data();
  // An item list takes precedence, and its path is worked out anew on each call.
  const std::u16string path = link.itemList.empty() ? link.path : PathOfList(link.itemList);
  // Done before the buffer is checked, so `data` is filled even when `file` or `size` is refused.
  if (data) FillFindData(path, data);
  const HRESULT result = CopyOut(path, file, size);
  return FAILED(result) ? result : path.empty() ? S_FALSE : S_OK;
}

template <class F, class S, class C, class D>
HRESULT LinkFace<F, S, C, D>::GetIDList(LPITEMIDLIST* list) {
  if (!list) return E_POINTER;
  *list = nullptr;
  const LinkData& link = owner_->Data();
  if (!link.itemList.empty()) {
    void* copy = CoTaskMemAlloc(link.itemList.size());
    if (!copy) return E_OUTOFMEMORY;
    std::memcpy(copy, link.itemList.data(), link.itemList.size());
    *list = static_cast<LPITEMIDLIST>(copy);
    return S_OK;
  }
  if (link.path.empty()) return S_FALSE;
  *list = platform::MakeItemList(platform::Utf8FromUtf16(link.path));
  return *list ? S_OK : E_OUTOFMEMORY;
}

template <class F, class S, class C, class D>
HRESULT LinkFace<F, S, C, D>::SetIDList(LPCITEMIDLIST list) {
  if (!list) return E_INVALIDARG;
  // The caller passes no length, so the terminator ends the walk and kMaxItemList caps it. A list
  // of just the terminator has size 2 and is accepted.
  const size_t size = ItemListSize(reinterpret_cast<const BYTE*>(list), kMaxItemList);
  if (size == 0) return E_INVALIDARG;
  LinkData& link = owner_->Data();
  // The bytes are copied, so the caller keeps ownership of its list.
  link.itemList.assign(reinterpret_cast<const char*>(list), size);
  link.path = PathOfList(link.itemList);
  owner_->Changed();
  return S_OK;
}

// Sets one text field after checking it fits the file format.
inline HRESULT SetText(ShellLink* owner, std::u16string* field, std::u16string text, size_t limit) {
  // The limit includes a terminator: with MAX_PATH at 260, 259 units are accepted and 260 refused.
  // A refusal leaves the field and the dirty flag as they were.
  if (text.size() >= limit) return E_INVALIDARG;
  *field = std::move(text);
  owner->Changed();
  return S_OK;
}

template <class F, class S, class C, class D>
HRESULT LinkFace<F, S, C, D>::GetDescription(S text, int size) {
  return CopyOut(owner_->Data().description, text, size);
}
template <class F, class S, class C, class D>
HRESULT LinkFace<F, S, C, D>::SetDescription(C text) {
  return SetText(owner_, &owner_->Data().description, Wide(text), kMaxLinkDescription);
}
template <class F, class S, class C, class D>
HRESULT LinkFace<F, S, C, D>::GetWorkingDirectory(S folder, int size) {
  return CopyOut(owner_->Data().folder, folder, size);
}
template <class F, class S, class C, class D>
HRESULT LinkFace<F, S, C, D>::SetWorkingDirectory(C folder) {
  return SetText(owner_, &owner_->Data().folder, Wide(folder), MAX_PATH);
}
template <class F, class S, class C, class D>
HRESULT LinkFace<F, S, C, D>::GetArguments(S arguments, int size) {
  return CopyOut(owner_->Data().arguments, arguments, size);
}
template <class F, class S, class C, class D>
HRESULT LinkFace<F, S, C, D>::SetArguments(C arguments) {
  return SetText(owner_, &owner_->Data().arguments, Wide(arguments), MAX_PATH);
}
template <class F, class S, class C, class D>
HRESULT LinkFace<F, S, C, D>::GetHotkey(WORD* hotkey) {
  if (!hotkey) return E_POINTER;
  *hotkey = owner_->Data().hotkey;
  return S_OK;
}
template <class F, class S, class C, class D>
HRESULT LinkFace<F, S, C, D>::SetHotkey(WORD hotkey) {
  owner_->Data().hotkey = hotkey;
  owner_->Changed();
  return S_OK;
}
template <class F, class S, class C, class D>
HRESULT LinkFace<F, S, C, D>::GetShowCmd(int* show) {
  if (!show) return E_POINTER;
  *show = static_cast<int>(owner_->Data().show);
  return S_OK;
}
template <class F, class S, class C, class D>
HRESULT LinkFace<F, S, C, D>::SetShowCmd(int show) {
  // Stored without a range check; GetShowCmd casts the same bits back to int.
  owner_->Data().show = static_cast<DWORD>(show);
  owner_->Changed();
  return S_OK;
}
template <class F, class S, class C, class D>
HRESULT LinkFace<F, S, C, D>::GetIconLocation(S file, int size, int* index) {
  if (!index) return E_POINTER;
  *index = owner_->Data().iconIndex;
  return CopyOut(owner_->Data().iconFile, file, size);
}
template <class F, class S, class C, class D>
HRESULT LinkFace<F, S, C, D>::SetIconLocation(C file, int index) {
  const HRESULT result = SetText(owner_, &owner_->Data().iconFile, Wide(file), MAX_PATH);
  // The index changes only along with an accepted file name, so the two stay a matching pair.
  if (SUCCEEDED(result)) owner_->Data().iconIndex = index;
  return result;
}
template <class F, class S, class C, class D>
HRESULT LinkFace<F, S, C, D>::SetPath(C file) {
  // Unlike the other text setters, this one refuses null; an empty string clears the path.
  if (!file) return E_INVALIDARG;
  const HRESULT result = SetText(owner_, &owner_->Data().path, Wide(file), MAX_PATH);
  // A list left in place would take precedence in GetPath and GetIDList and hide the new path. It
  // is dropped only once the path is accepted, so a refused call keeps the old target.
  if (SUCCEEDED(result)) owner_->Data().itemList.clear();
  return result;
}

}  // namespace

namespace platform {

IUnknown* NewShellLink() {
  ShellLink* link = new (std::nothrow) ShellLink;
  // Identity() adds no reference, so the caller receives the one the object starts with and gives
  // it up with Release.
  return link ? link->Identity() : nullptr;
}

}  // namespace platform

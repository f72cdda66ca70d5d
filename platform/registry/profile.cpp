// The profile functions over IniFile, in both character widths.
#include "platform/registry/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/machine.h"
#include "platform/kernel/paths.h"
#include "platform/registry/internal/ini_access.h"
#include "platform/registry/internal/ini_file.h"
#include "platform/registry/internal/win_ini_mapping.h"

namespace platform::registry {

// A bare name such as "app.ini" is put in the Windows directory; one with a slash, backslash or
// colon, such as ".\app.ini", is kept as given. An empty name means win.ini, which IsWinIni relies
// on.
std::u16string IniWindowsPath(std::u16string_view fileName) {
  std::u16string path(fileName.empty() ? u"win.ini" : fileName);
  if (path.find_first_of(u"\\/:") == std::u16string::npos) {
    path = Utf16FromUtf8(Machine().windowsDirectory) + u"\\" + path;
  }
  return path;
}

// Relies on HostPathFromWindows leaving its reason as the last error, and hands that back as a
// code.
LONG IniHostPath(std::u16string_view fileName, std::string* hostPath) {
  return HostPathFromWindows(IniWindowsPath(fileName), hostPath) ? ERROR_SUCCESS : static_cast<LONG>(GetLastError());
}

namespace {

// Holds the machine's lock for INI writers while it lives.
class WriterLock {
 public:
  WriterLock() {
    // Each WriterLock opens the file itself, and flock belongs to the open, so this keeps out
    // threads of the same process as well as other processes.
    fd_ = open((MachineRoot() + "/ini.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ >= 0) {
      // A signal can interrupt the wait, which is then started again.
      while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~WriterLock() {
    // Closing the descriptor lets go of the lock; the lock file stays for the next writer.
    if (fd_ >= 0) close(fd_);
  }
  // A copy would close the same descriptor a second time.
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_;
};

}  // namespace

// Runs one load, edit and save under the writer lock. `edit` returns whether it changed the file;
// on false nothing is saved and the result is still TRUE.
BOOL EditIniFile(std::u16string_view fileName, const std::function<bool(IniFile& file)>& edit) {
  std::string host;
  LONG error = IniHostPath(fileName, &host);
  if (error != ERROR_SUCCESS) return Fail(static_cast<DWORD>(error));
  // Taken before Load and held past Save: if two writers loaded the same content, the later save
  // would drop the earlier one's change.
  WriterLock lock;
  // Has to follow the constructor directly, since the reason is in errno.
  if (!lock.Held()) return FailFromErrno();
  IniFile file;
  bool exists = false;
  error = file.Load(host, &exists);
  if (error == ERROR_SUCCESS && edit(file)) error = file.Save(host);
  return error == ERROR_SUCCESS ? TRUE : Fail(static_cast<DWORD>(error));
}

}  // namespace platform::registry

using platform::registry::IniFile;
using platform::registry::WinIniSection;

namespace {

// A null name becomes an empty one, which IniWindowsPath turns into win.ini.
std::u16string FileName(const char* name) { return name ? platform::Utf16FromAnsi(name) : std::u16string(); }
std::u16string FileName(const WCHAR* name) { return name ? std::u16string(name) : std::u16string(); }
// Neither overload accepts null, so callers test the pointer first.
std::u16string Wide(const char* text) { return platform::Utf16FromAnsi(text); }
std::u16string Wide(const WCHAR* text) { return text; }

// Text of the caller's width to the file's line encoding and back (see
// ini_file.h): ANSI bytes pass through an ANSI file untouched.
std::string Encode(const IniFile& file, const char* text) {
  return file.Unicode() ? platform::Utf8FromAnsi(text) : std::string(text);
}
std::string Encode(const IniFile& file, const WCHAR* text) {
  return file.Unicode() ? platform::Utf8FromUtf16(text) : platform::AnsiFromUtf16(text);
}
// The result type cannot be deduced from the arguments, so callers name it, as in Decode<Char>;
// Encode can use plain overloads instead.
template <class Char>
std::basic_string<Char> Decode(const IniFile& file, const std::string& text);
template <>
std::string Decode<char>(const IniFile& file, const std::string& text) {
  return file.Unicode() ? platform::AnsiFromUtf8(text) : text;
}
template <>
std::u16string Decode<WCHAR>(const IniFile& file, const std::string& text) {
  return file.Unicode() ? platform::Utf16FromUtf8(text) : platform::Utf16FromAnsi(text);
}
// Registry text (UTF-16) to the caller's width.
template <class Char>
std::basic_string<Char> FromWide(const std::u16string& text);
template <>
std::string FromWide<char>(const std::u16string& text) {
  return platform::AnsiFromUtf16(text);
}
template <>
std::u16string FromWide<WCHAR>(const std::u16string& text) {
  return text;
}

// Reads the file; a file that cannot be read reads as empty, with the
// reason as the last error.
IniFile LoadIni(std::u16string_view fileName) {
  IniFile file;
  std::string host;
  LONG error = platform::registry::IniHostPath(fileName, &host);
  bool exists = false;
  if (error == ERROR_SUCCESS) error = file.Load(host, &exists);
  // Load reports a missing file through `exists` and not as an error, so the code for the last
  // error is set here.
  if (error == ERROR_SUCCESS && !exists) error = ERROR_FILE_NOT_FOUND;
  if (error != ERROR_SUCCESS) SetLastError(static_cast<DWORD>(error));
  return file;
}

// The section in the registry, for a section of win.ini on the NT family.
template <class Char>
bool FindMapped(const Char* section, const Char* fileName, WinIniSection* mapped) {
  // The null test comes first because Wide needs a string. A null section asks for the section
  // names, and those come from the file.
  return section && WinIniSection::Find(FileName(fileName), Wide(section), mapped);
}

template <class Char>
DWORD CopyString(const std::basic_string<Char>& text, Char* buffer, DWORD size) {
  // Needs size >= 1, or size - 1 would wrap around; GetString checks that. "Arial" with size 4 is
  // stored as "Ari" and a NUL, and 3 is returned, the length without the terminator.
  const size_t n = std::min<size_t>(text.size(), size - 1);
  std::copy(text.begin(), text.begin() + static_cast<ptrdiff_t>(n), buffer);
  buffer[n] = 0;
  return static_cast<DWORD>(n);
}

// A double-NUL list; one that does not fit is cut and ends in two NULs.
template <class Char>
DWORD CopyList(const std::vector<std::basic_string<Char>>& items, Char* buffer, DWORD size) {
  std::basic_string<Char> list;
  for (const auto& item : items) {
    list += item;
    list += Char(0);
  }
  // The items "a" and "bc" make five characters with their NULs, and the closing NUL makes six.
  // With size 6 all of it is stored and 5 is returned.
  if (list.size() + 1 <= size) {
    std::copy(list.begin(), list.end(), buffer);
    buffer[list.size()] = 0;
    // An empty list has no item NUL before the closing one, so the second NUL is added when there
    // is room.
    if (list.empty() && size >= 2) buffer[1] = 0;
    return static_cast<DWORD>(list.size());
  }
  // A single character has no room for two NULs, so it gets one.
  if (size < 2) {
    buffer[0] = 0;
    return 0;
  }
  // The same two items with size 5: three characters are copied ("a", NUL, "b"), two NULs follow,
  // and 3 is returned.
  std::copy(list.begin(), list.begin() + (size - 2), buffer);
  buffer[size - 2] = 0;
  buffer[size - 1] = 0;
  return size - 2;
}

// Char comes first so that callers can name it and leave the other two to be deduced.
template <class Char, class Source, class Convert>
std::vector<std::basic_string<Char>> ConvertAll(const std::vector<Source>& items, Convert convert) {
  std::vector<std::basic_string<Char>> converted;
  converted.reserve(items.size());
  for (const Source& item : items) converted.push_back(convert(item));
  return converted;
}

template <class Char>
std::vector<std::basic_string<Char>> Decoded(const IniFile& file, const std::vector<std::string>& items) {
  return ConvertAll<Char>(items, [&](const std::string& item) { return Decode<Char>(file, item); });
}

template <class Char>
std::vector<std::basic_string<Char>> FromRegistry(const std::vector<std::u16string>& items) {
  return ConvertAll<Char>(items, [](const std::u16string& item) { return FromWide<Char>(item); });
}

template <class Char>
std::basic_string<Char> DefaultText(const Char* text) {
  // A null default reads as empty, and trailing blanks and tabs are dropped, so "abc " gives
  // "abc". Values that were found do not pass through here.
  std::basic_string<Char> value = text ? std::basic_string<Char>(text) : std::basic_string<Char>();
  while (!value.empty() && (value.back() == Char(' ') || value.back() == Char('\t'))) value.pop_back();
  return value;
}

// The value of a key as the caller's text; false when it is missing.
template <class Char>
bool ReadValue(const Char* section, const Char* key, const Char* fileName, std::basic_string<Char>* value) {
  // A mapped section is answered from the registry alone; a value missing there is not looked for
  // in the file. Section and key must not be null, and *value is left alone on false.
  WinIniSection mapped;
  if (FindMapped(section, fileName, &mapped)) {
    std::u16string text;
    if (!mapped.Value(Wide(key), &text)) return false;
    *value = FromWide<Char>(text);
    return true;
  }
  const IniFile file = LoadIni(FileName(fileName));
  std::string text;
  if (!file.Value(Encode(file, section), Encode(file, key), &text)) return false;
  *value = Decode<Char>(file, text);
  return true;
}

template <class Char>
DWORD GetString(const Char* section, const Char* key, const Char* defaultValue, Char* buffer, DWORD size,
                const Char* fileName) {
  // Both copy functions write at least one NUL, so they depend on this check.
  if (!buffer || size == 0) return 0;
  // A null section lists the sections, whatever the key; a null key lists the keys of the section.
  // The default is not used for either.
  if (!section || !key) {
    WinIniSection mapped;
    if (FindMapped(section, fileName, &mapped)) return CopyList(FromRegistry<Char>(mapped.Names()), buffer, size);
    const IniFile file = LoadIni(FileName(fileName));
    std::vector<std::string> names;
    if (!section) {
      names = file.SectionNames();
    } else {
      file.KeyNames(Encode(file, section), &names);
    }
    return CopyList(Decoded<Char>(file, names), buffer, size);
  }
  std::basic_string<Char> value;
  if (ReadValue(section, key, fileName, &value)) return CopyString(value, buffer, size);
  return CopyString(DefaultText(defaultValue), buffer, size);
}

template <class Char>
UINT GetInt(const Char* section, const Char* key, INT defaultValue, const Char* fileName) {
  std::basic_string<Char> value;
  // The default covers a missing or empty value, not one without digits: "abc" gives 0.
  if (!section || !key || !ReadValue(section, key, fileName, &value) || value.empty()) {
    return static_cast<UINT>(defaultValue);
  }
  const bool negative = value[0] == Char('-');
  UINT number = 0;
  // Stops at the first character that is not a digit, so "12px" gives 12. Leading blanks and a
  // plus sign are not skipped here.
  for (size_t i = negative ? 1 : 0; i < value.size() && value[i] >= Char('0') && value[i] <= Char('9'); ++i) {
    number = number * 10 + static_cast<UINT>(value[i] - Char('0'));
  }
  // Unsigned arithmetic wraps by definition: "-12" gives 4294967284, which a caller reads back as
  // -12 in an INT.
  return negative ? 0u - number : number;
}

template <class Char>
DWORD GetSection(const Char* section, Char* buffer, DWORD size, const Char* fileName) {
  if (!buffer || size == 0) return 0;
  WinIniSection mapped;
  if (FindMapped(section, fileName, &mapped)) return CopyList(FromRegistry<Char>(mapped.Entries()), buffer, size);
  const IniFile file = LoadIni(FileName(fileName));
  std::vector<std::string> entries;
  // With a null section the list stays empty, so the buffer gets NULs and the result is 0.
  if (section) file.Entries(Encode(file, section), &entries);
  return CopyList(Decoded<Char>(file, entries), buffer, size);
}

template <class Char>
BOOL WriteString(const Char* section, const Char* key, const Char* value, const Char* fileName) {
  // With all three null there is nothing to write and the call succeeds; a key or value without a
  // section is an error.
  if (!section) return key || value ? platform::Fail(ERROR_INVALID_PARAMETER) : TRUE;
  WinIniSection mapped;
  if (FindMapped(section, fileName, &mapped)) {
    // The strings live until Write returns, so passing their addresses is sound. A null pointer
    // asks for deletion, while an empty string is an ordinary value, so the two must stay
    // distinct.
    const std::u16string k = key ? Wide(key) : u"", v = value ? Wide(value) : u"";
    return mapped.Write(key ? &k : nullptr, value ? &v : nullptr);
  }
  return platform::registry::EditIniFile(FileName(fileName), [&](IniFile& file) {
    // Encoding happens inside the callback because the file's encoding is known only after
    // EditIniFile has loaded it.
    const std::string s = Encode(file, section);
    // The key is tested before the value: a null key deletes the whole section even if a value is
    // given.
    if (!key) return file.DeleteSection(s);
    if (!value) return file.DeleteKey(s, Encode(file, key));
    return file.Set(s, Encode(file, key), Encode(file, value));
  });
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName) {
  return GetString(section, key, defaultValue, buffer, size, fileName);
}
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName) {
  return GetString(section, key, defaultValue, buffer, size, fileName);
}
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
  return GetInt(section, key, defaultValue, fileName);
}
UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName) {
  return GetInt(section, key, defaultValue, fileName);
}
DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName) {
  // Char is named because it cannot be deduced from a nullptr argument.
  return GetString<char>(nullptr, nullptr, nullptr, buffer, size, fileName);
}
DWORD GetPrivateProfileSectionNamesW(LPWSTR buffer, DWORD size, LPCWSTR fileName) {
  return GetString<WCHAR>(nullptr, nullptr, nullptr, buffer, size, fileName);
}
DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName) {
  return GetSection(section, buffer, size, fileName);
}
DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR buffer, DWORD size, LPCWSTR fileName) {
  return GetSection(section, buffer, size, fileName);
}
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  return WriteString(section, key, value, fileName);
}
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName) {
  return WriteString(section, key, value, fileName);
}

DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size) {
  // The bare name resolves to the Windows directory, so these calls reach the mapped registry
  // sections just as the private-profile ones do for win.ini.
  return GetString(section, key, defaultValue, buffer, size, "win.ini");
}
DWORD GetProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size) {
  return GetString(section, key, defaultValue, buffer, size, u"win.ini");
}
UINT GetProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue) {
  return GetInt(section, key, defaultValue, "win.ini");
}
UINT GetProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue) {
  return GetInt(section, key, defaultValue, u"win.ini");
}
BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value) {
  return WriteString(section, key, value, "win.ini");
}
BOOL WriteProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value) {
  return WriteString(section, key, value, u"win.ini");
}

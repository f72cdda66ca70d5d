// The registry: keys and typed values in one database per machine root,
// shared by every process of the machine.
//
// Roots: HKEY_LOCAL_MACHINE and HKEY_USERS are stored; HKEY_CURRENT_USER is
// HKEY_USERS\<SID of the profile's user> (HKEY_USERS\.DEFAULT for the local
// system account S-1-5-18) and HKEY_CLASSES_ROOT is
// HKEY_LOCAL_MACHINE\SOFTWARE\Classes. Key and value names are compared
// without case and stored as written.
//
// Security attributes are accepted and ignored.
//
// Every function returns a Win32 error code (ERROR_SUCCESS on success) and,
// as on Windows, leaves the thread's last error alone. A write is atomic and
// durable against a process being killed: readers, in this or any other
// process, see the old state or the new, never a mix. All functions may be
// called from any thread.
//
// Data is stored as the W functions pass it. The A functions convert names,
// and the data of REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ values, between the
// ANSI code page of the machine profile and UTF-16; their sizes are in bytes
// of the converted text, terminators included where the data has them.
//
// Windows level (machine profile): on the NT family a handle carries the
// access it was opened with and an operation it does not grant fails with
// ERROR_ACCESS_DENIED, no key can be created directly below
// HKEY_LOCAL_MACHINE or HKEY_USERS (only hives are loaded there), and
// RegDeleteKey refuses a key that has subkeys; on Windows 9x access is not
// checked and RegDeleteKey deletes the whole tree.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/base/error.h"
#include "platform/base/types.h"
#include "platform/kernel/handles.h"

typedef DWORD REGSAM;
typedef DWORD ACCESS_MASK;
typedef LONG LSTATUS;
typedef FILETIME* PFILETIME;
typedef void* PSECURITY_DESCRIPTOR;

// Predefined keys: sign-extended 32-bit values, as on 64-bit Windows.
#define VQX_PREDEFINED_KEY(v) \
  (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG_PTR>(static_cast<LONG>(v)))))
#define HKEY_CLASSES_ROOT VQX_PREDEFINED_KEY(0x80000000u)
#define HKEY_CURRENT_USER VQX_PREDEFINED_KEY(0x80000001u)
#define HKEY_LOCAL_MACHINE VQX_PREDEFINED_KEY(0x80000002u)
#define HKEY_USERS VQX_PREDEFINED_KEY(0x80000003u)
#define HKEY_PERFORMANCE_DATA VQX_PREDEFINED_KEY(0x80000004u)
#define HKEY_CURRENT_CONFIG VQX_PREDEFINED_KEY(0x80000005u)
#define HKEY_DYN_DATA VQX_PREDEFINED_KEY(0x80000006u)

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_MULTI_SZ 7
#define REG_RESOURCE_LIST 8
#define REG_QWORD 11

#ifndef DELETE
#define DELETE 0x00010000
#endif
#ifndef READ_CONTROL
#define READ_CONTROL 0x00020000
#endif
#ifndef WRITE_DAC
#define WRITE_DAC 0x00040000
#endif
#ifndef WRITE_OWNER
#define WRITE_OWNER 0x00080000
#endif
#ifndef SYNCHRONIZE
#define SYNCHRONIZE 0x00100000
#endif
#ifndef STANDARD_RIGHTS_ALL
#define STANDARD_RIGHTS_ALL 0x001F0000
#endif
#ifndef MAXIMUM_ALLOWED
#define MAXIMUM_ALLOWED 0x02000000
#endif
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_READ 0x00020019
#define KEY_WRITE 0x00020006
#define KEY_EXECUTE KEY_READ
#define KEY_ALL_ACCESS 0x000F003F

#define REG_OPTION_NON_VOLATILE 0x00000000
#define REG_OPTION_VOLATILE 0x00000001
#define REG_CREATED_NEW_KEY 0x00000001
#define REG_OPENED_EXISTING_KEY 0x00000002

#define REG_NOTIFY_CHANGE_NAME 0x00000001
#define REG_NOTIFY_CHANGE_ATTRIBUTES 0x00000002
#define REG_NOTIFY_CHANGE_LAST_SET 0x00000004
#define REG_NOTIFY_CHANGE_SECURITY 0x00000008

// Opens an existing key. A null or empty subkey opens a new handle to `key`.
// ERROR_FILE_NOT_FOUND when a part of the path is missing; ERROR_BAD_PATHNAME
// for a path that starts with a backslash or has an empty part.
[[nodiscard]] LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
[[nodiscard]] LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);

// Opens the key, creating it and every missing key on the way. `disposition`
// (optional) receives REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY. The
// class text is stored with a new key. Volatile keys are kept like the
// others: this machine never restarts.
[[nodiscard]] LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                                   REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition);
[[nodiscard]] LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                                   REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition);

// Closes a handle; closing a predefined key does nothing. Pending change
// notifications on the handle are signalled.
LONG RegCloseKey(HKEY key);

// Reads a value (a null or empty name is the key's unnamed value). With
// `data` null only type and size are returned. A buffer that is too small
// gives ERROR_MORE_DATA with the size needed in *dataSize (its contents are
// then undefined). ERROR_FILE_NOT_FOUND when the value does not exist,
// ERROR_KEY_DELETED when the key was deleted after it was opened.
[[nodiscard]] LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                    LPDWORD dataSize);
[[nodiscard]] LONG RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                    LPDWORD dataSize);

// Writes a value of any type with exactly `size` bytes (the type is not
// checked against the size, as on Windows).
[[nodiscard]] LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
[[nodiscard]] LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);

[[nodiscard]] LONG RegDeleteValueA(HKEY key, LPCSTR name);
[[nodiscard]] LONG RegDeleteValueW(HKEY key, LPCWSTR name);

// Deletes key\subKey with its values (an empty subKey deletes `key` itself).
// NT: ERROR_ACCESS_DENIED when the key has subkeys. Windows 9x: the whole
// tree goes, in one step. Predefined keys and loaded hives cannot be deleted.
[[nodiscard]] LONG RegDeleteKeyA(HKEY key, LPCSTR subKey);
[[nodiscard]] LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey);

// Values in the order they were first written; subkeys sorted by their
// upper-case names, as NT keeps them. Deleting an entry shifts the later
// ones down by one index. ERROR_NO_MORE_ITEMS past the end. A name buffer
// that is too small gives ERROR_MORE_DATA and leaves *nameLength as it was;
// a data buffer that is too small gives ERROR_MORE_DATA with the size needed.
// On success *nameLength is the name's length without the terminator, in
// characters (bytes for the A forms).
[[nodiscard]] LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved, LPDWORD type,
                                 LPBYTE data, LPDWORD dataSize);
[[nodiscard]] LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved, LPDWORD type,
                                 LPBYTE data, LPDWORD dataSize);
[[nodiscard]] LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved,
                                 LPSTR keyClass, LPDWORD classLength, PFILETIME lastWriteTime);
[[nodiscard]] LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved,
                                 LPWSTR keyClass, LPDWORD classLength, PFILETIME lastWriteTime);

// Counts and maxima of a key, as NT reports them: name lengths in UTF-16
// characters without the terminator (in the A forms too), data lengths in
// bytes of the stored data. A maximum does not shrink when the longest entry
// is deleted or shortened; it returns to 0 when the last entry of its kind
// goes. Every output is optional.
[[nodiscard]] LONG RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classLength, LPDWORD reserved, LPDWORD subKeys,
                                    LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values,
                                    LPDWORD maxValueNameLength, LPDWORD maxValueLength, LPDWORD securityDescriptorSize,
                                    PFILETIME lastWriteTime);
[[nodiscard]] LONG RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classLength, LPDWORD reserved, LPDWORD subKeys,
                                    LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values,
                                    LPDWORD maxValueNameLength, LPDWORD maxValueLength, LPDWORD securityDescriptorSize,
                                    PFILETIME lastWriteTime);

// Makes every committed change durable on disk; for a key inside a loaded
// hive, also writes the hive back to its file.
[[nodiscard]] LONG RegFlushKey(HKEY key);

// Reports the next change of the key (with `watchSubtree`, of any key below
// it) of the kinds in `filter` (REG_NOTIFY_CHANGE_NAME: a subkey added or
// deleted; REG_NOTIFY_CHANGE_LAST_SET: a value set or deleted), made by
// this or any other process. Asynchronous: `event` (an event handle) is set
// once, at the first such change or when the key handle is closed (the
// event may be closed meanwhile; a handle that is not an event gives
// ERROR_INVALID_HANDLE). Synchronous: returns at that moment. The key needs KEY_NOTIFY.
LONG RegNotifyChangeKeyValue(HKEY key, BOOL watchSubtree, DWORD filter, HANDLE event, BOOL asynchronous);

// Hives. `key` is HKEY_USERS or HKEY_LOCAL_MACHINE; `subKey` a single name.
// RegLoadKey makes the hive file (a Windows path on this machine) appear as
// key\subKey: ERROR_FILE_NOT_FOUND for a missing file, ERROR_REGISTRY_CORRUPT
// for a file that is not a valid hive, ERROR_ALREADY_EXISTS when the name is
// taken, ERROR_SHARING_VIOLATION when the file is loaded already.
// RegUnLoadKey writes the hive back to its file (atomically) and removes it:
// ERROR_ACCESS_DENIED while this process holds a handle to a key inside it,
// ERROR_INVALID_PARAMETER for a key that is not a loaded hive.
// RegSaveKey writes the key and everything below it to a new hive file;
// ERROR_ALREADY_EXISTS when the file exists. The privileges Windows asks for
// are not checked.
[[nodiscard]] LONG RegLoadKeyA(HKEY key, LPCSTR subKey, LPCSTR file);
[[nodiscard]] LONG RegLoadKeyW(HKEY key, LPCWSTR subKey, LPCWSTR file);
[[nodiscard]] LONG RegUnLoadKeyA(HKEY key, LPCSTR subKey);
[[nodiscard]] LONG RegUnLoadKeyW(HKEY key, LPCWSTR subKey);
[[nodiscard]] LONG RegSaveKeyA(HKEY key, LPCSTR file, LPSECURITY_ATTRIBUTES security);
[[nodiscard]] LONG RegSaveKeyW(HKEY key, LPCWSTR file, LPSECURITY_ATTRIBUTES security);

// The generic names, chosen by the argument type. A literal nullptr where the
// character type cannot be told takes the form of the build's TCHAR (these
// overloads are static so that each character build keeps its own).
[[nodiscard]] inline LONG RegOpenKeyEx(HKEY k, LPCSTR s, DWORD o, REGSAM a, PHKEY r) {
  return RegOpenKeyExA(k, s, o, a, r);
}
[[nodiscard]] inline LONG RegOpenKeyEx(HKEY k, LPCWSTR s, DWORD o, REGSAM a, PHKEY r) {
  return RegOpenKeyExW(k, s, o, a, r);
}
[[nodiscard]] static inline LONG RegOpenKeyEx(HKEY k, std::nullptr_t, DWORD o, REGSAM a, PHKEY r) {
  return RegOpenKeyEx(k, static_cast<LPCTSTR>(nullptr), o, a, r);
}
[[nodiscard]] inline LONG RegCreateKeyEx(HKEY k, LPCSTR s, DWORD rs, LPSTR c, DWORD o, REGSAM a,
                                         LPSECURITY_ATTRIBUTES sa, PHKEY r, LPDWORD d) {
  return RegCreateKeyExA(k, s, rs, c, o, a, sa, r, d);
}
[[nodiscard]] inline LONG RegCreateKeyEx(HKEY k, LPCWSTR s, DWORD rs, LPWSTR c, DWORD o, REGSAM a,
                                         LPSECURITY_ATTRIBUTES sa, PHKEY r, LPDWORD d) {
  return RegCreateKeyExW(k, s, rs, c, o, a, sa, r, d);
}
[[nodiscard]] inline LONG RegCreateKeyEx(HKEY k, LPCSTR s, DWORD rs, std::nullptr_t, DWORD o, REGSAM a,
                                         LPSECURITY_ATTRIBUTES sa, PHKEY r, LPDWORD d) {
  return RegCreateKeyExA(k, s, rs, nullptr, o, a, sa, r, d);
}
[[nodiscard]] inline LONG RegCreateKeyEx(HKEY k, LPCWSTR s, DWORD rs, std::nullptr_t, DWORD o, REGSAM a,
                                         LPSECURITY_ATTRIBUTES sa, PHKEY r, LPDWORD d) {
  return RegCreateKeyExW(k, s, rs, nullptr, o, a, sa, r, d);
}
[[nodiscard]] inline LONG RegQueryValueEx(HKEY k, LPCSTR n, LPDWORD r, LPDWORD t, LPBYTE d, LPDWORD s) {
  return RegQueryValueExA(k, n, r, t, d, s);
}
[[nodiscard]] inline LONG RegQueryValueEx(HKEY k, LPCWSTR n, LPDWORD r, LPDWORD t, LPBYTE d, LPDWORD s) {
  return RegQueryValueExW(k, n, r, t, d, s);
}
[[nodiscard]] static inline LONG RegQueryValueEx(HKEY k, std::nullptr_t, LPDWORD r, LPDWORD t, LPBYTE d, LPDWORD s) {
  return RegQueryValueEx(k, static_cast<LPCTSTR>(nullptr), r, t, d, s);
}
[[nodiscard]] inline LONG RegSetValueEx(HKEY k, LPCSTR n, DWORD r, DWORD t, const BYTE* d, DWORD s) {
  return RegSetValueExA(k, n, r, t, d, s);
}
[[nodiscard]] inline LONG RegSetValueEx(HKEY k, LPCWSTR n, DWORD r, DWORD t, const BYTE* d, DWORD s) {
  return RegSetValueExW(k, n, r, t, d, s);
}
[[nodiscard]] static inline LONG RegSetValueEx(HKEY k, std::nullptr_t, DWORD r, DWORD t, const BYTE* d, DWORD s) {
  return RegSetValueEx(k, static_cast<LPCTSTR>(nullptr), r, t, d, s);
}
[[nodiscard]] inline LONG RegDeleteValue(HKEY k, LPCSTR n) { return RegDeleteValueA(k, n); }
[[nodiscard]] inline LONG RegDeleteValue(HKEY k, LPCWSTR n) { return RegDeleteValueW(k, n); }
[[nodiscard]] static inline LONG RegDeleteValue(HKEY k, std::nullptr_t) {
  return RegDeleteValue(k, static_cast<LPCTSTR>(nullptr));
}
[[nodiscard]] inline LONG RegDeleteKey(HKEY k, LPCSTR s) { return RegDeleteKeyA(k, s); }
[[nodiscard]] inline LONG RegDeleteKey(HKEY k, LPCWSTR s) { return RegDeleteKeyW(k, s); }
[[nodiscard]] inline LONG RegEnumValue(HKEY k, DWORD i, LPSTR n, LPDWORD nl, LPDWORD r, LPDWORD t, LPBYTE d,
                                       LPDWORD s) {
  return RegEnumValueA(k, i, n, nl, r, t, d, s);
}
[[nodiscard]] inline LONG RegEnumValue(HKEY k, DWORD i, LPWSTR n, LPDWORD nl, LPDWORD r, LPDWORD t, LPBYTE d,
                                       LPDWORD s) {
  return RegEnumValueW(k, i, n, nl, r, t, d, s);
}
[[nodiscard]] inline LONG RegEnumKeyEx(HKEY k, DWORD i, LPSTR n, LPDWORD nl, LPDWORD r, LPSTR c, LPDWORD cl,
                                       PFILETIME t) {
  return RegEnumKeyExA(k, i, n, nl, r, c, cl, t);
}
[[nodiscard]] inline LONG RegEnumKeyEx(HKEY k, DWORD i, LPWSTR n, LPDWORD nl, LPDWORD r, LPWSTR c, LPDWORD cl,
                                       PFILETIME t) {
  return RegEnumKeyExW(k, i, n, nl, r, c, cl, t);
}
[[nodiscard]] inline LONG RegEnumKeyEx(HKEY k, DWORD i, LPSTR n, LPDWORD nl, LPDWORD r, std::nullptr_t, LPDWORD cl,
                                       PFILETIME t) {
  return RegEnumKeyExA(k, i, n, nl, r, nullptr, cl, t);
}
[[nodiscard]] inline LONG RegEnumKeyEx(HKEY k, DWORD i, LPWSTR n, LPDWORD nl, LPDWORD r, std::nullptr_t, LPDWORD cl,
                                       PFILETIME t) {
  return RegEnumKeyExW(k, i, n, nl, r, nullptr, cl, t);
}
[[nodiscard]] inline LONG RegQueryInfoKey(HKEY k, LPSTR c, LPDWORD cl, LPDWORD r, LPDWORD sk, LPDWORD msk, LPDWORD mc,
                                          LPDWORD v, LPDWORD mvn, LPDWORD mv, LPDWORD sd, PFILETIME t) {
  return RegQueryInfoKeyA(k, c, cl, r, sk, msk, mc, v, mvn, mv, sd, t);
}
[[nodiscard]] inline LONG RegQueryInfoKey(HKEY k, LPWSTR c, LPDWORD cl, LPDWORD r, LPDWORD sk, LPDWORD msk, LPDWORD mc,
                                          LPDWORD v, LPDWORD mvn, LPDWORD mv, LPDWORD sd, PFILETIME t) {
  return RegQueryInfoKeyW(k, c, cl, r, sk, msk, mc, v, mvn, mv, sd, t);
}
[[nodiscard]] static inline LONG RegQueryInfoKey(HKEY k, std::nullptr_t, LPDWORD cl, LPDWORD r, LPDWORD sk, LPDWORD msk,
                                                 LPDWORD mc, LPDWORD v, LPDWORD mvn, LPDWORD mv, LPDWORD sd,
                                                 PFILETIME t) {
  return RegQueryInfoKey(k, static_cast<LPTSTR>(nullptr), cl, r, sk, msk, mc, v, mvn, mv, sd, t);
}
[[nodiscard]] inline LONG RegLoadKey(HKEY k, LPCSTR s, LPCSTR f) { return RegLoadKeyA(k, s, f); }
[[nodiscard]] inline LONG RegLoadKey(HKEY k, LPCWSTR s, LPCWSTR f) { return RegLoadKeyW(k, s, f); }
[[nodiscard]] inline LONG RegUnLoadKey(HKEY k, LPCSTR s) { return RegUnLoadKeyA(k, s); }
[[nodiscard]] inline LONG RegUnLoadKey(HKEY k, LPCWSTR s) { return RegUnLoadKeyW(k, s); }
[[nodiscard]] inline LONG RegSaveKey(HKEY k, LPCSTR f, LPSECURITY_ATTRIBUTES s) { return RegSaveKeyA(k, f, s); }
[[nodiscard]] inline LONG RegSaveKey(HKEY k, LPCWSTR f, LPSECURITY_ATTRIBUTES s) { return RegSaveKeyW(k, f, s); }

namespace platform {

// Fault injection for tests: every operation of the given kind on the key
// root\subKey (compared without case; HKEY_CURRENT_USER and
// HKEY_CLASSES_ROOT are resolved to where they lead) fails with `error`.
// Open: opening or creating the key. Write: setting or deleting its values
// and creating subkeys of it. Delete: deleting the key, on its own or as
// part of a tree. A subKey that is no valid key path arms nothing. Faults
// belong to this process and are cleared when the machine root changes.
enum class RegistryFault { Open, Write, Delete };
void InjectRegistryFault(HKEY root, std::u16string_view subKey, RegistryFault kind, LONG error = ERROR_ACCESS_DENIED);
void ClearRegistryFaults();

}  // namespace platform

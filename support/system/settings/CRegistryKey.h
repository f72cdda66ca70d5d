// CRegistryKey: the one way the library touches the registry. It opens or
// creates a key from a printf-style path, keeps the key's counts and
// longest lengths so that every read lands in buffers the object owns,
// reads and writes typed values, and enumerates values and subkeys forwards
// and backwards with a cursor.
//
// Paths. Open, OpenForWrite, Create, CreateFormatted and HasSubKey format
// the path from a wsprintf-style format and its arguments. A complete name
// (a printer, a user's SID, a subkey name read from an enumeration) always
// goes in as the argument of "%s", never as the format, so that a '%' in it
// is taken literally. A path that would not fit kMaxKeyPath - 1 characters
// is refused (nothing is opened): a cut path could name another key.
//
// Ownership. The object owns its key handle (except after Detach) and three
// buffers: subkey names, value names and value data. The buffers only grow.
// A pointer that a read or an enumeration returns points into them and
// stays valid until the next read, enumeration step, refresh or write on the
// same object.
//
// Buffers and termination. Each name buffer holds the longest name the last
// refresh saw plus 2 characters (in the 8-bit build twice that many bytes,
// since a double-byte name takes up to two bytes per character); the data
// buffer holds the longest data plus 2 bytes. A value that grew after the
// last refresh does not fit and reads as absent until the next refresh.
// Text handed out (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ data) always ends in
// at least two NUL characters, even when the stored data has none.
//
// Failure. Nothing is reported to the user: every failure is a 0, a null
// pointer or the caller's default. A key that is not open makes every read
// return its empty result and every write return 0. A missing value, a value
// of another type and a value larger than the data buffer read as absent.
// Registry values are outside input: a REG_DWORD that is not 4 bytes long
// reads as absent too.
//
// One thread at a time per object.
#pragma once

#include <cstdarg>
#include <memory>

#include "platform/base/types.h"
#include "support/base/MallocPtr.h"
#include "support/system/OwnedHandles.h"

// The size of a formatted key path, terminator included.
constexpr int kMaxKeyPath = 260;
// How deep the tree functions follow subkeys; deeper trees are not copied
// or deleted.
constexpr int kMaxKeyDepth = 512;

class CRegistryKey {
 public:
  CRegistryKey() = default;
  virtual ~CRegistryKey() = default;
  CRegistryKey(const CRegistryKey&) = delete;
  CRegistryKey& operator=(const CRegistryKey&) = delete;

  // --- Opening and closing (1 on success, 0 on failure) ---------------------
  // Each closes what is open first, then opens root\path and refreshes; a
  // refresh that fails closes the key again.
  [[nodiscard]] int Open(HKEY root, LPCTSTR format, ...);          // KEY_READ
  [[nodiscard]] int OpenForWrite(HKEY root, LPCTSTR format, ...);  // + KEY_CREATE_SUB_KEY, KEY_SET_VALUE
  // Creates the key and any missing key on the way (non-volatile), with the
  // access of OpenForWrite.
  [[nodiscard]] int Create(HKEY root, LPCTSTR format, ...);
  [[nodiscard]] int CreateFormatted(HKEY root, LPCTSTR format, ...);
  // Takes over an open key handle; path and root become none. Refreshes;
  // 0 when that fails (the handle is kept all the same).
  [[nodiscard]] int Attach(HKEY key);
  // Gives the handle up without closing it.
  [[nodiscard]] HKEY Detach();
  HKEY GetHandle() const { return key_.get(); }
  // Closes the key when one is open; path, root and counts are kept.
  void Close();
  // Mode 0: Close. Mode 1: close, then delete root\path with all its
  // subkeys (DeleteRegKeyTree). Mode 2: the same, but only when the key has
  // no values and no subkeys (counted afresh when it is still open, else as
  // the last refresh saw them); otherwise only closes. After a deletion
  // path and root are forgotten. Returns 1 when the close and any deletion
  // that was due succeeded; 0 when a deletion failed or was asked for a key
  // without a path.
  int CloseEx(int mode);
  // True when no key is open or the flush succeeds.
  [[nodiscard]] bool Flush();
  // Refreshes counts and buffer sizes. On failure all counts and sizes
  // become 0 and the buffers are freed.
  [[nodiscard]] int QueryInfo();
  // No values and no subkeys at the last refresh.
  [[nodiscard]] bool IsEmpty() const { return valueCount_ == 0 && subKeyCount_ == 0; }
  // True when root-of-this-key\subkey opens for reading.
  [[nodiscard]] bool HasSubKey(LPCTSTR format, ...) const;
  // The formatted path the key was opened by; null after Attach.
  LPCTSTR GetPath() const { return path_.get(); }
  HKEY GetRoot() const { return root_; }
  DWORD GetValueCount() const { return valueCount_; }
  DWORD GetSubKeyCount() const { return subKeyCount_; }

  // --- Reading (into the data buffer unless said) ---------------------------
  // 1 when the value exists and fits; each output (optional) is emptied
  // first, then set: a pointer into the data buffer, the type, the size in
  // bytes. A null or empty name is the key's unnamed value.
  [[nodiscard]] int QueryValue(LPCTSTR name, const BYTE** data, DWORD* type, DWORD* size);
  [[nodiscard]] bool HasValue(LPCTSTR name);
  // REG_SZ only; null otherwise.
  [[nodiscard]] LPCTSTR GetString(LPCTSTR name);
  [[nodiscard]] LPCTSTR GetDefaultString();
  [[nodiscard]] LPCTSTR GetStringDefault(LPCTSTR name, LPCTSTR defaultText);
  // Copies a REG_SZ or REG_EXPAND_SZ value into `buffer` of `size`
  // characters, expanding REG_EXPAND_SZ (ExpandEnvironmentStrings) when
  // `expand` is set, and returns its length. Any other type, a missing value
  // and a text (expanded or not) that does not fit with its terminator empty
  // the buffer and return 0.
  [[nodiscard]] int GetStringInto(LPCTSTR name, LPTSTR buffer, int size, bool expand);
  // REG_DWORD of 4 bytes, else the default.
  [[nodiscard]] DWORD GetDword(LPCTSTR name, DWORD defaultValue);
  // REG_BINARY: 1 with a pointer into the data buffer and the size; else 0
  // and empty outputs.
  [[nodiscard]] int GetBinary(LPCTSTR name, const BYTE** data, DWORD* size);
  // Reads straight into the caller's buffer of `size` bytes (which may hold
  // another type's bytes afterwards); 1 only when the read succeeds and the
  // value is REG_BINARY.
  [[nodiscard]] int GetBinaryInto(LPCTSTR name, void* buffer, DWORD size);
  // REG_MULTI_SZ: the strings (each NUL-terminated, ended by an empty one)
  // and their size in bytes as stored; null otherwise.
  [[nodiscard]] LPCTSTR GetMultiString(LPCTSTR name, DWORD* size);

  // --- Enumeration (names point into the name buffers; null at the end) -----
  // The value at `index` with its data (outputs as QueryValue); null unless
  // 0 <= index < the value count of the last refresh, or when the value
  // does not fit the buffers.
  LPCTSTR EnumValue(int index, const BYTE** data = nullptr, DWORD* type = nullptr, DWORD* size = nullptr);
  // Refresh and cursor 0, then cursor + 1.
  LPCTSTR GetFirstValue(const BYTE** data = nullptr, DWORD* type = nullptr, DWORD* size = nullptr);
  LPCTSTR GetNextValue(const BYTE** data = nullptr, DWORD* type = nullptr, DWORD* size = nullptr);
  // Refresh and cursor at the last value, then cursor - 1. These are the
  // ones to use while deleting what is enumerated.
  LPCTSTR GetLastValue(const BYTE** data = nullptr, DWORD* type = nullptr, DWORD* size = nullptr);
  LPCTSTR GetPrevValue(const BYTE** data = nullptr, DWORD* type = nullptr, DWORD* size = nullptr);
  // The same, skipping values of other types; `text` / `value` (optional)
  // receive the data.
  LPCTSTR GetFirstStringValue(LPCTSTR* text = nullptr);
  LPCTSTR GetNextStringValue(LPCTSTR* text = nullptr);
  LPCTSTR GetLastStringValue(LPCTSTR* text = nullptr);
  LPCTSTR GetPrevStringValue(LPCTSTR* text = nullptr);
  LPCTSTR GetFirstDwordValue(DWORD* value = nullptr);
  LPCTSTR GetNextDwordValue(DWORD* value = nullptr);
  // Backwards from the last value.
  LPCTSTR FindFirstDwordValue(DWORD* value = nullptr);
  LPCTSTR FindNextDwordValue(DWORD* value = nullptr);
  // Subkey names, the same way.
  LPCTSTR EnumSubKey(int index);
  LPCTSTR GetFirstSubKey();
  LPCTSTR GetNextSubKey();
  LPCTSTR GetLastSubKey();
  LPCTSTR GetPrevSubKey();

  // --- Writing (1 on success; a successful write refreshes) -----------------
  // REG_SZ with its terminator; a null text deletes the value.
  [[nodiscard]] int SetString(LPCTSTR name, LPCTSTR text);
  // The unnamed value; a null text writes an empty one.
  [[nodiscard]] int SetDefaultString(LPCTSTR text);
  // `size` bytes of REG_MULTI_SZ; null data deletes the value.
  [[nodiscard]] int SetMultiString(LPCTSTR name, LPCTSTR data, DWORD size);
  [[nodiscard]] int SetBinary(LPCTSTR name, const void* data, DWORD size);
  [[nodiscard]] int SetDword(LPCTSTR name, DWORD value);
  // `size` bytes of any type: the write the copy functions use.
  [[nodiscard]] int SetTypedValue(LPCTSTR name, DWORD type, const void* data, DWORD size);
  [[nodiscard]] int DeleteValue(LPCTSTR name);
  // Values named by the decimal text of a number. Get: 0 when absent, not a
  // REG_DWORD or the number is negative.
  [[nodiscard]] int GetNumberedDword(int number, DWORD* value);
  [[nodiscard]] int SetNumberedDword(int number, DWORD value);
  [[nodiscard]] int DeleteNumbered(int number);

 private:
  // Zero bytes kept after the data, so that text read from a value ends in
  // two NUL characters whatever the stored data holds.
  static constexpr DWORD kTextGuard = 3 * sizeof(TCHAR);
  // No buffer is sized beyond this, whatever the registry claims.
  static constexpr unsigned long long kMaxBufferBytes = 0x7FFFFFF0ull;

  [[nodiscard]] int OpenV(HKEY root, DWORD access, bool create, LPCTSTR format, va_list arguments);
  void ForgetPath();
  void ResetInfo();
  int Wrote(LONG error);
  // Ends the `read` bytes just read into the data buffer with zeros.
  void TerminateData(DWORD read);
  // A REG_DWORD value of exactly 4 bytes into `value`; false, `value`
  // untouched, for anything else.
  [[nodiscard]] bool ReadDword(LPCTSTR name, DWORD& value);
  // Sets the optional outputs of a read into the data buffer.
  static void SetOutputs(const BYTE* data, DWORD type, DWORD size, const BYTE** dataOut, DWORD* typeOut,
                         DWORD* sizeOut);
  // Steps the value enumeration (from its start when `restart`, forwards
  // for a positive direction) until a value of `type` (of 4 bytes for
  // REG_DWORD) or the end.
  LPCTSTR TypedStep(bool restart, int direction, DWORD type, const BYTE** data);
  LPCTSTR StringStep(bool restart, int direction, LPCTSTR* text);
  LPCTSTR DwordStep(bool restart, int direction, DWORD* value);

  MallocPtr<TCHAR> path_;
  HKEY root_ = nullptr;
  OwnedKey key_;
  DWORD subKeyCount_ = 0;
  DWORD subKeyNameSize_ = 0;  // characters
  DWORD valueCount_ = 0;
  DWORD valueNameSize_ = 0;  // characters
  DWORD dataSize_ = 0;       // bytes
  std::unique_ptr<TCHAR[]> subKeyName_;
  std::unique_ptr<TCHAR[]> valueName_;
  std::unique_ptr<BYTE[]> data_;  // dataSize_ bytes, then room for the terminating zeros
  int valueCursor_ = 0;
  int subKeyCursor_ = 0;
};

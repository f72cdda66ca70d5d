// CArchive: the class library's binary archive, over bytes in memory.
//
// A loading archive reads a span of bytes that may come from outside (a
// settings file): every read checks what remains first, and a read that
// does not fit consumes nothing and throws CArchiveException (endOfFile),
// as the class library does; a string whose stored length is more than
// the bytes that remain is refused the same way before anything is
// allocated. A storing archive appends to a byte vector. Integers are
// little-endian. Exceptions stay inside the library: the owner of a record
// catches them around its Serialize. One thread at a time.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/base/types.h"
#include "platform/mfc/cstring.h"

class CArchiveException {
 public:
  enum { none, genericException, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };
  explicit CArchiveException(int cause) : m_cause(cause) {}
  int m_cause;
};

class CArchive {
 public:
  enum Mode { store = 0, load = 1 };

  // Loading `size` bytes at `data`, which outlive the archive.
  CArchive(const BYTE* data, size_t size);
  // Storing: appends to `out`, which outlives the archive.
  explicit CArchive(std::vector<BYTE>* out);
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  bool IsStoring() const { return out_ != nullptr; }
  bool IsLoading() const { return out_ == nullptr; }
  // Bytes not yet read (0 when storing).
  size_t Remaining() const { return size_ - position_; }

  // Exactly `count` bytes, or the exception.
  void Read(void* buffer, size_t count);
  void Write(const void* buffer, size_t count);

  CArchive& operator<<(BYTE value);
  CArchive& operator<<(WORD value);
  CArchive& operator<<(DWORD value);
  CArchive& operator>>(BYTE& value);
  CArchive& operator>>(WORD& value);
  CArchive& operator>>(DWORD& value);

  // The class library's string form: the length in a byte; at 255 and more
  // 0xFF and a WORD; at 65534 and more 0xFF, 0xFFFF and a DWORD. UTF-16
  // text is marked by 0xFF 0xFFFE before its length (in units). Loading
  // takes either form and converts to the string's.
  CArchive& operator<<(const CStringA& text);
  CArchive& operator<<(const CStringW& text);
  CArchive& operator>>(CStringA& text);
  CArchive& operator>>(CStringW& text);

 private:
  void WriteStringLength(size_t length, bool wide);
  // The stored length (units) and whether the text is UTF-16.
  size_t ReadStringLength(bool* wide);
  std::u16string ReadStringUnits(size_t length, bool wide, std::string* narrow);

  const BYTE* data_ = nullptr;
  size_t size_ = 0;
  size_t position_ = 0;
  std::vector<BYTE>* out_ = nullptr;
};

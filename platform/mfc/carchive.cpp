/*
 * Reads and writes little-endian integers and length-prefixed strings over bytes in memory. The
 * typed operators all go through Read or Write, which refuse the wrong direction and, when
 * loading, a count that does not fit. A string operator first passes the length prefix, then the
 * units; loading turns the stored form into that of the target string.
 */
#include "platform/mfc/carchive.h"

#include <cstring>

#include "platform/base/codepage.h"

namespace {

// The markers of the string form.
constexpr BYTE kLongLength = 0xFF;
constexpr WORD kWideMark = 0xFFFE;
// Both marks share the WORD slot with real lengths, so a WORD length stops at 0xFFFD.
constexpr WORD kDwordLength = 0xFFFF;

[[noreturn]] void EndOfFile() { throw CArchiveException(CArchiveException::endOfFile); }

}  // namespace

// Null data counts as no bytes, so the first read of one byte or more ends in endOfFile.
CArchive::CArchive(const BYTE* data, size_t size) : data_(data), size_(data ? size : 0) {}

// A non-null out_ is what makes the archive a storing one.
CArchive::CArchive(std::vector<BYTE>* out) : out_(out) {}

void CArchive::Read(void* buffer, size_t count) {
  if (IsStoring()) throw CArchiveException(CArchiveException::writeOnly);
  // Checked before the copy, so a refused read leaves both the buffer and position_ as they were.
  if (Remaining() < count) EndOfFile();
  if (count) std::memcpy(buffer, data_ + position_, count);
  position_ += count;
}

void CArchive::Write(const void* buffer, size_t count) {
  if (IsLoading()) throw CArchiveException(CArchiveException::readOnly);
  const BYTE* bytes = static_cast<const BYTE*>(buffer);
  out_->insert(out_->end(), bytes, bytes + count);
}

CArchive& CArchive::operator<<(BYTE value) {
  Write(&value, 1);
  return *this;
}

CArchive& CArchive::operator<<(WORD value) {
  // Shifts rather than a memory copy fix the byte order on every host: 0x1234 is stored as 34 12.
  const BYTE bytes[2] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8)};
  Write(bytes, 2);
  return *this;
}

CArchive& CArchive::operator<<(DWORD value) {
  const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                         static_cast<BYTE>(value >> 24)};
  Write(bytes, 4);
  return *this;
}

CArchive& CArchive::operator>>(BYTE& value) {
  Read(&value, 1);
  return *this;
}

CArchive& CArchive::operator>>(WORD& value) {
  BYTE bytes[2];
  Read(bytes, 2);
  value = static_cast<WORD>(bytes[0] | (bytes[1] << 8));
  return *this;
}

CArchive& CArchive::operator>>(DWORD& value) {
  BYTE bytes[4];
  Read(bytes, 4);
  // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would
  // overflow at 24 bits.
  value = static_cast<DWORD>(bytes[0]) | (static_cast<DWORD>(bytes[1]) << 8) | (static_cast<DWORD>(bytes[2]) << 16) |
          (static_cast<DWORD>(bytes[3]) << 24);
  return *this;
}

void CArchive::WriteStringLength(size_t length, bool wide) {
  // The wide text "Hi" becomes FF FE FF, then 02, then 48 00 69 00.
  if (wide) *this << kLongLength << kWideMark;
  // 254 takes one byte, 255 becomes FF FF 00, and 65534 needs the DWORD form because its WORD
  // would read as the wide mark.
  if (length < kLongLength) {
    *this << static_cast<BYTE>(length);
  } else if (length < kWideMark) {
    *this << kLongLength << static_cast<WORD>(length);
  } else {
    *this << kLongLength << kDwordLength << static_cast<DWORD>(length);
  }
}

size_t CArchive::ReadStringLength(bool* wide) {
  *wide = false;
  BYTE shortLength = 0;
  *this >> shortLength;
  if (shortLength < kLongLength) return shortLength;
  WORD wordLength = 0;
  *this >> wordLength;
  // After the mark the length starts afresh, with its byte form first.
  if (wordLength == kWideMark) {
    *wide = true;
    *this >> shortLength;
    if (shortLength < kLongLength) return shortLength;
    *this >> wordLength;
  }
  if (wordLength < kDwordLength) return wordLength;
  DWORD dwordLength = 0;
  *this >> dwordLength;
  return dwordLength;
}

std::u16string CArchive::ReadStringUnits(size_t length, bool wide, std::string* narrow) {
  // Dividing the remaining bytes avoids an overflow of length * unit; 5 bytes left hold 2 wide
  // units.
  const size_t unit = wide ? 2 : 1;
  // Checked against the bytes there before anything is allocated, so that a
  // damaged length cannot ask for gigabytes.
  if (Remaining() / unit < length) EndOfFile();
  std::u16string units;
  if (wide) {
    units.resize(length);
    for (size_t i = 0; i < length; ++i) {
      WORD value = 0;
      *this >> value;
      units[i] = static_cast<char16_t>(value);
    }
  } else {
    narrow->resize(length);
    Read(narrow->data(), length);
  }
  return units;
}

CArchive& CArchive::operator<<(const CStringA& text) {
  const size_t length = static_cast<size_t>(text.GetLength());
  WriteStringLength(length, false);
  Write(text.GetString(), length);
  return *this;
}

CArchive& CArchive::operator<<(const CStringW& text) {
  const size_t length = static_cast<size_t>(text.GetLength());
  WriteStringLength(length, true);
  for (size_t i = 0; i < length; ++i) *this << static_cast<WORD>(text.GetString()[i]);
  return *this;
}

CArchive& CArchive::operator>>(CStringA& text) {
  bool wide = false;
  const size_t length = ReadStringLength(&wide);
  std::string narrow;
  // Only one of units and narrow is filled, as wide says; text is assigned last, so an exception
  // leaves it unchanged.
  const std::u16string units = ReadStringUnits(length, wide, &narrow);
  if (wide) narrow = platform::AnsiFromUtf16(units);
  text = CStringA(narrow.data(), static_cast<int>(narrow.size()));
  return *this;
}

CArchive& CArchive::operator>>(CStringW& text) {
  bool wide = false;
  const size_t length = ReadStringLength(&wide);
  std::string narrow;
  std::u16string units = ReadStringUnits(length, wide, &narrow);
  if (!wide) units = platform::Utf16FromAnsi(narrow);
  text = CStringW(units.data(), static_cast<int>(units.size()));
  return *this;
}

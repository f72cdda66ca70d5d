// Prints CStrings in test failures as UTF-8 text instead of object bytes.
// GoogleTest finds PrintTo by argument-dependent lookup, so it lives in the
// namespace of CStringT.
#pragma once

#include <ostream>
#include <string>

#include "platform/base/codepage.h"
#include "platform/mfc/cstring.h"

inline void PrintTo(const CStringA& s, std::ostream* out) {
  *out << '"' << platform::Utf8FromAnsi(std::string(s.GetString(), static_cast<size_t>(s.GetLength()))) << '"';
}

inline void PrintTo(const CStringW& s, std::ostream* out) {
  *out << "u\"" << platform::Utf8FromUtf16(std::u16string(s.GetString(), static_cast<size_t>(s.GetLength()))) << '"';
}

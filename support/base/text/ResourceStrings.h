// Resource strings with numbered arguments, the way every user-visible
// message of the product is built.
//
// A resource text (at most 1023 characters) holds ^1 to ^8 where the
// arguments go. The caller passes the arguments as a list whose length the
// function knows, so a text with more placeholders than the caller passed
// can never read past the arguments: a placeholder without an argument, or a
// null argument, inserts nothing. A ^ followed by anything but 1 to 8 (^0,
// ^9, another character, the end of the text) is copied as it stands. In the
// 8-bit build, when ProductInfo.DbcsUiFont is set, a double-byte character
// is one character and its trail byte is never read as ^.
//
// The result is cut to the buffer (never half a double-byte character);
// without a resource library, or when it lacks the string, it is empty.
#pragma once

#include <initializer_list>

#include "platform/base/types.h"
#include "resources/StringId.h"

// Returns `out`.
LPTSTR LoadStringArgsV(LPTSTR out, int size, StringId id, const LPCTSTR* arguments, int count);

// The same with `text` in place of a resource string (a text the program
// holds, such as a window's own text); `out` and `text` must not overlap.
LPTSTR FillStringArgsV(LPTSTR out, int size, LPCTSTR text, const LPCTSTR* arguments, int count);
inline LPTSTR FillStringArgs(LPTSTR out, int size, LPCTSTR text, std::initializer_list<LPCTSTR> arguments) {
  return FillStringArgsV(out, size, text, arguments.begin(), static_cast<int>(arguments.size()));
}

inline LPTSTR LoadStringArgs(LPTSTR out, int size, StringId id, std::initializer_list<LPCTSTR> arguments = {}) {
  return LoadStringArgsV(out, size, id, arguments.begin(), static_cast<int>(arguments.size()));
}

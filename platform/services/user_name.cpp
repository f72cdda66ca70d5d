/*
 * Reports the profile's user name by converting the stored UTF-8 text to UTF-16 or ANSI and
 * handing it to one shared copy routine.
 */
#include "platform/services/user_name.h"

#include <algorithm>
#include <string>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/machine.h"

namespace {

template <class Char>
BOOL CopyName(const std::basic_string<Char>& name, Char* buffer, LPDWORD size) {
  if (!size || (!buffer && *size > 0)) return platform::Fail(ERROR_INVALID_PARAMETER);
  const DWORD needed = static_cast<DWORD>(name.size() + 1);
  // Sizes count characters with the terminator: for "bob", 3 fails and *size becomes 4. A null
  // buffer with size 0 ends here too.
  if (*size < needed) {
    *size = needed;
    return platform::Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::copy(name.begin(), name.end(), buffer);
  buffer[name.size()] = 0;
  *size = needed;
  return TRUE;
}

}  // namespace

BOOL GetUserNameW(LPWSTR buffer, LPDWORD size) {
  return CopyName(platform::Utf16FromUtf8(platform::Machine().userName), buffer, size);
}

BOOL GetUserNameA(LPSTR buffer, LPDWORD size) {
  return CopyName(platform::AnsiFromUtf8(platform::Machine().userName), buffer, size);
}

// GetComputerName from the machine profile.
#include "platform/kernel/computer_name.h"

#include <string>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/machine.h"
#include "platform/base/tstring.h"

namespace {

// The profile's name as NetBIOS keeps it: upper case, at most 15 characters.
std::u16string NetBiosName() {
  std::u16string name = platform::Utf16FromUtf8(platform::Machine().computerName);
  if (name.size() > MAX_COMPUTERNAME_LENGTH) name.resize(MAX_COMPUTERNAME_LENGTH);
  for (char16_t& c : name) c = _totupper(c);
  return name;
}

template <class Char, class Text>
BOOL CopyName(Char* buffer, LPDWORD size, const Text& name) {
  // A null buffer is accepted with a size of 0: that call fails below with the needed size and
  // never reaches the copy.
  if (size == nullptr || (buffer == nullptr && *size > 0)) return platform::Fail(ERROR_INVALID_PARAMETER);
  // The size asked for counts the terminator and the size reported on success does not: "PC7"
  // needs 4 and reports 3.
  const DWORD needed = static_cast<DWORD>(name.size()) + 1;
  if (*size < needed) {
    *size = needed;
    return platform::Fail(ERROR_BUFFER_OVERFLOW);
  }
  for (size_t i = 0; i < name.size(); ++i) buffer[i] = static_cast<Char>(name[i]);
  buffer[name.size()] = 0;
  *size = needed - 1;
  SetLastError(NO_ERROR);
  return TRUE;
}

}  // namespace

BOOL GetComputerNameA(LPSTR buffer, LPDWORD size) {
  // The cut to 15 comes before the conversion, so the size is counted on the converted ANSI text.
  return CopyName(buffer, size, platform::AnsiFromUtf16(NetBiosName()));
}

BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size) { return CopyName(buffer, size, NetBiosName()); }

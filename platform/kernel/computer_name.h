// GetComputerName: the NetBIOS name of the machine profile's computer.
#pragma once

#include "platform/base/types.h"

#define MAX_COMPUTERNAME_LENGTH 15

// The name is the profile's computer name in upper case, cut to
// MAX_COMPUTERNAME_LENGTH characters, as a NetBIOS name is. *size holds the
// buffer's size in characters on entry; on success it receives the length
// of the name (without the terminator). A buffer too small for the name and
// its terminator fails with ERROR_BUFFER_OVERFLOW, *size then holding the
// size needed (terminator included). A null buffer with a size above 0, or a
// null size, fails with ERROR_INVALID_PARAMETER. Any thread may call them.
[[nodiscard]] BOOL GetComputerNameA(LPSTR buffer, LPDWORD size);
[[nodiscard]] BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size);
[[nodiscard]] inline BOOL GetComputerName(LPSTR buffer, LPDWORD size) { return GetComputerNameA(buffer, size); }
[[nodiscard]] inline BOOL GetComputerName(LPWSTR buffer, LPDWORD size) { return GetComputerNameW(buffer, size); }

// GetUserName: the logged-on user of the machine profile.
#pragma once

#include "platform/base/types.h"

#define UNLEN 256

// *size holds the buffer's size in characters on entry; on success it
// receives the number of characters copied, the terminator included (as
// Windows counts here, unlike GetComputerName). A buffer too small fails with
// ERROR_INSUFFICIENT_BUFFER, *size then holding the size needed. A null size,
// or a null buffer with a size above 0, fails with ERROR_INVALID_PARAMETER.
// Any thread may call them.
BOOL GetUserNameA(LPSTR buffer, LPDWORD size);
BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);
inline BOOL GetUserName(LPSTR buffer, LPDWORD size) { return GetUserNameA(buffer, size); }
inline BOOL GetUserName(LPWSTR buffer, LPDWORD size) { return GetUserNameW(buffer, size); }

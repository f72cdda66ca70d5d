// The per-user data protection and the strong random source of the
// platform: CryptProtectData / CryptUnprotectData ("crypt32.dll") and
// RtlGenRandom ("advapi32.dll", SystemFunction036).
//
// Data are sealed with AES-256-GCM under a key of the logged-on user: 32
// random bytes in a file of the machine's own, "protect/<user SID>.key"
// under the machine root, made with the first protection, readable and
// writable by the host account only (0600, in a 0700 folder). Only the
// same user of the same machine can unprotect the data; a changed byte,
// another user's key or other optional entropy makes CryptUnprotectData
// fail with ERROR_INVALID_DATA. Unlike Windows, the description is not kept
// in the blob: CryptUnprotectData gives back a null description.
//
// The output block is LocalAlloc'ed; the caller frees it with LocalFree.
// No user interface is ever shown (the prompt structure must be null).
// Any thread may call them.
#pragma once

#include "platform/base/types.h"

typedef BYTE BOOLEAN;

typedef struct _CRYPTOAPI_BLOB {
  DWORD cbData;
  BYTE* pbData;
} DATA_BLOB, *PDATA_BLOB;

#define CRYPTPROTECT_UI_FORBIDDEN 0x1
#define CRYPTPROTECT_LOCAL_MACHINE 0x4

// CRYPTPROTECT_LOCAL_MACHINE (data any user of the machine may unprotect)
// is not offered: it fails with ERROR_INVALID_PARAMETER, as does a null
// input or output, or a non-null prompt or reserved pointer.
BOOL CryptProtectData(const DATA_BLOB* dataIn, LPCWSTR description, const DATA_BLOB* optionalEntropy, LPVOID reserved,
                      LPVOID prompt, DWORD flags, DATA_BLOB* dataOut);
BOOL CryptUnprotectData(const DATA_BLOB* dataIn, LPWSTR* description, const DATA_BLOB* optionalEntropy, LPVOID reserved,
                        LPVOID prompt, DWORD flags, DATA_BLOB* dataOut);

// Fills `buffer` with `length` bytes of the kernel's cryptographically
// strong random source (getrandom). FALSE only when the kernel fails.
BOOLEAN RtlGenRandom(LPVOID buffer, ULONG length);

// Device contexts: the screen DC and memory DCs.
//
// A DC's state is, for now, its selected font (a new DC has the stock
// system font selected); later areas add the rest of a DC's state to the
// same object. A DC is used by one thread at a time, as on Windows.
#pragma once

#include "platform/base/types.h"

// A memory DC compatible with `hdc` (null: with the screen); null with
// ERROR_INVALID_HANDLE when `hdc` is not a DC.
[[nodiscard]] HDC CreateCompatibleDC(HDC hdc);
// The screen's DC for a null window (the only kind there is so far).
[[nodiscard]] HDC GetDC(HWND window);
// Releases a DC from GetDC: 1; 0 for anything else.
int ReleaseDC(HWND window, HDC hdc);
// Deletes a memory or printer DC; FALSE with ERROR_INVALID_HANDLE for anything else.
BOOL DeleteDC(HDC hdc);

// Icons: the stock icons, icons of a module's resources, drawing them.
//
// An icon is a square 32-bit picture (SM_CXICON, or the size asked of
// LoadImage). The stock icons (module null, IDI_*) are drawn by the
// platform; a module's resources hold no icons yet, so loading one from a
// module fails with ERROR_RESOURCE_TYPE_NOT_FOUND and callers show none.
// Icons from LoadIcon are shared and never destroyed; those of LoadImage
// are the caller's, for DestroyIcon. Thread-safe.
#pragma once

#include "platform/base/types.h"
#include "platform/user/resources.h"

#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
#define IDI_ERROR IDI_HAND
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_INFORMATION IDI_ASTERISK

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x0000
#define LR_DEFAULTSIZE 0x0040
#define LR_SHARED 0x8000

HICON LoadIconA(HINSTANCE module, LPCSTR name);
HICON LoadIconW(HINSTANCE module, LPCWSTR name);
inline HICON LoadIcon(HINSTANCE m, LPCSTR n) { return LoadIconA(m, n); }
inline HICON LoadIcon(HINSTANCE m, LPCWSTR n) { return LoadIconW(m, n); }
// IMAGE_ICON only (others: ERROR_INVALID_PARAMETER); a width or height of
// 0 with LR_DEFAULTSIZE (or both 0) means the system's icon size.
HANDLE LoadImageA(HINSTANCE module, LPCSTR name, UINT type, int width, int height, UINT flags);
HANDLE LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int width, int height, UINT flags);
inline HANDLE LoadImage(HINSTANCE m, LPCSTR n, UINT t, int w, int h, UINT f) { return LoadImageA(m, n, t, w, h, f); }
inline HANDLE LoadImage(HINSTANCE m, LPCWSTR n, UINT t, int w, int h, UINT f) { return LoadImageW(m, n, t, w, h, f); }
// FALSE for a shared (stock) icon or one that is not an icon.
BOOL DestroyIcon(HICON icon);
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);

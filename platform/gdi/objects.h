// GDI objects and their handles: selecting, deleting and describing them.
//
// Every HGDIOBJ the GDI stand-in gives out (device contexts, fonts, and the
// objects later areas add) names an entry of one process-wide table, so a
// stale or made-up handle is refused instead of being followed. Handle
// values start at 0x10000 and are multiples of four. Thread-safe.
#pragma once

#include "platform/base/types.h"

#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_METADC 4
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_METAFILE 9
#define OBJ_MEMDC 10
#define OBJ_EXTPEN 11
#define OBJ_ENHMETADC 12
#define OBJ_ENHMETAFILE 13

#define GDI_ERROR 0xFFFFFFFFu
#define HGDI_ERROR (reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(-1)))

// The object kind of a handle (OBJ_FONT, OBJ_PEN, OBJ_EXTPEN, OBJ_BRUSH,
// OBJ_BITMAP, OBJ_REGION, OBJ_PAL, OBJ_DC for a screen DC, OBJ_MEMDC for a
// memory DC); 0 with ERROR_INVALID_HANDLE for anything else.
DWORD GetObjectType(HGDIOBJ object);

// Selects a font, pen, brush or bitmap (memory DCs; a bitmap is in one DC
// at a time, ERROR_INVALID_PARAMETER otherwise) into the DC and returns the
// object it replaces; a region becomes the clip (SelectClipRgn) and its
// kind is returned. Null with ERROR_INVALID_HANDLE when either handle is
// not valid.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);

// Deletes a GDI object. A bitmap selected into a DC is not deleted
// (FALSE); a font, pen or brush still selected lives on until the DC lets
// it go, but its handle is gone at once. Stock objects are never deleted
// (TRUE). FALSE with ERROR_INVALID_HANDLE for an unknown handle or a DC
// (DeleteDC deletes those).
BOOL DeleteObject(HGDIOBJ object);

// The object's description: a LOGFONTA (60 bytes) or LOGFONTW (92 bytes)
// for a font, a BITMAP, LOGPEN, EXTLOGPEN (one style entry), LOGBRUSH, or
// the entry count (a WORD) of a palette. With a null buffer, the size needed; otherwise the bytes
// copied (at most `size`). 0 with ERROR_INVALID_HANDLE for an unknown handle.
[[nodiscard]] int GetObjectA(HGDIOBJ object, int size, LPVOID buffer);
[[nodiscard]] int GetObjectW(HGDIOBJ object, int size, LPVOID buffer);
#ifdef UNICODE
[[nodiscard]] inline int GetObject(HGDIOBJ o, int s, LPVOID b) { return GetObjectW(o, s, b); }
#else
[[nodiscard]] inline int GetObject(HGDIOBJ o, int s, LPVOID b) { return GetObjectA(o, s, b); }
#endif

// The object of a kind (OBJ_FONT, OBJ_PEN, OBJ_BRUSH, OBJ_BITMAP,
// OBJ_PAL) selected into the DC; null otherwise.
HGDIOBJ GetCurrentObject(HDC hdc, UINT kind);

#define GR_GDIOBJECTS 0
#define GR_USEROBJECTS 1

// How many GDI objects (GR_GDIOBJECTS: DCs, fonts, stock objects included)
// the process holds; `process` is GetCurrentProcess(). 0 for another flag
// (there are no user objects) or another process, with
// ERROR_INVALID_PARAMETER.
DWORD GetGuiResources(HANDLE process, DWORD flags);

namespace platform {

// For tests, as Windows' per-process quota of GDI objects: from now on the
// process may hold at most `most` objects (stock objects included), and
// making one more fails with ERROR_NOT_ENOUGH_MEMORY; 0 gives back the
// stand-in's own limit. The objects already held stay.
void SetGdiObjectQuota(size_t most);

}  // namespace platform

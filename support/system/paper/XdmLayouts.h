// The private DEVMODE layouts that are still accepted on input, and the
// recognition of a DEVMODE's private layout, in memory and in a byte span of
// outside input.
//
// A private part is recognised only when dmDriverExtra is larger than 3,
// the WORD at private offset 0 is kXdmSignature, and dmDriverExtra equals
// the size that the WORD at offset 2 (the layout version) has in this build:
//
//   version  8-bit build  UTF-16 build  strings
//   0        94           158           as the build
//   1        90           154           as the build
//   2        354          678           as the build
//   3        356 or 680   356 or 680    356: 8-bit; 680: UTF-16
//   4        356          356           8-bit
//   5        620          620           8-bit (XdmPrivate, Xdm.h)
//
// Anything else (no private part, a foreign one, an unknown version, a size
// that does not match its version) contributes the public fields only.
//
// The older layouts are declared below as packed records whose every size
// and offset is checked. Their fields are unaligned: copy the bytes into
// one of them (memcpy) and read its fields by value, never through a
// reference or pointer; give the copy alignas(2) or more before reading its
// UTF-16 strings, which all stand at even offsets. Fields carry the names
// of their XdmPrivate counterparts; bytes named Unused* are not read.
// Re-entrant; no state.
#pragma once

#include <cstddef>

#include "platform/base/types.h"
#include "support/system/paper/Xdm.h"

#pragma pack(push, 1)

// The fields of the older layouts, for either string width.
#define VQX_XDM_V0_FIELDS(Char) \
  WORD XdmSignature;            \
  union {                       \
    WORD XdmLayoutVersion;      \
    Char XdmAppName[32];        \
  };                            \
  DWORD XdmPrivateMask;         \
  WORD Resolution;              \
  SHORT MarginLeft;             \
  SHORT MarginTop;              \
  SHORT MarginRight;            \
  SHORT MarginBottom;           \
  WORD ShowDlg;                 \
  BYTE UnusedBeforeFont[10];    \
  Char DefaultFont[32];         \
  BYTE UnusedAtEnd[2];
#define VQX_XDM_V1_FIELDS(Char) \
  WORD XdmSignature;            \
  WORD XdmLayoutVersion;        \
  Char XdmAppName[32];          \
  DWORD XdmPrivateMask;         \
  WORD Resolution;              \
  SHORT MarginLeft;             \
  SHORT MarginTop;              \
  SHORT MarginRight;            \
  SHORT MarginBottom;           \
  WORD ShowDlg;                 \
  WORD Unused;                  \
  WORD Compression;             \
  Char DefaultFont[32];         \
  WORD PathEscapes;
#define VQX_XDM_V2_FIELDS(Char) \
  WORD AutoEm;                  \
  WORD Units;                   \
  Char PrinterEm[260];

// Version 0 (94 bytes; 158 with UTF-16 strings). The version word is the
// first two bytes of the application name, which is therefore always empty.
struct XdmPrivateV0 {
  VQX_XDM_V0_FIELDS(CHAR)
};
struct XdmPrivateV0W {
  VQX_XDM_V0_FIELDS(WCHAR)
};

// Version 1 (90 bytes; 154 with UTF-16 strings).
struct XdmPrivateV1 {
  VQX_XDM_V1_FIELDS(CHAR)
};
struct XdmPrivateV1W {
  VQX_XDM_V1_FIELDS(WCHAR)
};

// Version 2 (354 bytes; 678 with UTF-16 strings).
struct XdmPrivateV2 {
  VQX_XDM_V1_FIELDS(CHAR)
  VQX_XDM_V2_FIELDS(CHAR)
};
struct XdmPrivateV2W {
  VQX_XDM_V1_FIELDS(WCHAR)
  VQX_XDM_V2_FIELDS(WCHAR)
};

// Versions 3 and 4 of 356 bytes (8-bit strings), version 3 of 680 bytes
// (UTF-16 strings).
struct XdmPrivateV3 {
  VQX_XDM_V1_FIELDS(CHAR)
  VQX_XDM_V2_FIELDS(CHAR)
  WORD ResDownSamp;
};
struct XdmPrivateV3W {
  VQX_XDM_V1_FIELDS(WCHAR)
  VQX_XDM_V2_FIELDS(WCHAR)
  WORD ResDownSamp;
};
#undef VQX_XDM_V2_FIELDS
#undef VQX_XDM_V1_FIELDS
#undef VQX_XDM_V0_FIELDS

#pragma pack(pop)

static_assert(sizeof(XdmPrivateV0) == 94 && sizeof(XdmPrivateV1) == 90 && sizeof(XdmPrivateV2) == 354 &&
                  sizeof(XdmPrivateV3) == 356,
              "8-bit private layouts");
static_assert(sizeof(XdmPrivateV0W) == 158 && sizeof(XdmPrivateV1W) == 154 && sizeof(XdmPrivateV2W) == 678 &&
                  sizeof(XdmPrivateV3W) == 680,
              "UTF-16 private layouts");
// The offsets below follow from the character size CS (1 or 2) of the
// layout's strings: 32 characters of application name, 32 of default font,
// 260 of emulated printer.
#define VQX_LAYOUT_OFFSET(type, field, offset) \
  static_assert(offsetof(type, field) == (offset), #type " layout: " #field)
#define VQX_LAYOUT_V0(type, CS)                           \
  VQX_LAYOUT_OFFSET(type, XdmLayoutVersion, 2);           \
  VQX_LAYOUT_OFFSET(type, XdmAppName, 2);                 \
  VQX_LAYOUT_OFFSET(type, XdmPrivateMask, 2 + 32 * (CS)); \
  VQX_LAYOUT_OFFSET(type, Resolution, 6 + 32 * (CS));     \
  VQX_LAYOUT_OFFSET(type, MarginLeft, 8 + 32 * (CS));     \
  VQX_LAYOUT_OFFSET(type, MarginTop, 10 + 32 * (CS));     \
  VQX_LAYOUT_OFFSET(type, MarginRight, 12 + 32 * (CS));   \
  VQX_LAYOUT_OFFSET(type, MarginBottom, 14 + 32 * (CS));  \
  VQX_LAYOUT_OFFSET(type, ShowDlg, 16 + 32 * (CS));       \
  VQX_LAYOUT_OFFSET(type, DefaultFont, 28 + 32 * (CS))
#define VQX_LAYOUT_V1(type, CS)                           \
  VQX_LAYOUT_OFFSET(type, XdmLayoutVersion, 2);           \
  VQX_LAYOUT_OFFSET(type, XdmAppName, 4);                 \
  VQX_LAYOUT_OFFSET(type, XdmPrivateMask, 4 + 32 * (CS)); \
  VQX_LAYOUT_OFFSET(type, Resolution, 8 + 32 * (CS));     \
  VQX_LAYOUT_OFFSET(type, MarginLeft, 10 + 32 * (CS));    \
  VQX_LAYOUT_OFFSET(type, MarginTop, 12 + 32 * (CS));     \
  VQX_LAYOUT_OFFSET(type, MarginRight, 14 + 32 * (CS));   \
  VQX_LAYOUT_OFFSET(type, MarginBottom, 16 + 32 * (CS));  \
  VQX_LAYOUT_OFFSET(type, ShowDlg, 18 + 32 * (CS));       \
  VQX_LAYOUT_OFFSET(type, Compression, 22 + 32 * (CS));   \
  VQX_LAYOUT_OFFSET(type, DefaultFont, 24 + 32 * (CS));   \
  VQX_LAYOUT_OFFSET(type, PathEscapes, 24 + 64 * (CS))
#define VQX_LAYOUT_V2(type, CS)                    \
  VQX_LAYOUT_V1(type, CS);                         \
  VQX_LAYOUT_OFFSET(type, AutoEm, 26 + 64 * (CS)); \
  VQX_LAYOUT_OFFSET(type, Units, 28 + 64 * (CS));  \
  VQX_LAYOUT_OFFSET(type, PrinterEm, 30 + 64 * (CS))
#define VQX_LAYOUT_V3(type, CS) \
  VQX_LAYOUT_V2(type, CS);      \
  VQX_LAYOUT_OFFSET(type, ResDownSamp, 30 + 324 * (CS))
VQX_LAYOUT_V0(XdmPrivateV0, 1);
VQX_LAYOUT_V1(XdmPrivateV1, 1);
VQX_LAYOUT_V2(XdmPrivateV2, 1);
VQX_LAYOUT_V3(XdmPrivateV3, 1);
VQX_LAYOUT_V0(XdmPrivateV0W, 2);
VQX_LAYOUT_V1(XdmPrivateV1W, 2);
VQX_LAYOUT_V2(XdmPrivateV2W, 2);
VQX_LAYOUT_V3(XdmPrivateV3W, 2);
#undef VQX_LAYOUT_V3
#undef VQX_LAYOUT_V2
#undef VQX_LAYOUT_V1
#undef VQX_LAYOUT_V0
#undef VQX_LAYOUT_OFFSET

// The size that a private part of `version` has in this build, where it
// has one size (3 has two: 356 with 8-bit strings, 680 with UTF-16
// strings); -1 for a version outside the table.
int GetPrivateLayoutSize(int version);

// Whether a recognised private layout keeps its strings in UTF-16: version 3
// of 680 bytes, and versions 0 to 2 in the UTF-16 build.
[[nodiscard]] bool PrivateLayoutHasWideStrings(int privateSize, int version);

// The private layout of a DEVMODE of this build in memory. Sets *privateSize
// to 0 and *version to -1, then returns 0 when the DEVMODE is not valid
// (IsValidDevMode); otherwise 1, with the size and version of a recognised
// private part (left 0 and -1 when there is none). Either output may be
// null.
[[nodiscard]] BOOL GetPrivateDevModeLayout(const DEVMODE* devMode, int* privateSize, int* version);

// The same for a DEVMODE of this build held in `size` bytes of outside input
// (a record body, a registry value, a header): it is valid when the span
// holds the public part, dmSize equals the public size of the build and the
// span holds dmDriverExtra further bytes. Bytes after those are ignored.
[[nodiscard]] BOOL GetPrivateDevModeLayoutInBytes(const BYTE* data, size_t size, int* privateSize, int* version);

// Copies a whole XDM out of `size` bytes of outside input: 1 when the span
// holds a valid DEVMODE of this build with a version-5 private part (so
// exactly sizeof(XDM) bytes are taken); else 0 and `out` is left as it was.
[[nodiscard]] BOOL ReadXdmFromBytes(const BYTE* data, size_t size, XDM& out);

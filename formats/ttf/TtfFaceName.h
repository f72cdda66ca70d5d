// One face-name entry for CTtf::RebuildNameTable, laid out by the caller
// (72 bytes): the name's platform, encoding and language, and the face
// name: NUL-terminated ANSI text for platform 1, NUL-terminated native-order
// UTF-16 for platform 3.
#pragma once

#include "platform/base/types.h"

constexpr int kFaceNameBytes = 66;

struct TtfFaceName {
  WORD platformID;
  WORD encodingID;
  WORD languageID;
  BYTE faceName[kFaceNameBytes];

  // Low byte of platformID plus the low byte of encodingID times 256: 1 is
  // Macintosh Roman (1, 0), 0x103 Windows Unicode (3, 1).
  WORD GetPlatformKey() const { return static_cast<WORD>((platformID & 0xFF) | ((encodingID & 0xFF) << 8)); }
};
static_assert(sizeof(TtfFaceName) == 72, "the caller's layout");

constexpr WORD kMacRomanKey = 0x0001;
constexpr WORD kWindowsUnicodeKey = 0x0103;

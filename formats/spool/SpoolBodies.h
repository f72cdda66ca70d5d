// The bodies that the format itself defines beyond the TOC: the version
// record, the extended page start, the application data, the trailer end
// and the fix-ups. (The TOC is in SpoolToc.h; the drawing records in
// PageRecords.h, ImageRecords.h, TextRecords.h and VqPath.h.)
#pragma once

#include "formats/spool/SpoolFormat.h"
#include "platform/base/types.h"

// OpVersion: at least 4 bytes (false otherwise); the driver version is read
// when the body has 6 bytes or more.
[[nodiscard]] bool DecodeVersionRecord(const BYTE* body, DWORD length, VersionRecord* out);

// OpStartPageEx: the three page-start bytes handed to the page start: the
// flags byte and, when its bit 7 is set, the int16 that follows (else 0).
// An empty body is flags 0. False when bit 7 is set and the int16 is
// missing. OpStartPage hands three zero bytes.
constexpr BYTE kStartPageExHasValue = 0x80;
[[nodiscard]] bool DecodeStartPageEx(const BYTE* body, DWORD length, BYTE out[3]);

// OpAppData: DWORD key, then the data (the rest of the body). False when
// the body is shorter than the key.
[[nodiscard]] bool DecodeAppData(const BYTE* body, DWORD length, DWORD* key, const BYTE** data, DWORD* size);

// OpAppDataOld: 2 bytes that readers skip, then 32 bytes of application
// data, kept under key 0. The data, or null when the body is shorter than
// kOldAppDataRecordSize.
constexpr DWORD kOldAppDataSkip = 2;
constexpr DWORD kOldAppDataSize = 32;
constexpr DWORD kOldAppDataRecordSize = kOldAppDataSkip + kOldAppDataSize;
[[nodiscard]] const BYTE* DecodeAppDataOld(const BYTE* body, DWORD length);

// OpTrailerEnd: the DWORD offset of the trailer's first record.
[[nodiscard]] bool DecodeTrailerEnd(const BYTE* body, DWORD length, DWORD* trailerOffset);

// OpFixups: 8-byte pairs (file offset, value); trailing bytes that make no
// pair are ignored.
DWORD FixupCount(DWORD length);
[[nodiscard]] bool GetFixup(const BYTE* body, DWORD length, DWORD index, DWORD* offset, DWORD* value);

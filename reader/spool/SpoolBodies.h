// The bodies that the format itself defines beyond the TOC: the version
// record, the extended page start, the trailer end and the fix-ups.
// (Drawing-record bodies are decoded where they are played; the TOC in
// SpoolToc.h.)
#pragma once

#include "platform/base/types.h"
#include "reader/spool/SpoolFormat.h"

// OpVersion: at least 4 bytes (false otherwise); the driver version is read
// when the body has 6 bytes or more.
bool DecodeVersionRecord(const BYTE* body, DWORD length, VersionRecord* out);

// OpStartPageEx: the three page-start bytes handed to the page start: the
// flags byte and, when its bit 7 is set, the int16 that follows (else 0).
// An empty body is flags 0. False when bit 7 is set and the int16 is
// missing. OpStartPage hands three zero bytes.
constexpr BYTE kStartPageExHasValue = 0x80;
bool DecodeStartPageEx(const BYTE* body, DWORD length, BYTE out[3]);

// OpTrailerEnd: the DWORD offset of the trailer's first record.
bool DecodeTrailerEnd(const BYTE* body, DWORD length, DWORD* trailerOffset);

// OpFixups: 8-byte pairs (file offset, value); trailing bytes that make no
// pair are ignored.
DWORD FixupCount(DWORD length);
bool GetFixup(const BYTE* body, DWORD length, DWORD index, DWORD* offset, DWORD* value);

// What a driver that cannot write files sends into the print job ahead of
// its record stream: the pre-file header, which carries the job's DEVMODE
// to the spooler-side library. The record stream follows it directly, and
// every offset inside the stream (object ids, fix-ups, the trailer) counts
// from the stream's magic, never from the start of this header.
//
// The deferred size fields of such a stream travel as fix-up lists: records
// of opcode kFixupListOpcode before the stream's end record, whose bodies
// are pairs {DWORD stream offset, DWORD value}. The spooler side writes the
// values in place and cuts the lists off (JobFixups.h).
#pragma once

#include "platform/base/types.h"

// Little-endian: DWORD size, DWORD version, then the DEVMODE (220-byte
// public part and 620-byte private part).
constexpr DWORD kPreFileHeaderSize = 848;
constexpr DWORD kPreFileHeaderVersion = 1;
constexpr DWORD kPreFileHeaderHead = 8;
constexpr DWORD kPreFileDevModeSize = kPreFileHeaderSize - kPreFileHeaderHead;

// The stream records the spooler side reads: the fix-up list and the end
// record (body: the DWORD stream offset of the trailer).
constexpr BYTE kFixupListOpcode = 0x20;
constexpr BYTE kTrailerEndOpcode = 0x26;
// The pairs one fix-up list of the driver holds at most.
constexpr DWORD kFixupsPerList = 100;

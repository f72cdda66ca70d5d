/*
 * Patches a finished job file in place from the fix-up lists stored behind its record stream.
 * ApplyFixupsFromEnd finds the trailer through the last four bytes, ApplyFixups walks the records
 * from there, and ApplyList writes each list's pairs back into the stream. The functions share the
 * file's position, so reads and writes are preceded by a seek wherever the position may have
 * moved. The lists are cut off only after the walk has reached the end record, when every pair has
 * been applied.
 */
#include "driver/interface/JobFixups.h"

#include <cstring>

#include "driver/interface/PreFileHeader.h"
#include "platform/kernel/files.h"
#include "support/system/files/File.h"

namespace {

// Fix-up list bodies are read in pieces of this many bytes (whole pairs).
constexpr DWORD kPairChunk = 4096;
// A pair is a DWORD file offset followed by the four bytes to store there.
constexpr DWORD kPairSize = 8;
constexpr BYTE kWordLength = 254;
constexpr BYTE kDwordLength = 255;

// Assembles the value low byte first, whatever the alignment: 10 02 00 00 gives 0x210.
DWORD LoadDword(const BYTE* at) {
  return static_cast<DWORD>(at[0]) | static_cast<DWORD>(at[1]) << 8 | static_cast<DWORD>(at[2]) << 16 |
         static_cast<DWORD>(at[3]) << 24;
}

bool SeekTo(File& file, DWORD position) { return file.Seek(static_cast<LONG>(position), FILE_BEGIN); }

// Writes the pairs of the list body at `body` (`length` bytes) into the
// file; only bytes that lie whole before `trailer` may be written.
FixupResult ApplyList(File& file, DWORD body, DWORD length, DWORD trailer) {
  BYTE chunk[kPairChunk];
  // Rounds down to whole pairs: a body of 20 bytes gives 16.
  DWORD left = length / kPairSize * kPairSize;
  while (left > 0) {
    const DWORD piece = left < kPairChunk ? left : kPairChunk;
    // The seek is needed for each piece, because the patches written for the previous one moved
    // the file position.
    if (!SeekTo(file, body) || !file.Read(chunk, piece)) return FixupResult::kFileError;
    for (DWORD at = 0; at < piece; at += kPairSize) {
      const DWORD offset = LoadDword(chunk + at);
      // Testing in two steps avoids a sum that could wrap. With the trailer at 100, offset 96 is
      // the last one accepted and 97 is refused.
      if (offset > trailer || trailer - offset < 4) return FixupResult::kFixupOutOfStream;
      if (!SeekTo(file, offset) || !file.Write(chunk + at + 4, 4)) return FixupResult::kFileError;
    }
    body += piece;
    left -= piece;
  }
  return FixupResult::kFixupsApplied;
}

}  // namespace

LPCSTR FixupResultText(FixupResult result) {
  switch (result) {
    case FixupResult::kFixupsApplied:
      return "fix-ups applied";
    case FixupResult::kNoTrailer:
      return "the stream names no trailer inside the file";
    case FixupResult::kTruncatedRecord:
      return "a record of the trailer runs past the end of the file";
    case FixupResult::kNoEndRecord:
      return "the trailer has no end record";
    case FixupResult::kFixupOutOfStream:
      return "a fix-up points outside the stream";
    case FixupResult::kFileError:
      break;
  }
  return "the job file could not be read or written";
}

FixupResult ApplyFixups(File& file, DWORD trailerOffset) {
  DWORD size = 0;
  if (!file.GetSize(&size)) return FixupResult::kFileError;
  if (trailerOffset >= size) return FixupResult::kNoTrailer;
  DWORD position = trailerOffset;
  // A separate flag is needed because 0 is a possible position for the first list.
  bool listSeen = false;
  DWORD firstList = 0;
  // Every record moves the walk on by at least its two header bytes, so the
  // walk ends within the file.
  for (;;) {
    // The length check below keeps `position` at or before `size`, so this subtraction cannot
    // wrap.
    const DWORD left = size - position;
    if (left < 2) return FixupResult::kNoEndRecord;
    BYTE head[7];
    if (!SeekTo(file, position) || !file.Read(head, 2)) return FixupResult::kFileError;
    DWORD headLength = 2;
    DWORD length = head[1];
    if (head[1] == kWordLength || head[1] == kDwordLength) {
      // The longer forms take 4 bytes (opcode, 254, WORD) or 7 (opcode, 255, codec byte, DWORD).
      // The rest is read on from the current position, right behind the first two bytes.
      headLength = head[1] == kWordLength ? 4 : 7;
      if (left < headLength) return FixupResult::kTruncatedRecord;
      if (!file.Read(head + 2, headLength - 2)) return FixupResult::kFileError;
      length = head[1] == kWordLength ? static_cast<DWORD>(head[2] | head[3] << 8) : LoadDword(head + 3);
    }
    // Comparing with what remains, instead of adding to `position`, keeps a huge declared length
    // from wrapping past the check.
    if (length > left - headLength) return FixupResult::kTruncatedRecord;
    const DWORD body = position + headLength;
    if (head[0] == kFixupListOpcode) {
      if (!listSeen) firstList = position;
      listSeen = true;
      // Lists are applied in file order, so where two pairs name the same bytes the later one
      // stands.
      const FixupResult applied = ApplyList(file, body, length, trailerOffset);
      if (applied != FixupResult::kFixupsApplied) return applied;
    } else if (head[0] == kTrailerEndOpcode) {
      if (!listSeen) return FixupResult::kFixupsApplied;
      // The new end record overwrites the start of the first list, and SetEnd cuts the file right
      // behind it. The trailer offset thus stays in the last four bytes, where ApplyFixupsFromEnd
      // looks for it.
      if (!SeekTo(file, firstList) || !WriteRecordHeader(file, kTrailerEndOpcode, 4) ||
          !file.WriteDword(trailerOffset) || !file.SetEnd()) {
        return FixupResult::kFileError;
      }
      return FixupResult::kFixupsApplied;
    }
    // Records of other kinds are stepped over and stay in the file if they precede the first list.
    position = body + length;
  }
}

FixupResult ApplyFixupsFromEnd(File& file) {
  DWORD size = 0;
  BYTE end[4];
  if (!file.GetSize(&size)) return FixupResult::kFileError;
  // Without this check the subtraction below would wrap for a file shorter than four bytes.
  if (size < sizeof end) return FixupResult::kNoTrailer;
  if (!SeekTo(file, size - sizeof end) || !file.Read(end, sizeof end)) return FixupResult::kFileError;
  return ApplyFixups(file, LoadDword(end));
}

bool WriteRecordHeader(File& file, BYTE opcode, DWORD length) {
  if (!file.WriteByte(opcode)) return false;
  // Lengths 254 and 255 cannot use the short form, since ApplyFixups reads those byte values as
  // markers; 253 is the largest that fits.
  if (length < kWordLength) return file.WriteByte(static_cast<BYTE>(length));
  if (length < 0x10000) return file.WriteByte(kWordLength) && file.WriteWord(static_cast<WORD>(length));
  return file.WriteByte(kDwordLength) && file.WriteByte(0) && file.WriteDword(length);
}

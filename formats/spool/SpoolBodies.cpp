// The version record, the extended page start, the trailer end and the
// fix-ups.
#include "formats/spool/SpoolBodies.h"

#include "formats/SpanReader.h"

// Decodes small fixed-form bodies, each call with its own LeSpanReader whose sticky error decides
// the result. Application data is returned as pointers into the body, so the body must outlive
// them.
bool DecodeVersionRecord(const BYTE* body, DWORD length, VersionRecord* out) {
  *out = VersionRecord();
  LeSpanReader in(body, length);
  out->versionWord = in.U32();
  if (!in.Ok()) return false;
  // Has does not fail the reader, so a 4-byte body is still accepted.
  if (in.Has(2)) out->driverVersion = in.U16();
  return true;
}

bool DecodeStartPageEx(const BYTE* body, DWORD length, BYTE out[3]) {
  out[0] = out[1] = out[2] = 0;
  if (length == 0) return true;
  LeSpanReader in(body, length);
  out[0] = in.U8();
  if (out[0] & kStartPageExHasValue) {
    // Stored bytes 34 12 load as 0x1234 and are split back into 34, 12.
    const WORD value = in.U16();
    out[1] = static_cast<BYTE>(value);
    out[2] = static_cast<BYTE>(value >> 8);
  }
  return in.Ok();
}

bool DecodeAppData(const BYTE* body, DWORD length, DWORD* key, const BYTE** data, DWORD* size) {
  LeSpanReader in(body, length);
  *key = in.U32();
  *size = static_cast<DWORD>(in.Remaining());
  *data = in.Take(*size);
  // A body of just the key succeeds with size 0.
  return in.Ok();
}

const BYTE* DecodeAppDataOld(const BYTE* body, DWORD length) {
  LeSpanReader in(body, length);
  in.Skip(kOldAppDataSkip);
  // After a failed Skip, Take returns null as well.
  return in.Take(kOldAppDataSize);
}

bool DecodeTrailerEnd(const BYTE* body, DWORD length, DWORD* trailerOffset) {
  LeSpanReader in(body, length);
  *trailerOffset = in.U32();
  return in.Ok();
}

DWORD FixupCount(DWORD length) { return length / 8; }

bool GetFixup(const BYTE* body, DWORD length, DWORD index, DWORD* offset, DWORD* value) {
  *offset = *value = 0;
  // A 20-byte body has two pairs; index 1 reads bytes 8 to 15, index 2 is refused.
  if (index >= FixupCount(length)) return false;
  LeSpanReader in(body + static_cast<size_t>(index) * 8, 8);
  *offset = in.U32();
  *value = in.U32();
  return in.Ok();
}

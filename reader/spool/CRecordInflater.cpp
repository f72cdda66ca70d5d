// Raw-deflate record bodies inflated from memory.
#include "reader/spool/CRecordInflater.h"

#include <zlib.h>

struct CRecordInflater::State {
  z_stream z{};
};

CRecordInflater::CRecordInflater() : state_(new State) {}

CRecordInflater::~CRecordInflater() {
  // inflateEnd is due only once inflateInit2 has succeeded, which `ready_` records.
  if (ready_) inflateEnd(&state_->z);
}

// Must precede Feed for each record. The zlib state is set up once and then reset; the -15 selects
// raw deflate, without header or checksum.
bool CRecordInflater::Start(BYTE* out, DWORD room) {
  z_stream& z = state_->z;
  if (!ready_) {
    z = z_stream{};
    ready_ = inflateInit2(&z, -15) == Z_OK;
    if (!ready_) return false;
  } else if (inflateReset(&z) != Z_OK) {
    return false;
  }
  z.next_out = out;
  z.avail_out = room;
  produced_ = 0;
  return true;
}

// Output space carries over between calls, so after NeedInput the caller goes on with the bytes
// past `*used`.
CRecordInflater::Step CRecordInflater::Feed(const BYTE* in, DWORD count, DWORD* used) {
  z_stream& z = state_->z;
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = count;
  const uInt room = z.avail_out;
  const int result = inflate(&z, Z_NO_FLUSH);
  *used = count - z.avail_in;
  produced_ += room - z.avail_out;
  // Tested before Full, so a stream that ends exactly as the room runs out counts as ended.
  if (result == Z_STREAM_END) return Step::Ended;
  if (result != Z_OK && result != Z_BUF_ERROR) return Step::Damaged;
  if (z.avail_out == 0) return Step::Full;
  // Z_BUF_ERROR with room left: no progress without more input.
  return Step::NeedInput;
}

// The bounded reader of font bytes.
#include "reader/ByteSpanReader.h"

#include "reader/TtfByteOrder.h"

// Checks the bounds before touching the bytes and, on a miss, clears ok_ without moving pos_,
// which so keeps the place where the walk stopped. Seeking to exactly size_ is allowed and leaves
// nothing to read.
void ByteSpanReader::Seek(size_t offset) {
  if (!ok_ || offset > size_) {
    ok_ = false;
    return;
  }
  pos_ = offset;
}

void ByteSpanReader::Skip(size_t bytes) {
  if (!Has(bytes)) {
    ok_ = false;
    return;
  }
  pos_ += bytes;
}

BYTE ByteSpanReader::U8() {
  if (!Has(1)) {
    ok_ = false;
    return 0;
  }
  return data_[pos_++];
}

WORD ByteSpanReader::U16() {
  if (!Has(2)) {
    ok_ = false;
    return 0;
  }
  const WORD v = SwappedWord(data_ + pos_);
  pos_ += 2;
  return v;
}

DWORD ByteSpanReader::U32() {
  if (!Has(4)) {
    ok_ = false;
    return 0;
  }
  const DWORD v = SwappedDword(data_ + pos_);
  pos_ += 4;
  return v;
}

WORD ByteSpanReader::U16At(size_t offset) {
  // Fits looks only at the span, so ok_ is tested as well to keep an earlier failure in force; Has
  // already includes that test.
  if (!ok_ || !Fits(offset, 2)) {
    ok_ = false;
    return 0;
  }
  return SwappedWord(data_ + offset);
}

DWORD ByteSpanReader::U32At(size_t offset) {
  if (!ok_ || !Fits(offset, 4)) {
    ok_ = false;
    return 0;
  }
  return SwappedDword(data_ + offset);
}

ByteSpanReader ByteSpanReader::Sub(size_t offset, size_t size) {
  if (!ok_ || !Fits(offset, size)) {
    ok_ = false;
    ByteSpanReader failed(nullptr, 0);
    failed.ok_ = false;
    return failed;
  }
  return ByteSpanReader(data_ + offset, size);
}

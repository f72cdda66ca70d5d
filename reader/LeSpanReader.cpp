// The bounded reader of spool-file bytes.
#include "reader/LeSpanReader.h"

#include "support/LittleEndian.h"

// Bounds-checks spool bytes before reading them: pos_ moves only after Has() succeeds, so it never
// exceeds size_ and the unsigned subtraction in Has() cannot wrap.
void LeSpanReader::Skip(size_t bytes) {
  if (!Has(bytes)) {
    ok_ = false;
    return;
  }
  pos_ += bytes;
}

BYTE LeSpanReader::U8() {
  if (!Has(1)) {
    ok_ = false;
    return 0;
  }
  return data_[pos_++];
}

WORD LeSpanReader::U16() {
  if (!Has(2)) {
    ok_ = false;
    return 0;
  }
  const WORD value = LoadLittleEndian16(data_ + pos_);
  pos_ += 2;
  return value;
}

DWORD LeSpanReader::U32() {
  if (!Has(4)) {
    ok_ = false;
    return 0;
  }
  const DWORD value = LoadLittleEndian32(data_ + pos_);
  pos_ += 4;
  return value;
}

SRect LeSpanReader::ReadSRect() {
  // Testing all 8 bytes up front avoids a half-filled rectangle: with 6 left, nothing is consumed.
  if (!Has(8)) {
    ok_ = false;
    return SRect{0, 0, 0, 0};
  }
  SRect rect;
  rect.left = S16();
  rect.top = S16();
  rect.right = S16();
  rect.bottom = S16();
  return rect;
}

SPoint LeSpanReader::ReadSPoint() {
  if (!Has(4)) {
    ok_ = false;
    return SPoint{0, 0};
  }
  SPoint point;
  point.x = S16();
  point.y = S16();
  return point;
}

const BYTE* LeSpanReader::Take(size_t bytes) {
  // Take(0) on a reader built from null returns null while Ok() stays true, so null alone does not
  // prove failure.
  if (!Has(bytes)) {
    ok_ = false;
    return nullptr;
  }
  const BYTE* at = data_ + pos_;
  pos_ += bytes;
  return at;
}

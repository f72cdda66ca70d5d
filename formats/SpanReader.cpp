// The bounded readers of outside bytes.
#include "formats/SpanReader.h"

#include "support/base/ByteOrder.h"

// Moves through a byte span behind two gates: Take checks and advances, At checks and leaves the
// position alone. The typed reads load their value from the address these return and give 0 on
// null. The position never passes size_, so subtracting it cannot wrap.
void SpanReader::Seek(size_t offset) {
  if (!ok_ || offset > size_) {
    ok_ = false;
    return;
  }
  pos_ = offset;
}

const BYTE* SpanReader::Take(size_t bytes) {
  if (!Has(bytes)) {
    ok_ = false;
    return nullptr;
  }
  const BYTE* at = data_ + pos_;
  pos_ += bytes;
  return at;
}

BYTE SpanReader::U8() {
  const BYTE* p = Take(1);
  return p ? *p : 0;
}

const BYTE* SpanReader::At(size_t offset, size_t bytes) {
  if (!ok_ || !Fits(offset, bytes)) {
    ok_ = false;
    return nullptr;
  }
  return data_ + offset;
}

WORD BeSpanReader::U16() {
  const BYTE* p = Take(2);
  return p ? LoadBigEndian16(p) : 0;
}

DWORD BeSpanReader::U32() {
  const BYTE* p = Take(4);
  return p ? LoadBigEndian32(p) : 0;
}

WORD BeSpanReader::U16At(size_t offset) {
  const BYTE* p = At(offset, 2);
  return p ? LoadBigEndian16(p) : 0;
}

DWORD BeSpanReader::U32At(size_t offset) {
  const BYTE* p = At(offset, 4);
  return p ? LoadBigEndian32(p) : 0;
}

BeSpanReader BeSpanReader::Sub(size_t offset, size_t size) {
  const BYTE* p = At(offset, size);
  if (!p) {
    // An empty reader starts out Ok, so it must be failed explicitly or it would pass for a valid
    // empty span.
    BeSpanReader failed(nullptr, 0);
    failed.Fail();
    return failed;
  }
  return BeSpanReader(p, size);
}

WORD LeSpanReader::U16() {
  const BYTE* p = Take(2);
  return p ? LoadLittleEndian16(p) : 0;
}

DWORD LeSpanReader::U32() {
  const BYTE* p = Take(4);
  return p ? LoadLittleEndian32(p) : 0;
}

// The walker that turns TrueType structures between byte orders in place.
#include "formats/ttf/TtfSwapper.h"

#include "formats/ttf/TtfByteOrder.h"

// A null table gets size 0, so a field read from it fails the bounds check. The marks are sized
// from size_, which must stay declared before done_.
TtfSwapper::TtfSwapper(BYTE* data, size_t size, bool toNative, bool apply)
    : data_(data), size_(data ? size : 0), toNative_(toNative), apply_(apply), done_(size_, false) {}

bool TtfSwapper::Claim(size_t offset, size_t bytes, bool* turned) {
  *turned = false;
  // Failure is sticky: after it, each later field reads as 0 and is left unturned.
  if (!ok_ || !Fits(offset, bytes)) {
    ok_ = false;
    return false;
  }
  size_t marked = 0;
  for (size_t i = 0; i < bytes; ++i) marked += done_[offset + i] ? 1 : 0;
  // Fully marked bytes were visited before. A dry run marks them too, so it meets the same
  // overlaps, but reports them unturned because it changed nothing.
  if (marked == bytes) {
    *turned = apply_;
    return true;
  }
  if (marked != 0) {
    ok_ = false;
    return false;
  }
  for (size_t i = 0; i < bytes; ++i) done_[offset + i] = true;
  return true;
}

WORD TtfSwapper::Word(size_t offset) {
  bool turned;
  if (!Claim(offset, 2, &turned)) return 0;
  BYTE* p = data_ + offset;
  // Big-endian bytes read as a big-endian number; native ones as they are.
  const bool bigNow = toNative_ != turned;
  // The value is taken before the swap below. Towards native, a new field is still big-endian and
  // a turned one native; in the other direction it is the reverse.
  const WORD value = bigNow ? SwappedWord(p) : LoadWord(p);
  if (apply_ && !turned) SwapWordInPlace(p);
  return value;
}

DWORD TtfSwapper::Dword(size_t offset) {
  bool turned;
  if (!Claim(offset, 4, &turned)) return 0;
  BYTE* p = data_ + offset;
  const bool bigNow = toNative_ != turned;
  const DWORD value = bigNow ? SwappedDword(p) : LoadDword(p);
  if (apply_ && !turned) SwapDwordInPlace(p);
  return value;
}

void TtfSwapper::Words(size_t offset, size_t count) {
  // Bounding the count first keeps 2 * count from overflowing; a table of 10 bytes admits at most
  // 5 words.
  if (!ok_ || count > size_ / 2 || !Fits(offset, 2 * count)) {
    ok_ = false;
    return;
  }
  for (size_t i = 0; i < count && ok_; ++i) Word(offset + 2 * i);
}

void TtfSwapper::Dwords(size_t offset, size_t count) {
  if (!ok_ || count > size_ / 4 || !Fits(offset, 4 * count)) {
    ok_ = false;
    return;
  }
  for (size_t i = 0; i < count && ok_; ++i) Dword(offset + 4 * i);
}

bool RunConverter(void (*walk)(TtfSwapper&, const void*), BYTE* data, size_t size, bool toNative, bool apply,
                  const void* context) {
  if (data == nullptr) return false;
  {
    // Each pass has its own swapper, as marks left by the dry run would make the real one take
    // every field as already turned.
    TtfSwapper dry(data, size, toNative, false);
    walk(dry, context);
    if (!dry.Ok() || !apply) return dry.Ok();
  }
  TtfSwapper real(data, size, toNative, true);
  walk(real, context);
  return real.Ok();
}

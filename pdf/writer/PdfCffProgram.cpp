// Reading what a PDF document needs of a CFF table: whether it is
// CID-keyed, its glyph count, and the CID of each glyph.
#include "pdf/writer/PdfCffProgram.h"

#include <cstdint>
#include <utility>

namespace {

constexpr BYTE kCffMajorVersion = 1;
constexpr size_t kHeaderSize = 4;
// Top DICT operators.
constexpr int kCharsetOperator = 15;
constexpr int kCharStringsOperator = 17;
constexpr int kEscape = 12;
constexpr int kRosOperator = 0x0C00 | 30;  // escaped 30
// Charsets 0 to 2 are the predefined ones of fonts named by glyph names.
constexpr long kLastPredefinedCharset = 2;
// An operator takes at most this many operands.
constexpr int kMaxOperands = 48;

unsigned Read16(const BYTE* p) { return static_cast<unsigned>(p[0]) << 8 | p[1]; }

// An INDEX: `count` elements whose data follow their offsets.
struct Index {
  unsigned count = 0;
  unsigned offSize = 0;
  size_t offsetsAt = 0;
  size_t dataBase = 0;  // offsets count from 1: element data is dataBase + offset
  size_t end = 0;
};

size_t OffsetAt(const BYTE* data, const Index& index, unsigned i) {
  size_t value = 0;
  const BYTE* p = data + index.offsetsAt + static_cast<size_t>(i) * index.offSize;
  for (unsigned b = 0; b < index.offSize; ++b) value = value << 8 | p[b];
  return value;
}

bool ReadIndex(const BYTE* data, size_t size, size_t at, Index* index) {
  if (at > size || size - at < 2) return false;
  index->count = Read16(data + at);
  if (index->count == 0) {
    index->end = at + 2;
    return true;
  }
  if (size - at < 3) return false;
  index->offSize = data[at + 2];
  if (index->offSize < 1 || index->offSize > 4) return false;
  index->offsetsAt = at + 3;
  const size_t offsetBytes = (static_cast<size_t>(index->count) + 1) * index->offSize;
  if (size - index->offsetsAt < offsetBytes) return false;
  index->dataBase = index->offsetsAt + offsetBytes - 1;
  const size_t last = OffsetAt(data, *index, index->count);
  if (last < 1 || last > size - index->dataBase) return false;
  index->end = index->dataBase + last;
  return true;
}

// Element `i` of an index as [*begin, *end).
bool IndexElement(const BYTE* data, const Index& index, unsigned i, size_t* begin, size_t* end) {
  if (i >= index.count) return false;
  const size_t from = OffsetAt(data, index, i), to = OffsetAt(data, index, i + 1);
  if (from < 1 || from > to || index.dataBase + to > index.end) return false;
  *begin = index.dataBase + from;
  *end = index.dataBase + to;
  return true;
}

// What the top DICT says of the glyphs.
struct TopDict {
  long charset = 0;
  long charStrings = -1;
  bool ros = false;
};

// Reads the DICT in [at, end); only integer operands are kept, a real one
// counts as 0.
bool ReadTopDict(const BYTE* data, size_t at, size_t end, TopDict* top) {
  long operands[kMaxOperands];
  int count = 0;
  auto push = [&](long value) {
    if (count == kMaxOperands) return false;
    operands[count++] = value;
    return true;
  };
  while (at < end) {
    const BYTE b0 = data[at++];
    if (b0 <= 21) {
      int op = b0;
      if (b0 == kEscape) {
        if (at >= end) return false;
        op = 0x0C00 | data[at++];
      }
      if (op == kCharsetOperator && count > 0) top->charset = operands[count - 1];
      if (op == kCharStringsOperator && count > 0) top->charStrings = operands[count - 1];
      if (op == kRosOperator) top->ros = true;
      count = 0;
    } else if (b0 == 28) {
      if (end - at < 2) return false;
      if (!push(static_cast<short>(Read16(data + at)))) return false;
      at += 2;
    } else if (b0 == 29) {
      if (end - at < 4) return false;
      const unsigned long value = static_cast<unsigned long>(Read16(data + at)) << 16 | Read16(data + at + 2);
      if (!push(static_cast<long>(static_cast<int32_t>(value)))) return false;
      at += 4;
    } else if (b0 == 30) {
      // A real number: nibbles up to the one that ends it.
      for (;;) {
        if (at >= end) return false;
        const BYTE nibbles = data[at++];
        if ((nibbles & 0x0F) == 0x0F || (nibbles >> 4) == 0x0F) break;
      }
      if (!push(0)) return false;
    } else if (b0 >= 32 && b0 <= 246) {
      if (!push(static_cast<long>(b0) - 139)) return false;
    } else if (b0 >= 247 && b0 <= 250) {
      if (at >= end) return false;
      if (!push((static_cast<long>(b0) - 247) * 256 + data[at++] + 108)) return false;
    } else if (b0 >= 251 && b0 <= 254) {
      if (at >= end) return false;
      if (!push(-(static_cast<long>(b0) - 251) * 256 - data[at++] - 108)) return false;
    } else {
      return false;  // reserved
    }
  }
  return true;
}

// The CIDs of glyphs 1 on from the charset at `at` (glyph 0 is CID 0).
bool ReadCharset(const BYTE* data, size_t size, size_t at, std::vector<WORD>* cids) {
  const size_t glyphs = cids->size();
  if (at >= size) return false;
  const BYTE format = data[at++];
  size_t glyph = 1;
  if (format == 0) {
    if ((size - at) / 2 < glyphs - 1) return false;
    for (; glyph < glyphs; ++glyph, at += 2) (*cids)[glyph] = static_cast<WORD>(Read16(data + at));
    return true;
  }
  if (format != 1 && format != 2) return false;
  const size_t range = format == 1 ? 3 : 4;
  while (glyph < glyphs) {
    if (size - at < range) return false;
    const unsigned first = Read16(data + at);
    const size_t left = format == 1 ? data[at + 2] : Read16(data + at + 2);
    at += range;
    for (size_t n = 0; n <= left && glyph < glyphs; ++n, ++glyph) (*cids)[glyph] = static_cast<WORD>(first + n);
  }
  return true;
}

}  // namespace

bool CPdfCffProgram::Parse(const BYTE* data, size_t size) {
  glyphCount_ = 0;
  cidKeyed_ = false;
  cids_.clear();
  if (data == nullptr || size < kHeaderSize || data[0] != kCffMajorVersion || data[2] < kHeaderSize) return false;
  Index names, tops;
  if (!ReadIndex(data, size, data[2], &names) || !ReadIndex(data, size, names.end, &tops)) return false;
  size_t begin = 0, end = 0;
  TopDict top;
  if (!IndexElement(data, tops, 0, &begin, &end) || !ReadTopDict(data, begin, end, &top)) return false;
  Index charStrings;
  if (top.charStrings <= 0 || static_cast<unsigned long>(top.charStrings) >= size ||
      !ReadIndex(data, size, static_cast<size_t>(top.charStrings), &charStrings) || charStrings.count == 0)
    return false;
  if (top.ros) {
    if (top.charset <= kLastPredefinedCharset || static_cast<unsigned long>(top.charset) >= size) return false;
    std::vector<WORD> cids(charStrings.count, 0);
    if (!ReadCharset(data, size, static_cast<size_t>(top.charset), &cids)) return false;
    cids_ = std::move(cids);
  }
  glyphCount_ = static_cast<int>(charStrings.count);
  cidKeyed_ = top.ros;
  return true;
}

WORD CPdfCffProgram::CidOf(WORD glyph) const {
  if (glyph >= glyphCount_) return 0;
  return cidKeyed_ ? cids_[glyph] : glyph;
}

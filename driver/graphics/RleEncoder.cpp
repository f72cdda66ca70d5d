#include "driver/graphics/RleEncoder.h"

#include <algorithm>
#include <vector>

#include "driver/graphics/CRecordWriter.h"

namespace {

// The numbers that tell RLE8 from RLE4 (bytes; RLE4 bytes are pixel pairs).
struct RleRules {
  DWORD shortestLiteral;     // an absolute group holds at least this many bytes
  DWORD joinsBehindLiteral;  // a run shorter than this joins a pending literal
  DWORD longestPiece;        // bytes of an absolute group or a repeat piece
  bool pairs;                // RLE4: counts are pixels
};

constexpr RleRules kRle8 = {3, 5, 255, false};
constexpr RleRules kRle4 = {2, 3, 127, true};

// Encodes one row after another into a staging buffer that is handed to
// the output once per row.
class RowEncoder {
 public:
  RowEncoder(const RleRules& rules, DWORD rowBytes, DWORD width) : rules_(rules), width_(width) {
    staged_.reserve(2 * static_cast<size_t>(rowBytes) + 8);
  }

  void Encode(const BYTE* row, DWORD length);
  std::vector<BYTE>& Staged() { return staged_; }

 private:
  void Literal(const BYTE* row, DWORD start, DWORD length);
  void Repeat(BYTE value, DWORD start, DWORD length);
  // The count byte of `length` bytes from byte `start` of the row.
  BYTE Count(DWORD start, DWORD length) const {
    if (!rules_.pairs) return static_cast<BYTE>(length);
    const DWORD end = std::min(2 * (start + length), width_);
    return static_cast<BYTE>(end - 2 * start);
  }

  const RleRules& rules_;
  DWORD width_;  // pixels (RLE4 only)
  std::vector<BYTE> staged_;
};

// Whether `length` bytes are runs of one byte each.
bool AllSingles(const BYTE* bytes, DWORD length) {
  for (DWORD i = 1; i < length; ++i) {
    if (bytes[i] == bytes[i - 1]) return false;
  }
  return true;
}

void RowEncoder::Encode(const BYTE* row, DWORD length) {
  const DWORD shortest = rules_.shortestLiteral;
  DWORD literalStart = 0, literalLength = 0;  // the literal always ends at `position`
  DWORD position = 0;
  while (position < length) {
    DWORD runEnd = position + 1;
    while (runEnd < length && row[runEnd] == row[position]) ++runEnd;
    DWORD run = runEnd - position;
    if (literalLength > 0 && literalLength < shortest) {
      const DWORD taken = std::min(run, shortest - literalLength);
      literalLength += taken;
      position += taken;
      run -= taken;
      if (run == 0) continue;
    }
    if (run < 2 || (literalLength > 0 && run < rules_.joinsBehindLiteral)) {
      if (literalLength == 0) literalStart = position;
      literalLength += run;
      position = runEnd;
      continue;
    }
    const DWORD tail = length - runEnd;
    if (tail > 0 && tail < shortest && AllSingles(row + runEnd, tail)) {
      // The row ends with a literal of `shortest` bytes rather than with
      // bytes too few for an absolute group.
      if (literalLength == 0) literalStart = position;
      if (run < rules_.joinsBehindLiteral) {
        literalLength += run + tail;
      } else {
        const DWORD givenUp = shortest - tail;
        Literal(row, literalStart, literalLength);
        Repeat(row[position], position, run - givenUp);
        literalStart = runEnd - givenUp;
        literalLength = shortest;
      }
      break;
    }
    Literal(row, literalStart, literalLength);
    literalLength = 0;
    Repeat(row[position], position, run);
    position = runEnd;
  }
  Literal(row, literalStart, literalLength);
  staged_.push_back(0);
  staged_.push_back(0);
}

void RowEncoder::Literal(const BYTE* row, DWORD start, DWORD length) {
  if (length < rules_.shortestLiteral) {
    for (DWORD i = 0; i < length; ++i) Repeat(row[start + i], start + i, 1);
    return;
  }
  while (length > 0) {
    DWORD group = std::min(length, rules_.longestPiece);
    if (length - group > 0 && length - group < rules_.shortestLiteral) group = length - rules_.shortestLiteral;
    staged_.push_back(0);
    staged_.push_back(Count(start, group));
    staged_.insert(staged_.end(), row + start, row + start + group);
    if (group % 2 != 0) staged_.push_back(0);
    start += group;
    length -= group;
  }
}

void RowEncoder::Repeat(BYTE value, DWORD start, DWORD length) {
  while (length > 0) {
    const DWORD piece = std::min(length, rules_.longestPiece);
    staged_.push_back(Count(start, piece));
    staged_.push_back(value);
    start += piece;
    length -= piece;
  }
}

BOOL Encode(const RleRules& rules, const BYTE* bits, DWORD imageSize, DWORD rowBytes, DWORD width, DWORD stride,
            RleOutput& out) {
  if (bits == nullptr || rowBytes == 0 || stride < rowBytes) return FALSE;
  const DWORD rows = imageSize / stride;
  RowEncoder encoder(rules, rowBytes, width);
  std::vector<BYTE>& staged = encoder.Staged();
  for (DWORD y = 0; y < rows; ++y) {
    staged.clear();
    encoder.Encode(bits + static_cast<size_t>(y) * stride, rowBytes);
    if (y + 1 == rows) {
      staged.push_back(0);
      staged.push_back(1);
    }
    if (!out.Write(staged.data(), static_cast<DWORD>(staged.size()))) return FALSE;
  }
  if (rows == 0) {
    constexpr BYTE kEndOfBitmap[] = {0, 1};
    return out.Write(kEndOfBitmap, sizeof kEndOfBitmap);
  }
  return TRUE;
}

}  // namespace

BOOL StreamRleOutput::Put(const BYTE* data, DWORD length) { return writer_.StreamWriteData(data, length, true); }

BOOL EncodeRle8(const BYTE* bits, DWORD imageSize, DWORD rowLength, DWORD stride, RleOutput& out) {
  return Encode(kRle8, bits, imageSize, rowLength, rowLength, stride, out);
}

BOOL EncodeRle4(const BYTE* bits, DWORD imageSize, DWORD width, DWORD stride, RleOutput& out) {
  return Encode(kRle4, bits, imageSize, (width + 1) / 2, width, stride, out);
}

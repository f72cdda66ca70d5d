// CVqFile: expanding the RLE8 and RLE4 bits of an OpDib from the file into
// the record buffer.
//
// What the decoder accepts beyond what the system's encoder writes: delta
// escapes (they move the output position right and down) and runs that
// start on an odd pixel of an RLE4 bitmap. What it clips: any pixel that
// would fall right of the row's stride or below the last row is dropped,
// so nothing is ever written outside stride x height bytes. What it
// refuses: a bitmap that is not bottom-up, of another bit count than its
// compression, larger than the TOC's largest record or than the buffer's
// room, and a stream that runs past its record before its end escape.
#include "reader/file/CVqFile.h"

#include "formats/spool/ImageRecords.h"
#include "support/gdi/BitmapGeometry.h"

namespace {

// The output of the decoder: a cursor on the bitmap's rows, bottom row
// first, that drops what falls outside.
class RleOutput {
 public:
  RleOutput(BYTE* bits, DWORD stride, DWORD rows, bool rle4) : bits_(bits), stride_(stride), rows_(rows), rle4_(rle4) {}

  // Pixel `x` of the current row.
  void Put(ULONGLONG x, BYTE value) {
    if (row_ >= rows_) return;
    const ULONGLONG byte = rle4_ ? x / 2 : x;
    if (byte >= stride_) return;
    BYTE* at = bits_ + row_ * stride_ + byte;
    if (!rle4_) {
      *at = value;
    } else if (x % 2 == 0) {
      *at = static_cast<BYTE>((*at & 0x0F) | (value << 4));
    } else {
      *at = static_cast<BYTE>((*at & 0xF0) | (value & 0x0F));
    }
  }
  // A run of `count` pixels of the byte `value` from the current pixel. An
  // RLE4 run that starts on a byte writes whole bytes, its last one
  // included, as the encoder intends.
  void Run(DWORD count, BYTE value) {
    for (DWORD i = 0; i < count; ++i) Put(x_ + i, Pixel(value, i));
    if (rle4_ && count % 2 == 1 && x_ % 2 == 0) Put(x_ + count, value & 0x0F);
    x_ += count;
  }
  // Pixel i of a run or an absolute block: RLE4 bytes hold two pixels.
  BYTE Pixel(BYTE value, DWORD i) const { return rle4_ ? static_cast<BYTE>(i % 2 ? value & 0x0F : value >> 4) : value; }
  void Absolute(const BYTE* data, DWORD count) {
    for (DWORD i = 0; i < count; ++i) Put(x_ + i, rle4_ ? Pixel(data[i / 2], i) : data[i]);
    if (rle4_ && count % 2 == 1 && x_ % 2 == 0) Put(x_ + count, data[count / 2] & 0x0F);
    x_ += count;
  }
  void EndOfLine() {
    ++row_;
    x_ = 0;
  }
  void Delta(BYTE right, BYTE up) {
    x_ += right;
    row_ += up;
  }

 private:
  BYTE* bits_;
  ULONGLONG stride_;
  ULONGLONG rows_;
  bool rle4_;
  ULONGLONG row_ = 0;
  ULONGLONG x_ = 0;
};

}  // namespace

int CVqFile::ExpandRleDib(BYTE* bitmapInfo) {
  if (buffer_ == nullptr || bitmapInfo < buffer_ || bitmapInfo > buffer_ + bufferCapacity_ ||
      static_cast<DWORD>(buffer_ + bufferCapacity_ - bitmapInfo) < kBitmapInfoHeaderSize || toc_ == nullptr) {
    return 0;
  }
  BITMAPINFOHEADER header = DecodeBitmapInfoHeader(bitmapInfo);
  const bool rle4 = header.biCompression == BI_RLE4;
  if ((header.biCompression != BI_RLE8 && !rle4) || header.biBitCount != (rle4 ? 4 : 8) || header.biHeight <= 0 ||
      header.biSize < kBitmapInfoHeaderSize) {
    return 0;
  }
  const BITMAPINFOHEADER stored = header;
  header.biCompression = BI_RGB;  // the size of the expanded bits
  DWORD palette = 0;
  DWORD stride = 0;
  DWORD size = 0;
  if (!GetDibGeometry(&header, nullptr, &palette, &stride, &size) || size > toc_->largestRecord) return 0;
  const ULONGLONG bitsAt = static_cast<ULONGLONG>(bitmapInfo - buffer_) + header.biSize + palette;
  if (bitsAt > bufferCapacity_ || bufferCapacity_ - bitsAt < size) return 0;
  BITMAPINFOHEADER cleared = stored;
  cleared.biCompression = BI_RGB;
  cleared.biSizeImage = 0;
  EncodeBitmapInfoHeader(cleared, bitmapInfo);
  const int expanded = ExpandRleRuns(buffer_ + bitsAt, stride, static_cast<DWORD>(header.biHeight), rle4);
  return expanded && StorePosition() ? 1 : 0;
}

int CVqFile::ExpandRleDib(DibRecord* dib) {
  if (dib->bits != nullptr || !ExpandRleDib(dib->dib)) return 0;
  dib->header = DecodeBitmapInfoHeader(dib->dib);
  DWORD size = 0;
  if (!GetDibGeometry(&dib->header, nullptr, nullptr, nullptr, &size)) return 0;
  dib->bitsSize = size;
  dib->bits = dib->dib + dib->header.biSize + dib->paletteBytes;
  const ULONGLONG end = static_cast<ULONGLONG>(dib->header.biSize) + dib->paletteBytes + size;
  if (end > dib->dibLength) dib->dibLength = static_cast<DWORD>(end);
  return 1;
}

int CVqFile::ExpandRleRuns(BYTE* bits, DWORD stride, DWORD rows, bool rle4) {
  RleOutput out(bits, stride, rows, rle4);
  // The stream belongs to the record last read and ends with it.
  const DWORD end = lastRecordEnd_;
  const auto take = [&](BYTE* into, DWORD count) {
    if (position_ > end || end - position_ < count) return ReportReadFailure(true) != 0;
    return ReadAhead(into, count);
  };
  BYTE pair[2];
  BYTE block[256];
  for (;;) {
    if (!take(pair, 2)) return 0;
    if (pair[0] > 0) {
      out.Run(pair[0], pair[1]);
      continue;
    }
    if (pair[1] == 0) {
      out.EndOfLine();
    } else if (pair[1] == 1) {
      return 1;
    } else if (pair[1] == 2) {
      if (!take(pair, 2)) return 0;
      out.Delta(pair[0], pair[1]);
    } else {
      DWORD bytes = rle4 ? (pair[1] + 1u) / 2 : pair[1];
      bytes += bytes % 2;  // blocks are padded to a WORD
      if (!take(block, bytes)) return 0;
      out.Absolute(block, pair[1]);
    }
  }
}

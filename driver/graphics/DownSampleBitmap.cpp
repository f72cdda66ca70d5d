// Down-sampling captured images by averaging boxes.
#include "driver/graphics/DownSampleBitmap.h"

#include <new>

namespace {

// The new size of an axis: ceil(length * to / from), for to < from.
LONG NewLength(LONG length, ULONG to, ULONG from) {
  // The product is taken in 64 bits so that a long axis times a resolution cannot overflow, and
  // adding from - 1 rounds up: 1001 pixels from 600 to 300 dpi give (300300 + 599) / 600 = 501.
  return static_cast<LONG>((static_cast<ULONGLONG>(length) * to + from - 1) / from);
}

// The quotient, raised by one when the remainder is more than half the count. 10 pixels in 4 boxes
// give 2 (remainder 2 is not above 2); 11 in 4 give 3, so the boxes span 12 pixels and have to
// overlap by one.
LONG BoxSize(LONG length, LONG count) {
  const LONG size = length / count + (length % count > count / 2 ? 1 : 0);
  return size > 0 ? size : 1;
}

// The sums of one output row's boxes, one per channel, and their average.
class BoxSums {
 public:
  explicit BoxSums(const CapturedImage& image, const ColorLayout& layout, const SampleAxis& columns)
      : image_(image), layout_(layout), columns_(columns) {
    // A 16-bit pixel packs three channels, reached through the layout's masks; in the other depths
    // each byte of a pixel is a channel, 1 for 8 bits and 3 for 24.
    channels_ = image.header.biBitCount == 16 ? 3 : image.header.biBitCount / 8;
  }
  bool Allocate() {
    sums_.reset(new (std::nothrow) ULONGLONG[static_cast<size_t>(columns_.count) * channels_]);
    return sums_ != nullptr;
  }
  // Needed before the first AddRow of every output row: Allocate leaves the sums uninitialised,
  // and AddRow only adds to them.
  void Clear() {
    for (size_t i = 0; i < static_cast<size_t>(columns_.count) * channels_; ++i) sums_[i] = 0;
  }
  // Adds the columns of one source row.
  void AddRow(const BYTE* row) {
    const LONG width = image_.header.biWidth;
    for (LONG i = 0; i < columns_.count; ++i) {
      ULONGLONG* sum = &sums_[static_cast<size_t>(i) * channels_];
      const LONG start = columns_.starts[i], extent = columns_.Extent(i, width);
      // Where boxes overlap, a source pixel is counted in the sum of both.
      for (LONG x = start; x < start + extent; ++x) Add(row, x, sum);
    }
  }
  // Writes the averages of a box `rows` tall into an output row.
  void Average(LONG rows, BYTE* out) const {
    const LONG width = image_.header.biWidth;
    for (LONG i = 0; i < columns_.count; ++i) {
      // The divisor uses the clipped extent, not the nominal box size, so a box cut off at the
      // right edge is still averaged over the pixels it holds. `rows` has to equal the number of
      // AddRow calls since Clear.
      const ULONGLONG pixels = static_cast<ULONGLONG>(columns_.Extent(i, width)) * static_cast<ULONGLONG>(rows);
      const ULONGLONG* sum = &sums_[static_cast<size_t>(i) * channels_];
      if (image_.header.biBitCount != 16) {
        for (int c = 0; c < channels_; ++c)
          out[static_cast<size_t>(i) * channels_ + c] = static_cast<BYTE>(sum[c] / pixels);
        continue;
      }
      // Puts the averaged channels back at their places in the 16-bit pixel, which is then stored
      // low byte first, the order Add reads it in.
      DWORD pixel = 0;
      for (int c = 0; c < 3; ++c)
        pixel |= static_cast<DWORD>((sum[c] / pixels) << layout_.shifts[c]) & layout_.masks[c];
      out[2 * static_cast<size_t>(i)] = static_cast<BYTE>(pixel);
      out[2 * static_cast<size_t>(i) + 1] = static_cast<BYTE>(pixel >> 8);
    }
  }

 private:
  void Add(const BYTE* row, LONG x, ULONGLONG* sum) const {
    if (image_.header.biBitCount != 16) {
      for (int c = 0; c < channels_; ++c) sum[c] += row[static_cast<size_t>(x) * channels_ + c];
      return;
    }
    const DWORD pixel =
        row[2 * static_cast<size_t>(x)] | (static_cast<DWORD>(row[2 * static_cast<size_t>(x) + 1]) << 8);
    for (int c = 0; c < 3; ++c) sum[c] += (pixel & layout_.masks[c]) >> layout_.shifts[c];
  }

  const CapturedImage& image_;
  const ColorLayout& layout_;
  const SampleAxis& columns_;
  int channels_ = 1;
  std::unique_ptr<ULONGLONG[]> sums_;
};

// 8-bit images that are not grey levels: the first pixel of each box.
void TakeFirstPixels(const CapturedImage& image, const SampleAxis& columns, const SampleAxis& rows, BYTE* out) {
  const size_t inStride = DibStride(image.header.biWidth, 8), outStride = DibStride(columns.count, 8);
  for (LONG j = 0; j < rows.count; ++j) {
    const BYTE* row = image.bits + static_cast<size_t>(rows.starts[j]) * inStride;
    for (LONG i = 0; i < columns.count; ++i) out[static_cast<size_t>(j) * outStride + i] = row[columns.starts[i]];
  }
}

// One row of sums serves the whole image: it is cleared, fed the source rows of a box and averaged
// for each output row in turn, so the working memory depends on the new width and not on the
// height.
BOOL AverageBoxes(const CapturedImage& image, const ColorLayout& layout, const SampleAxis& columns,
                  const SampleAxis& rows, BYTE* out) {
  BoxSums sums(image, layout, columns);
  if (!sums.Allocate()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  const size_t inStride = DibStride(image.header.biWidth, image.header.biBitCount);
  const size_t outStride = DibStride(columns.count, image.header.biBitCount);
  for (LONG j = 0; j < rows.count; ++j) {
    sums.Clear();
    const LONG extent = rows.Extent(j, image.header.biHeight);
    for (LONG y = rows.starts[j]; y < rows.starts[j] + extent; ++y)
      sums.AddRow(image.bits + static_cast<size_t>(y) * inStride);
    sums.Average(extent, out + static_cast<size_t>(j) * outStride);
  }
  return TRUE;
}

}  // namespace

bool PlanSampleAxis(LONG length, LONG count, SampleAxis* axis) {
  axis->count = count;
  axis->size = BoxSize(length, count);
  axis->starts.reset(new (std::nothrow) LONG[static_cast<size_t>(count)]);
  if (axis->starts == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  // 10 pixels in 4 boxes: size 2, left 2, a move every 2 boxes, starts 1, 3, 6, 8, so pixels 0 and
  // 5 fall in no box. 11 in 4: size 3, left -1; box 0 cannot move back, so box 1 does, and the
  // starts are 0, 2, 5, 8.
  const LONG left = length - axis->size * count;  // pixels left over; negative: boxes overlap
  const LONG total = left < 0 ? -left : left;
  const LONG every = total == 0 ? 0 : (count / total > 0 ? count / total : 1);
  LONG shift = 0, scheduled = 0, made = 0;
  for (LONG i = 0; i < count; ++i) {
    LONG start = i * axis->size + shift;
    if (scheduled < total && i % every == 0) ++scheduled;
    // `scheduled` counts the moves that are due and `made` those done, so a move blocked at the
    // edge of the image stays due for the next box. `shift` carries each move on to all later
    // boxes.
    while (made < scheduled && (left > 0 ? start < length - 1 : start > 0)) {
      const LONG step = left > 0 ? 1 : -1;
      start += step, shift += step, ++made;
    }
    // Keeps every start inside the image, because the start is used directly as a pixel or row
    // index.
    axis->starts[i] = start < 0 ? 0 : start >= length ? length - 1 : start;
  }
  return true;
}

BOOL DownSampleBitmap(CapturedImage* image, const ColorLayout& layout, ULONG targetResolution, ULONG downResolution,
                      bool* done) {
  *done = false;
  const BITMAPINFOHEADER& header = image->header;
  const WORD bitCount = header.biBitCount;
  if (targetResolution == 0 || downResolution == 0 || header.biCompression != BI_RGB) return TRUE;
  // Kept at the resolution it is shown at or above, no box holds 2 pixels.
  if (downResolution >= targetResolution) return TRUE;
  if (bitCount != 8 && bitCount != 16 && bitCount != 24) return TRUE;
  const LONG width = NewLength(header.biWidth, downResolution, targetResolution);
  const LONG height = NewLength(header.biHeight, downResolution, targetResolution);
  // One axis with boxes of 2 pixels is enough to go on. 1000 pixels from 600 to 350 dpi become
  // 584, and the remainder 416 is above 292, so the box is 2; to 400 dpi they become 667 and the
  // box stays 1.
  if (BoxSize(header.biWidth, width) < 2 && BoxSize(header.biHeight, height) < 2) return TRUE;
  SampleAxis columns, rows;
  if (!PlanSampleAxis(header.biWidth, width, &columns) || !PlanSampleAxis(header.biHeight, height, &rows)) return FALSE;
  BITMAPINFOHEADER small = header;
  small.biWidth = width, small.biHeight = height;
  BYTE* out = AllocateImageBits(ImageBytes(small));
  if (out == nullptr) return FALSE;
  // Averaging indexes only makes sense when an index is itself the grey level; in another palette
  // the mean of two indexes can name an unrelated colour.
  if (bitCount == 8 && !HasIdentityGreyPalette(*image)) {
    TakeFirstPixels(*image, columns, rows, out);
  } else if (!AverageBoxes(*image, layout, columns, rows, out)) {
    FreeImageBits(out);
    return FALSE;
  }
  // The header changes only now because the sampling above reads the source size from it. `header`
  // refers to that same field, so from here on it shows the new size.
  image->Adopt(out);
  image->header = small;
  *done = true;
  return TRUE;
}

// CVqFile: the handlers of the drawing and clip records, which check each
// body before its operation runs, and the base drawing and clip operations
// of the player interface.
#include "reader/spool/CVqFile.h"

#include "platform/gdi/bitmap.h"
#include "reader/spool/PageRecords.h"
#include "support/BitmapGeometry.h"
#include "support/ByteOrder.h"

namespace {

// The raster-operation byte and the source and destination SRects before
// every image.
constexpr DWORD kPlacementSize = 17;
// The file's BITMAP of OpDeviceBitmap: bmType, bmWidth, bmHeight,
// bmWidthBytes (LONG each), bmPlanes, bmBitsPixel (WORD each), bmBits
// (4 bytes, not used).
constexpr DWORD kFileBitmapSize = 24;
constexpr DWORD kFillRectSize = 9;

// The bytes of a packed DIB in the record buffer: header and colour table,
// plus the bits when they are there too. False for a geometry that cannot
// be drawn.
bool PackedDibSize(const BITMAPINFOHEADER& header, bool withBits, ULONGLONG* size) {
  DWORD colours = 0, paletteBytes = 0, imageSize = 0;
  if (header.biSize < sizeof(BITMAPINFOHEADER) ||
      !GetDibGeometry(&header, &colours, &paletteBytes, nullptr, &imageSize))
    return false;
  // A colour table may hold fewer entries than the bit count allows.
  if (header.biClrUsed != 0 && header.biClrUsed < colours) paletteBytes = header.biClrUsed * 4;
  if (header.biCompression == BI_BITFIELDS && header.biSize == sizeof(BITMAPINFOHEADER)) paletteBytes += 12;
  *size = static_cast<ULONGLONG>(header.biSize) + paletteBytes + (withBits ? imageSize : 0);
  return true;
}

// The player's shape operations as DispatchShape calls them.
class ShapeOperations final : public CShapeTarget {
 public:
  explicit ShapeOperations(CVqFile* file) : file_(file) {}
  int DrawArc(const SPoint* points) override { return file_->DrawArc(points); }
  int DrawChord(const SPoint* points) override { return file_->DrawChord(points); }
  int DrawEllipse(const SPoint* points) override { return file_->DrawEllipse(points); }
  int DrawEllipseAlt(const SPoint* points) override { return file_->DrawEllipseAlt(points); }
  int DrawPie(const SPoint* points) override { return file_->DrawPie(points); }
  int DrawRectangle(const SPoint* points) override { return file_->DrawRectangle(points); }
  int DrawRoundRect(const SPoint* points) override { return file_->DrawRoundRect(points); }

 private:
  CVqFile* file_;
};

}  // namespace

// --- Record handlers --------------------------------------------------------------

int CVqFile::PlayClipRecord(RecordDescriptor* record) {
  const BYTE* body = record->data;
  const DWORD length = record->consumed;
  int played = 0;
  switch (record->opcode) {
    case OpClipReset:
      played = ClipToPage();
      break;
    case OpClipPath: {
      VqPath path;
      if (!DecodeVqPath(body, length, &path)) return ReportBadRecord(record, "holds no whole path");
      played = ClipToPath(&path);
      break;
    }
    case OpClipRects:
      played = ClipToRects(reinterpret_cast<const SRect*>(body), static_cast<int>(length / sizeof(SRect)));
      break;
    case OpClipPathEx: {
      VqPathEx path;
      if (!DecodeVqPathEx(body, length, &path)) return ReportBadRecord(record, "holds no whole path");
      played = ClipToPathEx(&path);
      break;
    }
    default:
      return 1;
  }
  lastClipOffset_ = record->headerOffset;
  return played;
}

int CVqFile::HandleClipReset(RecordDescriptor* record) { return PlayClipRecord(record); }
int CVqFile::HandleClipPath(RecordDescriptor* record) { return PlayClipRecord(record); }
int CVqFile::HandleClipRects(RecordDescriptor* record) { return PlayClipRecord(record); }
int CVqFile::HandleClipPathEx(RecordDescriptor* record) { return PlayClipRecord(record); }

int CVqFile::HandleFillRect(RecordDescriptor* record) {
  if (record->consumed < kFillRectSize) return ReportBadRecord(record, "is too short");
  return FillRect(record->data);
}

int CVqFile::HandlePath(RecordDescriptor* record) {
  VqPath path;
  if (!DecodeVqPath(record->data, record->consumed, &path)) return ReportBadRecord(record, "holds no whole path");
  return DrawPath(record->opcode, &path);
}

int CVqFile::HandlePathEx(RecordDescriptor* record) {
  VqPathEx path;
  if (!DecodeVqPathEx(record->data, record->consumed, &path)) return ReportBadRecord(record, "holds no whole path");
  return DrawPathEx(record->opcode, &path);
}

int CVqFile::HandleShape(RecordDescriptor* record) {
  if (record->consumed < 1) return ReportBadRecord(record, "is too short");
  const int points = ShapePointCount(record->data[0]);
  if (points == 0) return ReportBadRecord(record, "has an unknown shape");
  if (record->consumed < 1 + static_cast<DWORD>(points) * sizeof(SPoint))
    return ReportBadRecord(record, "is too short");
  return OnShape(record->data, record->consumed);
}

int CVqFile::HandleDib(RecordDescriptor* record) {
  if (record->consumed < kPlacementSize + sizeof(BITMAPINFOHEADER)) return ReportBadRecord(record, "is too short");
  const BITMAPINFOHEADER header = DecodeBitmapInfoHeader(record->data + kPlacementSize);
  // Run-length bits left in the file (ReadForPlaying) are the image code's;
  // the loop has checked that the record holds them.
  ULONGLONG size = 0;
  if (!PackedDibSize(header, record->remaining == 0, &size)) return ReportBadRecord(record, "holds no usable bitmap");
  if (kPlacementSize + size > record->consumed) return ReportBadRecord(record, "is too short for its bitmap");
  return DrawDib(record->data, record->consumed);
}

int CVqFile::HandleDeviceBitmap(RecordDescriptor* record) {
  const DWORD head = kPlacementSize + kFileBitmapSize;
  if (record->consumed < head) return ReportBadRecord(record, "is too short");
  const BYTE* bitmap = record->data + kPlacementSize;
  const LONG width = static_cast<LONG>(LoadLittleEndian32(bitmap + 4));
  const LONG height = static_cast<LONG>(LoadLittleEndian32(bitmap + 8));
  const LONG widthBytes = static_cast<LONG>(LoadLittleEndian32(bitmap + 12));
  const WORD bitsPixel = LoadLittleEndian16(bitmap + 18);
  // Rows must hold their pixels, so that a back end reading a row by the
  // width reads no further than by the stride.
  if (width < 0 || height < 0 || widthBytes < 0 || bitsPixel == 0 || bitsPixel > 32 ||
      (static_cast<ULONGLONG>(width) * bitsPixel + 7) / 8 > static_cast<ULONGLONG>(widthBytes))
    return ReportBadRecord(record, "holds no usable bitmap");
  if (static_cast<ULONGLONG>(widthBytes) * static_cast<ULONGLONG>(height) > record->consumed - head)
    return ReportBadRecord(record, "is too short for its bitmap");
  return DrawDeviceBitmap(record->data, record->data + head);
}

int CVqFile::HandleJpeg(RecordDescriptor* record) {
  if (record->consumed < kPlacementSize) return ReportBadRecord(record, "is too short");
  return DrawJpeg(record->data, record->remaining);
}

// --- Operations ---------------------------------------------------------------------

int CVqFile::OnShape(const BYTE* body, DWORD length) {
  ShapeOperations operations(this);
  return DispatchShape(body, length, &operations);
}

int CVqFile::ClipToPath(const VqPath*) { return 1; }
int CVqFile::ClipToPathEx(const VqPathEx*) { return 1; }
int CVqFile::ClipToRects(const SRect*, int) { return 1; }
int CVqFile::DrawArc(const SPoint*) { return 1; }
int CVqFile::DrawChord(const SPoint*) { return 1; }
int CVqFile::DrawDib(BYTE*, DWORD) { return 1; }
int CVqFile::DrawEllipse(const SPoint*) { return 1; }
int CVqFile::DrawEllipseAlt(const SPoint*) { return 1; }
int CVqFile::DrawJpeg(const BYTE*, DWORD) { return 1; }
int CVqFile::DrawPath(BYTE, const VqPath*) { return 1; }
int CVqFile::DrawPathEx(BYTE, const VqPathEx*) { return 1; }
int CVqFile::DrawPie(const SPoint*) { return 1; }
int CVqFile::DrawRectangle(const SPoint*) { return 1; }
int CVqFile::DrawRoundRect(const SPoint*) { return 1; }
int CVqFile::FillRect(const BYTE*) { return 1; }

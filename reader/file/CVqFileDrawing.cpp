// CVqFile: the handlers of the drawing and clip records, which check each
// body before its operation runs, and the base drawing and clip operations
// of the player interface.
#include "reader/file/CVqFile.h"

#include "formats/spool/ImageRecords.h"
#include "formats/spool/PageRecords.h"

namespace {

// Checks the bodies of clip, fill, path, shape and image records and hands what they hold to the
// matching operation. A handler returns the operation's result; when a check fails it returns that
// of ReportBadRecord and the operation is not called. The clip handlers share PlayClipRecord,
// which also remembers where the last clip record started. A shape goes through OnShape to
// DispatchShape, which reaches the Draw operations through an adapter. The operations at the end
// do nothing and return 1, so a player that supplies none of its own still gets through these
// records.
constexpr DWORD kFillRectSize = 9;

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
  // Not owned. The adapter is a local of OnShape, so the pointer has to hold for one DispatchShape
  // call only.
  CVqFile* file_;
};

}  // namespace

// --- Record handlers --------------------------------------------------------------

int CVqFile::PlayClipRecord(RecordDescriptor* record) {
  const BYTE* body = record->data;
  // The checks below count the body bytes at data, not those in remaining, which are still in the
  // file.
  const DWORD length = record->consumed;
  int played = 0;
  switch (record->opcode) {
    case OpClipReset:
      played = ClipToPage();
      break;
    case OpClipPath: {
      VqPath path;
      // Returning here skips the store at the end, so lastClipOffset_ still names the clip record
      // before this one.
      if (!DecodeVqPath(body, length, &path)) return ReportBadRecord(record, "holds no whole path");
      played = ClipToPath(&path);
      break;
    }
    case OpClipRects:
      // The division drops a partial rectangle at the end: a body of two and a half rectangles
      // gives a count of 2, an empty one 0. The rectangles are passed in place, not copied.
      played = ClipToRects(reinterpret_cast<const SRect*>(body), static_cast<int>(length / sizeof(SRect)));
      break;
    case OpClipPathEx: {
      VqPathEx path;
      if (!DecodeVqPathEx(body, length, &path)) return ReportBadRecord(record, "holds no whole path");
      played = ClipToPathEx(&path);
      break;
    }
    default:
      // An opcode that is no clip counts as success and leaves lastClipOffset_ alone.
      return 1;
  }
  // Reached even when the operation returned 0; only a path that does not decode or a foreign
  // opcode gets past it.
  lastClipOffset_ = record->headerOffset;
  return played;
}

// The four handlers are alike because PlayClipRecord picks the operation by the record's opcode.
int CVqFile::HandleClipReset(RecordDescriptor* record) { return PlayClipRecord(record); }
int CVqFile::HandleClipPath(RecordDescriptor* record) { return PlayClipRecord(record); }
int CVqFile::HandleClipRects(RecordDescriptor* record) { return PlayClipRecord(record); }
int CVqFile::HandleClipPathEx(RecordDescriptor* record) { return PlayClipRecord(record); }

int CVqFile::HandleFillRect(RecordDescriptor* record) {
  // FillRect gets a bare pointer and no length, so the size has to be checked here: 8 bytes are
  // refused, 9 pass.
  if (record->consumed < kFillRectSize) return ReportBadRecord(record, "is too short");
  return FillRect(record->data);
}

int CVqFile::HandlePath(RecordDescriptor* record) {
  VqPath path;
  if (!DecodeVqPath(record->data, record->consumed, &path)) return ReportBadRecord(record, "holds no whole path");
  // The decoded path is a local: an operation that needs it after it returns must keep its own
  // copy.
  return DrawPath(record->opcode, &path);
}

int CVqFile::HandlePathEx(RecordDescriptor* record) {
  VqPathEx path;
  if (!DecodeVqPathEx(record->data, record->consumed, &path)) return ReportBadRecord(record, "holds no whole path");
  return DrawPathEx(record->opcode, &path);
}

int CVqFile::HandleShape(RecordDescriptor* record) {
  // Must come before the read of data[0], the byte that tells the shape.
  if (record->consumed < 1) return ReportBadRecord(record, "is too short");
  const int points = ShapePointCount(record->data[0]);
  if (points == 0) return ReportBadRecord(record, "has an unknown shape");
  // The Draw operations get no point count, so the body must hold all points beforehand. A
  // two-point shape needs 1 + 2 * sizeof(SPoint) bytes; a longer body is accepted.
  if (record->consumed < 1 + static_cast<DWORD>(points) * sizeof(SPoint))
    return ReportBadRecord(record, "is too short");
  return OnShape(record->data, record->consumed);
}

int CVqFile::ReportBadImage(const RecordDescriptor* record, ImageStatus status) {
  switch (status) {
    case ImageStatus::TooShort:
      return ReportBadRecord(record, "is too short");
    case ImageStatus::Unusable:
      return ReportBadRecord(record, "holds no usable bitmap");
    // Takes every other status, Ok included, so callers must test for Ok first.
    default:
      return ReportBadRecord(record, "is too short for its bitmap");
  }
}

int CVqFile::HandleDib(RecordDescriptor* record) {
  // Run-length bits left in the file (ReadForPlaying) are the image code's;
  // the loop has checked that the record holds them.
  DibRecord dib;
  const ImageStatus status = DecodeDib(record->data, record->consumed, record->remaining != 0, &dib);
  if (status != ImageStatus::Ok) return ReportBadImage(record, status);
  return DrawDib(&dib);
}

int CVqFile::HandleDeviceBitmap(RecordDescriptor* record) {
  DeviceBitmapRecord bitmap;
  const ImageStatus status = DecodeDeviceBitmap(record->data, record->consumed, &bitmap);
  if (status != ImageStatus::Ok) return ReportBadImage(record, status);
  return DrawDeviceBitmap(&bitmap);
}

int CVqFile::HandleJpeg(RecordDescriptor* record) {
  ImagePlacement placement;
  if (!DecodeImagePlacement(record->data, record->consumed, &placement)) return ReportBadRecord(record, "is too short");
  // Only the placement is decoded here. The count passed along is of the bytes still unread in the
  // file.
  return DrawJpeg(&placement, record->remaining);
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
int CVqFile::DrawDib(DibRecord*) { return 1; }
int CVqFile::DrawEllipse(const SPoint*) { return 1; }
int CVqFile::DrawEllipseAlt(const SPoint*) { return 1; }
int CVqFile::DrawJpeg(const ImagePlacement*, DWORD) { return 1; }
int CVqFile::DrawPath(BYTE, const VqPath*) { return 1; }
int CVqFile::DrawPathEx(BYTE, const VqPathEx*) { return 1; }
int CVqFile::DrawPie(const SPoint*) { return 1; }
int CVqFile::DrawRectangle(const SPoint*) { return 1; }
int CVqFile::DrawRoundRect(const SPoint*) { return 1; }
int CVqFile::FillRect(const BYTE*) { return 1; }

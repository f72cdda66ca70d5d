// libFuzzer target of the spool-file format: the bytes as a spool file
// (record framing and decoding, compressed bodies, trailer in both forms,
// TOC in every form, the page records' bodies) and as compressed regions
// for the record codecs.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "codec/CodecRegistry.h"
#include "formats/spool/PageRecords.h"
#include "formats/spool/PathPoints.h"
#include "formats/spool/SpoolBodies.h"
#include "formats/spool/VqPath.h"
#include "platform/kernel/files.h"
#include "platform/user/messagebox.h"
#include "reader/spool/CRecordStream.h"
#include "reader/spool/SpoolToc.h"
#include "reader/spool/SpoolTrailer.h"
#include "support/base/ProductInfo.h"
#include "tests/fuzz/fuzz_folder.h"

namespace {

constexpr size_t kMaxRecords = 4096;
constexpr DWORD kMaxPoints = 4096;

class NullShapes : public CShapeTarget {
 public:
  int DrawArc(const SPoint*) override { return 1; }
  int DrawChord(const SPoint*) override { return 1; }
  int DrawEllipse(const SPoint*) override { return 1; }
  int DrawEllipseAlt(const SPoint*) override { return 1; }
  int DrawPie(const SPoint*) override { return 1; }
  int DrawRectangle(const SPoint*) override { return 1; }
  int DrawRoundRect(const SPoint*) override { return 1; }
};

void WalkSubpaths(VqSubpathCursor cursor, bool compact) {
  VqSubpath subpath;
  std::vector<POINT> points;
  while (NextSubpath(&cursor, &subpath)) {
    // Only whether the walk survives the subpath matters here.
    (void)(compact ? IsRectSubpathEx(subpath, nullptr) : IsRectSubpath(subpath, nullptr));
    if (subpath.pointCount > kMaxPoints) continue;
    points.resize(subpath.pointCount + 2u);
    WidenSubpathPoints(subpath, points.data());
    MergeCollinearPoints(points.data(), subpath.pointCount, points.data());
  }
}

// The page-record bodies, decoded as the player will.
void DecodeBody(BYTE opcode, const BYTE* body, DWORD length) {
  switch (opcode) {
    case OpClipPath:
    case OpStrokePath:
    case OpFillPath:
    case OpStrokeFillPath: {
      VqPath path;
      if (DecodeVqPath(body, length, &path)) {
        VqPathSize(&path);
        WalkSubpaths(FirstSubpath(&path), false);
      }
      break;
    }
    case OpClipPathEx:
    case OpStrokePathEx:
    case OpFillPathEx:
    case OpStrokeFillPathEx: {
      VqPathEx path;
      if (DecodeVqPathEx(body, length, &path)) {
        VqPathExSize(&path);
        WalkSubpaths(FirstSubpath(&path), true);
      }
      break;
    }
    case OpShape: {
      NullShapes shapes;
      DispatchShape(body, length, &shapes);
      break;
    }
    case OpFillRect: {
      BYTE rop = 0;
      SRect rect;
      (void)DecodeFillRect(body, length, &rop, &rect);  // only the decoding is under test
      break;
    }
    case OpClipRects: {
      std::vector<SRect> rects(ClipRectCount(length));
      (void)DecodeClipRects(body, length, rects.data());  // as many as the body holds
      break;
    }
    case OpStartPageEx: {
      BYTE start[3];
      (void)DecodeStartPageEx(body, length, start);  // only the decoding is under test
      break;
    }
    default:
      break;
  }
}

// Loads every TOC the trailer holds, as the file object will.
class TocIntake : public CTrailerVisitor {
 public:
  explicit TocIntake(CRecordStream& stream) : stream_(stream) {}
  ~TocIntake() override { FreeToc(toc_); }
  bool OnTrailerRecord(const SpoolRecord& record) override {
    if (record.header.opcode != OpToc) return true;
    FreeToc(toc_);
    toc_ = nullptr;
    DWORD size = 0;
    if (LoadToc(record.body, record.length, stream_, &toc_, &size) != TocStatus::Ok) return false;
    stream_.SetLargestRecord(toc_->largestRecord);
    for (DWORD i = 0; i < toc_->pageCount; ++i) {
      if (TocEntries(toc_)[i].offset == 0) (void)FillBlankPageEntry(toc_, i);
    }
    return true;
  }

 private:
  CRecordStream& stream_;
  TocHeader* toc_ = nullptr;
};

void ReadSpoolFile(HANDLE file, const uint8_t* data, size_t size) {
  VersionRecord version;
  DWORD formatVersion = 12;
  if (size >= 6 && data[4] == OpVersion && data[5] <= size - 6 && DecodeVersionRecord(data + 6, data[5], &version)) {
    formatVersion = version.FormatVersion();
  }
  CRecordStream stream(file, formatVersion);
  if (stream.Init() != RecordStatus::Ok) return;
  TocIntake intake(stream);
  // Whatever the trailer and its start give, the records are read next.
  (void)ReadTrailer(stream, intake);
  DWORD start = 0;
  (void)FindTrailerStart(stream, &start);
  stream.SetPosition(4);
  for (size_t i = 0; i < kMaxRecords; ++i) {
    SpoolRecord record;
    if (stream.ReadRecord(&record) != RecordStatus::Ok) break;
    DecodeBody(record.header.opcode, record.body, record.length);
  }
}

void Decompress(HANDLE file, DWORD size) {
  static std::vector<BYTE> buffer(1 << 16);
  for (DWORD codec : {1u, 2u}) {
    DWORD produced = 0;
    // Damaged streams fail: only the safety of failing is under test.
    (void)TheCodecRegistry.DecompressToMemory(codec, file, 0, size, buffer.data(), static_cast<DWORD>(buffer.size()),
                                              &produced);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A machine root of its own, never the real home folder; boxes answer by
  // themselves.
  static const std::string root = MakeFuzzFolder("spool");
  setenv("VQX_ROOT", root.c_str(), 1);
  MutableProductInfo().Silent = 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  for (BYTE opcode : {OpStrokePath, OpStrokePathEx, OpShape, OpFillRect, OpClipRects}) {
    DecodeBody(opcode, data, static_cast<DWORD>(size));
  }
  RecordHeader header;
  for (DWORD formatVersion : {7u, 9u, 12u}) (void)DecodeRecordHeader(data, size, 0, formatVersion, &header);

  // One file for the whole run, rewritten for every input.
  static HANDLE file = CreateFileA("C:\\fuzz.spl", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD written = 0;
  if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) != 0) return 0;
  if (WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) && written == size && SetEndOfFile(file)) {
    ReadSpoolFile(file, data, size);
    Decompress(file, static_cast<DWORD>(size));
  }
  platform::ClearMessageBoxLog();
  return 0;
}

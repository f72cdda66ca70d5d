// CVqFile: the trailer rewrite and the record writers.
//
// The new trailer is built in memory, then switched in so that the file
// always holds a complete trailer that its last DWORD finds:
//   1. the file grows to hold a copy of the new trailer beyond both the old
//      trailer and the place where the new one will end; its last DWORD
//      still holds the old value, so the old trailer is the one found;
//   2. that copy is written but for its last DWORD; 3. its last DWORD is
//      written: the file finds the new trailer;
//   4. the new trailer is written where the old one started (the old one is
//      no longer found, and the copy lies beyond), and the file is cut after
//      it: the cut makes the last DWORD the one that finds it.
// Each step is flushed before the next, so a crash at any point leaves a
// file that reads as before or as after. A format-9 or format-10 file whose
// trailer ends with the bare offset (no OpTrailerEnd) is the exception: its
// old trailer is found only while the file ends where it did.
#include "reader/file/CVqFile.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "formats/spool/RecordFraming.h"
#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/memory.h"
#include "platform/base/tstring.h"
#include "reader/spool/CRecordStream.h"
#include "reader/spool/SpoolTrailer.h"
#include "support/base/ByteOrder.h"
#include "support/base/text/BoundedText.h"

namespace {

// The records the rewrite writes from the object's state, and those it
// drops; every other record of the old trailer is carried over.
bool IsRegenerated(BYTE opcode) {
  switch (opcode) {
    case OpToc:
    case OpOpaqueString:
    case OpJobName:
    case OpModuleName:
    case OpAppData:
    case OpAppDataOld:  // its data is the object's application data now
    case OpPrintToFile:
    case OpTrailerEnd:
    case OpFixups:  // applied before any reader sees the file
    case OpEndData:
    case OpEndDoc:
      return true;
    default:
      return false;
  }
}

class CarriedRecords : public CTrailerVisitor {
 public:
  CarriedRecords(std::vector<std::vector<BYTE>>& out, DWORD formatVersion) : out_(out), version_(formatVersion) {}
  bool OnTrailerRecord(const SpoolRecord& record) override {
    if (IsRegenerated(record.header.opcode)) return true;
    BYTE head[kMaxRecordHeaderSize];
    const DWORD size = EncodeRecordHeader(record.header.opcode, record.length, version_, head);
    std::vector<BYTE> bytes(head, head + size);
    bytes.insert(bytes.end(), record.body, record.body + record.length);
    out_.push_back(std::move(bytes));
    return true;
  }

 private:
  std::vector<std::vector<BYTE>>& out_;
  DWORD version_;
};

// The text and its terminator as the UTF-16LE bytes of a string record.
void StoreWideSz(LPCWSTR text, std::vector<BYTE>* out) {
  const size_t units = WideLength(text);
  out->resize(2 * (units + 1));
  for (size_t i = 0; i <= units; ++i) StoreLittleEndian16(out->data() + 2 * i, text[i]);
}

}  // namespace

bool CVqFile::CollectCarriedRecords(CRecordStream& stream) {
  carried_.clear();
  try {
    CarriedRecords collector(carried_, formatVersion_);
    if (::ReadTrailer(stream, collector) != TrailerStatus::Ok) {
      ReportError(kErrorFormat, path_, "the document trailer is damaged");
      return false;
    }
  } catch (const std::bad_alloc&) {
    carried_.clear();
    ReportError(kErrorAllocation, "could not keep the records of the document trailer", nullptr);
    return false;
  }
  // A back-linked trailer is read from its last record.
  if (UsesBackLinkedTrailer(formatVersion_)) std::reverse(carried_.begin(), carried_.end());
  return true;
}

int CVqFile::RewriteTrailer() {
  if (!file_) return 0;
  if (formatVersion_ < 5) {
    ReportError(kErrorFormat, path_, "a file of format version below 5 cannot be changed");
    return 0;
  }
  CRecordStream stream(file_.get(), formatVersion_);
  DWORD last = 0;
  pointerKnown_ = false;
  if (stream.Init() != RecordStatus::Ok || stream.ReadDwordAt(stream.GetFileSize() - 4, &last) != RecordStatus::Ok) {
    ReportError(kErrorRead, path_, GetLastErrorText());
    return 0;
  }
  if (last == kFailedWritingMarker) return 0;
  DWORD start = 0;
  if (FindTrailerStart(stream, &start) != TrailerStatus::Ok) {
    ReportError(kErrorFormat, path_, "the document trailer is damaged");
    return 0;
  }
  if (!CollectCarriedRecords(stream)) return 0;
  const int result = SwitchToTrailer(start, stream.GetFileSize(), last);
  carried_.clear();
  return result;
}

int CVqFile::SwitchToTrailer(DWORD start, DWORD end, DWORD oldLast) {
  const bool backLinked = UsesBackLinkedTrailer(formatVersion_);
  CGlobalBuffer final;
  DWORD finalFaceNames = 0;
  if (!BuildTrailer(start, &final, &finalFaceNames)) return 0;
  const DWORD size = final.GetPos();
  // A face-name list of the document stream stays where it is.
  const bool keepFaceNames = faceNameOffset_ != 0 && faceNameOffset_ < start;
  if (size == 0) {
    // An empty chain: the DWORD 0 in front of `start` ends the file.
    if (!keepFaceNames) faceNameOffset_ = 0;
    return start < end ? (CutAt(start) ? 1 : 0) : 1;
  }
  const DWORD link = backLinked ? 4 : 0;
  const ULONGLONG region = std::max<ULONGLONG>(end, static_cast<ULONGLONG>(start) + size);
  if (region + link + size > 0xFFFFFFFF) {
    SetLastError(ERROR_DISK_FULL);
    ReportError(kErrorWrite, path_, GetLastErrorText());
    return 0;
  }
  const DWORD first = static_cast<DWORD>(region) + link;
  CGlobalBuffer staged;
  DWORD stagedFaceNames = 0;
  if (!BuildTrailer(first, &staged, &stagedFaceNames)) return 0;
  const BYTE* bytes = staged.GetData();
  BYTE old[4];
  StoreLittleEndian32(old, oldLast);
  const BYTE noLink[4] = {};
  if (!WriteAt(first + size - 4, old, 4) || (link != 0 && !WriteAt(static_cast<DWORD>(region), noLink, link)) ||
      !WriteAt(first, bytes, size - 4) || !Flush() || !WriteAt(first + size - 4, bytes + size - 4, 4) || !Flush()) {
    return 0;
  }
  if (!keepFaceNames) faceNameOffset_ = stagedFaceNames;
  if (!WriteAt(start, final.GetData(), size) || !Flush() || !CutAt(start + size)) return 0;
  if (!keepFaceNames) faceNameOffset_ = finalFaceNames;
  return 1;
}

bool CVqFile::BuildTrailer(DWORD base, CGlobalBuffer* image, DWORD* faceNames) {
  const bool backLinked = UsesBackLinkedTrailer(formatVersion_);
  *faceNames = 0;
  if (!image->Alloc(4096, GMEM_MOVEABLE, 4096)) return false;
  image_ = image;
  bool ok = true;
  DWORD at = 0;
  // In a back-linked trailer each record is followed by its own offset.
  const auto next = [&](bool wrote) {
    if (ok && wrote && backLinked) {
      BYTE link[4];
      StoreLittleEndian32(link, at);
      ok = Emit(link, 4);
    }
    at = base + image->GetPos();
  };
  next(false);
  bool wrote = toc_ != nullptr;
  if (wrote) ok = WriteRecord(OpToc, tocSize_, toc_) != 0;
  next(wrote);
  ok = ok && WriteStringRecord(OpOpaqueString, rawOpaqueString_, opaqueString_, &wrote);
  next(wrote);
  ok = ok && WriteStringRecord(OpJobName, rawJobName_, jobName_, &wrote);
  next(wrote);
  ok = ok && WriteStringRecord(OpModuleName, rawModuleName_, moduleName_, &wrote);
  next(wrote);
  wrote = appData_.GetData() != nullptr && appData_.GetPos() > 4;
  if (ok && wrote) ok = WriteRecord(OpAppData, appData_.GetPos(), appData_.GetData()) != 0;
  next(wrote);
  ok = ok && WriteStringRecord(OpPrintToFile, rawPrintToFile_, printToFile_, &wrote);
  next(wrote);
  for (const std::vector<BYTE>& record : carried_) {
    if (record[0] == OpEmbFaceNames && *faceNames == 0) *faceNames = at;
    ok = ok && Emit(record.data(), static_cast<DWORD>(record.size()));
    next(true);
  }
  if (!backLinked) {
    BYTE offset[4];
    StoreLittleEndian32(offset, base);
    ok = ok && WriteRecord(OpTrailerEnd, 4, offset) != 0;
  }
  image_ = nullptr;
  return ok;
}

bool CVqFile::WriteStringRecord(BYTE opcode, const RawString& raw, LPCSTR text, bool* wrote) {
  *wrote = false;
  if (raw.present) {
    *wrote = true;
    return WriteRecord(opcode, static_cast<DWORD>(raw.bytes.size()), raw.bytes.data()) != 0;
  }
  if (text[0] == 0) return true;
  *wrote = true;
  return WriteOpcodeSz(opcode, text) != 0;
}

// --- The record writers ---------------------------------------------------------

bool CVqFile::Emit(const void* data, DWORD count) {
  if (count == 0) return true;
  if (image_) return image_->Append(data, count);
  return Write(data, count) != 0;
}

int CVqFile::WriteRecordHeader(BYTE opcode, DWORD length) {
  BYTE head[kMaxRecordHeaderSize];
  // The rewrite never compresses: codec 0 when the form has a codec byte.
  const DWORD size = EncodeRecordHeader(opcode, length, formatVersion_, head);
  return Emit(head, size) ? 1 : 0;
}

int CVqFile::WriteRecord(BYTE opcode, DWORD length, const void* data) {
  return WriteRecordHeader(opcode, length) && Emit(data, length) ? 1 : 0;
}

int CVqFile::EncodeSz(LPCSTR text, std::vector<BYTE>* out) {
  const size_t length = std::strlen(text);
  try {
    if (!unicode_) {
      out->assign(text, text + length + 1);
      return 1;
    }
    // An 8-bit text never gives more UTF-16 units than it has bytes.
    std::unique_ptr<WCHAR[]> wide(new (std::nothrow) WCHAR[length + 1]);
    if (wide == nullptr || length + 1 > static_cast<size_t>(INT_MAX)) {
      ReportError(kErrorAllocation, "WriteOpcodeSz: new WCHAR failed", nullptr);
      return 0;
    }
    ConvertAnsiToWide(wide.get(), static_cast<int>(length + 1), text, CP_ACP);
    StoreWideSz(wide.get(), out);
  } catch (const std::bad_alloc&) {
    ReportError(kErrorAllocation, "WriteOpcodeSz: could not encode the text", nullptr);
    return 0;
  }
  return 1;
}

int CVqFile::EncodeSz(LPCWSTR text, std::vector<BYTE>* out) {
  try {
    if (unicode_) {
      StoreWideSz(text, out);
      return 1;
    }
    const size_t size = 2 * WideLength(text) + 1;
    std::unique_ptr<char[]> ansi(new (std::nothrow) char[size]);
    if (ansi == nullptr || size > static_cast<size_t>(INT_MAX)) {
      ReportError(kErrorAllocation, "WriteOpcodeSz: new char failed", nullptr);
      return 0;
    }
    ConvertWideToAnsi(ansi.get(), static_cast<int>(size), text, CP_ACP);
    out->assign(ansi.get(), ansi.get() + std::strlen(ansi.get()) + 1);
  } catch (const std::bad_alloc&) {
    ReportError(kErrorAllocation, "WriteOpcodeSz: could not encode the text", nullptr);
    return 0;
  }
  return 1;
}

int CVqFile::WriteOpcodeSz(BYTE opcode, LPCSTR text) {
  std::vector<BYTE> bytes;
  return EncodeSz(text, &bytes) && WriteRecord(opcode, static_cast<DWORD>(bytes.size()), bytes.data()) ? 1 : 0;
}

int CVqFile::WriteOpcodeSz(BYTE opcode, LPCWSTR text) {
  std::vector<BYTE> bytes;
  return EncodeSz(text, &bytes) && WriteRecord(opcode, static_cast<DWORD>(bytes.size()), bytes.data()) ? 1 : 0;
}

int CVqFile::WriteOpcodeSz(LPCSTR text) {
  std::vector<BYTE> bytes;
  return EncodeSz(text, &bytes) && Emit(bytes.data(), static_cast<DWORD>(bytes.size())) ? 1 : 0;
}

int CVqFile::WriteOpcodeSz(LPCWSTR text) {
  std::vector<BYTE> bytes;
  return EncodeSz(text, &bytes) && Emit(bytes.data(), static_cast<DWORD>(bytes.size())) ? 1 : 0;
}

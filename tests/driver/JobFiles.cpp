/*
 * Reads job files back for the driver's tests in two independent ways. ListRecords walks the raw
 * bytes and notes where each record lies, RecordBody fetches one record's body, inflated if
 * needed, and PageRecords combines both for the page content. ReaderLibrary instead calls the
 * reader library's exports, opening and closing the file around each read or drawing.
 */
#include "tests/driver/JobFiles.h"

#include <cstring>

#include <gtest/gtest.h>
#include <zlib.h>

#include "support/base/ProductInfo.h"

namespace vqxtest {

// The record must come from ListRecords on the same file, as its offset and length are used
// unchecked.
std::vector<uint8_t> RecordBody(const std::vector<uint8_t>& file, const ListedRecord& r) {
  const uint8_t* stored = file.data() + r.bodyOffset;
  if (r.codec == 0 || r.sizeCode != 255) return std::vector<uint8_t>(stored, stored + r.length);
  // Raw deflate, behind the DWORD of the body's size.
  DWORD size = 0;
  std::memcpy(&size, stored - 4, sizeof size);
  std::vector<uint8_t> body(size);
  z_stream z = {};
  // Negative window bits tell zlib to expect no header or checksum.
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  z.next_in = const_cast<uint8_t*>(stored);
  z.avail_in = r.length;
  z.next_out = body.data();
  z.avail_out = static_cast<uInt>(body.size());
  // The output buffer has exactly the stored size, so a body that inflates to more does not reach
  // the stream's end and fails here.
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  inflateEnd(&z);
  return body;
}

std::vector<BodyRecord> PageRecords(const std::vector<uint8_t>& file) {
  std::vector<BodyRecord> out;
  bool inPage = false;
  for (const ListedRecord& r : ListRecords(file)) {
    if (r.opcode == OpStartPage) inPage = true;
    // The flag is set before this line and cleared after it, so the start and end records are
    // included. Brushes count outside pages too.
    if (inPage || r.opcode == OpBrush) out.push_back({r.opcode, RecordBody(file, r)});
    if (r.opcode == OpEndPage) inPage = false;
  }
  return out;
}

std::vector<ListedRecord> ListRecords(const std::vector<uint8_t>& file, bool* ended) {
  std::vector<ListedRecord> records;
  // The first 4 bytes of the file are not a record.
  size_t at = 4;
  auto dword = [&](size_t p) {
    return static_cast<uint32_t>(file[p] | file[p + 1] << 8 | file[p + 2] << 16 |
                                 static_cast<uint32_t>(file[p + 3]) << 24);
  };
  while (file.size() - at >= 2) {
    ListedRecord r;
    r.offset = static_cast<uint32_t>(at);
    r.opcode = file[at];
    r.sizeCode = file[at + 1];
    size_t body = at + 2;
    // Codes up to 253 are the length itself, 254 puts it in a following WORD (bytes 2C 01 mean
    // 300), and 255 in a DWORD behind a codec byte.
    if (r.sizeCode <= 253) {
      r.length = r.sizeCode;
    } else if (r.sizeCode == 254) {
      if (file.size() - at < 4) break;
      r.length = static_cast<uint32_t>(file[at + 2] | file[at + 3] << 8);
      body = at + 4;
    } else {
      if (file.size() - at < 7) break;
      r.codec = file[at + 2];
      r.length = dword(at + 3);
      // For a compressed record at 100, the codec is at 102, the length at 103, the inflated size
      // at 107 and the body at 111.
      body = at + 7 + (r.codec != 0 ? 4 : 0);
      if (body > file.size()) break;
    }
    r.bodyOffset = static_cast<uint32_t>(body);
    // A cut-off record is not listed, and the position stays at its start, so `ended` becomes
    // false.
    if (file.size() - body < r.length) break;
    records.push_back(r);
    at = body + r.length;
  }
  if (ended != nullptr) *ended = at == file.size();
  return records;
}

ReaderLibrary::ReaderLibrary() {
  if (!dll_.Load(kNtFileNames.ReaderLibrary, true)) return;
  auto bind = [&](auto& function, const char* name) {
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dll_.GetProcAddress(name));
    return function != nullptr;
  };
  if (!(bind(close_, "VqCloseFile") && bind(version_, "VqGetFileVer") && bind(pages_, "VqGetNumPages") &&
        bind(jobName_, "VqGetJobName") && bind(moduleName_, "VqGetModuleName") && bind(toc_, "VqGetToc") &&
        bind(draw_, "VqDrawPage"))) {
    return;
  }
  // Bound last, so that it is looked up only once all the other functions were found.
  bind(open_, "VqOpenFile");
}

ReadJob ReaderLibrary::Read(const std::string& path) {
  ReadJob job;
  HVQFILE file = open_(path.c_str(), 0, 0);
  if (file == nullptr) return job;
  job.opened = true;
  job.formatVersion = version_(file);
  job.pages = pages_(file, 1);
  job.jobName = jobName_(file);
  char module[64] = {};
  moduleName_(file, module, sizeof module);
  job.moduleName = module;
  if (const TocHeader* toc = toc_(file)) {
    // Header and entries are copied before the file is closed.
    job.header = *toc;
    const auto* entries = reinterpret_cast<const TocPageEntry*>(toc + 1);
    job.entries.assign(entries, entries + toc->pageCount);
  }
  close_(file);
  return job;
}

bool ReaderLibrary::DrawPage(const std::string& path, UINT page, HDC dc, const RECT& target, int fitMode) {
  HVQFILE file = open_(path.c_str(), 0, 0);
  if (file == nullptr) return false;
  const bool drawn = draw_(file, page, dc, &target, fitMode, 0, nullptr) == 1;
  close_(file);
  return drawn;
}

}  // namespace vqxtest

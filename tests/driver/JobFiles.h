// Reading the driver's job files back in its tests: through the reader
// library vqxdes1a, loaded at run time as the viewer loads it (the driver is
// a UTF-16 build and cannot link the reader), and record by record with a
// small lister written from the format, independently of both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/spool/SpoolFormat.h"
#include "platform/base/types.h"
#include "reader/vqxdes1a/VqReader.h"
#include "support/system/CDll.h"

namespace vqxtest {

// One record of a job file as its header frames it.
struct ListedRecord {
  uint8_t opcode = 0;
  uint8_t sizeCode = 0;
  uint8_t codec = 0;
  uint32_t offset = 0;      // of the header
  uint32_t bodyOffset = 0;  // of the body
  uint32_t length = 0;      // of the body as stored
};

// The records from offset 4 (behind the magic) up to the end or the first
// header that does not fit; `ended` says whether the last record ended
// exactly at the end of the file.
std::vector<ListedRecord> ListRecords(const std::vector<uint8_t>& file, bool* ended = nullptr);

// A record with its body, inflated when it is stored deflated.
struct BodyRecord {
  uint8_t opcode = 0;
  std::vector<uint8_t> body;
};
std::vector<uint8_t> RecordBody(const std::vector<uint8_t>& file, const ListedRecord& record);
// The records from each page's start to its end, and the brush records,
// with their bodies.
std::vector<BodyRecord> PageRecords(const std::vector<uint8_t>& file);

// What the reader library tells of a job file.
struct ReadJob {
  bool opened = false;
  DWORD formatVersion = 0;
  int pages = 0;
  std::string jobName;
  std::string moduleName;
  std::vector<TocPageEntry> entries;
  TocHeader header = {};
};

class ReaderLibrary {
 public:
  // Loads vqxdes1a (check Loaded()).
  ReaderLibrary();
  bool Loaded() const { return open_ != nullptr; }
  // Opens `path` (a Windows path) read-only and reads what it says.
  ReadJob Read(const std::string& path);
  // Plays page `page` of the job at `path` into `target` of `dc` by fit
  // mode `fitMode` (1: by its paper; 2: by its printable area); false when
  // it cannot be opened or played.
  bool DrawPage(const std::string& path, UINT page, HDC dc, const RECT& target, int fitMode = 1);

 private:
  CDll dll_;
  decltype(&VqOpenFile) open_ = nullptr;
  decltype(&VqCloseFile) close_ = nullptr;
  decltype(&VqGetFileVer) version_ = nullptr;
  decltype(&VqGetNumPages) pages_ = nullptr;
  decltype(&VqGetJobName) jobName_ = nullptr;
  decltype(&VqGetModuleName) moduleName_ = nullptr;
  decltype(&VqGetToc) toc_ = nullptr;
  decltype(&VqDrawPage) draw_ = nullptr;
};

}  // namespace vqxtest

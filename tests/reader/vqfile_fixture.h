// The fixture of the spool-file object's tests: spool files written into
// the test's machine by path, a file object that logs the operations the
// file object itself plays, and the jobs the tests share.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "reader/file/CVqFile.h"
#include "testing/SpoolBuilder.h"
#include "tests/reader/spool_fixture.h"

namespace vqxtest {

// A file object that logs what reaches its operations, as "StartPage 0",
// "JobName Doc1", "FaceName unique=own" ...
class CLoggingFile : public CVqFile {
 public:
  CLoggingFile() : CVqFile(FALSE, FALSE) {}
  int StartDoc() override;
  int StartPage(const BYTE* pageStart) override;
  int EndPage() override;
  int EndOfData() override;
  int EndTrailer(const BYTE* body) override;
  int StoreJobName(LPCSTR name) override;
  int AddEmbFaceName(LPCSTR uniqueName, LPCSTR ownName) override;
  int ReportError(ErrorCode code, LPCSTR description, LPCSTR systemText) override;

  std::vector<std::string> log;
  std::vector<int> errors;  // the codes reported
};

class VqFileTest : public SpoolTest {
 protected:
  // Writes the bytes as the file at the Windows path (replacing it).
  std::string Put(const fixtures::Bytes& bytes, const std::string& path = "C:\\job.spl");
  bool Exists(const std::string& path) const;
  // Every message box text shown so far, joined by newlines.
  std::string Reports() const;
  // The names in the machine's temporary folder.
  std::vector<std::string> TempFiles() const;
};

// A job of `pages` pages, each with an OpStartPage, `fill` bytes of records
// of an unassigned opcode (46, which players skip), and OpEndPage; page i
// gets the paper id 1 + i % 9 and orientation 1 + i % 2. Pages whose index is
// in `deleted` are deleted in the TOC.
fixtures::Bytes PagesJob(const fixtures::JobOptions& options, int pages, const fixtures::TrailerContents& trailer,
                         const std::vector<int>& deleted = {}, size_t fill = 0);

// A one-page job whose page holds what `records` writes; *first receives
// the offset of the first of them.
fixtures::Bytes OnePageWith(const std::function<void(fixtures::SpoolBuilder&)>& records, size_t* first,
                            const fixtures::JobOptions& options = {}, const fixtures::TrailerContents& trailer = {});

// Patches a little-endian DWORD (LittleEndianBytes.h).
using fixtures::PatchDword;

}  // namespace vqxtest

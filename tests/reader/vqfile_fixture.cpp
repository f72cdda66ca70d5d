/*
 * Supports the tests of the file object in two ways: a subclass that logs its callbacks, and
 * builders for whole jobs. Each override of CLoggingFile makes its note first and then passes the
 * call on to CVqFile, so the log keeps the order of the calls even when the base call fails or
 * makes further ones. The VqFileTest helpers go to the host's file system directly and leave no
 * handle open on the files they touch.
 */
#include "tests/reader/vqfile_fixture.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "platform/kernel/paths.h"
#include "platform/user/messagebox.h"

namespace vqxtest {

int CLoggingFile::StartDoc() {
  log.push_back("StartDoc");
  return CVqFile::StartDoc();
}

int CLoggingFile::StartPage(const BYTE* pageStart) {
  // The counter is read before the base call, so the log shows its value on entry. The second
  // number is a 16-bit value with the low byte first: bytes 0x10 and 0x27 give 10000.
  log.push_back("StartPage " + std::to_string(GetPageCounter()) + " " + std::to_string(pageStart[0]) + "," +
                std::to_string(pageStart[1] | (pageStart[2] << 8)));
  return CVqFile::StartPage(pageStart);
}

int CLoggingFile::EndPage() {
  log.push_back("EndPage");
  return CVqFile::EndPage();
}

int CLoggingFile::EndOfData() {
  log.push_back("EndOfData");
  return CVqFile::EndOfData();
}

int CLoggingFile::EndTrailer(const BYTE* body) {
  log.push_back("EndTrailer");
  return CVqFile::EndTrailer(body);
}

int CLoggingFile::StoreJobName(LPCSTR name) {
  log.push_back(std::string("JobName ") + name);
  return CVqFile::StoreJobName(name);
}

int CLoggingFile::AddEmbFaceName(LPCSTR uniqueName, LPCSTR ownName) {
  log.push_back(std::string("FaceName ") + uniqueName + "=" + ownName);
  return CVqFile::AddEmbFaceName(uniqueName, ownName);
}

int CLoggingFile::ReportError(ErrorCode code, LPCSTR description, LPCSTR systemText) {
  errors.push_back(code);
  return CVqFile::ReportError(code, description, systemText);
}

std::string VqFileTest::Put(const fixtures::Bytes& bytes, const std::string& path) {
  std::ofstream out(HostPath(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

bool VqFileTest::Exists(const std::string& path) const {
  struct stat info;
  return stat(HostPath(path).c_str(), &info) == 0;
}

std::string VqFileTest::Reports() const {
  std::string all;
  for (const auto& record : platform::MessageBoxLog()) all += record.text + "\n";
  return all;
}

std::vector<std::string> VqFileTest::TempFiles() const {
  std::vector<std::string> names;
  char temp[MAX_PATH];
  EXPECT_GT(GetTempPathA(MAX_PATH, temp), 0u);
  if (DIR* folder = opendir(HostPath(temp).c_str())) {
    while (dirent* entry = readdir(folder)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(folder);
  }
  // readdir returns names in no fixed order; sorting lets tests compare lists taken before and
  // after an action.
  std::sort(names.begin(), names.end());
  return names;
}

// Gives neighbouring pages different values, so a mixed-up page can be noticed. Paper ids run from
// 1 to 9 and start again, orientation alternates between 1 and 2, and width and length grow by one
// per page. The numbers in deleted count from 0.
fixtures::Bytes PagesJob(const fixtures::JobOptions& options, int pages, const fixtures::TrailerContents& trailer,
                         const std::vector<int>& deleted, size_t fill) {
  fixtures::SpoolBuilder builder(options);
  builder.StartDoc();
  for (int i = 0; i < pages; ++i) {
    fixtures::PageSetup page;
    page.paperId = static_cast<uint16_t>(1 + i % 9);
    page.orientation = static_cast<uint8_t>(1 + i % 2);
    page.paperWidth = static_cast<int16_t>(2000 + i);
    page.paperLength = static_cast<int16_t>(3000 + i);
    if (std::find(deleted.begin(), deleted.end(), i) != deleted.end()) page.flags = 0x02;
    builder.StartPage(page);
    // The filling is rounded up to whole records of 200 bytes: a fill of 500 writes three records,
    // 600 bytes in all, and 0 writes none.
    for (size_t done = 0; done < fill; done += 200) builder.Record(46, fixtures::Bytes(200, static_cast<uint8_t>(i)));
    builder.EndPage(fixtures::Rect16{static_cast<int16_t>(10 + i), 20, 300, 400});
  }
  builder.EndDoc();
  return builder.Finish(trailer);
}

fixtures::Bytes OnePageWith(const std::function<void(fixtures::SpoolBuilder&)>& records, size_t* first,
                            const fixtures::JobOptions& options, const fixtures::TrailerContents& trailer) {
  fixtures::SpoolBuilder builder(options);
  builder.StartDoc();
  builder.StartPage();
  *first = builder.Position();
  // By now *first holds the position behind the page start, which is the offset of the first
  // record the callback writes.
  records(builder);
  builder.EndPage();
  builder.EndDoc();
  return builder.Finish(trailer);
}

}  // namespace vqxtest

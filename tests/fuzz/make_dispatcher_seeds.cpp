// Writes the seed files of the dispatcher records' fuzz target into a
// folder: each the four-byte request code and a record as a sender sends
// it (GetSize() bytes), built with the senders' own record types. Start
// records with empty names, with everyday names, with every name at its
// bound, with names of the ANSI code page's upper half and with a foreign
// handler library at its bound; end records naming a job file of the jobs
// folder and of the temporary folder, short and at the path bound, with
// each combination of the read-write and delete words; and abort requests.
// The start and end records share job ids, so that a run from the seeds
// ends the jobs it starts.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kernel/paths.h"
#include "support/protocol/DispatcherClient.h"
#include "support/protocol/VqEndDoc.h"
#include "support/protocol/VqStartDoc.h"
#include "tests/fuzz/dispatcher_fuzz_setup.h"

namespace {

constexpr DWORD kJobId = 7;

struct StartNames {
  std::string doc;
  std::string printer;
  std::string handler;
};

void WriteSeed(const std::string& folder, const std::string& name, DWORD code, const void* record, DWORD size) {
  std::vector<char> seed(4 + size);
  for (int i = 0; i < 4; ++i) seed[i] = static_cast<char>(code >> (8 * i));
  std::memcpy(seed.data() + 4, record, size);
  std::ofstream out(folder + "/" + name, std::ios::binary);
  out.write(seed.data(), static_cast<std::streamsize>(seed.size()));
  if (!out) abort();
}

void WriteStart(const std::string& folder, const std::string& name, const StartNames& names, WORD version = 0) {
  VqStartDoc* record = VqStartDoc::Allocate();
  if (record == nullptr) abort();
  if (version) record->Version = version;
  record->JobId = kJobId;
  record->JobType = 1;
  record->ProductCode = 1;
  record->ShowDlg = 1;
  record->SetDocName(names.doc.c_str());
  record->SetPrinterName(names.printer.c_str());
  record->SetHandlerName(names.handler.c_str());
  WriteSeed(folder, name, DISPCMD_STARTDOC, record, record->GetSize());
  VqStartDoc::Free(record);
}

void WriteEnd(const std::string& folder, const std::string& name, const std::string& path, DWORD readWrite,
              DWORD deleteFile) {
  VqEndDoc* record = VqEndDoc::Allocate();
  if (record == nullptr) abort();
  record->JobId = kJobId;
  record->ReadWrite = readWrite;
  record->DeleteFile = deleteFile;
  record->SetFileName(path.c_str());
  WriteSeed(folder, name, DISPCMD_ENDDOC, record, record->GetSize());
  VqEndDoc::Free(record);
}

// `folder` (ending in a backslash) and the name of a job file the product
// makes ("~VQ", at least one character, ".tmp"), as long as it takes to fill
// the path to `length` characters.
std::string JobFilePath(const std::string& folder, size_t length) {
  const size_t frame = folder.size() + std::strlen("~VQ.tmp");
  return folder + "~VQ" + std::string(length > frame + 1 ? length - frame : 1, '1') + ".tmp";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  const std::string folder = argv[1];
  SetUpDispatcherFuzzMachine("dispatcher-seeds");
  const std::string handler = ProductInfo.HandlerLibrary;
  const std::string printer = "Vellumpage PDF";

  WriteStart(folder, "start-empty", {"", "", handler});
  WriteStart(folder, "start", {"Quarterly report.doc", printer, handler});
  WriteStart(folder, "start-longest",
             {std::string(VqStartDoc::kDocNameSize - 1, 'd'), std::string(VqStartDoc::kNameSize - 1, 'p'), handler});
  WriteStart(folder, "start-upper-half",
             {"Gr\xF6\xDF"
              "e \xA9 \xE9t\xE9",
              "Imprimante \xE0 PDF", handler});
  WriteStart(folder, "start-foreign-handler",
             {"Letter", printer, std::string(VqStartDoc::kNameSize - 5, 'h') + ".dll"});
  WriteStart(folder, "start-old-version", {"Letter", printer, handler}, VqStartDoc::kVersion - 1);

  char temp[MAX_PATH];
  if (!GetTempPathA(MAX_PATH, temp)) abort();
  const std::string jobs = std::string(kFuzzJobsDir) + "\\";
  for (const auto& [kind, base] : {std::pair{"jobs", jobs}, std::pair{"temp", std::string(temp)}}) {
    const std::string prefix = std::string("end-") + kind;
    WriteEnd(folder, prefix, JobFilePath(base, 0), 1, 1);
    WriteEnd(folder, prefix + "-longest", JobFilePath(base, VqEndDoc::kFileNameSize - 1), 1, 1);
    WriteEnd(folder, prefix + "-read-only", JobFilePath(base, 40), 0, 1);
    WriteEnd(folder, prefix + "-kept", JobFilePath(base, 40), 1, 0);
    WriteEnd(folder, prefix + "-read-only-kept", JobFilePath(base, 40), 0, 0);
  }

  const DWORD job = kJobId;
  WriteSeed(folder, "abort", DISPCMD_ABORTDOC, &job, sizeof job);
  const DWORD unknown = kJobId + 1;
  WriteSeed(folder, "abort-unknown", DISPCMD_ABORTDOC, &unknown, sizeof unknown);
  return 0;
}

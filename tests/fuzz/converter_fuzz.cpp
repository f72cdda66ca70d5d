// libFuzzer target of the spool-to-PDF converter: the bytes as a job (a
// spool file or a collection) converted into a PDF file. A conversion that
// fails must leave no output; one that succeeds must pass the structural
// check of the PDF (the cross-reference table, balanced content streams).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pdf/converter/CPdfConverter.h"
#include "platform/kernel/files.h"
#include "platform/user/messagebox.h"
#include "support/base/ProductInfo.h"
#include "tests/fixtures/PdfStructureCheck.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/fuzz/fuzz_fonts.h"

namespace {

constexpr const char* kJob = "C:\\fuzz.spl";
constexpr const char* kPdf = "C:\\fuzz.pdf";
// The writer's save levels, its clip level and the text's own.
constexpr int kMaxDepth = CPdfFile::kMaxSaveDepth + 3;

std::string ReadWholeFile(const char* path) {
  std::string bytes;
  HANDLE file =
      CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  char buffer[65536];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) bytes.append(buffer, read);
  CloseHandle(file);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static const std::string root = MakeFuzzFolder("converter");
  setenv("VQX_ROOT", root.c_str(), 1);
  MutableProductInfo().Silent = 1;
  CPdfFile::Unattended = 1;
  LoadFontConfigurationOnce();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  if (!WriteFuzzInput(kJob, data, size)) return 0;

  CConversionOptions options;
  options.BookmarkEachJob = 1;
  options.HeadingLevelCount = 1;
  options.HeadingFormats[0].height = 120;
  options.HeadingFormats[0].weight = 400;
  // One converter for every input, as a viewer keeps one: making it loads
  // the installed font list, which would take most of each run.
  static CPdfConverter* converter = new CPdfConverter;
  const int converted = converter->ConvertFile(kJob, kPdf, nullptr, options, nullptr);
  const DWORD attributes = GetFileAttributesA(kPdf);
  if (!converted) {
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      std::fprintf(stderr, "a failed conversion left its output\n");
      abort();
    }
  } else {
    const std::string problem = fixtures::CheckPdfStructure(ReadWholeFile(kPdf), kMaxDepth);
    if (!problem.empty()) {
      std::fprintf(stderr, "the PDF fails its check: %s\n", problem.c_str());
      abort();
    }
    // The next input's failure is checked by the output being gone.
    if (!DeleteFileA(kPdf)) abort();
  }
  platform::ClearMessageBoxLog();
  return 0;
}

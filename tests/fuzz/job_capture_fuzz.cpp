// libFuzzer target of the spooler side's fix-ups over a captured stream:
// the input is the record stream as a driver sent it into a print job (the
// bytes behind the pre-file header), written as the job file; the fix-ups
// of its trailer are then applied. Whatever the stream says, the file must
// not grow, and a stream whose fix-ups were applied ends with the offset
// of its trailer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/interface/JobFixups.h"
#include "platform/user/messagebox.h"
#include "support/base/ProductInfo.h"
#include "support/system/files/File.h"
#include "tests/fuzz/fuzz_folder.h"

namespace {

constexpr char kJobFile[] = "C:\\job.vqx";

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "the fix-ups %s\n", what);
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static const std::string root = MakeFuzzFolder("job_capture");
  setenv("VQX_ROOT", root.c_str(), 1);
  MutableProductInfo().Silent = 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  if (!WriteFuzzInput(kJobFile, data, size)) abort();
  File file;
  if (!file.Open(u"C:\\job.vqx", File::kAppend)) abort();
  const FixupResult result = ApplyFixupsFromEnd(file);
  DWORD after = 0;
  if (!file.GetSize(&after)) abort();
  if (after > size) Fail("grew the file");
  if (result == FixupResult::kFixupsApplied && size >= 4) {
    uint32_t trailer = 0, end = 0;
    std::memcpy(&trailer, data + size - 4, 4);
    BYTE last[4];
    if (!file.Seek(static_cast<LONG>(after - 4), FILE_BEGIN) || !file.Read(last, 4)) abort();
    std::memcpy(&end, last, 4);
    if (after != size && end != trailer) Fail("cut the file without naming its trailer at the end");
  }
  file.Close();
  platform::ClearMessageBoxLog();
  return 0;
}

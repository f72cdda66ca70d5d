// libFuzzer target of the dispatcher's records: the first four bytes are the
// request code, the rest the payload of a WM_COPYDATA that another process
// sends to the dispatcher window, handed to a job queue as its window
// procedure hands it. No handler library is installed, so that a start
// record that passes the checks is refused where the library is loaded.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dispatcher/CJobQueue.h"
#include "dispatcher/JobRecords.h"
#include "platform/user/window.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/BoundedText.h"
#include "support/system/SystemInfo.h"
#include "support/system/files/UserFolders.h"
#include "tests/fuzz/fuzz_folder.h"

namespace {

constexpr size_t kMaxInput = 4096;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A machine root of its own, never the real home folder; boxes answer by
  // themselves.
  static const std::string root = MakeFuzzFolder("dispatcher");
  setenv("VQX_ROOT", root.c_str(), 1);
  ProductInfoRecord& info = MutableProductInfo();
  GetOsVersion(&info.Win9xLevel, &info.NtLevel, &info.OsMajor, &info.OsMinor);
  SelectInstalledFileNames(info);
  CopyStringBounded(info.ProductFolder, 80, "Vellumpage");
  info.Silent = 1;
  if (!SetJobsDir("C:\\Jobs")) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > kMaxInput) return 0;
  uint32_t code;
  std::memcpy(&code, data, 4);
  // A copy of exactly the payload, so that a read beyond it is caught.
  std::vector<uint8_t> payload(data + 4, data + size);
  COPYDATASTRUCT copy{code, static_cast<DWORD>(payload.size()), payload.empty() ? nullptr : payload.data()};
  static CJobQueue queue;
  (void)queue.OnCopyData(&copy);
  StartRecordFields start;
  EndRecordFields end;
  DWORD job;
  (void)ReadStartRecord(copy.lpData, copy.cbData, &start);
  (void)ReadEndRecord(copy.lpData, copy.cbData, &end);
  (void)ReadAbortRequest(copy.lpData, copy.cbData, &job);
  return 0;
}

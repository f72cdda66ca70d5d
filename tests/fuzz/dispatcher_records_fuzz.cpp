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
#include "tests/fuzz/dispatcher_fuzz_setup.h"

namespace {

constexpr size_t kMaxInput = 4096;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetUpDispatcherFuzzMachine("dispatcher");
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
  (void)ReadStartRecord(payload, &start);
  (void)ReadEndRecord(payload, &end);
  (void)ReadAbortRequest(payload, &job);
  return 0;
}

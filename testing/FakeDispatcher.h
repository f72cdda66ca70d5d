// An in-process dispatcher for the driver's tests, the round-trip tests and
// the demo (the dispatcher program is not there yet): serves the session's
// dispatcher pipe on a thread of its own, answers the requests of the
// protocol as told, and keeps the codes it was sent, in order.
//
// Answers: DISPCMD_STARTDOC 1 (0 when refusing), DISPCMD_GETOUTPUTFILE the
// job file path it was given (nothing but an empty text when none),
// DISPCMD_ENDDOC 1, or, when the end record is to fail, no answer: the
// connection is closed, so the sender's request fails; DISPCMD_ABORTDOC 1.
//
// Builds in either character build (the pipe's name comes from the
// product's record of the build); the protocol's texts are UTF-16 in both.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/types.h"

namespace vqxtest {

struct FakeDispatcherOptions {
  bool refuseStart = false;
  bool failEnd = false;
  std::u16string jobFile;  // the answer to DISPCMD_GETOUTPUTFILE
  bool noJobFile = false;  // answer DISPCMD_GETOUTPUTFILE with an empty text
};

class FakeDispatcher {
 public:
  explicit FakeDispatcher(FakeDispatcherOptions options);
  ~FakeDispatcher();
  FakeDispatcher(const FakeDispatcher&) = delete;
  FakeDispatcher& operator=(const FakeDispatcher&) = delete;

  // The request codes received so far.
  std::vector<DWORD> Requests() const;
  // The job file named by the last end record, and the job ids of the
  // start, end and abort records.
  std::string EndedFile() const;
  std::vector<DWORD> JobIds() const;

 private:
  static constexpr DWORD kStopPoll = 100;
  bool Stopping() const;
  void Serve();
  void ServeClient(HANDLE pipe);

  FakeDispatcherOptions options_;
  std::basic_string<TCHAR> pipeName_;
  mutable std::mutex mutex_;
  std::vector<DWORD> requests_;
  std::vector<DWORD> jobIds_;
  std::string endedFile_;
  bool stopping_ = false;
  HANDLE listening_ = nullptr;
  std::thread thread_;
};

}  // namespace vqxtest

// CallLog: the record of the requests a stand-in answers without a program
// to hand them to (a help viewer, a document's program), which tests read
// back. Emptied whenever the machine changes, so that no test sees
// another's. Thread-safe.
#pragma once

#include <mutex>
#include <vector>

#include "platform/base/machine.h"

namespace platform {

template <class Record>
class CallLog {
 public:
  // Lives as long as the process: a log is never destroyed, so that calls
  // from other static destructors stay safe.
  static CallLog& Instance() {
    static CallLog* log = [] {
      auto* created = new CallLog;
      OnMachineChanged([created] { created->Clear(); });
      return created;
    }();
    return *log;
  }

  void Add(Record record) {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.push_back(std::move(record));
  }
  std::vector<Record> Records() {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.clear();
  }

 private:
  CallLog() = default;
  std::mutex mutex_;
  std::vector<Record> records_;
};

}  // namespace platform

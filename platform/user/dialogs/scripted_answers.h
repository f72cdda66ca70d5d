// The script and the log of a kind of dialog that tests answer: the
// answers a test has set, taken one a call in order, and a record of each
// dialog shown. Both are cleared whenever the machine changes. A request
// that needs no answer (a help request, a document opened) keeps a log
// alone. Internal to the platform; thread-safe.
#pragma once

#include <deque>
#include <initializer_list>
#include <mutex>
#include <vector>

#include "platform/base/machine.h"

namespace platform {

template <typename Answer, typename Record>
class ScriptedAnswers {
 public:
  // Lives as long as the process (the machine hook keeps a pointer to it).
  static ScriptedAnswers& Instance() {
    static ScriptedAnswers* instance = new ScriptedAnswers;
    return *instance;
  }

  void Script(std::initializer_list<Answer> answers) {
    std::lock_guard<std::mutex> lock(mutex_);
    script_.assign(answers.begin(), answers.end());
  }
  // The next answer; a default one (the unattended answer) when none is left.
  Answer Next() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (script_.empty()) return Answer{};
    Answer answer = std::move(script_.front());
    script_.pop_front();
    return answer;
  }
  void Log(Record record) {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.push_back(std::move(record));
  }
  std::vector<Record> LogCopy() {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
  }
  void ClearLog() {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.clear();
  }

 private:
  ScriptedAnswers() {
    OnMachineChanged([this] {
      std::lock_guard<std::mutex> lock(mutex_);
      script_.clear();
      log_.clear();
    });
  }

  std::mutex mutex_;
  std::deque<Answer> script_;
  std::vector<Record> log_;
};

}  // namespace platform

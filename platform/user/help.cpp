/*
 * Answers WinHelp by logging each request instead of opening a viewer. Both entry points turn the
 * file name into UTF-8 and hand it to one recording function. The log sits behind a mutex, is read
 * back as a copy, and is emptied on request or when the machine changes.
 */
#include "platform/user/help.h"

#include <mutex>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/machine.h"

namespace {

struct HelpState {
  std::mutex mutex;
  std::vector<platform::HelpRequestRecord> log;
};

// Allocated on first use and never freed, so the pointer the machine-change callback captured
// stays valid until the process ends.
HelpState& State() {
  static HelpState* state = [] {
    auto* s = new HelpState;
    platform::OnMachineChanged([s] {
      std::lock_guard<std::mutex> lock(s->mutex);
      s->log.clear();
    });
    return s;
  }();
  return *state;
}

BOOL Record(HWND owner, bool hasFile, std::string file, UINT command, ULONG_PTR data) {
  // An empty but non-null name passes; its record then looks like that of HELP_QUIT without a
  // file.
  if (!hasFile && command != HELP_QUIT) return platform::Fail(ERROR_INVALID_PARAMETER);
  HelpState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.log.push_back({owner, std::move(file), command, data});
  return TRUE;
}

}  // namespace

BOOL WinHelpA(HWND owner, LPCSTR file, UINT command, ULONG_PTR data) {
  return Record(owner, file != nullptr, file ? platform::Utf8FromAnsi(file) : std::string(), command, data);
}

BOOL WinHelpW(HWND owner, LPCWSTR file, UINT command, ULONG_PTR data) {
  return Record(owner, file != nullptr, file ? platform::Utf8FromUtf16(file) : std::string(), command, data);
}

namespace platform {

std::vector<HelpRequestRecord> HelpRequestLog() {
  HelpState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.log;
}

void ClearHelpRequestLog() {
  HelpState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.log.clear();
}

}  // namespace platform

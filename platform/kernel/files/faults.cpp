// Fault injection for tests.
#include "platform/kernel/files/faults.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/machine.h"
#include "platform/kernel/paths.h"

namespace platform {
namespace {

struct ArmedFault {
  Fault fault;
  bool fullPath = false;  // fault.path is a normal full path: match it whole
  unsigned seen = 0;      // matching calls so far
};

struct FaultState {
  std::mutex mutex;
  std::vector<ArmedFault> faults;
  std::string root;  // the machine root the faults were injected for
};

FaultState& State() {
  static FaultState state;
  return state;
}

// Lets calls skip the lock while no test has injected anything.
std::atomic<bool> anyFaults{false};

bool ContainsNoCase(std::u16string_view text, std::u16string_view part) {
  if (part.size() > text.size()) return false;
  for (size_t i = 0; i + part.size() <= text.size(); ++i) {
    if (CompareNoCase(text.substr(i, part.size()), part) == 0) return true;
  }
  return false;
}

bool Matches(const ArmedFault& armed, std::u16string_view path) {
  if (armed.fault.path.empty()) return true;
  if (path.empty()) return false;
  if (armed.fullPath) return CompareNoCase(armed.fault.path, path) == 0;
  return ContainsNoCase(path, armed.fault.path);
}

// A full path in normal form when `path` names a drive or a share.
bool NormalFullPath(const std::u16string& path, std::u16string* normal) {
  const bool drive = path.size() >= 2 && path[1] == u':';
  const bool unc = path.size() >= 2 && (path[0] == u'\\' || path[0] == u'/') && (path[1] == u'\\' || path[1] == u'/');
  WindowsPath parsed;
  if (!(drive || unc) || !ParseWindowsPath(path, &parsed)) return false;
  parsed.trailingSeparator = false;
  *normal = parsed.Text();
  return true;
}

}  // namespace

void InjectFault(const Fault& fault) {
  ArmedFault armed{fault};
  armed.fullPath = NormalFullPath(fault.path, &armed.fault.path);
  const std::string root = MachineRoot();
  FaultState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (state.root != root) state.faults.clear();
  state.root = root;
  state.faults.push_back(std::move(armed));
  anyFaults = true;
}

void ClearFaults() {
  FaultState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.faults.clear();
  anyFaults = false;
}

bool FaultTriggered(FaultOp op, std::u16string_view fullWindowsPath, DWORD* error,
                    std::u16string_view otherFullWindowsPath) {
  if (!anyFaults) return false;
  // Faults belong to the root they were injected for; a test that moves to a
  // new root starts without them.
  const std::string root = MachineRoot();
  FaultState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (state.root != root) {
    state.faults.clear();
    anyFaults = false;
    return false;
  }
  bool triggered = false;
  for (ArmedFault& armed : state.faults) {
    if (armed.fault.op != op) continue;
    if (!Matches(armed, fullWindowsPath) && !Matches(armed, otherFullWindowsPath)) continue;
    ++armed.seen;
    const bool fires = armed.fault.nth == 0 || armed.seen == armed.fault.nth;
    if (fires && !triggered) {
      *error = armed.fault.error;
      triggered = true;
    }
  }
  return triggered;
}

bool FailIfFaulted(FaultOp op, std::u16string_view fullWindowsPath, std::u16string_view otherFullWindowsPath) {
  DWORD error = 0;
  if (!FaultTriggered(op, fullWindowsPath, &error, otherFullWindowsPath)) return false;
  Fail(error);
  return true;
}

}  // namespace platform

// Process objects.
#include "platform/kernel/processes/process_object.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "platform/base/error.h"
#include "platform/kernel/processes/process_watcher.h"
#include "platform/kernel/threads.h"

namespace platform {
namespace {

// Keeps the state behind process handles and turns the end of a process into a signalled object
// with an exit code. A child gets a watch at its start; when that fires, its status is collected,
// translated and published, and sleepers are woken. Another process is polled through its
// descriptor and watched from the first sleep on it. Terminating only notes a code and sends
// SIGKILL; the end itself arrives by the same path.
constexpr DWORD kAccessViolation = 0xC0000005;
constexpr DWORD kIllegalInstruction = 0xC000001D;
constexpr DWORD kDivideByZero = 0xC0000094;

// Holds children weakly, so the map keeps no object alive.
struct Children {
  std::mutex mutex;
  std::map<pid_t, std::weak_ptr<ProcessObject>> byId;
};

Children& AllChildren() {
  static auto* children = new Children;
  return *children;
}

DWORD CodeOfSignal(int signal) {
  switch (signal) {
    case SIGSEGV:
    case SIGBUS:
      return kAccessViolation;
    case SIGILL:
      return kIllegalInstruction;
    case SIGFPE:
      return kDivideByZero;
    case SIGABRT:
      return 3;
    default:
      return 1;
  }
}

}  // namespace

ProcessObject::ProcessObject(Relation relation, pid_t pid, int pidfd)
    : Waitable(ObjectKind::Process), relation_(relation), pid_(pid), pidfd_(pidfd) {}

ProcessObject::~ProcessObject() {
  {
    // The callback of such a watch uses a plain `this`, so it must be cancelled before the members
    // go. A child's watch owns the child instead and needs no cancelling here.
    std::lock_guard<std::mutex> lock(watchMutex_);
    if (watchId_ && relation_ == Relation::Other) ProcessWatcher::Cancel(watchId_);
  }
  if (relation_ == Relation::Child) {
    std::lock_guard<std::mutex> lock(AllChildren().mutex);
    auto it = AllChildren().byId.find(pid_);
    // The system may have given the pid to a later child, whose live entry must stay.
    if (it != AllChildren().byId.end() && it->second.expired()) AllChildren().byId.erase(it);
  }
  if (pidfd_ >= 0) close(pidfd_);
}

std::shared_ptr<ProcessObject> ProcessObject::Current() {
  static auto* self = new std::shared_ptr<ProcessObject>(std::make_shared<ProcessObject>(Relation::Self, 0, -1));
  return *self;
}

std::shared_ptr<ProcessObject> ProcessObject::StartChild(pid_t pid, int pidfd) {
  auto child = std::make_shared<ProcessObject>(Relation::Child, pid, pidfd);
  child->firstThread_ = std::make_shared<ThreadObject>();
  child->firstThread_->Started(static_cast<DWORD>(pid));
  child->firstThread_->MarkRunning();
  // The watch holds the child until it ends, to collect its status.
  child->watchId_ = ProcessWatcher::Watch(pidfd, [child] { child->CollectChild(); });
  if (!child->watchId_) return nullptr;
  std::lock_guard<std::mutex> lock(AllChildren().mutex);
  AllChildren().byId[pid] = child;
  return child;
}

std::shared_ptr<ProcessObject> ProcessObject::FindChild(pid_t pid) {
  std::lock_guard<std::mutex> lock(AllChildren().mutex);
  auto it = AllChildren().byId.find(pid);
  return it == AllChildren().byId.end() ? nullptr : it->second.lock();
}

// Runs as the watch's callback. If the status cannot be had, the process still counts as ended,
// with code 1, so that waiters wake.
void ProcessObject::CollectChild() {
  siginfo_t info{};
  if (waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd_), &info, WEXITED) != 0) {
    Ended(1);
    return;
  }
  if (info.si_code == CLD_EXITED) {
    Ended(static_cast<DWORD>(info.si_status));
    return;
  }
  // After Terminate(7), a death by SIGKILL gives 7; a SIGKILL nobody asked for here leaves -1 and
  // gives 1.
  const int64_t requested = terminateCode_.load(std::memory_order_acquire);
  Ended(info.si_status == SIGKILL && requested >= 0 ? static_cast<DWORD>(requested) : CodeOfSignal(info.si_status));
}

void ProcessObject::Ended(DWORD exitCode) {
  // Stored before ended_, because ExitCode reads it as soon as IsReady sees the flag.
  exitCode_ = exitCode;
  ended_.store(1, std::memory_order_seq_cst);
  if (firstThread_) firstThread_->End(exitCode);
  Signal(word_, false);
}

bool ProcessObject::IsReady() {
  if (ended_.load(std::memory_order_acquire)) return true;
  // A child's descriptor turns readable before its status is collected, so a child is ready only
  // through ended_.
  if (relation_ != Relation::Other) return false;
  pollfd ended{pidfd_, POLLIN, 0};
  return poll(&ended, 1, 0) == 1;
}

void ProcessObject::BeforeSleep() {
  if (relation_ != Relation::Other) return;
  std::lock_guard<std::mutex> lock(watchMutex_);
  if (watchId_) return;
  watchId_ = ProcessWatcher::Watch(pidfd_, [this] { Signal(word_, false); });
}

bool ProcessObject::ExitCode(DWORD* code) {
  if (!IsReady()) {
    *code = STILL_ACTIVE;
    return true;
  }
  if (relation_ != Relation::Child) return Fail(ERROR_NOT_SUPPORTED);
  *code = exitCode_;
  return true;
}

bool ProcessObject::Terminate(UINT exitCode) {
  if (relation_ == Relation::Self) _exit(static_cast<int>(exitCode));
  if (IsReady()) return Fail(ERROR_ACCESS_DENIED);
  int64_t none = -1;
  // The first request wins: Terminate(5) and then Terminate(9) report 5. The 64-bit field keeps
  // code 0xFFFFFFFF distinct from -1, and storing before the signal lets CollectChild find it.
  terminateCode_.compare_exchange_strong(none, exitCode, std::memory_order_acq_rel);
  if (syscall(SYS_pidfd_send_signal, pidfd_, SIGKILL, nullptr, 0) != 0) {
    return Fail(errno == ESRCH ? ERROR_ACCESS_DENIED : Win32ErrorFromErrno(errno));
  }
  return true;
}

}  // namespace platform

// CreateThread and the thread functions.
#include "platform/kernel/threads.h"

#include <pthread.h>
#include <sys/resource.h>

#include <cerrno>
#include <climits>

#include "platform/base/error.h"
#include "platform/kernel/processes/thread_object.h"
#include "platform/kernel/processes/thread_record.h"

namespace platform {
namespace {

// Carries the arguments of CreateThread to RunThread on the heap. The new thread owns it once
// pthread_create succeeds; until then it belongs to the creator.
struct Start {
  std::shared_ptr<ThreadObject> object;
  LPTHREAD_START_ROUTINE procedure;
  LPVOID parameter;
};

// Ends the thread's kernel life however the procedure is left: by
// returning, or by ExitThread, whose unwinding runs this destructor.
struct EndOfThread {
  ThreadRecord& record;
  ~EndOfThread() { record.End(record.exitCode); }
};

// Runs on the new thread. It adopts the object the handle already names, so that
// ThreadRecord::Object does not make a second one, and then reports its id, waits out a suspended
// start and calls the procedure.
void* RunThread(void* argument) {
  std::unique_ptr<Start> start(static_cast<Start*>(argument));
  ThreadRecord& record = ThreadRecord::Current();
  record.Adopt(start->object);
  // Must come before the suspend wait: CreateThread blocks in WaitStarted, and could not return
  // the handle needed to resume a thread created suspended.
  start->object->Started(CurrentThreadId());
  start->object->WaitWhileSuspended();
  start->object->MarkRunning();
  const LPTHREAD_START_ROUTINE procedure = start->procedure;
  const LPVOID parameter = start->parameter;
  // Both values are copied out, so the block and its reference to the object need not last as long
  // as the procedure.
  start.reset();
  EndOfThread end{record};
  // The result goes into the record because the destructor of `end` reads it from there, the same
  // field that ExitThread fills.
  record.exitCode = procedure(parameter);
  return nullptr;
}

// Maps a priority to a Linux nice value, where lower means more favoured. THREAD_PRIORITY_NORMAL
// takes the default branch and gives 0.
int NiceOf(int priority) {
  switch (priority) {
    case THREAD_PRIORITY_IDLE:
      return 19;
    case THREAD_PRIORITY_LOWEST:
      return 10;
    case THREAD_PRIORITY_BELOW_NORMAL:
      return 5;
    case THREAD_PRIORITY_ABOVE_NORMAL:
      return -5;
    case THREAD_PRIORITY_HIGHEST:
      return -10;
    case THREAD_PRIORITY_TIME_CRITICAL:
      return -15;
    default:
      return 0;
  }
}

// Accepts the run from -2 to 2 and the two outliers, -15 and 15. A value such as 3 is refused, so
// NiceOf never turns it silently into normal priority for SetThreadPriority.
bool ValidPriority(int priority) {
  return priority == THREAD_PRIORITY_IDLE || priority == THREAD_PRIORITY_TIME_CRITICAL ||
         (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST);
}

// The thread object of a handle; GetCurrentThread() names the caller's.
std::shared_ptr<ThreadObject> LookupThread(HANDLE handle) {
  // The pseudo handle is compared first and never looked up; it means a different object in each
  // calling thread.
  if (handle == GetCurrentThread()) return ThreadRecord::Current().Object();
  return LookupHandleAs<ThreadObject>(handle, ObjectKind::Thread);
}

}  // namespace
}  // namespace platform

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE startAddress, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadId) {
  using namespace platform;
  if (!startAddress || (creationFlags & ~(CREATE_SUSPENDED | STACK_SIZE_PARAM_IS_A_RESERVATION)) != 0) {
    return Fail(ERROR_INVALID_PARAMETER), nullptr;
  }
  auto object = std::make_shared<ThreadObject>();
  // Set before the thread exists, so it cannot slip past WaitWhileSuspended.
  if (creationFlags & CREATE_SUSPENDED) object->MarkCreatedSuspended();
  // The handle is made before the thread, so a failure here leaves no thread running that nobody
  // can name.
  HANDLE handle = InsertHandle(object);
  if (!handle) return nullptr;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // Nothing joins these threads; their end is seen through the ThreadObject instead.
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  // A small request is raised to the host's minimum, and 0 keeps the default size of the
  // attributes.
  if (stackSize) pthread_attr_setstacksize(&attributes, std::max<SIZE_T>(stackSize, PTHREAD_STACK_MIN));
  auto* start = new Start{object, startAddress, parameter};
  pthread_t thread;
  const int error = pthread_create(&thread, &attributes, RunThread, start);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    // RunThread never ran, so the block is still owned here, and the handle has to be withdrawn as
    // well.
    delete start;
    CloseHandle(handle);
    return Fail(error == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : Win32ErrorFromErrno(error)), nullptr;
  }
  // The id is the new thread's own; it tells it as it starts.
  object->WaitStarted();
  if (threadId) *threadId = object->Id();
  return handle;
}

void ExitThread(DWORD exitCode) {
  // Stored before pthread_exit, whose unwinding runs the EndOfThread destructor that reads it.
  // Code after this call is not reached.
  platform::ThreadRecord::Current().exitCode = exitCode;
  pthread_exit(nullptr);
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
  std::shared_ptr<platform::ThreadObject> object = platform::LookupThread(thread);
  if (!object) return FALSE;
  if (!exitCode) return platform::Fail(ERROR_INVALID_PARAMETER);
  *exitCode = object->HasEnded() ? object->ExitCode() : STILL_ACTIVE;
  return TRUE;
}

DWORD SuspendThread(HANDLE thread) {
  std::shared_ptr<platform::ThreadObject> object = platform::LookupThread(thread);
  if (!object) return static_cast<DWORD>(-1);
  // Comparing ids also recognises the caller when it passes an ordinary handle to itself rather
  // than the pseudo handle.
  return object->Suspend(object->Id() == platform::CurrentThreadId());
}

DWORD ResumeThread(HANDLE thread) {
  std::shared_ptr<platform::ThreadObject> object = platform::LookupThread(thread);
  if (!object) return static_cast<DWORD>(-1);
  return object->Resume();
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
  std::shared_ptr<platform::ThreadObject> object = platform::LookupThread(thread);
  if (!object) return FALSE;
  if (!platform::ValidPriority(priority)) return platform::Fail(ERROR_INVALID_PARAMETER);
  // Stored first, so GetThreadPriority reports it whatever the host decides. On Linux,
  // PRIO_PROCESS with a thread id changes that one thread only.
  object->SetPriority(priority);
  // A raise the host refuses is kept as the thread's priority all the same.
  if (!object->HasEnded()) setpriority(PRIO_PROCESS, static_cast<id_t>(object->Id()), platform::NiceOf(priority));
  return TRUE;
}

int GetThreadPriority(HANDLE thread) {
  std::shared_ptr<platform::ThreadObject> object = platform::LookupThread(thread);
  return object ? object->Priority() : THREAD_PRIORITY_ERROR_RETURN;
}

DWORD GetCurrentThreadId() { return platform::CurrentThreadId(); }

DWORD GetCurrentProcessId() { return platform::CurrentProcessId(); }

DWORD GetThreadId(HANDLE thread) {
  std::shared_ptr<platform::ThreadObject> object = platform::LookupThread(thread);
  return object ? object->Id() : 0;
}

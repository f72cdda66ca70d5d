// Starting, opening and ending processes.
#include "platform/kernel/processes.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/kernel/files/host_io.h"
#include "platform/kernel/module.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/processes/command_line.h"
#include "platform/kernel/processes/process_object.h"
#include "platform/kernel/processes/process_watcher.h"
#include "platform/kernel/threads.h"

// Starts, opens, queries and ends processes for Windows-style callers on top of posix_spawn and
// process descriptors. Both CreateProcess forms lead to one routine that checks the request,
// splits the command line, finds the host file, converts the texts to UTF-8, spawns, and has the
// child watched before handles are made for it. Opening a process prefers an object that already
// exists, for this process or a child, over a new descriptor. The remaining calls turn a handle
// into its process object and ask that.
extern char** environ;

namespace platform {
namespace {

// Flags that Create lets through. Of these only CREATE_UNICODE_ENVIRONMENT changes what it does;
// the others are accepted without effect, and a bit outside the set fails the call.
constexpr DWORD kAcceptedFlags = DETACHED_PROCESS | CREATE_NEW_CONSOLE | NORMAL_PRIORITY_CLASS | IDLE_PRIORITY_CLASS |
                                 HIGH_PRIORITY_CLASS | REALTIME_PRIORITY_CLASS | CREATE_NEW_PROCESS_GROUP |
                                 CREATE_UNICODE_ENVIRONMENT | CREATE_DEFAULT_ERROR_MODE | CREATE_NO_WINDOW |
                                 BELOW_NORMAL_PRIORITY_CLASS | ABOVE_NORMAL_PRIORITY_CLASS;

bool EndsWithNoCase(std::u16string_view text, std::u16string_view end) {
  // The size test comes first because the subtraction would wrap for a text shorter than the
  // ending.
  return text.size() >= end.size() && CompareNoCase(text.substr(text.size() - end.size()), end) == 0;
}

// Index where the file name begins: 7 for "C:\bin\x", 2 for "C:x", 0 for a bare name. FindProgram
// takes 0 to mean that no folder was given.
size_t NameStart(std::u16string_view path) {
  const size_t separator = path.find_last_of(u"\\/:");
  return separator == std::u16string_view::npos ? 0 : separator + 1;
}

std::u16string FolderOfWindowsPath(const std::u16string& path) { return path.substr(0, NameStart(path)); }

// The Windows folders a bare program name is looked for in.
std::vector<std::u16string> SearchFolders() {
  // The order is the search order, as FindProgram takes the first hit. Entries must end in a
  // separator, because the name is appended directly.
  std::vector<std::u16string> folders;
  WCHAR buffer[MAX_PATH * 4];
  if (GetModuleFileNameW(nullptr, buffer, MAX_PATH * 4)) folders.push_back(FolderOfWindowsPath(buffer));
  folders.push_back(CurrentDirectory() + u"\\");
  if (GetSystemDirectoryW(buffer, MAX_PATH * 4)) folders.push_back(std::u16string(buffer) + u"\\");
  if (GetWindowsDirectoryW(buffer, MAX_PATH * 4)) folders.push_back(std::u16string(buffer) + u"\\");
  return folders;
}

// The host file of one Windows program path: "x.exe" is "x", else "x.exe".
// 0 when found, else the error for it.
DWORD ProgramFile(const std::u16string& windowsPath, std::string* hostPath) {
  std::vector<std::u16string> tries;
  // "app.exe" is tried as "app" first and as "app.exe" second, so the host's own program wins when
  // both exist.
  if (EndsWithNoCase(windowsPath, u".exe")) tries.push_back(windowsPath.substr(0, windowsPath.size() - 4));
  tries.push_back(windowsPath);
  DWORD error = ERROR_FILE_NOT_FOUND;
  for (const std::u16string& candidate : tries) {
    std::string host;
    if (!HostPathFromWindows(candidate, &host)) return GetLastError();
    struct stat status;
    if (stat(host.c_str(), &status) != 0) {
      // A miss is only remembered: the next candidate may exist, and if none does, the error of
      // the last one is returned.
      error = ErrorForPath(errno, host);
      continue;
    }
    if (S_ISDIR(status.st_mode)) return ERROR_ACCESS_DENIED;
    if (access(host.c_str(), X_OK) != 0) return ERROR_BAD_EXE_FORMAT;
    *hostPath = host;
    return 0;
  }
  return error;
}

// The host file of the program a command line names (see processes.h).
bool FindProgram(std::u16string program, std::string* hostPath) {
  if (program.empty()) return Fail(ERROR_FILE_NOT_FOUND);
  // The search for a dot starts at the name, so dots in folders do not count: "C:\v1.2\app"
  // becomes "C:\v1.2\app.exe".
  if (program.find(u'.', NameStart(program)) == std::u16string::npos) program += u".exe";
  // A name with a folder is tried in that place alone, and its exact error reaches the caller. For
  // a bare name the errors of the single folders are dropped in favour of ERROR_FILE_NOT_FOUND.
  if (NameStart(program) > 0) {
    const DWORD error = ProgramFile(program, hostPath);
    return error == 0 || Fail(error);
  }
  for (const std::u16string& folder : SearchFolders()) {
    if (ProgramFile(folder + program, hostPath) == 0) return true;
  }
  return Fail(ERROR_FILE_NOT_FOUND);
}

// The variables of an environment block, "name=value" each.
std::vector<std::string> EnvironmentOf(LPVOID block, bool unicode) {
  // Strings follow one another, each with its own null, and an empty string ends the block: "A=1",
  // "B=2", "" gives two variables. The step of size + 1 passes over the null.
  std::vector<std::string> variables;
  if (unicode) {
    for (auto* at = static_cast<const WCHAR*>(block); *at;) {
      const std::u16string_view variable(at);
      variables.push_back(Utf8FromUtf16(variable));
      at += variable.size() + 1;
    }
  } else {
    for (auto* at = static_cast<const char*>(block); *at;) {
      const std::string_view variable(at);
      variables.push_back(Utf8FromAnsi(variable));
      at += variable.size() + 1;
    }
  }
  return variables;
}

// The pointers lead into the strings themselves, so `texts` must stay alive and unchanged until
// the spawn is done. The closing null is the end mark that argv and envp need.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

DWORD SpawnError(int error) {
  switch (error) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
      return ERROR_ACCESS_DENIED;
    case ENOEXEC:
      return ERROR_BAD_EXE_FORMAT;
    default:
      return Win32ErrorFromErrno(error);
  }
}

// posix_spawn with the child's signals back at their defaults.
bool Spawn(const std::string& program, std::vector<std::string>& arguments, std::vector<std::string>* environment,
           const std::string& folder, pid_t* pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Changes the folder in the child only; this process keeps its own.
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A spawned program would otherwise inherit this thread's blocked signals and the signals this
  // process ignores.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv = Pointers(arguments);
  std::vector<char*> envp;
  if (environment) envp = Pointers(*environment);
  const int error =
      posix_spawn(pid, program.c_str(), &actions, &attributes, argv.data(), environment ? envp.data() : environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number instead of setting errno, so the result itself is
  // translated.
  return error == 0 || Fail(SpawnError(error));
}

bool Create(LPCWSTR applicationName, LPCWSTR commandLine, DWORD flags, LPVOID environment, LPCWSTR currentDirectory,
            LPPROCESS_INFORMATION information) {
  if (!information || (!applicationName && !commandLine)) return Fail(ERROR_INVALID_PARAMETER);
  if (flags & CREATE_SUSPENDED) return Fail(ERROR_NOT_SUPPORTED);
  if (flags & ~kAcceptedFlags) return Fail(ERROR_INVALID_PARAMETER);
  std::vector<std::u16string> parts = commandLine ? SplitCommandLine(commandLine) : std::vector<std::u16string>{};
  // Without a usable command line the application name also serves as the program's first
  // argument.
  if (parts.empty() && applicationName) parts.push_back(applicationName);
  if (parts.empty()) return Fail(ERROR_FILE_NOT_FOUND);
  std::string program, folder;
  // The application name decides which file runs, while the first argument still comes from the
  // command line. With "a.exe" and "b x", a.exe runs and sees "b" as its own name.
  if (!FindProgram(applicationName ? std::u16string(applicationName) : parts[0], &program)) return false;
  if (currentDirectory) {
    if (!HostPathFromWindows(currentDirectory, &folder)) return false;
    struct stat status;
    // Checked before the spawn so that a bad folder is reported as ERROR_DIRECTORY and not as a
    // missing program.
    if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return Fail(ERROR_DIRECTORY);
  }
  std::vector<std::string> arguments;
  for (const std::u16string& part : parts) arguments.push_back(Utf8FromUtf16(part));
  std::vector<std::string> variables;
  // Must be read in the form the flag announces: a wide block taken as narrow would end early,
  // since ASCII characters have a zero byte in UTF-16.
  if (environment) variables = EnvironmentOf(environment, (flags & CREATE_UNICODE_ENVIRONMENT) != 0);
  pid_t pid = 0;
  if (!Spawn(program, arguments, environment ? &variables : nullptr, folder, &pid)) return false;
  const int pidfd = OpenProcessDescriptor(pid);
  std::shared_ptr<ProcessObject> child = pidfd >= 0 ? ProcessObject::StartChild(pid, pidfd) : nullptr;
  if (!child) {
    // Not watched, it could not be waited for: end it rather than lose it.
    if (pidfd >= 0) close(pidfd);
    kill(pid, SIGKILL);
    return FailFromErrno();
  }
  HANDLE process = InsertHandle(child);
  HANDLE thread = process ? InsertHandle(child->FirstThread()) : nullptr;
  if (!thread) {
    if (process) CloseHandle(process);
    return false;
  }
  *information = {process, thread, static_cast<DWORD>(pid), static_cast<DWORD>(pid)};
  return true;
}

// The owner's uid of a running process, or -1.
long OwnerOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.compare(0, 4, "Uid:") == 0) return std::strtol(line.c_str() + 4, nullptr, 10);
  }
  return -1;
}

// Gives the pseudo-handle of this process an object too, so callers need no case of their own for
// it. Null when the handle is not a process's.
std::shared_ptr<ProcessObject> LookupProcess(HANDLE handle) {
  if (handle == GetCurrentProcess()) return ProcessObject::Current();
  return LookupHandleAs<ProcessObject>(handle, ObjectKind::Process);
}

}  // namespace
}  // namespace platform

// The unnamed parameters (security attributes, handle inheritance, startup information) have no
// effect.
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                    DWORD creationFlags, LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW,
                    LPPROCESS_INFORMATION information) {
  return platform::Create(applicationName, commandLine, creationFlags, environment, currentDirectory, information);
}

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                    DWORD creationFlags, LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA,
                    LPPROCESS_INFORMATION information) {
  // The converted texts are temporaries that live until Create returns. The environment passes
  // through unconverted, because its form depends on the flags and not on which function was
  // called.
  return platform::Create(platform::WideFromAnsi(applicationName).get(), platform::WideFromAnsi(commandLine).get(),
                          creationFlags, environment, platform::WideFromAnsi(currentDirectory).get(), information);
}

// The requested access and the inherit flag are ignored; whether a process may be opened is
// decided by its owner below.
HANDLE OpenProcess(DWORD, BOOL, DWORD processId) {
  using namespace platform;
  const pid_t pid = static_cast<pid_t>(processId);
  if (processId == GetCurrentProcessId()) return InsertHandle(ProcessObject::Current());
  // A child's own object must be reused: it alone receives the exit code, which a newly opened
  // object could not report.
  if (std::shared_ptr<ProcessObject> child = ProcessObject::FindChild(pid)) return InsertHandle(child);
  // Ids above 0x7FFFFFFF turn negative as pid_t and are refused here along with 0.
  if (pid <= 0) return Fail(ERROR_INVALID_PARAMETER), nullptr;
  const int pidfd = OpenProcessDescriptor(pid);
  if (pidfd < 0) return Fail(errno == ESRCH ? ERROR_INVALID_PARAMETER : Win32ErrorFromErrno(errno)), nullptr;
  const long owner = OwnerOf(pid);
  // Root may open any process, others only those of their own uid. If the owner cannot be read,
  // OwnerOf gives -1, which does not match, and access is denied.
  if (geteuid() != 0 && owner != static_cast<long>(geteuid())) {
    close(pidfd);
    return Fail(ERROR_ACCESS_DENIED), nullptr;
  }
  return InsertHandle(std::make_shared<ProcessObject>(ProcessObject::Relation::Other, pid, pidfd));
}

// Does not return when the handle stands for this process, as Terminate then exits at once. For
// another process, success means that the signal was sent, not that the process is gone.
BOOL TerminateProcess(HANDLE process, UINT exitCode) {
  std::shared_ptr<platform::ProcessObject> object = platform::LookupProcess(process);
  return object && object->Terminate(exitCode);
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  std::shared_ptr<platform::ProcessObject> object = platform::LookupProcess(process);
  if (!object) return FALSE;
  if (!exitCode) return platform::Fail(ERROR_INVALID_PARAMETER);
  return object->ExitCode(exitCode);
}

DWORD GetProcessId(HANDLE process) {
  std::shared_ptr<platform::ProcessObject> object = platform::LookupProcess(process);
  if (!object) return 0;
  // This process's object stores 0 as its pid, so the real id has to come from
  // GetCurrentProcessId.
  return object->Relationship() == platform::ProcessObject::Relation::Self ? GetCurrentProcessId() : object->Id();
}

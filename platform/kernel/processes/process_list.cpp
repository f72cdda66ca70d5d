// Process lists from /proc.
#include "platform/kernel/process_list.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/machine.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/processes/process_object.h"
#include "platform/kernel/threads.h"

namespace platform {
namespace {

// What EnumProcessModules gives for another process's program.
HMODULE const kProgramModule = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x400000));

// Lists the numeric entries of /proc in ascending order. When /proc cannot be opened the list is
// empty, with no error reported.
std::vector<DWORD> ProcessIds() {
  std::vector<DWORD> ids;
  DIR* proc = opendir("/proc");
  if (!proc) return ids;
  while (const dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const unsigned long id = std::strtoul(entry->d_name, &end, 10);
    // strtoul stops at the first character that is no digit, so "self" and "12ab" leave *end
    // non-zero and are passed over.
    if (*end == 0 && id > 0 && id <= 0xFFFFFFFF) ids.push_back(static_cast<DWORD>(id));
  }
  closedir(proc);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Reads /proc/<id>; false when the process has gone meanwhile.
bool ReadFacts(DWORD id, ProcessFacts* facts) {
  const std::string folder = "/proc/" + std::to_string(id);
  std::ifstream statFile(folder + "/stat");
  std::string line;
  // A process may end between the listing and this read; there is no line to get then, and the
  // caller leaves the id out.
  if (!std::getline(statFile, line)) return false;
  // "pid (command) state ppid ...": the command may hold spaces and ')'.
  const size_t open = line.find('('), close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  std::istringstream fields(line.substr(close + 1));
  std::string state, value;
  fields >> state >> facts->parent;
  // Fields 5 to 19 lie between the parent and the thread count; the 9th
  // holds the kernel's flags.
  unsigned long flags = 0;
  // The bound is tested before the read, so the loop ends with field 20, the thread count, still
  // unread for the statement after it.
  for (int field = 5; field <= 19 && fields >> value; ++field)
    if (field == 9) flags = std::strtoul(value.c_str(), nullptr, 10);
  fields >> facts->threads;
  facts->id = id;
  struct ::stat owner;
  facts->ownerUid = ::stat(folder.c_str(), &owner) == 0 ? owner.st_uid : static_cast<unsigned>(-1);
  char path[PATH_MAX];
  const ssize_t length = readlink((folder + "/exe").c_str(), path, sizeof path - 1);
  if (length > 0) {
    facts->program = WindowsPathFromHost(std::string(path, static_cast<size_t>(length)));
    return true;
  }
  // Only the kernel's own threads run without a program: any other process
  // without one is ending, and is not listed as a live process. (Another
  // user's program may be hidden from us; that process is listed by name.)
  constexpr unsigned long kKernelThread = 0x00200000;
  // errno is still readlink's here, so no call that may change it belongs in between. A kernel
  // thread gives ENOENT with the flag set and stays listed; an ending process gives ENOENT without
  // it and is dropped; EACCES keeps the process.
  const bool ended = state == "Z" || state == "X" || (errno == ENOENT && (flags & kKernelThread) == 0);
  if (ended) return false;
  facts->program = Utf16FromUtf8(line.substr(open + 1, close - open - 1));
  return true;
}

// A process list taken once, with the position of the walk through it. The position belongs to the
// snapshot, not to a caller: threads that share a handle share one walk, and NextEntry moves it
// under the mutex.
class Snapshot : public KernelObject {
 public:
  Snapshot() : KernelObject(ObjectKind::Snapshot) {}
  std::mutex mutex;
  std::vector<ProcessFacts> processes;
  size_t next = 0;
};

// The process id of a process handle.
bool ProcessIdOf(HANDLE process, DWORD* id) {
  if (process == GetCurrentProcess()) {
    *id = GetCurrentProcessId();
    return true;
  }
  // The object for this process holds 0 as its id, so a real handle to it gets its answer from
  // GetCurrentProcessId, like the pseudo-handle above.
  auto object = LookupHandleAs<ProcessObject>(process, ObjectKind::Process);
  if (!object) return false;
  *id = object->Relationship() == ProcessObject::Relation::Self ? GetCurrentProcessId() : object->Id();
  return true;
}

// Copies what fits, adds a null and returns the count without it. A cut copy returns `size` and
// sets ERROR_INSUFFICIENT_BUFFER: 10 characters into a buffer of 4 store 3 and a null and return
// 4. A full copy returns less than `size`, so callers can tell the two apart.
template <class Char>
DWORD CopyCut(const std::basic_string<Char>& text, Char* buffer, DWORD size) {
  if (!buffer || size == 0) return Fail(ERROR_INSUFFICIENT_BUFFER);
  const size_t count = std::min<size_t>(text.size(), size - 1);
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(count), buffer);
  buffer[count] = 0;
  if (count < text.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  return static_cast<DWORD>(count);
}

// The program's path of a process, for GetModuleFileNameEx.
bool ProgramOf(HANDLE process, HMODULE module, std::u16string* path) {
  DWORD id = 0;
  if (!ProcessIdOf(process, &id)) return false;
  if (module && module != kProgramModule) return Fail(ERROR_INVALID_HANDLE);
  char host[PATH_MAX];
  const ssize_t length = readlink(("/proc/" + std::to_string(id) + "/exe").c_str(), host, sizeof host - 1);
  if (length <= 0) return Fail(errno == ENOENT ? ERROR_INVALID_HANDLE : ERROR_ACCESS_DENIED);
  *path = WindowsPathFromHost(std::string(host, static_cast<size_t>(length)));
  return true;
}

// Fills one entry, narrow or wide, from the snapshot and moves on. `first` rewinds the walk; past
// the last process it fails with ERROR_NO_MORE_FILES.
template <class Entry>
BOOL NextEntry(HANDLE handle, Entry* entry, bool first) {
  auto snapshot = LookupHandleAs<Snapshot>(handle, ObjectKind::Snapshot);
  if (!snapshot) return FALSE;
  if (!entry || entry->dwSize < sizeof(Entry)) return Fail(ERROR_BAD_LENGTH);
  std::lock_guard<std::mutex> lock(snapshot->mutex);
  if (first) snapshot->next = 0;
  if (snapshot->next >= snapshot->processes.size()) return Fail(ERROR_NO_MORE_FILES);
  const ProcessFacts& facts = snapshot->processes[snapshot->next++];
  // The memset also clears the caller's dwSize. Were it not put back, the next call with the same
  // entry would fail with ERROR_BAD_LENGTH.
  const DWORD size = entry->dwSize;
  std::memset(entry, 0, sizeof(Entry));
  entry->dwSize = size;
  entry->th32ProcessID = facts.id;
  entry->cntThreads = facts.threads;
  entry->th32ParentProcessID = facts.parent;
  entry->pcPriClassBase = 8;  // normal priority
  std::u16string name = facts.program;
  // "C:\bin\app.exe" becomes "app.exe" on NT and stays whole elsewhere. Without a backslash, npos
  // + 1 wraps to 0 and keeps the whole name.
  if (Machine().IsNt()) name = name.substr(name.find_last_of(u'\\') + 1);
  if constexpr (sizeof(entry->szExeFile[0]) == 1) {
    CopyCut(AnsiFromUtf16(name), entry->szExeFile, MAX_PATH);
  } else {
    CopyCut(name, entry->szExeFile, MAX_PATH);
  }
  // Clears the error CopyCut sets when it cuts a long name, since the entry is still delivered.
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace
}  // namespace platform

BOOL EnumProcesses(DWORD* processIds, DWORD size, DWORD* returned) {
  if (!returned || (!processIds && size)) return platform::Fail(ERROR_INVALID_PARAMETER);
  const std::vector<DWORD> ids = platform::ProcessIds();
  // Only whole ids are stored: a size of 10 holds 2, and *returned becomes 8. Ids that do not fit
  // are left out without an error, so a full buffer may mean that there are more.
  const size_t count = std::min<size_t>(ids.size(), size / sizeof(DWORD));
  std::copy(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(count), processIds);
  *returned = static_cast<DWORD>(count * sizeof(DWORD));
  return TRUE;
}

BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD size, LPDWORD needed) {
  DWORD id = 0;
  if (!platform::ProcessIdOf(process, &id)) return FALSE;
  if (!needed || (!modules && size)) return platform::Fail(ERROR_INVALID_PARAMETER);
  *needed = sizeof(HMODULE);
  // The needed size is reported even when the buffer is too small, so a call with null and 0 can
  // ask for it.
  if (size >= sizeof(HMODULE)) modules[0] = platform::kProgramModule;
  return TRUE;
}

DWORD GetModuleFileNameExW(HANDLE process, HMODULE module, LPWSTR fileName, DWORD size) {
  std::u16string path;
  if (!platform::ProgramOf(process, module, &path)) return 0;
  return platform::CopyCut(path, fileName, size);
}

DWORD GetModuleFileNameExA(HANDLE process, HMODULE module, LPSTR fileName, DWORD size) {
  std::u16string path;
  if (!platform::ProgramOf(process, module, &path)) return 0;
  return platform::CopyCut(platform::AnsiFromUtf16(path), fileName, size);
}

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD) {
  if (flags != TH32CS_SNAPPROCESS) {
    platform::Fail(ERROR_NOT_SUPPORTED);
    return INVALID_HANDLE_VALUE;
  }
  auto snapshot = std::make_shared<platform::Snapshot>();
  // Filled before the handle exists: no other thread can reach the list yet, so the lock is not
  // taken.
  snapshot->processes = platform::RunningProcesses();
  HANDLE handle = platform::InsertHandle(snapshot);
  return handle ? handle : INVALID_HANDLE_VALUE;
}

BOOL Process32First(HANDLE snapshot, LPPROCESSENTRY32 entry) { return platform::NextEntry(snapshot, entry, true); }
BOOL Process32Next(HANDLE snapshot, LPPROCESSENTRY32 entry) { return platform::NextEntry(snapshot, entry, false); }
BOOL Process32FirstW(HANDLE snapshot, LPPROCESSENTRY32W entry) { return platform::NextEntry(snapshot, entry, true); }
BOOL Process32NextW(HANDLE snapshot, LPPROCESSENTRY32W entry) { return platform::NextEntry(snapshot, entry, false); }

namespace platform {

bool ProcessOwnerUid(DWORD id, unsigned* uid) {
  struct ::stat owner;
  if (id == 0 || ::stat(("/proc/" + std::to_string(id)).c_str(), &owner) != 0) return false;
  *uid = owner.st_uid;
  return true;
}

bool ProcessStartTime(DWORD id, ULONGLONG* start) {
  std::ifstream statFile("/proc/" + std::to_string(id) + "/stat");
  std::string line;
  if (id == 0 || !std::getline(statFile, line)) return false;
  // After "pid (command) ", the state is field 3 and the start time field 22.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(line.substr(close + 1));
  std::string value;
  // The counter names the field being read, starting at 3 because the stream begins after the
  // command. A line that ends early leaves *start untouched and gives false.
  for (int field = 3; field <= 22 && fields >> value; ++field) {
    if (field == 22) {
      *start = std::strtoull(value.c_str(), nullptr, 10);
      return true;
    }
  }
  return false;
}

std::vector<ProcessFacts> RunningProcesses() {
  std::vector<ProcessFacts> processes;
  for (const DWORD id : ProcessIds()) {
    ProcessFacts facts;
    if (ReadFacts(id, &facts)) processes.push_back(std::move(facts));
  }
  return processes;
}

}  // namespace platform

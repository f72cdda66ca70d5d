// IsBadReadPtr over a pipe that the kernel fills from the probed memory.
#include "platform/kernel/memory_probe.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace {

// Writes one byte at `address` into the pipe and takes it out again. False
// when the kernel cannot read that byte (EFAULT) or the pipe fails.
bool ProbeByte(const int fds[2], uintptr_t address) {
  ssize_t written;
  do {
    written = write(fds[1], reinterpret_cast<const void*>(address), 1);
  } while (written < 0 && errno == EINTR);
  if (written != 1) return false;
  char drained;
  ssize_t read_back;
  do {
    read_back = read(fds[0], &drained, 1);
  } while (read_back < 0 && errno == EINTR);
  return read_back == 1;
}

}  // namespace

BOOL IsBadReadPtr(const void* address, UINT_PTR size) {
  if (size == 0) return FALSE;
  if (!address) return TRUE;
  const uintptr_t start = reinterpret_cast<uintptr_t>(address);
  const uintptr_t last = start + (size - 1);
  if (last < start) return TRUE;
  const long pageSize = sysconf(_SC_PAGESIZE);
  const uintptr_t page = pageSize > 0 ? static_cast<uintptr_t>(pageSize) : 4096;

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return TRUE;
  BOOL bad = FALSE;
  // Readability is a property of whole pages: the first byte, then the
  // first byte of every further page up to the one holding `last`.
  uintptr_t probe = start;
  for (;;) {
    if (!ProbeByte(fds, probe)) {
      bad = TRUE;
      break;
    }
    const uintptr_t next = (probe & ~(page - 1)) + page;
    if (next == 0 || next > last) break;
    probe = next;
  }
  close(fds[0]);
  close(fds[1]);
  return bad;
}

/*
 * Runs a child process that holds a pipe's socket under another user id. The child takes the
 * socket and the lock, drops its rights, listens, and then reports with one byte over an ordinary
 * pipe, so the pid is returned once clients can connect. The caller passes that pid to
 * StopPipeSquatter.
 */
#include "tests/common/pipe_squatter.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/base/types.h"
#include "platform/kernel/pipes.h"
#include "platform/kernel/pipes/pipe_names.h"

namespace vqxtest {

pid_t StartPipeSquatter(std::u16string_view name) {
  const std::string path = platform::pipes::InstanceFileOf(name, "0~0");
  const std::string lock = platform::pipes::LockFileOf(name);
  // The shape a message pipe's server keeps in its lock file.
  const DWORD shape[6] = {PIPE_ACCESS_DUPLEX, 1, PIPE_UNLIMITED_INSTANCES, 0, 0, 50};
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    // Bound as root in the private folder, listening as nobody.
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int held = open(lock.c_str(), O_CREAT | O_RDWR, 0600);
    // The order matters: on Linux a client sees the credentials the listener had at listen, so
    // setuid comes before it, but after the steps that need root.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || flock(held, LOCK_EX) != 0 ||
        pwrite(held, shape, sizeof shape, 0) != static_cast<ssize_t>(sizeof shape) || setuid(65534) != 0 ||
        listen(fd, 4) != 0) {
      _exit(1);
    }
    (void)!write(ready[1], "x", 1);
    for (;;) pause();
  }
  char byte = 0;
  const bool listening = child > 0 && read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  close(ready[1]);
  if (child > 0 && !listening) StopPipeSquatter(child);
  return listening ? child : -1;
}

void StopPipeSquatter(pid_t squatter) {
  // A pid of -1 given to kill would signal every process it may reach.
  if (squatter <= 0) return;
  kill(squatter, SIGKILL);
  waitpid(squatter, nullptr, 0);
}

}  // namespace vqxtest

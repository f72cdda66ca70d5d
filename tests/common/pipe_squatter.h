// A server of a named pipe run by another user, for the tests of who may be
// at the other end of a pipe.
#pragma once

#include <sys/types.h>

#include <string_view>

namespace vqxtest {

// Forks a process that binds the socket of the pipe `name` (the part after
// "\pipe\") of this machine and takes its listener's lock as root, then
// listens as nobody (uid 65534) until it is stopped; its pid once it
// listens, -1 on failure. Needs root.
pid_t StartPipeSquatter(std::u16string_view name);
// Kills and reaps it.
void StopPipeSquatter(pid_t squatter);

}  // namespace vqxtest

// The Unix SOCK_SEQPACKET sockets that stand in for the machine's
// cross-process channels (named pipes, windows of other processes): their
// folders under the machine root, their file names, connecting, listening,
// and the check of who is at the other end.
//
// Internal to the platform. Failures set errno (the socket calls) or the
// last error (where a Win32 result is named). Thread-safe.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <string>
#include <string_view>

namespace platform {

// The folder run/<leaf> of the machine root (mode 0700), made when missing.
std::string RuntimeFolder(const char* leaf);

// `prefix` and `name` as a socket file name: case folded, every byte other
// than a-z, 0-9, '_', '-' and '.' as %XX.
std::string SocketFileName(std::string_view prefix, std::u16string_view name);

// Connects a SOCK_SEQPACKET socket to the socket file at `path` (close on
// exec): the descriptor, or -1 with errno set (ENOENT: no such socket,
// ECONNREFUSED: nobody listens on it any more). `nonBlocking` gives a socket
// that never waits: its connect fails with EAGAIN where the listener's queue
// is full instead of waiting for room.
int ConnectSocket(const std::string& path, bool nonBlocking = false);

// Binds a SOCK_SEQPACKET socket to `path` (mode 0600) and listens on it with
// `backlog`: the descriptor, or -1 with errno set (EADDRINUSE when the file
// exists).
int ListenOnSocket(const std::string& path, int backlog = SOMAXCONN);

// The same, but bound under a passing name in the same folder and renamed to
// `path` (replacing a file a dead process left there) once it listens: a
// process that meets the file at `path` can always connect to it, and never
// takes it for a socket its listener has left.
int ListenOnSocketInPlace(const std::string& path, int backlog = SOMAXCONN);

// Whether the process at the other end of a connected socket runs as the
// expected user (this process's, unless a test says otherwise) or as root,
// which stands in for the local system account. The credentials are the
// ones the peer had when it connected or listened (SO_PEERCRED).
bool PeerAllowed(int fd);

// The user PeerAllowed expects: this process's, unless a test said otherwise.
uid_t ExpectedPeerUser();

// Tests: the user that PeerAllowed expects, instead of this process's own;
// a negative value goes back to the process's own. Root is accepted
// whatever is expected. Undone when the machine root changes.
void ExpectPeerUserForTests(long uid);

// Sends or receives one whole message, retrying on EINTR: the byte count,
// or -1 with errno set. Receive takes at most `size` bytes; `truncated`
// (when given) tells whether the message was longer.
ssize_t SendMessageBytes(int fd, const void* data, size_t size);
ssize_t ReceiveMessageBytes(int fd, void* data, size_t size, bool* truncated);

}  // namespace platform

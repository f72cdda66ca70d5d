// The client's side of named pipes and the listening end the server builds
// on: names, messages, the other end's close, and who may be at the other
// end.
#include "platform/kernel/pipes.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "platform/kernel/unix_socket.h"
#include "tests/common/machine_fixture.h"
#include "tests/common/pipe_squatter.h"

namespace vqxtest {
namespace {

// Exercises the Windows named pipe calls against real Unix sockets kept under the test machine's
// root. The early tests use a PipeListener as the server, while later ones create instances with
// CreateNamedPipe and join them to clients with ConnectNamedPipe. A test often plays both ends on
// one thread, which works because a client's open succeeds before the server accepts it. Failing
// calls are checked through the last error, so it must be read before another call can replace it.
class PipesTest : public MachineTest {
 protected:
  static HANDLE OpenClient(const char16_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  }
};

TEST_F(PipesTest, APipeExistsWhileItsServerListens) {
  SetLastError(0);
  // A time-out of 0 makes this a plain test of existence. The last error is cleared first, so the
  // code read next can only come from this call.
  EXPECT_FALSE(WaitNamedPipeW(u"\\\\.\\pipe\\VQX1DispPipe_00000000", 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(OpenClient(u"\\\\.\\pipe\\VQX1DispPipe_00000000"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  {
    auto listener = platform::PipeListener::Listen(u"\\\\.\\pipe\\VQX1DispPipe_00000000");
    ASSERT_NE(listener, nullptr);
    // Both the word PIPE and the pipe's own name differ in case from what was listened on, and
    // still have to reach the same listener.
    EXPECT_TRUE(WaitNamedPipeW(u"\\\\.\\PIPE\\vqx1disppipe_00000000", NMPWAIT_WAIT_FOREVER)) << "names without case";
    EXPECT_TRUE(WaitNamedPipeA("\\\\VQXMACHINE\\pipe\\VQX1DispPipe_00000000", 0)) << "this computer by name";
    // While the first listener lives, a second one for the same name gets null and ERROR_PIPE_BUSY
    // instead of sharing or replacing it.
    EXPECT_EQ(platform::PipeListener::Listen(u"\\\\.\\pipe\\VQX1DispPipe_00000000"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_BUSY));
    struct stat status;
    ASSERT_EQ(stat((Root() + "/run/pipes").c_str(), &status), 0);
    // Only the owner may enter the folder or use the socket. The file's name is "p-" followed by
    // the pipe name in lower case, which is how names come to match without case.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((Root() + "/run/pipes/p-vqx1disppipe_00000000").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
  }
  // The listener was destroyed at the end of the block above, and its name has to vanish with it.
  EXPECT_FALSE(WaitNamedPipeW(u"\\\\.\\pipe\\VQX1DispPipe_00000000", 0)) << "gone with its listener";

  // Each bad name has its own error: another computer is a bad network path, while an empty pipe
  // name, a mailslot and a drive path are invalid names.
  struct Case {
    const char16_t* name;
    DWORD error;
  } cases[] = {
      {u"\\\\elsewhere\\pipe\\x", ERROR_BAD_NETPATH},
      {u"\\\\.\\pipe\\", ERROR_INVALID_NAME},
      {u"\\\\.\\mailslot\\x", ERROR_INVALID_NAME},
      {u"C:\\pipe\\x", ERROR_INVALID_NAME},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(WaitNamedPipeW(c.name, 0));
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST_F(PipesTest, MessagesKeepTheirBoundaries) {
  auto listener = platform::PipeListener::Listen(u"\\\\.\\pipe\\Talk");
  ASSERT_NE(listener, nullptr);
  HANDLE client = OpenClient(u"\\\\.\\pipe\\talk");
  ASSERT_NE(client, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileType(client), static_cast<DWORD>(FILE_TYPE_PIPE));
  // The client is already open at this point. Its connection waits in the listener's queue, so
  // Accept can return without a second thread.
  HANDLE server = listener->Accept();
  ASSERT_NE(server, INVALID_HANDLE_VALUE);

  DWORD done = 0;
  ASSERT_TRUE(WriteFile(client, "first", 5, &done, nullptr));
  ASSERT_TRUE(WriteFile(client, "second message", 14, &done, nullptr));
  EXPECT_EQ(done, 14u);
  char buffer[64] = {};
  ASSERT_TRUE(ReadFile(server, buffer, sizeof buffer, &done, nullptr));
  EXPECT_EQ(std::string(buffer, done), "first");
  SetLastError(0);
  // The message has 14 bytes and the buffer takes 6. The read fails with ERROR_MORE_DATA yet fills
  // the buffer and sets done to 6; the other 8 bytes, " message", stay for the next read, which
  // succeeds.
  EXPECT_FALSE(ReadFile(server, buffer, 6, &done, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(std::string(buffer, done), "second");
  ASSERT_TRUE(ReadFile(server, buffer, sizeof buffer, &done, nullptr));
  EXPECT_EQ(std::string(buffer, done), " message");

  ASSERT_TRUE(WriteFile(server, "reply", 5, &done, nullptr));
  ASSERT_TRUE(ReadFile(client, buffer, sizeof buffer, &done, nullptr));
  EXPECT_EQ(std::string(buffer, done), "reply");

  CloseHandle(server);
  SetLastError(0);
  // After the other end closes, the two directions report different errors: reading gives
  // ERROR_BROKEN_PIPE and writing gives ERROR_NO_DATA.
  EXPECT_FALSE(ReadFile(client, buffer, sizeof buffer, &done, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
  EXPECT_FALSE(WriteFile(client, "late", 4, &done, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_DATA));
  CloseHandle(client);
}

TEST_F(PipesTest, ASocketLeftByADeadServerIsNoPipe) {
  // A socket that was bound and never listened on, as a killed server
  // leaves it.
  ASSERT_FALSE(WaitNamedPipeW(u"\\\\.\\pipe\\Left", 0));  // makes the folder
  // Must follow the listener's own naming, "p-" and the lower-case pipe name, or the open below
  // would fail merely because nothing is there.
  const std::string path = Root() + "/run/pipes/p-left";
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Closing the descriptor does not remove the bound file, so the name stays on disk with nobody
  // behind it.
  close(fd);
  EXPECT_EQ(OpenClient(u"\\\\.\\pipe\\Left"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  auto listener = platform::PipeListener::Listen(u"\\\\.\\pipe\\Left");
  EXPECT_NE(listener, nullptr) << "a new server takes the name over";
}

TEST_F(PipesTest, AServerOfAnotherUserIsRefused) {
  // Only root can start a process under another user's id, so the test has nothing to check
  // otherwise.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a server as another user";
  ASSERT_FALSE(WaitNamedPipeW(u"\\\\.\\pipe\\Impostor", 0));  // makes the folder
  const pid_t squatter = StartPipeSquatter(u"Impostor");
  ASSERT_GT(squatter, 0);
  SetLastError(0);
  EXPECT_EQ(OpenClient(u"\\\\.\\pipe\\Impostor"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  StopPipeSquatter(squatter);
}

TEST_F(PipesTest, AServerConnectsItsInstancesOneClientEach) {
  // Claims the name as its first instance and sets the limit of two instances that the calls below
  // run into.
  HANDLE first = CreateNamedPipeW(u"\\\\.\\pipe\\Served", PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                  PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 2, 4096, 4096, 0, nullptr);
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  char buffer[64] = {};
  SetLastError(0);
  // An instance without a client is not a broken pipe: the read fails at once with
  // ERROR_PIPE_LISTENING instead of waiting.
  EXPECT_FALSE(ReadFile(first, buffer, sizeof buffer, &done, nullptr)) << "no client yet";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_LISTENING));
  EXPECT_EQ(CreateNamedPipeA("\\\\.\\pipe\\served", PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                             PIPE_TYPE_MESSAGE, 2, 0, 0, 0, nullptr),
            INVALID_HANDLE_VALUE);
  // The first-instance flag fails because the name is already in use, although the limit of two
  // would still leave room. Without the flag the same name is accepted next.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  HANDLE second = CreateNamedPipeA("\\\\.\\pipe\\served", PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE, 2, 0, 0, 0, nullptr);
  ASSERT_NE(second, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateNamedPipeA("\\\\.\\pipe\\served", PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE, 2, 0, 0, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_BUSY)) << "two instances at most";

  // Both clients queue before either instance connects. The order matters: the first
  // ConnectNamedPipe takes clientA and the second takes clientB, which the two different messages
  // confirm.
  HANDLE clientA = OpenClient(u"\\\\.\\pipe\\Served");
  HANDLE clientB = OpenClient(u"\\\\.\\pipe\\Served");
  ASSERT_NE(clientA, INVALID_HANDLE_VALUE);
  ASSERT_NE(clientB, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(ConnectNamedPipe(first, nullptr));
  ASSERT_TRUE(ConnectNamedPipe(second, nullptr));
  // An instance that already has its client refuses another connect, and the client it has stays
  // usable, as the writes below show.
  EXPECT_FALSE(ConnectNamedPipe(first, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_CONNECTED));
  ASSERT_TRUE(WriteFile(first, "to A", 4, &done, nullptr));
  ASSERT_TRUE(WriteFile(second, "to B", 4, &done, nullptr));
  ASSERT_TRUE(ReadFile(clientA, buffer, sizeof buffer, &done, nullptr));
  EXPECT_EQ(std::string(buffer, done), "to A");
  ASSERT_TRUE(ReadFile(clientB, buffer, sizeof buffer, &done, nullptr));
  EXPECT_EQ(std::string(buffer, done), "to B");

  // Disconnected, the instance serves the next client.
  ASSERT_TRUE(DisconnectNamedPipe(first));
  EXPECT_FALSE(ReadFile(clientA, buffer, sizeof buffer, &done, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
  // The other instance still belongs to clientB, so this client waits in the queue until the
  // disconnected instance connects again.
  HANDLE clientC = OpenClient(u"\\\\.\\pipe\\Served");
  ASSERT_TRUE(ConnectNamedPipe(first, nullptr));
  ASSERT_TRUE(WriteFile(clientC, "from C", 6, &done, nullptr));
  ASSERT_TRUE(ReadFile(first, buffer, sizeof buffer, &done, nullptr));
  EXPECT_EQ(std::string(buffer, done), "from C");

  // The second instance is left out on purpose, as it alone must keep the name alive for the next
  // check.
  for (HANDLE h : {clientA, clientB, clientC, first}) CloseHandle(h);
  EXPECT_TRUE(WaitNamedPipeW(u"\\\\.\\pipe\\Served", 0)) << "offered while an instance is left";
  CloseHandle(second);
  EXPECT_FALSE(WaitNamedPipeW(u"\\\\.\\pipe\\Served", 0)) << "gone with the last instance";

  // Refused in turn: an open mode without a direction, zero instances, non-blocking mode, a server
  // naming the computer instead of ".", and a drive path. A client may use the computer's name, as
  // the first test shows.
  struct Case {
    const char* name;
    DWORD openMode, pipeMode, instances, error;
  } refused[] = {
      {"\\\\.\\pipe\\x", 0, PIPE_TYPE_MESSAGE, 1, ERROR_INVALID_PARAMETER},
      {"\\\\.\\pipe\\x", PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE, 0, ERROR_INVALID_PARAMETER},
      {"\\\\.\\pipe\\x", PIPE_ACCESS_DUPLEX, PIPE_NOWAIT, 1, ERROR_NOT_SUPPORTED},
      {"\\\\VQXMACHINE\\pipe\\x", PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE, 1, ERROR_INVALID_NAME},
      {"C:\\x", PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE, 1, ERROR_INVALID_NAME},
  };
  for (const Case& c : refused) {
    SetLastError(0);
    EXPECT_EQ(CreateNamedPipeA(c.name, c.openMode, c.pipeMode, c.instances, 0, 0, 0, nullptr), INVALID_HANDLE_VALUE)
        << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
}

TEST_F(PipesTest, AReaderWithATimeOutGivesUpOnASilentServer) {
  HANDLE server = CreateNamedPipeA("\\\\.\\pipe\\Silent", PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE, 1, 0, 0, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  HANDLE client = OpenClient(u"\\\\.\\pipe\\Silent");
  ASSERT_NE(client, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(ConnectNamedPipe(server, nullptr));
  // Bounds the reads on this handle; without it the read below would wait for as long as the
  // server stays silent.
  ASSERT_TRUE(platform::SetPipeTimeout(client, 30));
  char buffer[8];
  DWORD done = 0;
  SetLastError(0);
  EXPECT_FALSE(ReadFile(client, buffer, sizeof buffer, &done, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SEM_TIMEOUT));
  // Running out of time must neither break the connection nor lose data, so a message written
  // afterwards still arrives whole.
  ASSERT_TRUE(WriteFile(server, "late", 4, &done, nullptr));
  EXPECT_TRUE(ReadFile(client, buffer, sizeof buffer, &done, nullptr)) << "a later read still gets it";
  EXPECT_EQ(std::string(buffer, done), "late");
  // The handle of a process is not a pipe and has to be refused.
  EXPECT_FALSE(platform::SetPipeTimeout(GetCurrentProcess(), 30));
  CloseHandle(client);
  CloseHandle(server);
}

TEST_F(PipesTest, AnExpectedUserOtherThanTheServersRefusesIt) {
  if (geteuid() == 0) GTEST_SKIP() << "root is accepted as the local system whatever user is expected";
  auto listener = platform::PipeListener::Listen(u"\\\\.\\pipe\\Other");
  ASSERT_NE(listener, nullptr);
  // The listener runs in this very process, so its user is geteuid(). Expecting one more, for
  // example 1001 when running as 1000, makes the server look like a stranger.
  platform::ExpectPeerUserForTests(static_cast<long>(geteuid()) + 1);
  EXPECT_EQ(OpenClient(u"\\\\.\\pipe\\Other"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // Lifts the expectation again. The same open then succeeds, which shows that the user check
  // alone caused the refusal.
  platform::ExpectPeerUserForTests(-1);
  HANDLE client = OpenClient(u"\\\\.\\pipe\\Other");
  EXPECT_NE(client, INVALID_HANDLE_VALUE);
  CloseHandle(client);
}

}  // namespace
}  // namespace vqxtest

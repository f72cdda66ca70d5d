// Named pipes as Windows documents them: names, instances that listen and
// are busy, waits for a free one, the read modes and the wait mode, the ends'
// errors after a close and after a disconnection, peeking, transactions, and
// who may be at the other end.
#include "platform/kernel/pipes.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "platform/kernel/pipes/pipe_names.h"
#include "platform/kernel/pipes/unix_socket.h"
#include "tests/common/machine_fixture.h"
#include "tests/common/pipe_squatter.h"

namespace vqxtest {
namespace {

using Clock = std::chrono::steady_clock;

// The paths of the files in `folder` whose names start with `prefix`.
std::vector<std::string> FilesIn(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> files;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      // rfind with position 0 can match at the very start alone, which makes it a prefix test. A
      // folder that cannot be opened gives an empty list, like one without matches.
      if (std::string(entry->d_name).rfind(prefix, 0) == 0) files.push_back(folder + "/" + entry->d_name);
    }
    closedir(dir);
  }
  return files;
}

// The helpers hide the fixed arguments of the pipe calls. Those that use ASSERT return void, as
// gtest requires, and a failure in one ends the helper but not the test that called it.
class PipesTest : public MachineTest {
 protected:
  // OPEN_EXISTING because a client cannot bring a pipe into being. Failure is INVALID_HANDLE_VALUE
  // and not null, so callers must compare with that.
  static HANDLE OpenClient(const char16_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  // The server end reads messages and waits unless told otherwise. The outgoing size 4096 and the
  // incoming size 2048 differ on purpose in what they can show: a test that queries them would
  // notice if they were swapped.
  static HANDLE Serve(const char16_t* name, DWORD pipeMode = PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE,
                      DWORD instances = PIPE_UNLIMITED_INSTANCES, DWORD defaultTimeout = 0) {
    return CreateNamedPipeW(name, PIPE_ACCESS_DUPLEX, pipeMode, instances, 4096, 2048, defaultTimeout, nullptr);
  }
  // A connection as servers take it: a client that came first counts.
  static bool Connected(HANDLE server) {
    // Without a client this blocks until one comes. With one already there ConnectNamedPipe
    // returns FALSE, and the last error, read directly afterwards, turns that into success.
    return ConnectNamedPipe(server, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;
  }
  static void Write(HANDLE pipe, const std::string& text) {
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(pipe, text.data(), static_cast<DWORD>(text.size()), &done, nullptr));
    ASSERT_EQ(done, text.size());
  }
  // One read: its text, and its result with the last error.
  static std::string Read(HANDLE pipe, DWORD size, BOOL* result = nullptr, DWORD* error = nullptr) {
    // The returned text is cut to the bytes transferred even when the read failed, because
    // ERROR_MORE_DATA comes with the first part of a message. An empty result is therefore
    // ambiguous, and callers look at result to tell an empty message from an error.
    std::string buffer(size, '\0');
    DWORD done = 0;
    SetLastError(0);
    const BOOL ok = ReadFile(pipe, buffer.data(), size, &done, nullptr);
    if (result) *result = ok;
    // Taken before the buffer is resized, so that no later call can replace the code.
    if (error) *error = GetLastError();
    buffer.resize(done);
    return buffer;
  }
  // Takes the mode by value because the call needs an address. PIPE_WAIT is zero, so passing a
  // read mode alone also puts the handle in the waiting mode.
  static void SetReadMode(HANDLE pipe, DWORD mode) {
    ASSERT_TRUE(SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr));
  }
};

TEST_F(PipesTest, APipeExistsWhileAnInstanceOfItDoes) {
  SetLastError(0);
  EXPECT_FALSE(WaitNamedPipeW(u"\\\\.\\pipe\\VQX1DispPipe_00000000", 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(OpenClient(u"\\\\.\\pipe\\VQX1DispPipe_00000000"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  HANDLE server = Serve(u"\\\\.\\pipe\\VQX1DispPipe_00000000");
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  // Returns at once despite the endless time-out, since the instance has been listening from its
  // creation.
  EXPECT_TRUE(WaitNamedPipeW(u"\\\\.\\PIPE\\vqx1disppipe_00000000", NMPWAIT_WAIT_FOREVER)) << "names without case";
  EXPECT_TRUE(WaitNamedPipeA("\\\\VQXMACHINE\\pipe\\VQX1DispPipe_00000000", 0)) << "this computer by name";
  struct stat status;
  ASSERT_EQ(stat((Root() + "/run/pipes").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  // The file name carries the pipe's name in lower case although it was served in mixed case. The
  // ~ at the end of the prefix keeps longer pipe names with the same beginning out of the count.
  const std::vector<std::string> sockets = FilesIn(Root() + "/run/pipes", "p-vqx1disppipe_00000000~");
  ASSERT_EQ(sockets.size(), 1u) << "one instance listens";
  ASSERT_EQ(stat(sockets[0].c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  CloseHandle(server);
  // Even an endless wait fails here: waiting is for a busy instance, and with no instance left
  // there is nothing to wait for.
  EXPECT_FALSE(WaitNamedPipeW(u"\\\\.\\pipe\\VQX1DispPipe_00000000", NMPWAIT_WAIT_FOREVER)) << "gone with its instance";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  // Another computer gives a network error, while an empty pipe name, a different kind of device
  // and a drive path are bad names.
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
  HANDLE server = Serve(u"\\\\.\\pipe\\Talk");
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  HANDLE client = OpenClient(u"\\\\.\\pipe\\talk");
  ASSERT_NE(client, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileType(client), static_cast<DWORD>(FILE_TYPE_PIPE));
  ASSERT_TRUE(Connected(server));

  // All three are queued before the server reads, so the boundaries must be kept by the pipe and
  // not by the timing of the reads.
  Write(client, "first");
  Write(client, "second message");
  Write(client, "");
  EXPECT_EQ(Read(server, 64), "first");
  BOOL ok = TRUE;
  DWORD error = 0;
  // Six of the 14 bytes fit. The read fails with ERROR_MORE_DATA yet delivers them, and the other
  // eight, \" message\", stay for the next read.
  EXPECT_EQ(Read(server, 6, &ok, &error), "second");
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(Read(server, 64), " message");
  EXPECT_EQ(Read(server, 64, &ok), "");
  EXPECT_TRUE(ok) << "an empty message is a message";

  Write(server, "reply");
  EXPECT_EQ(Read(client, 64), "reply");

  CloseHandle(server);
  // The text is empty as it was for the empty message, but here the result is FALSE.
  EXPECT_EQ(Read(client, 64, &ok, &error), "");
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_BROKEN_PIPE));
  DWORD done = 0;
  // The two directions report a closed peer differently: ERROR_BROKEN_PIPE for the read above,
  // ERROR_NO_DATA for this write.
  EXPECT_FALSE(WriteFile(client, "late", 4, &done, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_DATA));
  CloseHandle(client);
}

TEST_F(PipesTest, ASocketLeftByADeadServerIsNoPipe) {
  // A socket that was bound and never listened on, as a killed server
  // leaves it; its lock file is held by no one.
  ASSERT_FALSE(WaitNamedPipeW(u"\\\\.\\pipe\\Left", 0));  // makes the folder
  const std::string path = platform::pipes::InstanceFileOf(u"Left", "0~0");
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Closing the descriptor does not remove the bound path, so a socket file without a listener
  // stays in the folder.
  close(fd);
  EXPECT_EQ(OpenClient(u"\\\\.\\pipe\\Left"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // ERROR_FILE_NOT_FOUND and not ERROR_SEM_TIMEOUT: a dead socket must not count as a busy
  // instance, or clients would wait for a server that cannot answer.
  EXPECT_FALSE(WaitNamedPipeW(u"\\\\.\\pipe\\Left", 5000));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << "at once, whatever the time-out";
  HANDLE server = Serve(u"\\\\.\\pipe\\Left");
  EXPECT_NE(server, INVALID_HANDLE_VALUE) << "a new server takes the name over";
  HANDLE client = OpenClient(u"\\\\.\\pipe\\Left");
  EXPECT_NE(client, INVALID_HANDLE_VALUE);
  CloseHandle(client);
  CloseHandle(server);
}

TEST_F(PipesTest, AServerOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a server as another user";
  ASSERT_FALSE(WaitNamedPipeW(u"\\\\.\\pipe\\Impostor", 0));  // makes the folder
  const pid_t squatter = StartPipeSquatter(u"Impostor");
  ASSERT_GT(squatter, 0);
  SetLastError(0);
  EXPECT_EQ(OpenClient(u"\\\\.\\pipe\\Impostor"), INVALID_HANDLE_VALUE);
  // The pipe is found but refused, so the error differs from the ERROR_FILE_NOT_FOUND of a name
  // that nobody serves.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // The checks just above are EXPECTs, so this is reached and the other process is stopped even
  // when they fail.
  StopPipeSquatter(squatter);
}

TEST_F(PipesTest, AServerConnectsItsInstancesOneClientEach) {
  HANDLE first = CreateNamedPipeW(u"\\\\.\\pipe\\Served", PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                  PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 2, 4096, 4096, 0, nullptr);
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  BOOL ok = TRUE;
  DWORD error = 0;
  // Fails instead of blocking, although the instance is in the waiting mode, because there is no
  // client whose data it could wait for.
  Read(first, 64, &ok, &error);
  EXPECT_FALSE(ok) << "no client yet";
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_PIPE_LISTENING));
  // The limit of two leaves room for another instance, so it is FILE_FLAG_FIRST_PIPE_INSTANCE that
  // gets this call refused. The same call without the flag succeeds next.
  EXPECT_EQ(CreateNamedPipeA("\\\\.\\pipe\\served", PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                             PIPE_TYPE_MESSAGE, 2, 0, 0, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  HANDLE second = CreateNamedPipeA("\\\\.\\pipe\\served", PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE, 2, 0, 0, 0, nullptr);
  ASSERT_NE(second, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateNamedPipeA("\\\\.\\pipe\\served", PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE, 2, 0, 0, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_BUSY)) << "two instances at most";

  // Clients that come before the server's ConnectNamedPipe are connected.
  HANDLE clientA = OpenClient(u"\\\\.\\pipe\\Served");
  HANDLE clientB = OpenClient(u"\\\\.\\pipe\\Served");
  ASSERT_NE(clientA, INVALID_HANDLE_VALUE);
  ASSERT_NE(clientB, INVALID_HANDLE_VALUE);
  for (HANDLE instance : {first, second}) {
    EXPECT_FALSE(ConnectNamedPipe(instance, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_CONNECTED));
  }
  Write(first, "to A");
  Write(second, "to B");
  EXPECT_EQ(Read(clientA, 64), "to A");
  EXPECT_EQ(Read(clientB, 64), "to B");

  // Disconnected, the instance serves the next client from its next
  // ConnectNamedPipe on; until then every instance is busy.
  ASSERT_TRUE(DisconnectNamedPipe(first));
  // The second instance still has client B, and the first has no client but does not listen yet,
  // so neither can take a new one.
  EXPECT_EQ(OpenClient(u"\\\\.\\pipe\\Served"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_BUSY));
  // Connecting blocks until a client arrives, so it needs its own thread. The main thread waits
  // until the instance listens, opens client C, and joins after that; an earlier join would wait
  // forever.
  std::thread connecting([first] { EXPECT_TRUE(ConnectNamedPipe(first, nullptr)); });
  ASSERT_TRUE(WaitNamedPipeW(u"\\\\.\\pipe\\Served", 5000));
  HANDLE clientC = OpenClient(u"\\\\.\\pipe\\Served");
  ASSERT_NE(clientC, INVALID_HANDLE_VALUE);
  connecting.join();
  Write(clientC, "from C");
  EXPECT_EQ(Read(first, 64), "from C");

  // The second instance is left open. Its client is gone, but it has not been disconnected, so it
  // does not listen and still counts as busy in the wait below.
  for (HANDLE h : {clientA, clientB, clientC, first}) CloseHandle(h);
  EXPECT_FALSE(WaitNamedPipeW(u"\\\\.\\pipe\\Served", 20));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SEM_TIMEOUT)) << "there while an instance is left, if busy";
  CloseHandle(second);
  EXPECT_FALSE(WaitNamedPipeW(u"\\\\.\\pipe\\Served", 20));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << "gone with the last instance";

  // In order: no direction of access, no instances, message reads on a byte pipe, overlapped use,
  // a computer name where a server must use the dot, and a path that is no pipe.
  struct Case {
    const char* name;
    DWORD openMode, pipeMode, instances, error;
  } refused[] = {
      {"\\\\.\\pipe\\x", 0, PIPE_TYPE_MESSAGE, 1, ERROR_INVALID_PARAMETER},
      {"\\\\.\\pipe\\x", PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE, 0, ERROR_INVALID_PARAMETER},
      {"\\\\.\\pipe\\x", PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_READMODE_MESSAGE, 1, ERROR_INVALID_PARAMETER},
      {"\\\\.\\pipe\\x", PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, PIPE_TYPE_MESSAGE, 1, ERROR_NOT_SUPPORTED},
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

TEST_F(PipesTest, ABusyPipeIsWaitedForUntilAnInstanceListensOrTheTimeOutEnds) {
  // A single instance, so one client makes the pipe busy, and a default time-out of 150 ms that
  // the loop below tells apart from the given 60 ms.
  HANDLE server = Serve(u"\\\\.\\pipe\\Busy", PIPE_TYPE_MESSAGE, 1, 150);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  HANDLE first = OpenClient(u"\\\\.\\pipe\\Busy");
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  EXPECT_EQ(OpenClient(u"\\\\.\\pipe\\Busy"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_BUSY));

  // A given time-out, then the pipe's own (NMPWAIT_USE_DEFAULT_WAIT).
  for (const DWORD timeout : {DWORD{60}, DWORD{NMPWAIT_USE_DEFAULT_WAIT}}) {
    const Clock::time_point start = Clock::now();
    SetLastError(0);
    EXPECT_FALSE(WaitNamedPipeW(u"\\\\.\\pipe\\Busy", timeout));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SEM_TIMEOUT));
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    // NMPWAIT_USE_DEFAULT_WAIT is 0, so the zero case expects the pipe's own 150 ms. The upper
    // bound is loose, to leave room for a slow machine.
    EXPECT_GE(waited, timeout ? 60 : 150);
    EXPECT_LT(waited, 3000);
  }

  // The wait ends as soon as the instance listens again.
  std::thread serving([server] {
    ASSERT_TRUE(DisconnectNamedPipe(server));
    EXPECT_TRUE(ConnectNamedPipe(server, nullptr));
  });
  EXPECT_TRUE(WaitNamedPipeW(u"\\\\.\\pipe\\Busy", NMPWAIT_WAIT_FOREVER));
  HANDLE second = OpenClient(u"\\\\.\\pipe\\Busy");
  EXPECT_NE(second, INVALID_HANDLE_VALUE);
  serving.join();
  for (HANDLE h : {first, second, server}) CloseHandle(h);
}

TEST_F(PipesTest, AClientReadsBytesUntilItAsksForMessages) {
  HANDLE server = Serve(u"\\\\.\\pipe\\Modes");
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  HANDLE client = OpenClient(u"\\\\.\\pipe\\Modes");
  ASSERT_NE(client, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(Connected(server));

  Write(server, "ab");
  Write(server, "cd");
  BOOL ok = FALSE;
  EXPECT_EQ(Read(client, 64), "abcd") << "byte-read mode reads across messages";
  Write(server, "message");
  // Leaves \"sage\" in the pipe, which the reads after the change of mode pick up.
  EXPECT_EQ(Read(client, 3, &ok), "mes");
  EXPECT_TRUE(ok) << "no ERROR_MORE_DATA in byte-read mode";

  SetReadMode(client, PIPE_READMODE_MESSAGE);
  DWORD error = 0;
  // The new mode applies to a message already read in part: three of its four remaining bytes fit,
  // so ERROR_MORE_DATA is reported and \"e\" is left.
  EXPECT_EQ(Read(client, 3, &ok, &error), "sag");
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(Read(client, 3), "e");
  Write(server, "one");
  Write(server, "two");
  EXPECT_EQ(Read(client, 64), "one");

  DWORD flags = 99, out = 0, in = 0, instances = 0;
  ASSERT_TRUE(GetNamedPipeInfo(client, &flags, &out, &in, &instances));
  // The flags tell the end and the type of the pipe. The message-read mode set on this handle
  // above does not appear in them.
  EXPECT_EQ(flags, static_cast<DWORD>(PIPE_CLIENT_END | PIPE_TYPE_MESSAGE));
  EXPECT_EQ(instances, static_cast<DWORD>(PIPE_UNLIMITED_INSTANCES));
  ASSERT_TRUE(GetNamedPipeInfo(server, &flags, &out, &in, nullptr));
  EXPECT_EQ(flags, static_cast<DWORD>(PIPE_SERVER_END | PIPE_TYPE_MESSAGE));
  // Both sizes are seen from the server: 4096 out and 2048 in, in the order in which Serve passes
  // them.
  EXPECT_EQ(out, 4096u);
  EXPECT_EQ(in, 2048u);

  DWORD count = 5;
  DWORD mode = PIPE_READMODE_MESSAGE;
  EXPECT_FALSE(SetNamedPipeHandleState(client, &mode, &count, nullptr)) << "collecting is for remote clients";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  for (HANDLE h : {client, server}) CloseHandle(h);

  HANDLE byteServer = Serve(u"\\\\.\\pipe\\Bytes", PIPE_TYPE_BYTE);
  HANDLE byteClient = OpenClient(u"\\\\.\\pipe\\Bytes");
  ASSERT_NE(byteClient, INVALID_HANDLE_VALUE);
  mode = PIPE_READMODE_MESSAGE;
  EXPECT_FALSE(SetNamedPipeHandleState(byteClient, &mode, nullptr, nullptr)) << "a byte pipe has no messages";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  ASSERT_TRUE(GetNamedPipeInfo(byteClient, &flags, nullptr, nullptr, nullptr));
  // PIPE_CLIENT_END and the byte type are both zero, so this expects 0. The server's query above
  // left a non-zero value in flags, so the call must have written it.
  EXPECT_EQ(flags, static_cast<DWORD>(PIPE_CLIENT_END));
  for (HANDLE h : {byteClient, byteServer}) CloseHandle(h);
}

TEST_F(PipesTest, ANoWaitHandleNeverWaits) {
  HANDLE server = Serve(u"\\\\.\\pipe\\NoWait", PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_NOWAIT);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  // On a waiting handle this call would block here. In the no-wait mode it reports the state of
  // the instance instead.
  EXPECT_FALSE(ConnectNamedPipe(server, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_LISTENING)) << "no client yet";
  HANDLE client = OpenClient(u"\\\\.\\pipe\\NoWait");
  ASSERT_NE(client, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(ConnectNamedPipe(server, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_CONNECTED));
  BOOL ok = TRUE;
  DWORD error = 0;
  Read(server, 16, &ok, &error);
  EXPECT_FALSE(ok);
  // For a read, ERROR_NO_DATA means that the pipe is connected but empty. A write gives the same
  // code when the other end has closed.
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_NO_DATA)) << "nothing to read";
  // The call replaces both modes at once, so the read mode has to be given along with PIPE_NOWAIT.
  DWORD mode = PIPE_READMODE_MESSAGE | PIPE_NOWAIT;
  ASSERT_TRUE(SetNamedPipeHandleState(client, &mode, nullptr, nullptr));
  Read(client, 16, &ok, &error);
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_NO_DATA));
  Write(client, "now");
  EXPECT_EQ(Read(server, 16), "now");

  ASSERT_TRUE(DisconnectNamedPipe(server));
  // TRUE here means that listening has begun, not that a client is there; the second call shows
  // this by returning ERROR_PIPE_LISTENING.
  EXPECT_TRUE(ConnectNamedPipe(server, nullptr)) << "a disconnected instance listens again";
  EXPECT_FALSE(ConnectNamedPipe(server, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_LISTENING));
  for (HANDLE h : {client, server}) CloseHandle(h);
}

TEST_F(PipesTest, AClientWhoseServerDisconnectedIsToldSo) {
  HANDLE server = Serve(u"\\\\.\\pipe\\Gone");
  HANDLE client = OpenClient(u"\\\\.\\pipe\\Gone");
  ASSERT_NE(client, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(Connected(server));
  Write(client, "unread by the server");
  Write(server, "unread by the client");
  // Disconnecting throws away unread data in both directions. Closing the server's handle does
  // not: the peek test still reads what was sent before the close.
  ASSERT_TRUE(DisconnectNamedPipe(server));
  BOOL ok = TRUE;
  DWORD error = 0;
  EXPECT_EQ(Read(client, 64, &ok, &error), "") << "what was unread is gone";
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_PIPE_NOT_CONNECTED));
  DWORD done = 0;
  // The error differs from a write after the server closed its handle, which gives ERROR_NO_DATA,
  // so a client can tell the two endings apart.
  EXPECT_FALSE(WriteFile(client, "x", 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_NOT_CONNECTED));
  // The server's own end has lost its client too, and the client's unread message with it.
  Read(server, 64, &ok, &error);
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_PIPE_NOT_CONNECTED));
  EXPECT_FALSE(DisconnectNamedPipe(client)) << "a client cannot disconnect";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
  for (HANDLE h : {client, server}) CloseHandle(h);
}

TEST_F(PipesTest, APeekLooksWithoutTaking) {
  HANDLE server = Serve(u"\\\\.\\pipe\\Peek");
  HANDLE client = OpenClient(u"\\\\.\\pipe\\Peek");
  ASSERT_NE(client, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(Connected(server));
  // The non-zero starting values show that the peek of an empty pipe really writes its counts.
  DWORD read = 9, available = 9, left = 9;
  ASSERT_TRUE(PeekNamedPipe(client, nullptr, 0, &read, &available, &left));
  EXPECT_EQ(available, 0u) << "nothing yet, and no wait";
  Write(server, "first");
  Write(server, "second!");
  char buffer[16] = {};
  // Two messages of 5 and 7 bytes give 12 available. Three bytes of the first are copied, which
  // leaves 2 of that message, and none of them is taken from the pipe.
  ASSERT_TRUE(PeekNamedPipe(client, buffer, 3, &read, &available, &left));
  EXPECT_EQ(std::string(buffer, read), "fir");
  EXPECT_EQ(available, 12u);
  EXPECT_EQ(left, 2u) << "of the first message";
  // The buffer has room for all 12 bytes, but the peek stops at the message boundary. The client
  // is in the byte-read mode, and its ReadFile below does cross that boundary.
  ASSERT_TRUE(PeekNamedPipe(client, buffer, sizeof buffer, &read, nullptr, nullptr));
  EXPECT_EQ(std::string(buffer, read), "first") << "a message pipe is peeked in its messages";
  CloseHandle(server);
  ASSERT_TRUE(PeekNamedPipe(client, nullptr, 0, nullptr, &available, nullptr)) << "what came before the close";
  EXPECT_EQ(available, 12u);
  EXPECT_EQ(Read(client, 64), "firstsecond!");
  // The error of the closed server appears once the data that came before it has been read.
  EXPECT_FALSE(PeekNamedPipe(client, nullptr, 0, nullptr, &available, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
  CloseHandle(client);

  HANDLE byteServer = Serve(u"\\\\.\\pipe\\PeekBytes", PIPE_TYPE_BYTE);
  HANDLE byteClient = OpenClient(u"\\\\.\\pipe\\PeekBytes");
  ASSERT_TRUE(Connected(byteServer));
  Write(byteServer, "ab");
  Write(byteServer, "cd");
  ASSERT_TRUE(PeekNamedPipe(byteClient, buffer, sizeof buffer, &read, &available, &left));
  EXPECT_EQ(std::string(buffer, read), "abcd");
  EXPECT_EQ(left, 0u) << "a byte pipe has no messages";
  for (HANDLE h : {byteClient, byteServer}) CloseHandle(h);
}

TEST_F(PipesTest, ATransactionWritesOneMessageAndReadsTheReply) {
  HANDLE server = Serve(u"\\\\.\\pipe\\Echo");
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  // Sends each request back with \"re:\" in front until a read fails, which happens when the
  // client closes. The join below must therefore follow CloseHandle(client).
  std::thread echoing([server] {
    if (!Connected(server)) return;
    char request[64];
    DWORD got = 0, done = 0;
    while (ReadFile(server, request, sizeof request, &got, nullptr)) {
      const std::string reply = "re:" + std::string(request, got);
      if (!WriteFile(server, reply.data(), static_cast<DWORD>(reply.size()), &done, nullptr)) return;
    }
  });
  HANDLE client = OpenClient(u"\\\\.\\pipe\\Echo");
  ASSERT_NE(client, INVALID_HANDLE_VALUE);
  char reply[16] = {};
  DWORD read = 0;
  char request[] = "hello";
  // A client starts in the byte-read mode whatever the server's mode is, so it has to switch
  // before its first transaction.
  EXPECT_FALSE(TransactNamedPipe(client, request, 5, reply, sizeof reply, &read, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_PIPE)) << "only in message-read mode";
  SetReadMode(client, PIPE_READMODE_MESSAGE);
  ASSERT_TRUE(TransactNamedPipe(client, request, 5, reply, sizeof reply, &read, nullptr));
  EXPECT_EQ(std::string(reply, read), "re:hello");
  // The reply \"re:hello\" has 8 bytes and the buffer takes 4, so \"re:h\" arrives and \"ello\"
  // stays unread in the pipe.
  EXPECT_FALSE(TransactNamedPipe(client, request, 5, reply, 4, &read, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(std::string(reply, read), "re:h");
  char unread[] = "unread";
  Write(client, unread);
  const Clock::time_point start = Clock::now();
  // Waits until the echo of \"unread\" has arrived behind the 4 bytes of \"ello\". More than 4
  // available means that it is there: 4 and 9 make 13. The five seconds keep a lost reply from
  // hanging the test.
  while (Clock::now() - start < std::chrono::seconds(5)) {
    DWORD available = 0;
    if (PeekNamedPipe(client, nullptr, 0, nullptr, &available, nullptr) && available > 4) break;
  }
  EXPECT_FALSE(TransactNamedPipe(client, request, 5, reply, sizeof reply, &read, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_BUSY)) << "a reply waits unread";
  EXPECT_EQ(Read(client, 64), "ello") << "the rest of the reply read in part";
  EXPECT_EQ(Read(client, 64), "re:unread");
  CloseHandle(client);
  echoing.join();

  // CallNamedPipe: connect, transact, close.
  HANDLE again = Serve(u"\\\\.\\pipe\\Echo2", PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE, 1);
  std::thread answering([again] {
    char got[64];
    DWORD size = 0, done = 0;
    if (Connected(again) && ReadFile(again, got, sizeof got, &size, nullptr)) {
      (void)WriteFile(again, "answer", 6, &done, nullptr);
    }
  });
  ASSERT_TRUE(CallNamedPipeA("\\\\.\\pipe\\Echo2", request, 5, reply, sizeof reply, &read, NMPWAIT_WAIT_FOREVER));
  EXPECT_EQ(std::string(reply, read), "answer");
  answering.join();
  // The caller has closed its end, but the server still holds the connected instance.
  // NMPWAIT_NOWAIT makes the call report that at once instead of waiting.
  EXPECT_FALSE(CallNamedPipeA("\\\\.\\pipe\\Echo2", request, 5, reply, sizeof reply, &read, NMPWAIT_NOWAIT));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_BUSY)) << "its one instance is taken";
  CloseHandle(again);
  EXPECT_FALSE(CallNamedPipeA("\\\\.\\pipe\\Echo2", request, 5, reply, sizeof reply, &read, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(PipesTest, EachEndTellsTheProcessesAtBothEnds) {
  HANDLE server = Serve(u"\\\\.\\pipe\\Who");
  ULONG id = 0;
  EXPECT_FALSE(GetNamedPipeClientProcessId(server, &id)) << "no client yet";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_NOT_CONNECTED));
  HANDLE client = OpenClient(u"\\\\.\\pipe\\Who");
  ASSERT_NE(client, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(Connected(server));
  // Both ends belong to this process, so the four queries must all give its own id.
  for (HANDLE end : {server, client}) {
    ASSERT_TRUE(GetNamedPipeServerProcessId(end, &id));
    EXPECT_EQ(id, static_cast<ULONG>(getpid()));
    ASSERT_TRUE(GetNamedPipeClientProcessId(end, &id));
    EXPECT_EQ(id, static_cast<ULONG>(getpid()));
  }
  // A handle that is not a pipe has to be refused; this one is the pseudo handle of the process.
  EXPECT_FALSE(GetNamedPipeServerProcessId(GetCurrentProcess(), &id));
  for (HANDLE h : {client, server}) CloseHandle(h);
}

TEST_F(PipesTest, AReaderWithATimeOutGivesUpOnASilentServer) {
  HANDLE server = CreateNamedPipeA("\\\\.\\pipe\\Silent", PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE, 1, 0, 0, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  HANDLE client = OpenClient(u"\\\\.\\pipe\\Silent");
  ASSERT_NE(client, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(Connected(server));
  // The handle is in the waiting mode and the server sends nothing, so the read below would block
  // without this limit of 30 ms.
  ASSERT_TRUE(platform::SetPipeTimeout(client, 30));
  BOOL ok = TRUE;
  DWORD error = 0;
  Read(client, 8, &ok, &error);
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_SEM_TIMEOUT));
  // The time-out ends the read but not the connection, so a message sent afterwards is neither
  // lost nor cut.
  Write(server, "late");
  EXPECT_EQ(Read(client, 8, &ok), "late") << "a later read still gets it";
  EXPECT_TRUE(ok);
  EXPECT_FALSE(platform::SetPipeTimeout(GetCurrentProcess(), 30));
  CloseHandle(client);
  CloseHandle(server);
}

TEST_F(PipesTest, AnExpectedUserOtherThanTheServersRefusesIt) {
  if (geteuid() == 0) GTEST_SKIP() << "root is accepted as the local system whatever user is expected";
  HANDLE server = Serve(u"\\\\.\\pipe\\Other");
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  // The server runs in this process, under geteuid(), so one more than that is sure to be a
  // different user.
  platform::ExpectPeerUserForTests(static_cast<long>(geteuid()) + 1);
  EXPECT_EQ(OpenClient(u"\\\\.\\pipe\\Other"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // Ends the expectation before the next client. It would otherwise stay in force and refuse the
  // open below as well.
  platform::ExpectPeerUserForTests(-1);
  // The refused client has used up the instance's turn to listen, so the server must disconnect
  // and connect again before another client can get in.
  ASSERT_TRUE(DisconnectNamedPipe(server));
  std::thread connecting([server] { EXPECT_TRUE(ConnectNamedPipe(server, nullptr)); });
  ASSERT_TRUE(WaitNamedPipeW(u"\\\\.\\pipe\\Other", 5000));
  HANDLE client = OpenClient(u"\\\\.\\pipe\\Other");
  EXPECT_NE(client, INVALID_HANDLE_VALUE);
  connecting.join();
  CloseHandle(client);
  CloseHandle(server);
}

}  // namespace
}  // namespace vqxtest

// The dispatcher client's pipe probes, and the security attributes of the
// dispatcher's pipe.
#include "support/protocol/Pipes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/base/error.h"
#include "platform/base/memory.h"
#include "platform/kernel/files.h"
#include "platform/kernel/pipes.h"
#include "platform/services/accounts.h"
#include "support/base/ProductInfo.h"
#include "support/system/CSecurityAttributes.h"
#include "tests/support/support_fixture.h"

namespace vqxtest {
namespace {

class PipesTest : public SupportTest {};

// A macro and not a constant, because TEXT has to be applied to a string literal.
#define PIPE_NAME "\\\\.\\pipe\\VQX1_Dispatcher_00000001"

TEST_F(PipesTest, APipeIsAvailableWhileItsServerOffersIt) {
  SetLastError(0);
  EXPECT_FALSE(IsPipeAvailable(TEXT(PIPE_NAME)));
  EXPECT_FALSE(IsPipeAvailable(TEXT("\\\\elsewhere\\pipe\\VQX1_Dispatcher"))) << "no such computer";
  // A failed open is reported as null, not as INVALID_HANDLE_VALUE, and the reason stays in the
  // last error for the caller.
  EXPECT_EQ(OpenPipe(TEXT(PIPE_NAME), 500), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  HANDLE server = CreateNamedPipe(TEXT(PIPE_NAME), PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE,
                                  PIPE_UNLIMITED_INSTANCES, 0, 0, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(IsPipeAvailable(TEXT(PIPE_NAME)));
  HANDLE client = OpenPipe(TEXT(PIPE_NAME), 500);
  ASSERT_NE(client, nullptr);
  // The client opened the pipe before the server began to wait, so ConnectNamedPipe may fail with
  // ERROR_PIPE_CONNECTED. That means the two ends are joined and counts as success.
  ASSERT_TRUE(ConnectNamedPipe(server, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED);
  EXPECT_TRUE(IsPipeAvailable(TEXT(PIPE_NAME))) << "its only instance busy, the pipe is there";
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(client, "\xC8\0\0\0", 4, &done, nullptr));
  char request[8] = {};
  ASSERT_TRUE(ReadFile(server, request, sizeof request, &done, nullptr));
  EXPECT_EQ(done, 4u) << "one message, read and written through the pipe";
  // 0xC8 is 200, but a plain char may be signed and would then compare as -56, hence the cast.
  EXPECT_EQ(static_cast<unsigned char>(request[0]), 200);
  // The client reads messages, not the bytes a client's pipe starts with.
  ASSERT_TRUE(WriteFile(server, "one", 3, &done, nullptr));
  // Both messages are queued before the client reads. In byte mode the 8-byte read could return
  // "onetwo"; getting "one" alone shows that OpenPipe switched the handle to message mode.
  ASSERT_TRUE(WriteFile(server, "two", 3, &done, nullptr));
  ASSERT_TRUE(ReadFile(client, request, sizeof request, &done, nullptr));
  EXPECT_EQ(std::string(request, done), "one");
  CloseHandle(client);
  CloseHandle(server);
  // The name disappears with the last server handle, so the probe reports the pipe as gone again.
  EXPECT_FALSE(IsPipeAvailable(TEXT(PIPE_NAME)));
}

// A pipe whose every instance holds a client is busy, not gone: the
// dispatcher is there and will answer once it is free.
TEST_F(PipesTest, ABusyPipeIsAvailable) {
  // The limit of one instance lets a single client make the whole pipe busy.
  HANDLE instance = CreateNamedPipe(TEXT(PIPE_NAME), PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE, 1,
                                    4096, 4096, 0, nullptr);
  ASSERT_NE(instance, INVALID_HANDLE_VALUE);
  HANDLE client = OpenPipe(TEXT(PIPE_NAME), 0);
  ASSERT_NE(client, nullptr);
  // The client came first: the instance is connected already.
  ASSERT_TRUE(ConnectNamedPipe(instance, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED);
  EXPECT_FALSE(WaitNamedPipe(TEXT(PIPE_NAME), 0));
  // The error tells a busy pipe from a missing one, which would give ERROR_FILE_NOT_FOUND as in
  // the test above.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SEM_TIMEOUT)) << "busy";
  EXPECT_TRUE(IsPipeAvailable(TEXT(PIPE_NAME)));
  CloseHandle(client);
  ASSERT_TRUE(DisconnectNamedPipe(instance));
  // A disconnected instance takes a client again only once it listens.
  DWORD noWait = PIPE_READMODE_MESSAGE | PIPE_NOWAIT;
  // Without PIPE_NOWAIT the next ConnectNamedPipe would block until a client came, and this single
  // thread could never provide one.
  ASSERT_TRUE(SetNamedPipeHandleState(instance, &noWait, nullptr, nullptr));
  EXPECT_TRUE(ConnectNamedPipe(instance, nullptr)) << "listens again, without waiting";
  EXPECT_TRUE(WaitNamedPipe(TEXT(PIPE_NAME), 0)) << "free again";
  CloseHandle(instance);
  EXPECT_FALSE(IsPipeAvailable(TEXT(PIPE_NAME)));
}

// The SID in an allowed entry of a DACL, as text.
std::string EntrySid(PACL acl, DWORD index, ACCESS_MASK* mask) {
  LPVOID entry = nullptr;
  // An index past the last entry gives a marker text that matches no SID, and the mask keeps its
  // earlier value.
  if (!GetAce(acl, index, &entry)) return "<none>";
  auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
  *mask = allowed->Mask;
  LPSTR text = nullptr;
  // The type is checked first because SidStart has its meaning only in an entry of this layout;
  // the conversion is then skipped for other types.
  if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE || !ConvertSidToStringSidA(&allowed->SidStart, &text))
    return "<not allowed>";
  // The text is copied before LocalFree releases the buffer that the conversion allocated.
  std::string sid = text;
  LocalFree(text);
  return sid;
}

TEST_F(PipesTest, ThePipeIsForTheSessionsUserAndTheLocalSystemOnly) {
  platform::MachineProfile profile = ProfileNamed("winxp");
  profile.userSid = "S-1-5-21-100-200-300-1004";
  UseProfile(profile);
  MutableProductInfo().NtLevel = 3;
  CSecurityAttributes attributes;
  LPSECURITY_ATTRIBUTES got = attributes.Get();
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->nLength, sizeof(SECURITY_ATTRIBUTES));
  EXPECT_TRUE(got->bInheritHandle);
  // Both flags start as the opposite of what is expected, so a call that left them untouched would
  // fail the checks below.
  BOOL present = FALSE, defaulted = TRUE;
  PACL acl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(got->lpSecurityDescriptor, &present, &acl, &defaulted));
  EXPECT_TRUE(present);
  EXPECT_FALSE(defaulted);
  ASSERT_NE(acl, nullptr);
  ASSERT_EQ(acl->AceCount, 2) << "no one else: not INTERACTIVE, not the Administrators";
  ACCESS_MASK mask = 0;
  EXPECT_EQ(EntrySid(acl, 0, &mask), "S-1-5-21-100-200-300-1004");
  EXPECT_EQ(mask, static_cast<ACCESS_MASK>(GENERIC_READ | GENERIC_WRITE));
  EXPECT_EQ(EntrySid(acl, 1, &mask), "S-1-5-18");
  EXPECT_EQ(mask, static_cast<ACCESS_MASK>(GENERIC_READ | GENERIC_WRITE));

  UseProfile(ProfileNamed("win98"));
  // The machine's profile and the product record's level are set side by side here, and a new
  // attributes object is made after the change.
  MutableProductInfo().NtLevel = 0;
  CSecurityAttributes none;
  EXPECT_EQ(none.Get(), nullptr) << "Windows 9x: default security";
}

}  // namespace
}  // namespace vqxtest

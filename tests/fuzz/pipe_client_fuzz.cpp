// libFuzzer target of the dispatcher client against a hostile server on
// the dispatcher's pipe: the bytes are the server's replies, messages of any
// length (empty ones too), to the requests of a print job as the driver's
// connection sends them (the user's hive, the start record, the job file's
// name, the end record or the abort); the server closes its end once it has
// no reply left. The client must take only a reply that is whole and in
// bounds, and use as the job file only a name where a job file may be.
//
// Input: replies one after the other, each a little-endian WORD length and
// that many bytes (cut at the input's end).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "driver/interface/CDispatcherConnection.h"
#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/pipes.h"
#include "platform/user/messagebox.h"
#include "support/base/ProductInfo.h"
#include "support/protocol/DispatcherClient.h"
#include "support/system/files/JobFilePaths.h"
#include "tests/fuzz/fuzz_folder.h"

namespace {

constexpr size_t kMaxReplies = 8;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "the client %s\n", what);
  abort();
}

std::vector<std::string> Replies(const uint8_t* data, size_t size) {
  std::vector<std::string> replies;
  size_t at = 0;
  while (replies.size() < kMaxReplies && size - at >= 2) {
    const size_t length = std::min<size_t>(data[at] | data[at + 1] << 8, size - at - 2);
    replies.emplace_back(reinterpret_cast<const char*>(data + at + 2), length);
    at += 2 + length;
  }
  return replies;
}

// Answers each request of one client with the next reply, and closes its
// end when none is left (or the client has gone).
void Serve(HANDLE server, const std::vector<std::string>& replies) {
  if (ConnectNamedPipe(server, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED) {
    char request[4096];
    DWORD done = 0;
    for (const std::string& reply : replies) {
      if (!ReadFile(server, request, sizeof request, &done, nullptr) && GetLastError() != ERROR_MORE_DATA) break;
      if (!WriteFile(server, reply.data(), static_cast<DWORD>(reply.size()), &done, nullptr)) break;
    }
  }
  CloseHandle(server);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static const std::string root = MakeFuzzFolder("pipe_client");
  setenv("VQX_ROOT", root.c_str(), 1);
  ProductInfoRecord& info = MutableProductInfo();
  info.Silent = 1;
  std::char_traits<char16_t>::copy(info.PipeName, u"\\\\.\\pipe\\VQX1_Dispatcher", 25);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 60000) return 0;
  WCHAR name[MAX_PATH], fallback[MAX_PATH];
  GetDispatcherPipeNames(ProductInfo.PipeName, name, fallback);
  HANDLE server = CreateNamedPipeW(name, PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                   PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE, 1, 0, 0, 0, nullptr);
  if (server == INVALID_HANDLE_VALUE) abort();
  std::thread serving(Serve, server, Replies(data, size));
  {
    CDispatcherConnection connection;
    if (connection.StartJob(nullptr, true, u"Fuzz Printer", nullptr, 7, u"Fuzz")) {
      WCHAR file[CDispatcherConnection::kFileNameSize];
      const int length = connection.GetOutputFileName(file);
      if (length >= CDispatcherConnection::kFileNameSize) Fail("kept a file name too long");
      if (length > 0 && !IsNormalJobFilePath(file)) Fail("took a job file name where no job file may be");
      (void)connection.EndJob(file);
      if (length > 0) (void)DeleteFileW(file);
    } else {
      connection.AbortJob();
    }
    WCHAR hive[CDispatcherConnection::kHiveNameSize];
    if (connection.GetUserHiveName(hive) >= CDispatcherConnection::kHiveNameSize) Fail("kept a hive name too long");
  }
  serving.join();
  platform::ClearMessageBoxLog();
  return 0;
}

#include "testing/FakeDispatcher.h"

#include <cstring>

#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/pipes.h"
#include "support/base/ProductInfo.h"
#include "support/protocol/DispatcherClient.h"
#include "support/protocol/VqEndDoc.h"
#include "support/protocol/VqStartDoc.h"

namespace vqxtest {

FakeDispatcher::FakeDispatcher(FakeDispatcherOptions options) : options_(std::move(options)) {
  TCHAR name1[MAX_PATH] = {}, name2[MAX_PATH] = {};
  GetDispatcherPipeNames(ProductInfo.PipeName, name1, name2);
  pipeName_ = name1;
  // The first instance exists before the constructor returns, so that a
  // client never looks before the server is there; as the first of its
  // name, or not at all (a program that took the name first gets no
  // dispatcher to share it with).
  listening_ =
      CreateNamedPipe(pipeName_.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                      PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE, PIPE_UNLIMITED_INSTANCES, 2048, 2048, 1000, nullptr);
  thread_ = std::thread([this] { Serve(); });
}

FakeDispatcher::~FakeDispatcher() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  // Wakes the server's wait for a client.
  HANDLE wake = CreateFile(pipeName_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  thread_.join();
  if (wake != INVALID_HANDLE_VALUE) CloseHandle(wake);
}

void FakeDispatcher::Serve() {
  // The next instance is made before a client is served, so that the name
  // is offered without a gap (the stop's wake-up must find it).
  HANDLE pipe = listening_;
  // A client that came before the call is connected as well.
  while (pipe != INVALID_HANDLE_VALUE && (ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED)) {
    if (Stopping()) break;
    HANDLE next = CreateNamedPipe(pipeName_.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE,
                                  PIPE_UNLIMITED_INSTANCES, 2048, 2048, 1000, nullptr);
    ServeClient(pipe);
    CloseHandle(pipe);
    pipe = next;
  }
  if (pipe != INVALID_HANDLE_VALUE) CloseHandle(pipe);
}

bool FakeDispatcher::Stopping() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stopping_;
}

void FakeDispatcher::ServeClient(HANDLE pipe) {
  // A client that keeps its connection must not keep the dispatcher from
  // stopping: reads give up now and then to look.
  (void)platform::SetPipeTimeout(pipe, kStopPoll);
  std::vector<BYTE> message(4096);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(pipe, message.data(), static_cast<DWORD>(message.size()), &got, nullptr)) {
      if (GetLastError() == ERROR_SEM_TIMEOUT && !Stopping()) continue;
      return;
    }
    if (got < 4) return;
    DWORD code = 0;
    std::memcpy(&code, message.data(), 4);
    const BYTE* payload = message.data() + 4;
    DWORD answer = 1;
    std::vector<BYTE> reply;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(code);
      if (code == DISPCMD_STARTDOC && got >= 4 + 8) {
        DWORD job = 0;
        std::memcpy(&job, payload + 4, 4);
        jobIds_.push_back(job);
        answer = options_.refuseStart ? 0 : 1;
      } else if (code == DISPCMD_ENDDOC && got >= 4 + 16) {
        VqEndDoc record{};
        std::memcpy(&record, payload, std::min<size_t>(got - 4, sizeof record));
        endedFile_ = record.GetFileName();
        jobIds_.push_back(record.JobId);
        if (options_.failEnd) return;
      } else if (code == DISPCMD_ABORTDOC && got == 8) {
        DWORD job = 0;
        std::memcpy(&job, payload, 4);
        jobIds_.push_back(job);
      }
    }
    if (code == DISPCMD_GETOUTPUTFILE) {
      const std::u16string path = options_.noJobFile ? u"" : options_.jobFile;
      reply.resize((path.size() + 1) * 2);
      std::memcpy(reply.data(), path.c_str(), reply.size());
    } else {
      reply.resize(4);
      std::memcpy(reply.data(), &answer, 4);
    }
    DWORD written = 0;
    if (!WriteFile(pipe, reply.data(), static_cast<DWORD>(reply.size()), &written, nullptr)) return;
  }
}

std::vector<DWORD> FakeDispatcher::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::vector<DWORD> FakeDispatcher::JobIds() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return jobIds_;
}

std::string FakeDispatcher::EndedFile() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return endedFile_;
}

}  // namespace vqxtest

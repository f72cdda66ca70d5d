// A stand-in dispatcher for the tests of the dispatcher client: a second
// process that offers the dispatcher's pipe and/or window and answers the
// protocol's requests, well or badly.
//
//   fake_dispatcher [--window] [--pipe] [--pipe-name=<name>] [--mode=<mode>]
//                   [--log=<host file>] [--ready=<event>] [anything else, ignored]
//
// Without --window and --pipe it offers both (as when the client starts it
// by the dispatcher program's name). The pipe is "\\.\pipe\VQX1_Dispatcher"
// with this session's suffix, or the one named; the window's class is "VQX1_DispWndClass".
// Every request and post is written to the log as one line:
//   <transport> <code> <size> <details>
// STARTDOC details: doc|printer|handler|job; ENDDOC: file|job; ABORTDOC: job;
// a post: "post <message> <wParam> <lParam>".
//
// Modes of the pipe's answers:
//   answer   STARTDOC 1 (0 for a record of another version), ENDDOC and
//            ABORTDOC 1, GETOUTPUTFILE "C:\Spool\job0001.vqx", GETUSERHIVE
//            "S-1-5-21-7-1003", each text with its NUL
//   die      exits after reading the first request, without answering
//   silent   reads requests and never answers
//   garbage  STARTDOC 3 bytes, ENDDOC 4000 bytes, ABORTDOC 1 (as it should),
//            GETOUTPUTFILE 5 bytes, GETUSERHIVE a text without its NUL
// The window always answers as in answer mode and ends with a WM_QUIT.
//
// Exit code 100 means a call failed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/pipes.h"
#include "platform/kernel/sync_objects.h"
#include "platform/kernel/waits.h"
#include "platform/user/message_queue.h"
#include "platform/user/window.h"
#include "platform/user/windows/remote_windows.h"
#include "support/base/ProductInfo.h"
#include "support/protocol/DispatcherClient.h"
#include "support/protocol/VqEndDoc.h"
#include "support/protocol/VqStartDoc.h"
#include "support/system/SystemInfo.h"

namespace {

constexpr int kFailed = 100;
constexpr char kPipeBase[] = "\\\\.\\pipe\\VQX1_Dispatcher";
constexpr char kWindowClass[] = "VQX1_DispWndClass";

std::string logPath;
std::string mode = "answer";

void Log(const std::string& line) {
  if (logPath.empty()) return;
  if (FILE* out = std::fopen(logPath.c_str(), "a")) {
    std::fprintf(out, "%s\n", line.c_str());
    std::fclose(out);
  }
}

// The log line of a request and the DWORD answer a good dispatcher gives.
DWORD Describe(const char* transport, DWORD code, const BYTE* payload, DWORD size) {
  std::string line = std::string(transport) + " " + std::to_string(code) + " " + std::to_string(size) + " ";
  DWORD answer = 1;
  if (code == DISPCMD_STARTDOC && size >= 16) {
    VqStartDoc record{};
    std::memcpy(&record, payload, std::min<size_t>(size, sizeof record));
    line += std::string(record.GetDocName()) + "|" + record.GetPrinterName() + "|" + record.GetHandlerName() + "|" +
            std::to_string(record.JobId);
    answer = record.Version == VqStartDoc::kVersion && record.DriverVersion == VqStartDoc::kDriverVersion;
  } else if (code == DISPCMD_ENDDOC && size >= 16) {
    VqEndDoc record{};
    std::memcpy(&record, payload, std::min<size_t>(size, sizeof record));
    line += std::string(record.GetFileName()) + "|" + std::to_string(record.JobId);
  } else if (code == DISPCMD_ABORTDOC && size == 4) {
    DWORD job;
    std::memcpy(&job, payload, 4);
    line += std::to_string(job);
  }
  Log(line);
  return answer;
}

std::vector<BYTE> Text(const char16_t* text, bool withNul) {
  const size_t units = std::char_traits<char16_t>::length(text) + (withNul ? 1 : 0);
  std::vector<BYTE> bytes(units * 2);
  std::memcpy(bytes.data(), text, bytes.size());
  return bytes;
}

// The reply to a request on the pipe; empty: none.
std::vector<BYTE> Reply(DWORD code, DWORD answer) {
  const bool garbage = mode == "garbage";
  if (code == DISPCMD_GETOUTPUTFILE) return garbage ? std::vector<BYTE>(5, 'x') : Text(u"C:\\Spool\\job0001.vqx", true);
  if (code == DISPCMD_GETUSERHIVE) return Text(u"S-1-5-21-7-1003", !garbage);
  if (garbage && code == DISPCMD_STARTDOC) return std::vector<BYTE>(3, 1);
  if (garbage && code == DISPCMD_ENDDOC) return std::vector<BYTE>(4000, 1);
  std::vector<BYTE> reply(4);
  std::memcpy(reply.data(), &answer, 4);
  return reply;
}

// Answers the requests of one client until it goes.
void ServeClient(HANDLE pipe) {
  std::vector<BYTE> message(4096);
  DWORD got = 0;
  while (ReadFile(pipe, message.data(), static_cast<DWORD>(message.size()), &got, nullptr)) {
    if (got == 12) {
      DWORD post[3];
      std::memcpy(post, message.data(), 12);
      Log("pipe post " + std::to_string(post[0]) + " " + std::to_string(post[1]) + " " + std::to_string(post[2]));
      continue;
    }
    if (got < 4) return;
    DWORD code;
    std::memcpy(&code, message.data(), 4);
    const DWORD answer = Describe("pipe", code, message.data() + 4, got - 4);
    if (mode == "die") std::_Exit(0);
    if (mode == "silent") continue;
    const std::vector<BYTE> reply = Reply(code, answer);
    DWORD written = 0;
    if (!WriteFile(pipe, reply.data(), static_cast<DWORD>(reply.size()), &written, nullptr)) return;
  }
}

HANDLE NewInstance(const char* name, DWORD firstFlag) {
  return CreateNamedPipeA(name, PIPE_ACCESS_DUPLEX | firstFlag, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT,
                          PIPE_UNLIMITED_INSTANCES, 2048, 2048, 1000, nullptr);
}

// Serves the clients one after the other, from the instance `pipe` on; the
// next instance listens while a client is served.
void ServePipe(const char* name, HANDLE pipe) {
  for (;;) {
    // Fails too when the process is ending (its handles are being closed).
    if (pipe == INVALID_HANDLE_VALUE || (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED)) {
      return;
    }
    HANDLE next = NewInstance(name, 0);
    ServeClient(pipe);
    CloseHandle(pipe);
    pipe = next;
  }
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    return static_cast<LRESULT>(
        Describe("window", static_cast<DWORD>(copy->dwData), static_cast<const BYTE*>(copy->lpData), copy->cbData));
  }
  if (message >= WM_USER) {
    Log("window post " + std::to_string(message) + " " + std::to_string(wParam) + " " + std::to_string(lParam));
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND MakeWindow() {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = WindowProcedure;
  windowClass.lpszClassName = kWindowClass;
  if (!RegisterClassA(&windowClass)) return nullptr;
  HWND window = CreateWindowExA(0, kWindowClass, "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  return window && platform::PublishWindow(window) ? window : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  bool window = false, pipe = false;
  std::string ready, pipeName;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--window") window = true;
    if (argument == "--pipe") pipe = true;
    if (argument.rfind("--mode=", 0) == 0) mode = argument.substr(7);
    if (argument.rfind("--log=", 0) == 0) logPath = argument.substr(6);
    if (argument.rfind("--ready=", 0) == 0) ready = argument.substr(8);
    if (argument.rfind("--pipe-name=", 0) == 0) pipeName = argument.substr(12);
  }
  if (!window && !pipe) window = pipe = true;
  // As a program's start-up does, so that the session is learnt as the
  // client learns it.
  ProductInfoRecord& info = MutableProductInfo();
  GetOsVersion(&info.Win9xLevel, &info.NtLevel, &info.OsMajor, &info.OsMinor);
  char name1[MAX_PATH], name2[MAX_PATH];
  GetDispatcherPipeNames(kPipeBase, name1, name2);
  if (!pipeName.empty()) lstrcpynA(name1, pipeName.c_str(), MAX_PATH);
  // The window is offered before the pipe, as the dispatcher offers them (a
  // client that finds either may look for the window at once), and both
  // before `ready`.
  if (window && !MakeWindow()) return kFailed;
  if (pipe) {
    // The first instance of the name, made here so that the pipe is offered
    // from now on.
    HANDLE first = NewInstance(name1, FILE_FLAG_FIRST_PIPE_INSTANCE);
    if (first == INVALID_HANDLE_VALUE) return kFailed;
    std::thread(ServePipe, name1, first).detach();
  }
  if (!ready.empty()) {
    HANDLE event = OpenEventA(EVENT_ALL_ACCESS, FALSE, ready.c_str());
    if (!event || !SetEvent(event)) return kFailed;
  }
  if (!window) {
    HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    WaitForSingleObject(never, INFINITE);
  }
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  return static_cast<int>(message.wParam);
}

// Finding, starting and waking the dispatcher, and talking to it.
#include "support/protocol/DispatcherClient.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "platform/base/format.h"
#include "platform/base/tstring.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/pipes.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "resources/vqxr132_ids.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/BoundedText.h"
#include "support/protocol/DispatcherObjectNames.h"
#include "support/protocol/Pipes.h"
#include "support/system/CTerminalServices.h"
#include "support/system/ErrorReporter.h"
#include "support/system/MessagePump.h"
#include "support/system/OwnedHandles.h"
#include "support/system/Processes.h"
#include "support/system/UserSecurity.h"
#include "support/system/files/DriverPaths.h"

namespace {

constexpr DWORD kNoSession = 0xFFFFFFFF;

// Whether the tick count has reached `deadline`, across its wrap.
bool Reached(DWORD deadline) { return static_cast<LONG>(GetTickCount() - deadline) >= 0; }

bool IsEmpty(LPCTSTR text) { return !text || !text[0]; }

// The milliseconds left until `deadline`, at most `most`.
DWORD LeftUntil(DWORD deadline, DWORD most) {
  const auto left = static_cast<LONG>(deadline - GetTickCount());
  return left <= 0 ? 0 : std::min(static_cast<DWORD>(left), most);
}

// Opens the pipe `name` for a request, waiting up to `wait` ms for a free
// instance, and bounds the waits for its replies. A pipe name is open to
// every process of the computer, in every session: the pipe is kept only
// when the system says that its server runs as this thread's user, before a
// byte is sent.
HANDLE OpenDispatcherPipe(LPCTSTR name, DWORD wait) {
  OwnedHandle pipe(OpenPipe(name, wait));
  if (!pipe) return nullptr;
  ULONG server = 0;
  if (!GetNamedPipeServerProcessId(pipe.get(), &server) || !RunsAsCurrentUser(server))
    return platform::Fail(ERROR_ACCESS_DENIED), nullptr;
  platform::SetPipeTimeout(pipe.get(), kDispatcherReplyTimeout);
  return pipe.release();
}

struct SearchNames {
  TCHAR first[MAX_PATH];
  TCHAR second[MAX_PATH];
};

// One look for what FindDispatcher wants, waiting up to `wait` ms for each
// pipe's free instance; true when found.
bool LookOnce(LPCTSTR cls, const SearchNames* names, DWORD wait, HWND* window, HANDLE* pipe, bool wantWindow,
              bool wantPipe) {
  *window = IsEmpty(cls) ? nullptr : FindWindow(cls, nullptr);
  bool pipeExists = false;
  if (names) {
    if (wantPipe) {
      *pipe = OpenDispatcherPipe(names->first, wait);
      if (!*pipe && names->second[0]) *pipe = OpenDispatcherPipe(names->second, wait);
    } else {
      pipeExists = IsPipeAvailable(names->first) || (names->second[0] && IsPipeAvailable(names->second));
    }
  }
  return (wantWindow && *window) || (wantPipe && *pipe) || (*window && !wantPipe) || (pipeExists && !wantWindow);
}

}  // namespace

int MakeDispatcherPipeNames(LPCTSTR pipeBase, bool servicesLoaded, DWORD sessionId, LPTSTR name1, LPTSTR name2) {
  wsprintf(name1, TEXT("%.240s_%08X"), pipeBase, static_cast<unsigned>(sessionId));
  name2[0] = 0;
  if (!servicesLoaded || sessionId != 0) return 1;
  wsprintf(name2, TEXT("%.240s_%08X"), pipeBase, static_cast<unsigned>(kNoSession));
  return 2;
}

int GetDispatcherPipeNames(LPCTSTR pipeBase, LPTSTR name1, LPTSTR name2) {
  CTerminalServices services;
  return MakeDispatcherPipeNames(pipeBase, services.IsLoaded(), services.GetSessionId(), name1, name2);
}

int FindDispatcher(LPCTSTR cls, LPCTSTR pipeBase, DWORD timeout, HWND* outWindow, HANDLE* outPipe) {
  const DWORD deadline = GetTickCount() + timeout;
  if (outWindow) *outWindow = nullptr;
  if (outPipe) *outPipe = nullptr;
  SearchNames names{};
  const bool withPipe = !IsEmpty(pipeBase);
  if (withPipe) GetDispatcherPipeNames(pipeBase, names.first, names.second);
  for (;;) {
    HWND window = nullptr;
    OwnedHandle pipe;
    // A single look waits for a busy pipe as long as any look; a search
    // never waits past its deadline.
    // (0 would be NMPWAIT_USE_DEFAULT_WAIT, the server's choice.)
    const DWORD wait = timeout == 0 ? kPipeOpenWait : std::max<DWORD>(1, LeftUntil(deadline, kPipeOpenWait));
    if (LookOnce(cls, withPipe ? &names : nullptr, wait, &window, pipe.put(), outWindow != nullptr,
                 outPipe != nullptr)) {
      if (outWindow) *outWindow = window;
      if (outPipe) *outPipe = pipe.release();
      return 1;
    }
    pipe.reset();
    if (timeout == 0 || Reached(deadline)) return 0;
    // A wait for a pipe returns at once when no instance exists: pause
    // then, so that the search does not spin.
    const DWORD pause = LeftUntil(deadline, kPipeOpenWait);
    if (!withPipe || pause == 0 || !WaitNamedPipe(names.first, pause))
      Sleep(LeftUntil(deadline, kDispatcherSearchPause));
    if (!DispatchPendingMessages(nullptr, 0, 0)) return 0;
  }
}

int LocateDispatcher(DWORD timeout, HWND* outWindow, HANDLE* outPipe) {
  return FindDispatcher(DispatcherObjectNames.DispWndClass, ProductInfo.PipeName, timeout, outWindow, outPipe);
}

int WaitForDispatcher(DWORD timeout) { return LocateDispatcher(timeout, nullptr, nullptr); }

HWND GetDispatcherWindow(DWORD timeout) {
  HWND window = nullptr;
  return FindDispatcher(DispatcherObjectNames.DispWndClass, nullptr, timeout, &window, nullptr) ? window : nullptr;
}

int WakeDispatcher() {
  HWND window = GetDispatcherWindow(0);
  return window && SetTimer(window, 0, 0, nullptr) ? 1 : 0;
}

int SendToDispatcher(DWORD code, const void* payload, DWORD size, DWORD* outReply, HWND window, HANDLE pipe) {
  if (outReply) *outReply = 0;
  if (window) {
    // Bounded as the pipe's replies are: a hung dispatcher fails the send
    // instead of holding the sender for ever.
    COPYDATASTRUCT copy{code, size, const_cast<void*>(payload)};
    DWORD_PTR result = 0;
    if (!SendMessageTimeout(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy), SMTO_NORMAL,
                            kDispatcherReplyTimeout, &result)) {
      return kDispatchFailed;
    }
    if (outReply) *outReply = static_cast<DWORD>(result);
    return kDispatchDone;
  }
  if (pipe) return SendPipeRequestDword(pipe, code, payload, size, outReply) ? kDispatchDone : kDispatchFailed;
  ShowMessageById(kStrDispatcherNotFound, {ProductInfo.DispatcherTitle, ProductInfo.AppTitleFull});
  return kDispatchNoDispatcher;
}

int PostToDispatcher(UINT message, WPARAM wParam, LPARAM lParam, HWND window, HANDLE pipe) {
  if (window) return PostMessage(window, message, wParam, lParam) ? kDispatchDone : kDispatchFailed;
  if (pipe) {
    const DWORD post[3] = {message, static_cast<DWORD>(wParam), static_cast<DWORD>(lParam)};
    DWORD written = 0;
    return WriteFile(pipe, post, sizeof post, &written, nullptr) && written == sizeof post ? kDispatchDone
                                                                                           : kDispatchFailed;
  }
  ShowMessageById(kStrDispatcherNotFound, {ProductInfo.DispatcherTitle, ProductInfo.AppTitleFull});
  return kDispatchNoDispatcher;
}

int SendPipeRequest(HANDLE pipe, DWORD code, const void* payload, DWORD size, void* reply, DWORD replySize,
                    DWORD* replyRead) {
  if (replyRead) *replyRead = 0;
  if (!pipe || (size && !payload) || size > 0xFFFFFFFF - sizeof code) return 0;
  std::vector<BYTE> request(sizeof code + size);
  std::memcpy(request.data(), &code, sizeof code);
  if (size) std::memcpy(request.data() + sizeof code, payload, size);
  DWORD written = 0;
  if (!WriteFile(pipe, request.data(), static_cast<DWORD>(request.size()), &written, nullptr) ||
      written != request.size()) {
    return 0;
  }
  if (replySize) std::memset(reply, 0, replySize);
  DWORD read = 0;
  if (ReadFile(pipe, reply, replySize, &read, nullptr)) {
    if (read == 0) return 0;
    if (replyRead) *replyRead = read;
    return 1;
  }
  if (GetLastError() != ERROR_MORE_DATA) return 0;
  // A reply longer than asked for: read to its end so that the next request
  // starts afresh, and refuse it.
  BYTE rest[256];
  while (!ReadFile(pipe, rest, sizeof rest, &read, nullptr) && GetLastError() == ERROR_MORE_DATA) {
  }
  if (replySize) std::memset(reply, 0, replySize);
  SetLastError(ERROR_MORE_DATA);
  return 0;
}

int SendPipeRequestDword(HANDLE pipe, DWORD code, const void* payload, DWORD size, DWORD* outReply) {
  DWORD reply = 0, read = 0;
  if (outReply) *outReply = 0;
  if (!SendPipeRequest(pipe, code, payload, size, &reply, sizeof reply, &read)) return 0;
  if (read != sizeof reply) return platform::Fail(ERROR_INVALID_DATA);
  if (outReply) *outReply = reply;
  return 1;
}

int SendPipeTextRequest(HANDLE pipe, DWORD code, LPWSTR text, int size) {
  if (!text || size <= 0) return 0;
  text[0] = 0;
  DWORD read = 0;
  const DWORD bytes = static_cast<DWORD>(size) * sizeof(WCHAR);
  if (!SendPipeRequest(pipe, code, nullptr, 0, text, bytes, &read)) return 0;
  const DWORD units = read / sizeof(WCHAR);
  bool ended = false;
  for (DWORD i = 0; i < units && !ended; ++i) ended = text[i] == 0;
  if (read % sizeof(WCHAR) != 0 || !ended) {
    std::memset(text, 0, bytes);
    return platform::Fail(ERROR_INVALID_DATA);
  }
  return 1;
}

void BuildDispatcherCommandLine(LPCTSTR arguments, LPTSTR out) {
  out[0] = 0;
  TCHAR program[MAX_PATH];
  // Only by its full path: a bare name would be looked for where
  // CreateProcess looks, beside the program that asks among others.
  if (IsEmpty(ProductInfo.DispatcherProgram) || !GetDriverPath(ProductInfo.DispatcherProgram, program)) return;
  if (IsEmpty(arguments)) {
    wsprintf(out, TEXT("\"%.255s\""), program);
  } else {
    LPTSTR write = out;
    int remaining = kDispatcherCommandLineSize;
    AppendStringBounded(write, remaining, TEXT("\""));
    AppendStringBounded(write, remaining, program);
    AppendStringBounded(write, remaining, TEXT("\" "));
    AppendStringBounded(write, remaining, arguments);
  }
}

int StartDispatcher(LPCTSTR arguments, LPTSTR out) {
  if (out) {
    BuildDispatcherCommandLine(arguments, out);
    return 1;
  }
  TCHAR commandLine[kDispatcherCommandLineSize];
  BuildDispatcherCommandLine(arguments, commandLine);
  if (!commandLine[0] || !RunProcess(commandLine, SW_SHOWNORMAL, kDispatcherStartAttempts, false, true)) return 0;
  return WaitForDispatcher(kDispatcherStartWait);
}

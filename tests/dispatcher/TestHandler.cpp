// A handler library for the dispatcher's tests: it records every call and
// answers as the test's script says. Built twice: with every entry point,
// and (VQX_TEST_HANDLER_PLAIN) without OnAbortDocA and OnDispatcherStartup,
// as the viewer library exports them.
//
// Loaded by a dispatcher program that a test started, the library is out of
// the test's reach; there the environment steers it: VQX_TEST_HANDLER_LOG
// names a host file to which every call line is appended as well, and
// VQX_TEST_HANDLER_END says how OnEndDocA answers: "busy" (refused) or
// "hang" (it never returns, as a viewer window the user keeps open).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/protocol/HandlerPlugin.h"
#include "tests/dispatcher/TestHandlerState.h"

namespace {

TestHandlerState state;

void Record(std::string line) {
  if (const char* path = std::getenv("VQX_TEST_HANDLER_LOG")) {
    if (FILE* log = std::fopen(path, "a")) {
      std::fprintf(log, "%s\n", line.c_str());
      std::fclose(log);
    }
  }
  state.calls.push_back(std::move(line));
}

bool EndAnswerIs(const char* answer) {
  const char* wanted = std::getenv("VQX_TEST_HANDLER_END");
  return wanted && std::strcmp(wanted, answer) == 0;
}

int Number(HHANDLER handler) { return static_cast<int>(reinterpret_cast<intptr_t>(handler)); }

std::string Name(HHANDLER handler) { return "h" + std::to_string(Number(handler)); }

void JobCall(const char* entry, HHANDLER handler, VqJob* job, int* result, int* deleteHandler,
             std::deque<TestHandlerAnswer>& answers) {
  Record(std::string(entry) + " " + Name(handler) + " " + std::to_string(job->JobId) + " " + job->PrinterName + " " +
         job->FileName);
  state.jobs.push_back(*job);
  if (answers.empty()) return;
  const TestHandlerAnswer answer = answers.front();
  answers.pop_front();
  *result = answer.result;
  *deleteHandler = answer.deleteHandler;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) TestHandlerState* VqxTestHandlerState() { return &state; }

HANDLER_EXPORT HHANDLER WINAPI CreateHandlerA(LPCSTR printer, HandlerCallbackProc callback, int mode, void*,
                                              int* pageCount) {
  if (pageCount) *pageCount = 0;
  state.callback = callback;
  const int number = ++state.created;
  Record("CreateHandlerA h" + std::to_string(number) + " " + printer + " " + std::to_string(mode));
  return reinterpret_cast<HHANDLER>(static_cast<intptr_t>(number));
}

HANDLER_EXPORT HHANDLER WINAPI CreateHandlerW(LPCWSTR, HandlerCallbackProc, int, void*, int* pageCount) {
  if (pageCount) *pageCount = 0;
  Record("CreateHandlerW");
  return nullptr;
}

HANDLER_EXPORT void WINAPI DeleteHandler(HHANDLER handler) { Record("DeleteHandler " + Name(handler)); }

HANDLER_EXPORT int WINAPI IsHandlerActive(HHANDLER handler) {
  auto found = state.active.find(Number(handler));
  return found == state.active.end() ? 0 : found->second;
}

HANDLER_EXPORT void WINAPI OnStartDocA(HHANDLER handler, VqJob* job, int* result, int* deleteHandler) {
  JobCall("OnStartDocA", handler, job, result, deleteHandler, state.startAnswers);
}

HANDLER_EXPORT void WINAPI OnEndDocA(HHANDLER handler, VqJob* job, int* result, int* deleteHandler) {
  JobCall("OnEndDocA", handler, job, result, deleteHandler, state.endAnswers);
  if (state.duringEnd) state.duringEnd(Number(handler), job);
  if (EndAnswerIs("busy")) *result = HANDLER_BUSY;
  while (EndAnswerIs("hang")) sleep(1);
  Record("OnEndDocA returns " + Name(handler) + " " + std::to_string(job->JobId));
}

#ifndef VQX_TEST_HANDLER_PLAIN
HANDLER_EXPORT void WINAPI OnAbortDocA(HHANDLER handler, VqJob* job, int* result, int* deleteHandler) {
  JobCall("OnAbortDocA", handler, job, result, deleteHandler, state.abortAnswers);
}

HANDLER_EXPORT int WINAPI OnDispatcherStartup(HandlerCallbackProc callback, int machine, int user, int dispatcher) {
  state.callback = callback;
  Record("OnDispatcherStartup " + std::to_string(machine) + " " + std::to_string(user) + " " +
         std::to_string(dispatcher));
  return state.startupAnswer;
}
#endif

HANDLER_EXPORT void WINAPI PreUnload() { Record("PreUnload"); }

HANDLER_EXPORT int WINAPI HandlerPropertiesA(HWND, LPCSTR) { return 2; }

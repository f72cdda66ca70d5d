// The recording handler library of the dispatcher's tests: what it was
// called with, and how it is to answer. The library keeps one state object,
// which the test reaches through the library's export
// "VqxTestHandlerState"; the test holds a load of the library of its own so
// that the state outlives the handlers' loads and frees.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/protocol/HandlerPlugin.h"

struct TestHandlerAnswer {
  int result;
  int deleteHandler;
};

struct TestHandlerState {
  // One line per call: "<entry> h<n> ..." (see TestHandler.cpp).
  std::vector<std::string> calls;
  // The records the job calls received, in order.
  std::vector<VqJob> jobs;
  // Answers of OnEndDocA, OnStartDocA and OnAbortDocA, used from the front;
  // none left: the caller's presets stand.
  std::deque<TestHandlerAnswer> endAnswers;
  std::deque<TestHandlerAnswer> startAnswers;
  std::deque<TestHandlerAnswer> abortAnswers;
  // IsHandlerActive by handler number (absent: 0).
  std::map<int, int> active;
  // Run inside OnEndDocA before it answers, as the viewer's modal window
  // would run its loop: the handler number and the job record.
  std::function<void(int, VqJob*)> duringEnd;
  // What OnDispatcherStartup answers, and the callback it was given.
  int startupAnswer = 1;
  HandlerCallbackProc callback = nullptr;
  // Handlers made so far; each new one is number created + 1.
  int created = 0;
};

typedef TestHandlerState* (*TestHandlerStateProc)();

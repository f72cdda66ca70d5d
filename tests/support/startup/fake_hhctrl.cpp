// A stand-in for the HTML help engine "hhctrl.ocx": its entry point,
// exported by ordinal 14, records every call and answers with the window
// the test chose.
#include <string>
#include <vector>

#include "platform/kernel/module.h"

namespace {

struct Call {
  HWND caller;
  std::string file;
  UINT command;
  std::string topic;
};

std::vector<Call> calls;
HWND answer = nullptr;

}  // namespace

extern "C" __attribute__((visibility("default"))) HWND HtmlHelpA(HWND caller, LPCSTR file, UINT command,
                                                                 DWORD_PTR data) {
  // HH_DISPLAY_TOC passes the topic as text.
  const bool hasTopic = command == 1 && data != 0;
  calls.push_back({caller, file ? file : "", command, hasTopic ? reinterpret_cast<const char*>(data) : ""});
  return answer;
}

extern "C" __attribute__((visibility("default")))
const VqxOrdinalExport VqxOrdinals[] = {{14, "HtmlHelpA"}, {0, nullptr}};

// The window the next calls return (null: no help window appears).
extern "C" __attribute__((visibility("default"))) void FakeHelpAnswer(HWND window) { answer = window; }

// The calls so far: their number, and the fields of call `index`.
extern "C" __attribute__((visibility("default"))) int FakeHelpCallCount() { return static_cast<int>(calls.size()); }
extern "C" __attribute__((visibility("default"))) UINT FakeHelpCall(int index, HWND* caller, const char** file,
                                                                    const char** topic) {
  const Call& call = calls.at(static_cast<size_t>(index));
  *caller = call.caller;
  *file = call.file.c_str();
  *topic = call.topic.c_str();
  return call.command;
}

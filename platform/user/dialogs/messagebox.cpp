/*
 * Answers message boxes at once, with no window and no waiting. Each box takes the next scripted
 * answer, or a default that depends on its buttons, and is logged as UTF-8 with the answer given;
 * an environment variable can also echo it to stderr or a file. Beeps are only recorded. One mutex
 * guards the script and both logs, which are emptied when the machine changes.
 */
#include "platform/user/messagebox.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/base/codepage.h"
#include "platform/base/machine.h"

namespace {

struct MessageBoxState {
  std::mutex mutex;
  std::vector<platform::MessageBoxRecord> log;
  std::vector<UINT> beeps;
  std::deque<int> script;
};

MessageBoxState& State() {
  // Never freed, because the machine callback keeps the pointer. The static's initializer runs
  // once, so the callback is registered once.
  static MessageBoxState* state = [] {
    auto* s = new MessageBoxState;
    platform::OnMachineChanged([s] {
      std::lock_guard<std::mutex> lock(s->mutex);
      s->log.clear();
      s->beeps.clear();
      s->script.clear();
    });
    return s;
  }();
  return *state;
}

int Show(HWND owner, std::string text, std::string caption, UINT style) {
  MessageBoxState& s = State();
  int answer;
  {
    // Choosing and logging share one lock, so the log's order matches the order in which answers
    // were used.
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.script.empty()) {
      answer = platform::DefaultMessageBoxAnswer(style);
    } else {
      answer = s.script.front();
      s.script.pop_front();
    }
    s.log.push_back({owner, text, caption, style, answer});
  }
  // Read at each box, so a changed value applies from the next one.
  if (const char* mode = std::getenv("VQX_MESSAGEBOX"); mode && std::strcmp(mode, "console") == 0) {
    std::fprintf(stderr, "[%s] %s -> %d\n", caption.c_str(), text.c_str(), answer);
  } else if (mode && std::strncmp(mode, "file:", 5) == 0) {
    // VQX_MESSAGEBOX=file:<host path>: one line per box, appended whole, so
    // that a test can read the boxes of the programs it starts (several
    // processes may share the file).
    const std::string line = "[" + caption + "] " + text + " -> " + std::to_string(answer) + "\n";
    std::lock_guard<std::mutex> lock(s.mutex);
    // If the file cannot be opened the line is dropped, and the caller still gets its answer.
    if (FILE* file = std::fopen(mode + 5, "a")) {
      std::fwrite(line.data(), 1, line.size(), file);
      std::fclose(file);
    }
  }
  return answer;
}

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
  // Null text becomes empty, while a null caption becomes "Error".
  return Show(owner, platform::Utf8FromAnsi(text ? text : ""), platform::Utf8FromAnsi(caption ? caption : "Error"),
              style);
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style) {
  return Show(owner, platform::Utf8FromUtf16(text ? text : u""), platform::Utf8FromUtf16(caption ? caption : u"Error"),
              style);
}

BOOL MessageBeep(UINT type) {
  MessageBoxState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.beeps.push_back(type);
  return TRUE;
}

namespace platform {

std::vector<MessageBoxRecord> MessageBoxLog() {
  MessageBoxState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.log;
}

std::vector<UINT> MessageBeepLog() {
  MessageBoxState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.beeps;
}

void ClearMessageBoxLog() {
  MessageBoxState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The script is left alone, so answers not yet used still apply.
  s.log.clear();
  s.beeps.clear();
}

void ScriptMessageBoxAnswers(std::initializer_list<int> answers) {
  MessageBoxState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.script.assign(answers.begin(), answers.end());
}

int DefaultMessageBoxAnswer(UINT style) {
  // The mask drops icon and default-button flags: MB_YESNO | MB_ICONQUESTION is 0x24, which leaves
  // 4 and gives IDYES. MB_OK and MB_OKCANCEL fall to IDOK.
  switch (style & MB_TYPEMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
      return IDYES;
    case MB_RETRYCANCEL:
      return IDCANCEL;
    case MB_ABORTRETRYIGNORE:
      return IDIGNORE;
    default:
      return IDOK;
  }
}

}  // namespace platform

// CDispatcherCommandLineInfo: the switches and file arguments.
#include "dispatcher/CDispatcherCommandLineInfo.h"

#include <cstdlib>
#include <string>

#include "platform/base/tstring.h"

namespace {

// Turns the argument vector into the object's public fields. ParseArguments strips one leading '/'
// or '-' and passes each argument to ParseParam, which matches it against the known switches
// through the two helpers here or appends it to the file list. A later switch overwrites an
// earlier one of its kind, so "/kill /killall" leaves m_nKill at 2.
bool Is(LPCSTR text, LPCSTR name) { return _tcsicmp(text, name) == 0; }

// The rest after `prefix`, or null when `text` does not begin with it.
LPCSTR After(LPCSTR text, LPCSTR prefix) {
  const size_t length = std::char_traits<char>::length(prefix);
  // The result points into the caller's text, so the value keeps its case: "MSG=Hello" with prefix
  // "msg=" yields "Hello".
  return _tcsnicmp(text, prefix, length) == 0 ? text + length : nullptr;
}

}  // namespace

void CDispatcherCommandLineInfo::ParseParam(LPCSTR text, BOOL isSwitch, BOOL) {
  if (!text) return;
  if (!isSwitch) {
    m_files.emplace_back(text);
    return;
  }
  if (Is(text, "pipe")) {
    m_bPipe = true;
  } else if (Is(text, "silent")) {
    m_bSilent = true;
  } else if (Is(text, "verbose")) {
    m_bVerbose = true;
  } else if (Is(text, "kill")) {
    m_nKill = 1;
  } else if (Is(text, "killall")) {
    m_nKill = 2;
  } else if (Is(text, "runonce")) {
    m_bRunOnce = true;
  } else if (Is(text, "restart")) {
    m_bRestart = true;
  } else if (Is(text, "housekeeping=none")) {
    m_nHousekeeping = kHousekeepingNone;
  } else if (Is(text, "housekeeping=minimal")) {
    m_nHousekeeping = kHousekeepingMinimal;
  } else if (Is(text, "housekeeping=full")) {
    m_nHousekeeping = kHousekeepingFull;
  } else if (LPCSTR number = After(text, "explore=")) {
    // Text without leading digits gives 0, which is also the field's default.
    m_nExplore = std::atoi(number);
  } else if (LPCSTR message = After(text, "msg=")) {
    m_strMessage = message;
  }
}

void CDispatcherCommandLineInfo::ParseArguments(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    LPCSTR argument = argv[i];
    // An empty argument has its NUL here and so counts as a file; a lone "-" becomes an empty
    // switch, which matches nothing.
    const BOOL isSwitch = argument[0] == '/' || argument[0] == '-';
    ParseParam(isSwitch ? argument + 1 : argument, isSwitch, i + 1 == argc);
  }
}

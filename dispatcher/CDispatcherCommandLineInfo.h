// CDispatcherCommandLineInfo: the dispatcher's command line. Switches begin
// with '/' or '-' and are compared without regard to case: "pipe",
// "silent", "verbose", "kill", "killall", "runonce", "restart",
// "housekeeping=none|minimal|full" whole, "explore=<n>" and "msg=<text>" by
// their prefix. An unknown switch (and an unknown housekeeping level) is
// ignored; "killall" is kept as kill 2, which has no action of its own.
// Every other argument is a file argument, kept in order.
#pragma once

#include <string>
#include <vector>

#include "platform/base/types.h"

// Housekeeping levels.
constexpr int kHousekeepingNone = 0;
constexpr int kHousekeepingMinimal = 1;
constexpr int kHousekeepingFull = 2;

class CDispatcherCommandLineInfo {
 public:
  // `pipeDefault`: whether the pipe server runs without the switch (on
  // Windows NT).
  explicit CDispatcherCommandLineInfo(bool pipeDefault) : m_bPipe(pipeDefault) {}

  // One argument: `text` without its '/' or '-' when `isSwitch`.
  void ParseParam(LPCSTR text, BOOL isSwitch, BOOL isLast);
  // Every argument after the program's name.
  void ParseArguments(int argc, const char* const* argv);

  bool m_bPipe;
  bool m_bSilent = false;
  int m_nExplore = 0;
  bool m_bVerbose = false;
  int m_nKill = 0;
  bool m_bRunOnce = false;
  bool m_bRestart = false;
  int m_nHousekeeping = kHousekeepingFull;
  std::string m_strMessage;
  std::vector<std::string> m_files;
};

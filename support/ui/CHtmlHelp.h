// CHtmlHelp: the binding of the HTML help engine, for showing ".chm" help.
//
// The engine is the system's "hhctrl.ocx" (in the system folder), bound at
// the first ShowTopic through its entry point with ordinal 14 (HtmlHelpA).
// A machine without it, or a library without that entry, gives false, and
// the caller falls back on another way to open the file; nothing is
// reported. The object owns its load of the library; its destruction
// closes every help window first. The user-interface thread only.
#pragma once

#include "platform/base/types.h"
#include "platform/user/help.h"
#include "support/system/CDll.h"

class CHtmlHelp {
 public:
  CHtmlHelp() = default;
  ~CHtmlHelp();
  CHtmlHelp(const CHtmlHelp&) = delete;
  CHtmlHelp& operator=(const CHtmlHelp&) = delete;

  // Shows the contents of help file `file` at `topic` (a page of the file,
  // may be null), owned by the desktop. True when a help window appeared.
  [[nodiscard]] bool ShowTopic(LPCTSTR file, LPCTSTR topic);
  // Closes every help window of the engine and forgets the entry point
  // (the library stays loaded until destruction).
  void CloseAll();

 private:
  [[nodiscard]] bool Bind();

  CDll library_;
  HtmlHelpAFunction entry_ = nullptr;
};

// CLinkTarget: the address a hyperlink control opens (a web address, a
// "mailto:" address or a file), opened with the shell's "open".
#pragma once

#include "platform/base/types.h"
#include "platform/mfc/cstring.h"

class CLinkTarget {
 public:
  virtual ~CLinkTarget() = default;

  // Replaces the target text (null: empty); returns it.
  const CString& SetText(LPCTSTR text);
  const CString& GetText() const { return text_; }
  // ShellExecute "open" of the target (no parameters, no folder,
  // SW_SHOWNORMAL) with the hourglass shown meanwhile: its result, above
  // 32 on success. Null for an empty target. The shell opens only http,
  // https and mailto addresses and existing files, and never runs a
  // command line.
  HINSTANCE Open() const;

 private:
  CString text_;
};

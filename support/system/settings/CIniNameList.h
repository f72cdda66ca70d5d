// CIniNameList: a list of section or key names read from an INI file, and a
// cursor that walks it.
#pragma once

#include "platform/base/types.h"
#include "support/system/CGlobalBuffer.h"

// The names come from GetPrivateProfileString (or GetProfileString for
// win.ini) as a double-NUL-terminated list in a growable global-memory
// buffer (which reports its own allocation failures). The list and the
// names handed out stay valid until the next Read or the object's end.
// One thread at a time.
class CIniNameList {
 public:
  // The size of the first read, and of each step the buffer grows by.
  static constexpr DWORD kReadUnits = 32767;
  // However long a list claims to be, no read goes beyond this.
  static constexpr DWORD kMaxUnits = 64 * kReadUnits;

  // Reads the key names of `section` (a null section: the section names)
  // of `file` (null: win.ini) and returns the first, or null when there is
  // none or the buffer cannot be allocated. The system marks a list cut to
  // fit by returning the size - 2; with `grow`, such a list is read again
  // into a buffer kReadUnits larger until it fits, except that on Windows
  // 9x no buffer of 65536 characters or more is tried. A list that stays
  // cut is used as far as it was read, without the part of a name it may
  // end in.
  [[nodiscard]] LPCTSTR Read(LPCTSTR section, LPCTSTR file, bool grow);
  // The name under the cursor, moving the cursor past it; null at the end.
  LPCTSTR Next();

 private:
  CGlobalBuffer buffer_;
  LPCTSTR cursor_ = nullptr;
  LPCTSTR end_ = nullptr;
};

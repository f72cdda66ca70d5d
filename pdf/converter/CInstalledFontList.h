// CInstalledFontList: the TrueType families installed on the system,
// sorted and unique without regard to case. The converter asks it whether
// a document's font can be left out of the PDF; the fonts and bookmarks
// pages fill their font lists from it.
//
// The list loads on first use, by enumerating the families of every
// character set on the screen's DC; it does not change after that, so a
// user that wants to see families installed meanwhile makes a new list.
// Fonts a spool file installed for itself carry names ending in ".tmp" and
// never count as installed. One thread at a time.
#pragma once

#include <string>

#include "platform/base/types.h"
#include "platform/gdi/font.h"
#include "platform/mfc/cstringarray.h"

class CInstalledFontList {
 public:
  CInstalledFontList() = default;

  // Loads the list once; the number of families, 0 when the enumeration
  // failed (a later call does not try again) or found none.
  int Load();
  // 0 for a name of more than four characters that ends in ".tmp" (in any
  // case); otherwise, with a loaded, non-empty list, whether the name is in
  // it without regard to case; 1 when the list cannot be loaded or is empty,
  // so that a failed enumeration counts every font as installed.
  BOOL IsInstalled(LPCSTR face);
  // The number of families after loading; 0 when they cannot be loaded.
  int GetCount();
  // The family at `index` of the loaded list; null for an index outside it.
  LPCSTR GetAt(int index) const;
  // The walk over the families in order: GetFirst loads and gives the first
  // (null when none load); GetNext gives the one after the family given
  // last, null after the last.
  LPCSTR GetFirst();
  LPCSTR GetNext();

 private:
  // A TrueType family the enumeration gave, with the set it gave it for.
  struct FoundFamily {
    BYTE charSet;
    std::string face;
  };
  // Adds to the std::vector<FoundFamily> at `found`.
  static int AddFamily(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD fontType, LPARAM found);

  // 0: not loaded yet; -1: the enumeration failed; else the family count.
  int count_ = 0;
  CStringArray names_;
  // The index of the family GetNext gives.
  int cursor_ = 0;
};
